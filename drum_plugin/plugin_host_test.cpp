// The plug-in loaded by the host core, the way a real host loads it: from a folder of its own
// with the stand-in engine beside it and the vector library where host message 29 says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "companions/host/host_core.h"
#include "drum_plugin/param_model.h"
#include "drum_plugin/test_plugin_folder.h"
#include "platform/module.h"

namespace {

// True while a module of that path is loaded in this process; GetModuleHandleA takes no reference.
bool Loaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

// How many times exactly this hint text reached the host.
size_t CountHints(const TVelvoHostProgram& h, const std::string& text) {
    return static_cast<size_t>(std::count(h.Hints.begin(), h.Hints.end(), text));
}

class PluginHost : public ::testing::Test {
protected:
    // The plug-in library, the engine under the file name the plug-in loads, and the vector
    // library all go into one folder, and the host is told that folder before the plug-in is
    // loaded.
    void SetUp() override {
        Folder.Add("BoomforgeLive.dll", "BoomforgeLive.dll");
        Folder.Add("stand_in_engine.dll", "Boomforge_Eng.dll");
        Folder.Add("SIGPACK.dll", "SIGPACK.dll");
        Host.Folder = Folder.Path;
        std::string error;
        ASSERT_TRUE(Host.LoadPlugin(Folder.Path + "BoomforgeLive.dll", error)) << error;
    }
    // Instances go before the library that holds their code is unloaded.
    void TearDown() override {
        for (TVelvoPlug* p : Made) Host.DestroyInstance(p);
        Host.UnloadPlugin();
    }
    TVelvoPlug* Create() {
        std::string error;
        // The tag is one more than the number of live instances held, so the first instance gets 1
        // and the second gets 2.
        TVelvoPlug* p = Host.CreateInstance(static_cast<int32_t>(Made.size()) + 1, error);
        EXPECT_NE(p, nullptr) << error;
        if (p) Made.push_back(p);
        return p;
    }
    void Destroy(TVelvoPlug* p) {
        // Taken out of Made first so that TearDown does not destroy it a second time.
        Made.erase(std::remove(Made.begin(), Made.end(), p), Made.end());
        Host.DestroyInstance(p);
    }
    std::vector<int32_t> AllParams(TVelvoPlug* p) {
        std::vector<int32_t> v(kParamCount);
        for (int i = 0; i < kParamCount; ++i) v[i] = Host.GetParam(p, i);
        return v;
    }

    TPluginFolder Folder;
    TVelvoHostProgram Host;
    std::vector<TVelvoPlug*> Made;
};

}  // namespace

// Checks the object right after creation: its tag, the info record, no editor yet, a zeroed Unused
// tail, and the messages sent to the host on the way.
TEST_F(PluginHost, CreationFillsTheObjectAndTellsTheHost) {
    TVelvoPlug* p = Create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->HostTag, 1);
    ASSERT_NE(p->Info, nullptr);
    EXPECT_EQ(p->Info->InterfaceVersion, 1);
    EXPECT_STREQ(p->Info->LongName, "Velvo Boomforge Live");
    EXPECT_STREQ(p->Info->ShortName, "Boomforge");
    EXPECT_EQ(p->Info->Flags, 0x00010011);
    EXPECT_EQ(p->Info->ParamCount, 4560);
    EXPECT_EQ(p->Info->EngineValue, 77) << "taken from the engine's own record";
    EXPECT_EQ(p->EditorHandle, nullptr);
    const uint8_t* tail = reinterpret_cast<const uint8_t*>(p) + offsetof(TVelvoPlug, Unused);
    EXPECT_TRUE(std::all_of(tail, tail + sizeof p->Unused, [](uint8_t b) { return b == 0; }));
    ASSERT_FALSE(Host.Messages.empty());
    // The folder message comes first and the created message last, with the exact value the test
    // pins down.
    EXPECT_EQ(Host.Messages.front().Id, kHostFolder);
    EXPECT_EQ(Host.Messages.back().Id, kHostCreated);
    EXPECT_EQ(Host.Messages.back().Value, 0x7A786C);
    EXPECT_TRUE(Host.Errors.empty());
}

TEST_F(PluginHost, MessagesAreForwardedExceptSeven) {
    TVelvoPlug* p = Create();
    Host.Hints.clear();
    // The plug-in answers message 7 itself with 2 and logs no engine hint.
    EXPECT_EQ(p->Ops->HandleMessage(p, 7, 0, 0), 2);
    EXPECT_TRUE(Host.Hints.empty()) << "message 7 never reaches the engine";
    struct Case {
        int32_t id, index, value;
    } cases[] = {{5, 1, 2}, {21, 0, 30}, {17, 0, 3}, {99, -4, 12345}};
    for (auto c : cases) {
        Host.Hints.clear();
        // Every other id reaches the engine with index and value intact; the engine answers 1000 +
        // id and logs one hint, and that answer is returned as is.
        EXPECT_EQ(p->Ops->HandleMessage(p, c.id, c.index, c.value), 1000 + c.id) << "the engine's answer comes back";
        EXPECT_EQ(CountHints(Host, "engine message " + std::to_string(c.id) + " " + std::to_string(c.index) + " " +
                                       std::to_string(c.value)),
                  1u);
    }
}

TEST_F(PluginHost, MessageSeventeenClearsSendTracksAboveItsValue) {
    TVelvoPlug* p = Create();
    // Send tracks are 0..6 by note; message 17 with value 3 must zero those above 3: note 5 (track
    // 5) becomes 0, and note 10 (track 3) stays 3.
    for (int note = 0; note < kNoteCount; ++note) Host.SetParam(p, ParamIndex(kParamSendTrack, note), note % 7);
    p->Ops->HandleMessage(p, 17, 0, 3);
    for (int note = 0; note < kNoteCount; ++note)
        ASSERT_EQ(Host.GetParam(p, ParamIndex(kParamSendTrack, note)), note % 7 <= 3 ? note % 7 : 0) << note;
    // The send-track control's range is now 0..3: a full fraction lands on 3.
    EXPECT_EQ(Host.SetParam(p, ParamIndex(kParamSendTrack, 60), 65535, 0x21), 3);
}

TEST_F(PluginHost, ParamAccessFlags) {
    TVelvoPlug* p = Create();
    const int32_t width = ParamIndex(5, 60);  // 0..127
    // With flags 0x21 the value is read as a fraction of 65535 across the 0..127 range: 32768
    // gives 64 and 65535 gives 127.
    EXPECT_EQ(Host.SetParam(p, width, 32768, 0x21), 64);
    EXPECT_EQ(Host.GetParam(p, width), 64);
    EXPECT_EQ(Host.SetParam(p, width, 65535, 0x21), 127);
    Host.Hints.clear();
    // With flags 0x05 the call also produces the value's text as a hint.
    EXPECT_EQ(Host.SetParam(p, ParamIndex(kParamPan, 50), -64, 0x05), -64);
    EXPECT_EQ(Host.Hints, std::vector<std::string>{"100% left"});
    Host.Hints.clear();
    Host.SetParam(p, ParamIndex(kParamVoiceMode, 50), 9, 0x05);
    EXPECT_TRUE(Host.Hints.empty()) << "a voice mode outside 0..5 has no text";
    // Indexes outside 0..4559 return the value given and store nothing, so parameter 0 stays 0.
    EXPECT_EQ(Host.SetParam(p, 4560, 77, 0x01), 77);
    EXPECT_EQ(Host.SetParam(p, -1, 78, 0x01), 78);
    EXPECT_EQ(Host.GetParam(p, 0), 0) << "nothing stored for indexes outside the table";
    EXPECT_TRUE(Host.Errors.empty());
}

// Section 0 names a parameter by note and control, and section 2 a patch by note. Sections 4 and 5
// give short and long names for panel items, and other sections go to the engine.
TEST_F(PluginHost, NamesBySection) {
    TVelvoPlug* p = Create();
    struct Case {
        int32_t section, index;
        const char* text;
    } cases[] = {{0, 0, "^b^aC4 - Patch Level"},
                 {0, ParamIndex(kParamSendTrack, 60), "C5 - Send track number"},
                 {0, 4560, ""},
                 {2, 60, ""},
                 {2, 500, ""},
                 {4, 0, "Osc2 freq"},
                 {4, 3, "Black"},
                 {5, 0, "Oscillator 2 frequency"},
                 {5, 1, "Black knobs offset"},
                 {9, 7, "engine name 9 7"}};
    for (auto c : cases) EXPECT_EQ(Host.QueryName(p, c.section, c.index), c.text) << c.section << "/" << c.index;
    // FindParam reverses section 0's naming: the C5 Osc1 frequency control is control 4 of note
    // 60.
    EXPECT_EQ(Host.FindParam(p, "C5 - Osc1 Frequency"), ParamIndex(4, 60));
}

// Two instances in one process: the engine library outlives the first instance's destruction, and
// the second instance goes on working.
TEST_F(PluginHost, TwoInstancesShareTheEngineLibraryAndTheVectorBinding) {
    TVelvoPlug* a = Create();
    EXPECT_TRUE(Loaded(Folder.Path + "SIGPACK.dll"));
    // The second instance is told of another folder: the binding is the process's, made once.
    TPluginFolder other;
    other.Add("SIGPACK.dll", "SIGPACK.dll");
    Host.Folder = other.Path;
    TVelvoPlug* b = Create();
    EXPECT_FALSE(Loaded(other.Path + "SIGPACK.dll"));
    EXPECT_EQ(CountHints(Host, "engine created"), 2u);
    HMODULE engine = GetModuleHandleA((Folder.Path + "Boomforge_Eng.dll").c_str());
    ASSERT_NE(engine, nullptr);

    Host.SetParam(b, 100, 42);
    Destroy(a);
    EXPECT_EQ(CountHints(Host, "engine destroyed"), 1u);
    // Destroying one instance leaves the engine module in place for the other, which keeps its
    // parameters, message answers and hints.
    EXPECT_EQ(GetModuleHandleA((Folder.Path + "Boomforge_Eng.dll").c_str()), engine);
    EXPECT_EQ(Host.GetParam(b, 100), 42);
    EXPECT_EQ(b->Ops->HandleMessage(b, 5, 0, 0), 1005);
    EXPECT_EQ(Host.SetParam(b, 0, 64, 0x05), 64);
    EXPECT_EQ(Host.Hints.back(), "50%");
    EXPECT_TRUE(Host.Errors.empty());
}

// The vector library stays loaded after the last instance goes and is released only with the
// plug-in library, together with the engine.
TEST_F(PluginHost, VectorLibraryIsReleasedWhenThePluginUnloads) {
    Create();
    ASSERT_TRUE(Loaded(Folder.Path + "SIGPACK.dll"));
    for (TVelvoPlug* p : Made) Host.DestroyInstance(p);
    Made.clear();
    EXPECT_TRUE(Loaded(Folder.Path + "SIGPACK.dll")) << "held while the plug-in library is loaded";
    Host.UnloadPlugin();
    EXPECT_FALSE(Loaded(Folder.Path + "SIGPACK.dll"));
    EXPECT_FALSE(Loaded(Folder.Path + "Boomforge_Eng.dll"));
}

// With the short vector library in the folder, that library ends unloaded and the instance still
// answers messages.
TEST_F(PluginHost, VectorLibraryLackingOnlyTheLastNameEndsReleased) {
    TPluginFolder shortLib;
    shortLib.Add("SIGPACK_short.dll", "SIGPACK.dll");
    Host.Folder = shortLib.Path;
    TVelvoPlug* p = Create();
    ASSERT_NE(p, nullptr) << "creation goes on without the vector library";
    EXPECT_FALSE(Loaded(shortLib.Path + "SIGPACK.dll"));
    EXPECT_EQ(p->Ops->HandleMessage(p, 7, 0, 0), 2);
}

// With no engine file, or one without the factory export, creation must fail with the reason in
// error and must never send the created message. A second try must fail the same way.
TEST(PluginCreation, AMissingEngineIsReportedAndLeavesNothing) {
    struct Case {
        const char* engine;  // built file put in the engine's place, or none
        const char* reason;
    } cases[] = {{nullptr, "the engine library Boomforge_Eng.dll cannot be loaded from "},
                 {"stand_in_no_factory.dll", "the engine library Boomforge_Eng.dll has no CreatePlugInstance"}};
    for (auto c : cases) {
        TPluginFolder folder;
        folder.Add("BoomforgeLive.dll", "BoomforgeLive.dll");
        if (c.engine) folder.Add(c.engine, "Boomforge_Eng.dll");
        TVelvoHostProgram host;
        host.Folder = folder.Path;
        std::string error;
        ASSERT_TRUE(host.LoadPlugin(folder.Path + "BoomforgeLive.dll", error)) << error;
        EXPECT_EQ(host.CreateInstance(1, error), nullptr);
        EXPECT_NE(error.find(std::string("CreatePlugInstance: ") + c.reason), std::string::npos) << error;
        for (const THostMessage& m : host.Messages) EXPECT_NE(m.Id, kHostCreated) << "creation never finished";
        // A second try fails the same way rather than finding anything left behind.
        EXPECT_EQ(host.CreateInstance(2, error), nullptr);
        EXPECT_EQ(host.Errors.size(), 2u);
        host.UnloadPlugin();
    }
}

// Failures inside slots come back as host errors naming the slot, never as exceptions; a failed
// RenderVoice returns 1 and sets the count to 0.
TEST_F(PluginHost, FailuresInsideSlotsAreReportedNotThrown) {
    TVelvoPlug* p = Create();
    p->Ops->Slot7(p);
    p->Ops->Slot17(p);
    int32_t count = 64;
    float buffer[64];
    EXPECT_EQ(p->Ops->RenderVoice(p, 0, buffer, &count), 1);
    EXPECT_EQ(count, 0);
    p->Ops->TransferState(p, nullptr, 0);
    EXPECT_EQ(Host.Errors, (std::vector<std::string>{"slot 7: abstract call", "slot 17: abstract call",
                                                     "RenderVoice: abstract call", "TransferState: no stream"}));
    EXPECT_EQ(p->Ops->HandleMessage(p, 7, 0, 0), 2) << "the instance carries on";
}

TEST_F(PluginHost, EveryParameterSurvivesSaveAndRestoreIntoAFreshInstance) {
    TVelvoPlug* a = Create();
    // Values i x 7 - 5000 run from -5000 to 26913, so each index gets a distinct value, negatives
    // included.
    for (int i = 0; i < kParamCount; ++i) Host.SetParam(a, i, i * 7 - 5000);
    std::vector<int32_t> want = AllParams(a);
    std::vector<uint8_t> state = Host.SaveState(a);
    TVelvoPlug* b = Create();
    TByteStream stream(state);
    Host.LoadState(b, stream);
    EXPECT_EQ(AllParams(b), want);
    // The load must consume the record exactly, no more and no less.
    EXPECT_EQ(stream.Position, state.size());
    // After a load the host is told that names changed, with value 2.
    EXPECT_EQ(Host.Messages.back().Id, kHostNamesChanged);
    EXPECT_EQ(Host.Messages.back().Value, 2);
    // Saving the restored instance gives the same record, byte for byte.
    EXPECT_EQ(Host.SaveState(b), state);
    EXPECT_TRUE(Host.Errors.empty());
}

namespace {

void PutInt(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Reads the four bytes at offset at as an int32 in the machine's order.
int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

}  // namespace

TEST_F(PluginHost, AVersionOneStateFillsFiveOctaves) {
    TVelvoPlug* p = Create();
    std::vector<uint8_t> b;
    PutInt(b, 1);
    // Current note 5: after the move the instance must save 53.
    PutInt(b, 5);
    for (int s = 0; s < 24; ++s) {
        char name[24] = {};
        std::snprintf(name, sizeof name, "Kit %d", s);
        b.insert(b.end(), name, name + 24);
    }
    for (int s = 0; s < 24; ++s)
        for (int k = 0; k < kParamsPerPatch; ++k) PutInt(b, k == kParamMorphTo ? s : 100 * s + k);
    TByteStream stream(b);
    Host.LoadState(p, stream);
    ASSERT_TRUE(Host.Errors.empty()) << Host.Errors.front();
    for (int note = 0; note < kNoteCount; ++note) {
        const int s = note % 24;
        ASSERT_EQ(Host.GetParam(p, ParamIndex(3, note)), 100 * s + 3) << note;
        ASSERT_EQ(Host.GetParam(p, ParamIndex(kParamMorphTo, note)), 48 + s) << note;
        // Section 2 gives each note's patch name, copied from old slot note % 24.
        ASSERT_EQ(Host.QueryName(p, 2, note), "Kit " + std::to_string(s)) << note;
    }
    EXPECT_EQ(IntAt(Host.SaveState(p), 4), 53) << "the current note moved into the shown octaves";
}

TEST_F(PluginHost, LongNamesAreSavedAs254Bytes) {
    TVelvoPlug* p = Create();
    std::vector<uint8_t> b;
    PutInt(b, 2);
    PutInt(b, 60);
    for (int s = 0; s < kNoteCount; ++s) {
        // Slot 0 gets a 255-byte name, the most that one length byte allows; all other names are
        // empty.
        size_t n = s == 0 ? 255 : 0;
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), n, 'n');
    }
    for (int i = 0; i < kParamCount; ++i) PutInt(b, 0);
    TByteStream stream(b);
    Host.LoadState(p, stream);
    EXPECT_EQ(Host.QueryName(p, 2, 48), std::string(255, 'n'));
    std::vector<uint8_t> saved = Host.SaveState(p);
    EXPECT_EQ(saved[8], 254);
    // 8 header bytes, 1 + 254 for the cut name, 119 empty length bytes, then the parameters.
    EXPECT_EQ(saved.size(), 8 + 255 + 119 + 4 * kParamCount);
}

TEST_F(PluginHost, RefusedStatesLeaveTheInstanceAsItWas) {
    TVelvoPlug* p = Create();
    // Every 13th parameter is set so that the saved record is not all zeros.
    for (int i = 0; i < kParamCount; i += 13) Host.SetParam(p, i, i);
    const std::vector<uint8_t> before = Host.SaveState(p);
    std::vector<uint8_t> later;
    PutInt(later, 3);
    auto withNote = [&](int32_t note) {
        auto b = before;
        std::memcpy(&b[4], &note, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool error;
    } cases[] = {{"empty", {}, true},
                 {"cut short", std::vector<uint8_t>(before.begin(), before.end() - 1), true},
                 {"note 120", withNote(120), true},
                 {"note -7", withNote(-7), true},
                 {"later version", later, false}};
    // A refused record adds exactly one error and a later version is ignored silently; either way
    // the instance must save the bytes it saved before.
    for (auto& c : cases) {
        Host.Errors.clear();
        TByteStream stream(c.bytes);
        Host.LoadState(p, stream);
        EXPECT_EQ(Host.SaveState(p), before) << c.what;
        EXPECT_EQ(Host.Errors.size(), c.error ? 1u : 0u) << c.what;
        // The reader never leaves the position past the end of the record.
        EXPECT_LE(stream.Position, c.bytes.size());
    }
}

// Random, cut and bit-flipped states of up to 1 MB, read in prime-sized pieces: each is taken
// whole or refused with the instance unchanged, and the reader never goes past the stream.
TEST_F(PluginHost, FuzzedStatesAreTakenWholeOrRefused) {
    TVelvoPlug* p = Create();
    for (int i = 0; i < kParamCount; i += 7) Host.SetParam(p, i, i * 3);
    // The known-good record that every round starts from and returns to.
    const std::vector<uint8_t> good = Host.SaveState(p);
    std::mt19937 rng(20261214);
    const size_t primes[] = {1, 2, 3, 7, 13, 251, 4099, 65521};
    // 240 rounds of four kinds: random bytes, cut short, and two kinds of bit flips.
    for (int round = 0; round < 240; ++round) {
        std::vector<uint8_t> bytes;
        switch (round % 4) {
            case 0: {  // random bytes that start like a state
                // Every eighth round may reach 1 MiB; the rest stay under 30000 bytes.
                size_t n = round % 8 == 0 ? rng() % (1u << 20) : rng() % 30000;
                bytes.resize(n);
                for (auto& x : bytes) x = static_cast<uint8_t>(rng());
                // A version of 0, 1 or 2 lets random bytes get past the version check and into a
                // reader.
                if (n >= 4) bytes[0] = static_cast<uint8_t>(rng() % 3), bytes[1] = bytes[2] = bytes[3] = 0;
                break;
            }
            case 1:  // cut short
                bytes.assign(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(rng() % good.size()));
                break;
            default:  // a few bits flipped
                bytes = good;
                // Flips fall in bytes 0..39, the version, the current note and the first name
                // bytes; a flip can turn the version negative or above 2.
                for (int f = 0; f < 1 + round % 5; ++f) bytes[rng() % 40] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
        }
        const std::vector<uint8_t> before = Host.SaveState(p);
        Host.Errors.clear();
        TByteStream stream(bytes);
        stream.MaxChunk = primes[round % std::size(primes)];
        Host.LoadState(p, stream);
        ASSERT_LE(stream.Position, bytes.size());
        const bool refused = !Host.Errors.empty();
        // A version above 2 is ignored without an error, and the instance must still be unchanged.
        const bool ignored = bytes.size() >= 4 && IntAt(bytes, 0) > 2;
        // A taken record may change the instance, so only refused and ignored rounds are compared.
        if (refused || ignored) {
            ASSERT_EQ(Host.SaveState(p), before) << "round " << round;
        }
        // Put the known state back for the next round.
        Host.Errors.clear();
        // Loading the good record must never fail, which also shows that the previous round left
        // the instance usable.
        TByteStream again(good);
        Host.LoadState(p, again);
        ASSERT_TRUE(Host.Errors.empty());
    }
}

// Needs a real window: message 0 with its handle moves the editor panel into it, and IdleTick
// reports the control under the cursor as a hint.
TEST_F(PluginHost, EditorPanelMovesIntoTheHostWindowAndHintsReachTheHost) {
    HWND window = Host.MainWindow();
    ASSERT_NE(window, nullptr) << "needs a display";
    TVelvoPlug* p = Create();
    // The engine's answer to message 0 comes back, as for other forwarded messages.
    EXPECT_EQ(p->Ops->HandleMessage(p, 0, 0, reinterpret_cast<intptr_t>(window)), 1000);
    HWND panel = p->EditorHandle;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(GetParent(panel), window);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetWindowPos(panel, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    UpdateWindow(window);

    // The level control sits at 384, 23 (13 x 13) on the panel.
    POINT at{390, 29};
    // The point is in panel coordinates, but SetCursorPos needs screen coordinates.
    ClientToScreen(panel, &at);
    SetCursorPos(at.x, at.y);
    Host.Hints.clear();
    p->Ops->IdleTick(p);
    EXPECT_EQ(CountHints(Host, "^b^aPatch Level"), 1u);
    POINT pan{353, 29};
    ClientToScreen(panel, &pan);
    SetCursorPos(pan.x, pan.y);
    p->Ops->IdleTick(p);
    EXPECT_EQ(CountHints(Host, "^b^aPatch Pan"), 1u);

    // Message 0 with 0 takes the panel back out of the host window, and EditorHandle stays set.
    p->Ops->HandleMessage(p, 0, 0, 0);
    EXPECT_NE(p->EditorHandle, nullptr) << "the panel's handle, back inside the form";
    EXPECT_NE(GetParent(p->EditorHandle), window);
    ShowWindow(window, SW_HIDE);
}

// Destroying the first instance must not cut the second one's hint path: the hint arrives tagged
// 2, the second instance's tag.
TEST_F(PluginHost, HintsStillReachTheHostAfterAnotherInstanceWent) {
    HWND window = Host.MainWindow();
    ASSERT_NE(window, nullptr) << "needs a display";
    TVelvoPlug* a = Create();
    TVelvoPlug* b = Create();
    std::vector<std::pair<int32_t, std::string>> seen;
    Host.OnHint = [&](int32_t tag, const std::string& text) { seen.emplace_back(tag, text); };
    b->Ops->HandleMessage(b, 0, 0, reinterpret_cast<intptr_t>(window));
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetWindowPos(b->EditorHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    Destroy(a);
    POINT at{390, 85};  // the send level control, 384, 79
    ClientToScreen(b->EditorHandle, &at);
    SetCursorPos(at.x, at.y);
    seen.clear();
    b->Ops->IdleTick(b);
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, std::string>>{{2, "^b^aSend level"}}));
    // Cleared before the captured vector goes out of scope.
    Host.OnHint = nullptr;
    b->Ops->HandleMessage(b, 0, 0, 0);
    ShowWindow(window, SW_HIDE);
}

namespace {

// Says it read more than it was asked for, as a broken host stream might.
class TBoastingStream : public TByteStream {
public:
    using TByteStream::TByteStream;
    // Once past the first 8 bytes, it reports count + 100 bytes read, whatever was actually read.
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* done) override {
        HRESULT hr = TByteStream::Read(buffer, count, done);
        if (done && Position > 8) *done = count + 100;
        return hr;
    }
};

}  // namespace

// A stream that overstates its reads must end in a refusal, with the instance unchanged.
TEST_F(PluginHost, AStreamClaimingMoreThanAskedIsNotBelieved) {
    TVelvoPlug* p = Create();
    Host.SetParam(p, 10, 5);
    const std::vector<uint8_t> before = Host.SaveState(p);
    std::vector<uint8_t> other = before;
    // With every name empty, each name is one length byte, so byte 8 + 120 = 128 is the first byte
    // of parameter 0.
    other[8 + kNoteCount] ^= 1;  // a parameter byte
    TBoastingStream stream(other);
    Host.LoadState(p, stream);
    EXPECT_EQ(Host.Errors.size(), 1u);
    EXPECT_EQ(Host.SaveState(p), before);
}
