// The patch banks through the host core, in a plug-in folder of each test's own (so that each
// test loads its own copy of the library and gets a fresh shared module that reads its banks).
// The library is the probe build, whose extra entries open and choose in the keyboard menu as
// the editor does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "companions/host/host_core.h"
#include "drum_plugin/param_model.h"
#include "drum_plugin/test_banks.h"
#include "drum_plugin/test_plugin_folder.h"

namespace {

using TLines = std::vector<std::string>;

// Splits text at newlines; a last line without a newline still counts, and a trailing newline adds
// no empty line.
TLines Lines(const std::string& text) {
    TLines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class PatchBanks : public ::testing::Test {
public:
    // Each fixture builds its own plug-in folder, with the probe library under the plug-in's file
    // name beside the two libraries it needs, so each test loads a fresh copy of the library.
    PatchBanks() {
        Folder.Add("BoomforgeLive_probe.dll", "BoomforgeLive.dll");
        Folder.Add("stand_in_engine.dll", "Boomforge_Eng.dll");
        Folder.Add("SIGPACK.dll", "SIGPACK.dll");
        Host.Folder = Folder.Path;
    }
    // Every instance still listed in Made is destroyed before the library is unloaded.
    ~PatchBanks() override {
        for (TVelvoPlug* p : Made) Host.DestroyInstance(p);
        Host.UnloadPlugin();
    }
    void AddBank(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The data folder is made with the first bank only, so a test that adds none runs without
        // one.
        if (!HasData) Folder.AddDir("data");
        HasData = true;
        Folder.AddFile("data\\" + name, bytes);
    }
    template <class F>
    F Entry(F, const char* name) {
        // The first argument carries only the pointer type F; the entry is looked up by name in
        // the loaded library.
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Host.Plugin(), name)));
    }
    // The first creation reads the banks.
    TVelvoPlug* Create() {
        std::string error;
        // The library is loaded, and the probe entries are looked up, on the first call only;
        // later calls just create instances, each tagged one above the number of instances still
        // live.
        if (!Host.Plugin()) {
            EXPECT_TRUE(Host.LoadPlugin(Folder.Path + "BoomforgeLive.dll", error)) << error;
            // A failed load has already been recorded by the EXPECT above; null lets the caller's
            // ASSERT_NE stop the test.
            if (!Host.Plugin()) return nullptr;
            FMenu = Entry(FMenu, "ProbeKeyboardMenu");
            FChoose = Entry(FChoose, "ProbeChooseMenuItem");
            FSelect = Entry(FSelect, "ProbeSelectPatch");
            FBanks = Entry(FBanks, "ProbeBanks");
            EXPECT_TRUE(FMenu && FChoose && FSelect && FBanks);
        }
        TVelvoPlug* p = Host.CreateInstance(static_cast<int32_t>(Made.size()) + 1, error);
        EXPECT_NE(p, nullptr) << error;
        if (p) Made.push_back(p);
        return p;
    }
    void Destroy(TVelvoPlug* p) {
        Made.erase(std::remove(Made.begin(), Made.end(), p), Made.end());
        Host.DestroyInstance(p);
    }
    TLines Menu(TVelvoPlug* p) {
        std::string text(1 << 16, '\0');
        // The probe writes at most size - 1 bytes and a terminator, and answers the full text
        // length; resize cuts the buffer back to that length, and a negative answer from a caught
        // exception gives no lines.
        const int32_t n = FMenu(p, text.data(), static_cast<int32_t>(text.size()));
        EXPECT_GE(n, 0);
        text.resize(static_cast<size_t>(std::max(n, 0)));
        return Lines(text);
    }
    // Only an answer of 1 means the item was found, enabled and clicked.
    bool Choose(TVelvoPlug* p, const std::string& path) { return FChoose(p, path.c_str()) == 1; }
    void Select(TVelvoPlug* p, int note) { FSelect(p, note); }
    TLines Banks() {
        char text[4096];
        // The bank listing needs no instance: it reads the module's shared bank list.
        FBanks(text, sizeof text);
        return Lines(text);
    }
    std::vector<int32_t> Patch(TVelvoPlug* p, int note) {
        std::vector<int32_t> v;
        // Reads the note's 38 values through the host's flat index, as a host would.
        for (int k = 0; k < kParamsPerPatch; ++k) v.push_back(Host.GetParam(p, ParamIndex(k, note)));
        return v;
    }
    // Section 2 of QueryName, given a note, yields that note's patch name, which the tests compare
    // with bank entry names.
    std::string Name(TVelvoPlug* p, int note) { return Host.QueryName(p, 2, note); }
    int CurrentNote(TVelvoPlug* p) {
        const std::vector<uint8_t> state = Host.SaveState(p);
        int32_t note;
        // The current note is the int32 in bytes 4..7 of the saved state; memcpy reads it whatever
        // its alignment.
        std::memcpy(&note, &state[4], 4);
        return note;
    }

    TPluginFolder Folder;
    TVelvoHostProgram Host;
    std::vector<TVelvoPlug*> Made;
    bool HasData = false;

private:
    // The probe entries stay null until Create loads the library.
    int32_t(VELVO_CALL* FMenu)(TVelvoPlug*, char*, int32_t) = nullptr;
    int32_t(VELVO_CALL* FChoose)(TVelvoPlug*, const char*) = nullptr;
    void(VELVO_CALL* FSelect)(TVelvoPlug*, int32_t) = nullptr;
    int32_t(VELVO_CALL* FBanks)(char*, int32_t) = nullptr;
};

// Entry e of a test bank, as a patch: its values, with the morph target given.
std::vector<int32_t> BankPatch(int tag, int e, int32_t morph) {
    std::vector<int32_t> v;
    // The morph target comes from the caller because what a loaded patch holds there depends on
    // the bank version and the note; every other value is the bank's.
    for (int k = 0; k < kParamsPerPatch; ++k) v.push_back(k == kParamMorphTo ? morph : BankValue(tag, e, k));
    return v;
}

// The names the system's search gives, in its order.
TLines SearchOrder(const std::string& pattern) {
    TLines found;
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA(pattern.c_str(), &f);
    // A missing folder or no match leaves the list empty.
    if (h == INVALID_HANDLE_VALUE) return found;
    // The first match, from FindFirstFileA, is taken before FindNextFileA is asked for more.
    do found.push_back(f.cFileName);
    while (FindNextFileA(h, &f));
    FindClose(h);
    return found;
}

TLines OneBankMenu(int tag) {
    // A lone bank lists its 24 entries straight under the first item, numbered #1..#24 after the
    // empty entry #0; entries 0..22 are named "v1 tag.e", and entry 23 has a 24-character name.
    TLines m = {"Set to default patch >", "  (empty) #0"};
    for (int e = 0; e < 23; ++e)
        m.push_back("  v1 " + std::to_string(tag) + "." + std::to_string(e) + " #" + std::to_string(1 + e));
    m.push_back("  " + std::string(24, 'z') + " #24");
    m.push_back("Copy");
    // Nothing has been copied yet in this process, so Paste is disabled.
    m.push_back("Paste [disabled]");
    return m;
}

}  // namespace

TEST_F(PatchBanks, DefaultLoadsFirstAndTheOthersInTheSearchOrder) {
    AddBank("kick.bfl", Version1Bank(2));
    AddBank("default.bfl", Version1Bank(1));
    AddBank("snare.bfl", Version1Bank(3));
    TLines others;
    // The other banks follow the system's search order, so the expected lines come from the same
    // search rather than from sorted names.
    for (const std::string& f : SearchOrder(Folder.Path + "data\\*.bfl"))
        if (f != "default.bfl") others.push_back(f.substr(0, f.size() - 4));
    ASSERT_EQ(others.size(), 2u);
    TVelvoPlug* p = Create();
    ASSERT_NE(p, nullptr);
    // Each bank adds 24 entries after the empty entry 0: default starts at 1, the next at 25, the
    // last at 49, and 1 + 3 * 24 = 73 entries in all.
    EXPECT_EQ(Banks(), (TLines{" 0", "default 1", others[0] + " 25", others[1] + " 49", "entries 73"}));
    // Entry 1, the first patch of the default bank, is the first slot's: note 48, shown first.
    EXPECT_EQ(Patch(p, 48), BankPatch(1, 0, 48));
    EXPECT_EQ(Name(p, 48), "v1 1.0");
    EXPECT_EQ(CurrentNote(p), 48);
    const TLines menu = Menu(p);
    // The default bank appears as one group in the menu even though it loads first.
    EXPECT_EQ(std::count(menu.begin(), menu.end(), "  default >"), 1);
    const auto at = [&](const std::string& line) { return std::find(menu.begin(), menu.end(), line) - menu.begin(); };
    EXPECT_LT(at("  default >"), at("  " + others[0] + " >"));
    EXPECT_LT(at("  " + others[0] + " >"), at("  " + others[1] + " >"));
    EXPECT_TRUE(Host.Errors.empty());
}

TEST_F(PatchBanks, AVersionOneDefaultBankFillsEveryOctaveEachMorphingToItself) {
    AddBank("default.bfl", Version1Bank(1));
    TVelvoPlug* p = Create();
    ASSERT_NE(p, nullptr);
    // A version-one bank holds 24 patches, one octave, and fills all five octaves alike; each
    // note's morph target is the note itself.
    for (int note : {0, 24, 48, 72, 96}) {
        EXPECT_EQ(Patch(p, note), BankPatch(1, 0, note)) << note;
        EXPECT_EQ(Name(p, note), "v1 1.0") << note;
    }
    for (int note = 0; note < kNoteCount; ++note) {
        // Note n gets entry n % 24: note 50 gets entry 2, and note 71 gets entry 23, the one with
        // the long name.
        ASSERT_EQ(Patch(p, note), BankPatch(1, note % 24, note)) << note;
        ASSERT_EQ(Name(p, note), note % 24 == 23 ? std::string(24, 'z') : "v1 1." + std::to_string(note % 24));
    }
    // Each slot was named once, and the host told each time.
    EXPECT_EQ(std::count_if(Host.Messages.begin(), Host.Messages.end(),
                            [](const THostMessage& m) { return m.Id == kHostNamesChanged && m.Value == 2; }),
              24);
}

TEST_F(PatchBanks, AVersionTwoDefaultBankFillsEverySlotAsStored) {
    AddBank("default.bfl", Version2Bank(1));
    // The extra bank leaves the patches untouched: only the default bank fills them.
    AddBank("extra.bfl", Version1Bank(2));
    TVelvoPlug* p = Create();
    ASSERT_NE(p, nullptr);
    // A version-two bank stores all 120 patches by slot, its own morph targets included; slot s
    // goes to NoteOfSlot(s), so slot 0 is note 48 and slot 24 is note 0.
    for (int slot = 0; slot < kNoteCount; ++slot) {
        const int note = NoteOfSlot(slot);
        ASSERT_EQ(Patch(p, note), BankPatch(1, slot, BankValue(1, slot, kParamMorphTo))) << note;
        ASSERT_EQ(Name(p, note), Version2Name(1, slot)) << note;
    }
}

TEST_F(PatchBanks, CopyInOneInstancePastesParametersIntoAnother) {
    AddBank("default.bfl", Version1Bank(1));
    struct Case {
        const char* what;
        int32_t morph;     // of the copied patch, at note 48
        int32_t expected;  // of the pasted one, at note 60
    } cases[] = {{"morphs to itself", 48, 60}, {"morphs elsewhere", 5, 5}};
    TVelvoPlug* a = Create();
    TVelvoPlug* b = Create();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Menu(a).back(), "Paste [disabled]");
    for (auto c : cases) {
        Host.SetParam(a, ParamIndex(kParamMorphTo, 48), c.morph);
        // Local 3 is edited so the pasted values visibly come from a's edited patch.
        Host.SetParam(a, ParamIndex(3, 48), -31);
        // The shared menu is rebuilt for a, so that Copy acts on a.
        Menu(a);
        ASSERT_TRUE(Choose(a, "Copy")) << c.what;
        // Playing note 60 on b makes it the shown patch, the one Paste replaces.
        Select(b, 60);
        ASSERT_EQ(Menu(b).back(), "Paste") << c.what;
        // Cleared so that the last 38 changes are the paste's own.
        Host.ParamChanges.clear();
        ASSERT_TRUE(Choose(b, "Paste")) << c.what;
        std::vector<int32_t> want = Patch(a, 48);
        want[kParamMorphTo] = c.expected;
        EXPECT_EQ(Patch(b, 60), want) << c.what;
        // Note 60 holds entry 60 % 24 = 12 of the default bank, and the paste keeps that name.
        EXPECT_EQ(Name(b, 60), "v1 1.12") << c.what << ": the name stays";
        // The host hears every value of the pasted patch.
        ASSERT_GE(Host.ParamChanges.size(), 38u);
        // The paste reports its 38 values in local order, each under note 60's flat index.
        for (int k = 0; k < kParamsPerPatch; ++k)
            EXPECT_EQ(Host.ParamChanges[Host.ParamChanges.size() - 38 + k], std::make_pair(ParamIndex(k, 60), want[k]))
                << c.what << " " << k;
    }
    // The clipboard is the process's: it outlives the instance it came from.
    const std::vector<int32_t> copied = Patch(a, 48);
    // Destroy also removes a from Made, so the fixture does not destroy it a second time.
    Destroy(a);
    Select(b, 61);
    Menu(b);
    ASSERT_TRUE(Choose(b, "Paste"));
    // Local 3 still holds -31, the value a held when Copy ran.
    EXPECT_EQ(Patch(b, 61)[3], copied[3]);
    EXPECT_TRUE(Host.Errors.empty());
}

TEST_F(PatchBanks, OneBankListsItsPatchesStraightInTheSubmenu) {
    AddBank("default.bfl", Version1Bank(1));
    TVelvoPlug* p = Create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Menu(p), OneBankMenu(1)) << "no entry 48, so no default item";
    // Selecting note 3 marks entry 3 as the default; that is the fourth patch line, at index 4.
    Select(p, 3);
    TLines want = OneBankMenu(1);
    want[4] += " [default]";  // entry 3
    EXPECT_EQ(Menu(p), want);
}

TEST_F(PatchBanks, TwoBanksHaveAGroupItemEachAfterTheEmptyEntry) {
    AddBank("default.bfl", Version1Bank(1));
    AddBank("kick.bfl", Version2Bank(2));
    TVelvoPlug* p = Create();
    ASSERT_NE(p, nullptr);
    const TLines menu = Menu(p);
    // The top item, the empty entry, the default group with its 24 entries, the kick group with
    // its 120, then Copy and Paste: 1 + 1 + 1 + 24 + 1 + 120 + 2 = 150 lines.
    ASSERT_EQ(menu.size(), 1 + 1 + 1 + 24 + 1 + 120 + 2u);
    EXPECT_EQ(menu[0], "Set to default patch >");
    EXPECT_EQ(menu[1], "  (empty) #0");
    EXPECT_EQ(menu[2], "  default >");
    EXPECT_EQ(menu[3], "    v1 1.0 #1");
    EXPECT_EQ(menu[27], "  kick >");
    EXPECT_EQ(menu[28], "    v2 2.0 #25");
    EXPECT_EQ(menu[28 + 4], "    (empty) #29") << "an unnamed patch";
    EXPECT_EQ(menu[28 + 23], "    v2 2.23 #48 [default]") << "the entry numbered as the current note";
    // Exactly three lines open submenus: the top item and the two groups.
    EXPECT_EQ(std::count_if(menu.begin(), menu.end(), [](const std::string& l) { return l.find(">") != l.npos; }), 3);

    // Choosing loads the entry into the shown patch, morphing to itself, and tells the host.
    Host.ParamChanges.clear();
    Host.Messages.clear();
    // A path joins captions with "/" and leaves out the " #n" suffixes, which only the dump
    // writes.
    ASSERT_TRUE(Choose(p, "Set to default patch/kick/v2 2.23"));
    EXPECT_EQ(Patch(p, 48), BankPatch(2, 23, 48));
    EXPECT_EQ(Name(p, 48), "v2 2.23");
    // Loading an entry reports each of its 38 values to the host once.
    EXPECT_EQ(Host.ParamChanges.size(), 38u);
    ASSERT_FALSE(Host.Messages.empty());
    EXPECT_EQ(Host.Messages.back().Id, kHostNamesChanged);
    // The menu is opened again before the next choice, as the editor rebuilds it on each opening.
    Menu(p);
    ASSERT_TRUE(Choose(p, "Set to default patch/(empty)"));
    // The empty entry sets every value to 0 except the morph target, which becomes the shown note,
    // 48, and it clears the name.
    std::vector<int32_t> empty(kParamsPerPatch, 0);
    empty[kParamMorphTo] = 48;
    EXPECT_EQ(Patch(p, 48), empty);
    EXPECT_EQ(Name(p, 48), "");
}

TEST_F(PatchBanks, DamagedFilesAreSkippedAndTheGoodOnesLoad) {
    std::vector<uint8_t> cut = Version2Bank(3);
    cut.resize(cut.size() - 1);
    std::vector<uint8_t> huge = Version1Bank(4);
    // One byte past 1 MiB, which is rejected by its size alone.
    huge.resize((1u << 20) + 1);
    AddBank("default.bfl", Version1Bank(1));
    AddBank("cut.bfl", cut);
    AddBank("empty.bfl", {});
    AddBank("huge.bfl", huge);
    AddBank("kick.bfl", Version1Bank(2));
    // A folder whose name matches *.bfl is passed over without any error.
    Folder.AddDir("data\\folder.bfl");
    TVelvoPlug* p = Create();
    ASSERT_NE(p, nullptr);
    // Only default and kick load: 1 + 2 * 24 = 49 entries.
    EXPECT_EQ(Banks(), (TLines{" 0", "default 1", "kick 25", "entries 49"}));
    TLines errors = Host.Errors;
    // Sorted because the errors arrive in the search order.
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors,
              (TLines{"LoadBanks: the patch bank data\\cut.bfl was skipped: cut short inside its parameters (" +
                          std::to_string(cut.size()) + " bytes)",
                      "LoadBanks: the patch bank data\\empty.bfl was skipped: too short to be a patch bank (0 bytes)",
                      "LoadBanks: the patch bank data\\huge.bfl was skipped: larger than any patch bank"}));
    EXPECT_EQ(Patch(p, 48), BankPatch(1, 0, 48));
    // A second instance reads nothing again and reports nothing again.
    Host.Errors.clear();
    TVelvoPlug* q = Create();
    ASSERT_NE(q, nullptr);
    // Note 0 gets entry 0, with 0 as its morph target.
    EXPECT_EQ(Patch(q, 0), BankPatch(1, 0, 0));
    EXPECT_TRUE(Host.Errors.empty());
}

// No bank at all: the arrays hold the empty entry alone.
void ExpectNothingLoaded(PatchBanks& t, TVelvoPlug* p) {
    ASSERT_NE(p, nullptr);
    // Only the empty entry is in the menu, with no group item.
    EXPECT_EQ(t.Menu(p), (TLines{"Set to default patch >", "  (empty) #0", "Copy", "Paste [disabled]"}));
    for (int note = 0; note < kNoteCount; ++note) {
        // Without banks every value is 0, the morph target included, unlike loading the empty
        // entry from the menu.
        ASSERT_EQ(t.Patch(p, note), std::vector<int32_t>(kParamsPerPatch, 0)) << note;
        ASSERT_EQ(t.Name(p, note), "") << note;
    }
    // The current note still starts at 48, the first shown slot.
    EXPECT_EQ(t.CurrentNote(p), 48);
    EXPECT_TRUE(t.Host.Errors.empty());
}

TEST_F(PatchBanks, WithoutADataFolderEveryPatchIsZero) { ExpectNothingLoaded(*this, Create()); }

TEST_F(PatchBanks, WithAnEmptyDataFolderEveryPatchIsZero) {
    // A data folder that holds no .bfl file behaves as no folder at all.
    Folder.AddDir("data");
    ExpectNothingLoaded(*this, Create());
}
