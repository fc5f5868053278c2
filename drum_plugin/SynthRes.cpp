/*
 * Builds the one set of editor pictures, menus, factory patch banks and patch clipboard that every
 * plug-in instance in the process shares, and provides the patch operations that move data between
 * that set and one instance. SynthRes() builds the module on its first call: pictures come from
 * the library's resources, the backdrop and the banks from files beside it. MakeSynthRes reports
 * skipped bank files only when it is the call that builds the module, and FreeSynthRes deletes it.
 * The patch operations write into an instance's model first, then tell the editor and the host.
 */
#include "drum_plugin/SynthRes.h"

#include <windows.h>

#include "drum_plugin/patch_ops.h"
#include "drum_plugin/test_plug.h"
#include "platform/module.h"
#include "platform/streams.h"

namespace {

constexpr TColor kMenuColor = 13091513;

// Null until SynthRes() first runs. FreeSynthRes deletes the module and resets this, so a later
// SynthRes() call builds a new module and reads the banks again.
TSynthResModule* gModule = nullptr;

// The whole file, or false with why; a file larger than any bank is not read.
bool ReadBankBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    try {
        TFileStream file(path, fmOpenRead);
        uint8_t chunk[65536];
        // Reads in 64 KiB chunks until Read returns zero or less. The size is checked after each
        // append, so a huge file stops being read soon after it passes kMaxBankFileSize and is
        // never loaded whole.
        for (;;) {
            const std::int64_t got = file.Read(chunk, sizeof chunk);
            if (got <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + got);
            if (bytes.size() > kMaxBankFileSize) {
                why = "larger than any patch bank";
                return false;
            }
        }
        return true;
    } catch (const EStreamError&) {
        why = "it cannot be opened";
        return false;
    }
}

// The bytes of one of this module's RCDATA resources, read in place.
class TResourceStream : public TCustomMemoryStream {
public:
    // Points the stream at the resource's memory without copying it, so the bytes are only usable
    // while this module stays loaded.
    explicit TResourceStream(const char* name) {
        HMODULE module = CodeModule();
        HRSRC info = FindResourceA(module, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
        HGLOBAL data = info ? LoadResource(module, info) : nullptr;
        void* bytes = data ? LockResource(data) : nullptr;
        // Any of the three lookups failing ends here. LoadList catches the exception and falls
        // back to blank frames.
        if (!bytes) throw EStreamError(std::string("The plug-in holds no picture \"") + name + "\"");
        SetPointer(bytes, SizeofResource(module, info));
    }
};

// A list whose picture cannot be had keeps blank frames of its size, so that the editor
// still opens and works.
void MakeBlank(TDIBmpList& list, int frames, int width, int height) {
    // Frames sit side by side in one strip: KbBtnIL's 8 frames of 21 by 13 need a 168 by 13
    // picture.
    list.Glyph().SetSize(frames * width, height, 32);
    list.Glyph().SetILCount(frames);
    list.SetDefaultWidth(width);
    list.SetDefaultHeight(height);
}

// Loads the strip that the build embeds under the list's name; strips with alpha are
// blended over what lies beneath, the others copied.
void LoadList(TDIBmpList& list, const char* name, int frames, int width, int height) {
    TDIBmp& glyph = list.Glyph();
    try {
        TResourceStream stream(name);
        glyph.LoadPngFromStream(stream);
    } catch (const std::exception&) {
        glyph.Clear();
    }
    // One check covers both a failed load (the glyph was cleared) and a picture of the wrong size.
    // Either way the list gets blanks: ModWheelIL needs exactly 62 × 8 = 496 by 62.
    if (glyph.Width() != frames * width || glyph.Height() != height) {
        MakeBlank(list, frames, width, height);
        return;
    }
    glyph.SetILCount(frames);
    // Only 32-bit pictures carry alpha, so only they are blended; 24-bit strips are copied as they
    // are.
    glyph.SetDrawMode(glyph.BitCount() == 32 ? dmAlphaBlend : dmNormal);
    list.SetDefaultWidth(width);
    list.SetDefaultHeight(height);
}

}  // namespace

TSynthResModule::TSynthResModule() {
    // Without its backdrop the editor shows a plain panel.
    try {
        auto back = std::make_unique<TDIBmp>();
        back->LoadFromFile(PluginFolder() + "Artwork\\Back.bmp");
        // A picture that loads with a zero width or height counts as unreadable, and Background
        // stays null.
        if (back->Width() > 0 && back->Height() > 0) Background = std::move(back);
    } catch (const std::exception&) {}
    LoadList(KbBtnIL, "KbBtnIL", 8, 21, 13);
    LoadList(TestKbIL, "TestKbIL", 2, 119, 66);
    LoadList(HSliderIL, "HSliderIL", 2, 19, 12);
    LoadList(SweepPhaseIL, "SweepPhaseIL", 4, 21, 13);
    LoadList(MuteBtnIL, "MuteBtnIL", 6, 66, 9);
    LoadList(WaveformIL, "WaveformIL", 19, 66, 9);
    LoadList(Digits11IL, "Digits11IL", 12, 7, 11);
    LoadList(SliderBackIL, "SliderBackIL", 2, 184, 12);
    LoadList(ModWheelIL, "ModWheelIL", 62, 8, 62);
    TestKbIL.BuildStandardLayout(17, 7, 1, 40);

    // Only the three PianoKbMenu items are kept in fields, because FillDefaultPatchMenu refills
    // one and rewires the other two each time the menu opens. The Reset item is reached only
    // through WheelMenu.
    auto* reset = new TQuickMenuItem("&Reset");
    WheelMenu.Items().Add(reset);
    WheelMenu.Items().Add(new TQuickMenuItem("-"));
    DefaultPatchItem = new TQuickMenuItem("Set to default patch");
    CopyItem = new TQuickMenuItem("Copy");
    PasteItem = new TQuickMenuItem("Paste");
    PianoKbMenu.Items().Add(DefaultPatchItem);
    PianoKbMenu.Items().Add(CopyItem);
    PianoKbMenu.Items().Add(PasteItem);

    // The empty entry and BankList's first line come with TBankArrays.
    LoadBanks(PluginFolder());
    DefaultMenuProp().Recolor(kMenuColor);
}

TSynthResModule::~TSynthResModule() = default;

// Lists the folder's "*.bfl" files, then loads them in OrderBankFiles order. A skipped file adds
// no entries, so the banks after it begin at lower entry indexes.
void TSynthResModule::LoadBanks(const std::string& pluginFolder) {
    const std::string data = pluginFolder + "data\\";
    std::vector<std::string> found;
    WIN32_FIND_DATAA f;
    HANDLE search = FindFirstFileA((data + "*.bfl").c_str(), &f);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Also leaves out "." and "..".
            if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found.emplace_back(f.cFileName);
        } while (FindNextFileA(search, &f));
        FindClose(search);
    }
    // Each file must be read whole and then parsed whole before AddBank sees it. On either failure
    // the reason goes to BankErrors and the remaining files still load.
    for (const std::string& name : OrderBankFiles(found)) {
        std::vector<uint8_t> bytes;
        TBankFile bank;
        std::string why;
        if (ReadBankBytes(data + name, bytes, why) && ReadBankFile(bytes.data(), bytes.size(), bank, why))
            AddBank(BankNameOf(name), bank);
        else
            BankErrors.push_back("the patch bank data\\" + name + " was skipped: " + why);
    }
    // The arrays never grow after loading, so their spare capacity is released here.
    BankParams.shrink_to_fit();
    BankNames.shrink_to_fit();
}

TSynthResModule& SynthRes() {
    if (!gModule) gModule = new TSynthResModule;
    return *gModule;
}

void MakeSynthRes(TVelvoPlugBase& creator) {
    // Only the call that builds the module reports its skipped files, so the host hears about them
    // once per module rather than once per instance.
    if (gModule) return;
    for (const std::string& e : SynthRes().BankErrors) creator.ReportError("LoadBanks", e.c_str());
}

void FreeSynthRes() {
    delete gModule;
    gModule = nullptr;
}

namespace {

bool HasPatch(int note) { return note >= 0 && note < kNoteCount; }

// Tells the host every value of note's patch, as it reads them back.
void ReportPatch(TTestPlug& plug, int note) {
    // Each value is read back through ParamAccess with kParamGet, so the host gets the value as
    // the plug-in gives it out, not the raw model value.
    for (int k = 0; k < kParamsPerPatch; ++k) {
        const int index = ParamIndex(k, note);
        const int32_t value = plug.ParamAccess(index, 0, kParamGet);
        plug.Host->Ops->ReportParamChange(plug.Host, plug.HostTag, index, value);
    }
}

void SetPatch(TParamModel& model, int note, const int32_t* params) {
    for (int k = 0; k < kParamsPerPatch; ++k) model.SetParam(ParamIndex(k, note), params[k]);
}

}  // namespace

// Fills a new instance from the banks. count is 24 or 120, and held is how many entries from 1
// onward the arrays actually hold, up to count. With no bank loaded, held is 0 and no slot is
// touched.
void InitialFill(TTestPlug& plug) {
    const TSynthResModule& res = SynthRes();
    TParamModel& model = plug.Model;
    const int count = InitialFillCount(res);
    // Slots whose entry the banks do not hold stay as they were made: zero and unnamed.
    int held = 0;
    while (held < count && res.HasEntry(1 + held)) ++held;
    for (int s = 0; s < held; ++s) SetPatch(model, NoteOfSlot(s), res.EntryParams(1 + s));
    for (int s = 0; s < held; ++s) RenamePatch(plug, NoteOfSlot(s), res.EntryName(1 + s));
    // In the 24-patch layout every note takes a named copy of note 48 + note % 24, then morphs to
    // itself. With held 10, note 30 copies note 54, and note 35 (35 % 24 = 11) is skipped because
    // slot 11 was never filled.
    if (count == kOldBankEntries) {
        for (int note = 0; note < kNoteCount; ++note) {
            if (note % kOldBankEntries >= held) continue;
            CopyPatchToNote(plug, 48 + note % kOldBankEntries, note, true);
            model.SetParam(ParamIndex(kParamMorphTo, note), note);
        }
    }
    plug.Editor->RefreshPatchLists();
    constexpr int kDefaultsEntry = 24;
    // Entry 24 supplies the editor's defaults for the parameters that are not sliders. This
    // happens only when the arrays hold at least 25 entries.
    if (res.HasEntry(kDefaultsEntry)) {
        const int32_t* defaults = res.EntryParams(kDefaultsEntry);
        for (int k = 0; k < kParamsPerPatch; ++k)
            if (!IsSliderParam(k)) plug.Editor->SetParamDefault(k, defaults[k]);
    }
    plug.RepublishParams();
    plug.SelectPatch(48);
}

// An entry the arrays do not hold loads entry 0: all zeros and no name. MorphTo is always
// re-pointed at the note itself. Without notify, only the model and name change; with it, the
// control, the published parameters and the host follow.
void LoadBankPatch(TTestPlug& plug, int note, int entry, bool notify) {
    if (!HasPatch(note)) return;
    const TSynthResModule& res = SynthRes();
    SetPatch(plug.Model, note, res.EntryParams(entry));
    plug.Model.SetParam(ParamIndex(kParamMorphTo, note), note);
    RenamePatch(plug, note, res.EntryName(entry));
    if (!notify) return;
    plug.ParamAccess(ParamIndex(kParamMorphTo, note), note, kParamSet | kParamUpdateControl);
    plug.RepublishParams();
    ReportPatch(plug, note);
}

void CopyPatch(TTestPlug& plug) {
    const int note = plug.Model.CurrentNote();
    if (!HasPatch(note)) return;
    TSynthResModule& res = SynthRes();
    // The clipboard belongs to the module, so a patch copied in one instance can be pasted into
    // another.
    for (int k = 0; k < kParamsPerPatch; ++k) res.PatchClip[k] = plug.Model.Param(ParamIndex(k, note));
    res.HasClip = true;
    // Records whether the patch morphed to its own note, so that a paste can re-point it at the
    // target note rather than at the source.
    res.ClipMorphsToSelf = res.PatchClip[kParamMorphTo] == note;
}

void PastePatch(TTestPlug& plug) {
    const TSynthResModule& res = SynthRes();
    const int note = plug.Model.CurrentNote();
    // Without a copied patch there is nothing to paste: the patch is kept.
    if (!res.HasClip || !HasPatch(note)) return;
    SetPatch(plug.Model, note, res.PatchClip.data());
    plug.RepublishParams();
    // Example: a patch copied from note 40 with MorphTo 40, then pasted onto note 52, ends up with
    // MorphTo 52. Any other morph target is pasted unchanged.
    if (res.ClipMorphsToSelf) plug.ParamAccess(ParamIndex(kParamMorphTo, note), note, kParamSet | kParamUpdateControl);
    ReportPatch(plug, note);
}

// A note out of range changes nothing and returns an empty string. Otherwise the caller gets the
// name as stored in Names.
std::string RenamePatch(TTestPlug& plug, int note, const std::string& text) {
    if (!HasPatch(note)) return std::string();
    TPatchSet& patches = plug.Model.Patches;
    const int slot = SlotOfNote(note);
    patches.Names[slot] = text;
    plug.Editor->SetPatchItemText(note, PatchListText(patches, slot, true));
    plug.HostMessage(kHostNamesChanged, 0, kHostNamesChangedValue);
    return patches.Names[slot];
}

void CopyPatchToNote(TTestPlug& plug, int fromNote, int toNote, bool withName) {
    TParamModel& model = plug.Model;
    // The model-level copy refuses copying a note onto itself and notes out of range. Then the
    // levels are not rewritten either.
    if (!CopyPatchToNote(model.Patches, fromNote, toNote, withName)) return;
    // The copied levels bring their gains.
    for (int k : {kParamLevel, kParamSendLevel})
        model.SetParam(ParamIndex(k, toNote), model.Param(ParamIndex(k, toNote)));
}

// The menu items belong to the shared module, so each opening rewires them to the instance whose
// menu is opening. The click handlers capture plug by reference and read its current note only
// when clicked.
void FillDefaultPatchMenu(TTestPlug& plug) {
    TSynthResModule& res = SynthRes();
    TMenuItem* root = res.DefaultPatchItem;
    root->Clear();
    // Names are shown as they are: a "-" or "&" in one is text, never a separator or accelerator.
    auto add = [](TMenuItem* parent, const std::string& caption, TNotifyEvent onClick, int tag) {
        auto* item = new TQuickMenuItem(caption, std::move(onClick), tag);
        item->Flags = qmfNormalCaption;
        parent->Add(item);
        return item;
    };
    for (const TPatchMenuGroup& group : DefaultPatchMenu(res, plug.Model.CurrentNote())) {
        // A group without Submenu puts its entries straight under root. The group for entry 0
        // always has an empty caption, so it is never a submenu.
        TMenuItem* parent = group.Submenu ? add(root, group.Caption, {}, 0) : root;
        for (const TPatchMenuEntry& e : group.Entries) {
            const int entry = e.Entry;
            TMenuItem* item = add(
                parent, e.Caption,
                [&plug, entry](TObject*) { LoadBankPatch(plug, plug.Model.CurrentNote(), entry, true); }, entry);
            item->Default = e.Default;
        }
    }
    res.CopyItem->OnClick = [&plug](TObject*) { CopyPatch(plug); };
    res.PasteItem->OnClick = [&plug](TObject*) { PastePatch(plug); };
    // Paste stays disabled until some instance has copied a patch.
    res.PasteItem->Enabled = res.HasClip;
}
