// The plug-in's voices through the host core, in-process, with the constant engine in the
// engine's place: its voices render known numbers and it keeps every parameter set it was given.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <set>

#include "companions/host/host_core.h"
#include "companions/host/player.h"
#include "drum_plugin/test_plugin_folder.h"
#include "drum_plugin/param_model.h"

#include <xmmintrin.h>

namespace {

// The constant engine's parameters: sample = level / 128 + frame * slope / 2^24, length
// decay * 64 frames (0: until ended), release * 16 frames after a release.
constexpr int kAmp = 8, kSlope = 9, kDecay = 7, kRelease = 21;
// Matches the send buffers the host program is built with and the count sent with kMsgSendTracks;
// Render clears each of them.
constexpr int kSendTracks = 4;
constexpr UINT kNoteDisplay = 0x54D;  // posted to the editor form: note, 1 on / 0 off

using TStartCount = int32_t(VELVO_CALL*)();
using TStartOf = int32_t(VELVO_CALL*)(int32_t, int32_t*, TVelvoVoiceParams*);
using TLogOf = int32_t(VELVO_CALL*)(char*, int32_t);

// Loads the plug-in from a folder where the constant engine is copied under the engine's file
// name, then reads that engine's start records and log through its extra exports.
class VoicesHost : public ::testing::Test {
protected:
    void SetUp() override {
        Folder.Add("BoomforgeLive.dll", "BoomforgeLive.dll");
        Folder.Add("constant_engine.dll", "Boomforge_Eng.dll");
        Folder.Add("SIGPACK.dll", "SIGPACK.dll");
        Host.Folder = Folder.Path;
        std::string error;
        ASSERT_TRUE(Host.LoadPlugin(Folder.Path + "BoomforgeLive.dll", error)) << error;
        P = Host.CreateInstance(1, error);
        ASSERT_NE(P, nullptr) << error;
        // Sample rate and send-track count go in before any voice starts.
        Host.HandleMessage(P, kMsgSampleRate, 0, 44100);
        Host.HandleMessage(P, kMsgSendTracks, 0, kSendTracks);
        // The plug-in has already loaded its engine, so GetModuleHandleA finds that module without
        // loading another.
        Engine = GetModuleHandleA((Folder.Path + "Boomforge_Eng.dll").c_str());
        ASSERT_NE(Engine, nullptr);
        StartCount =
            reinterpret_cast<TStartCount>(reinterpret_cast<void*>(GetProcAddress(Engine, "ConstantEngineStartCount")));
        StartOf = reinterpret_cast<TStartOf>(reinterpret_cast<void*>(GetProcAddress(Engine, "ConstantEngineStart")));
        LogOf = reinterpret_cast<TLogOf>(reinterpret_cast<void*>(GetProcAddress(Engine, "ConstantEngineLog")));
        ASSERT_TRUE(StartCount && StartOf && LogOf);
        // Every note gets a plain poly patch, so each test sets only what it looks at.
        for (int note = 0; note < kNoteCount; ++note) Patch(note, 1, 64);
    }
    void TearDown() override {
        // The instance is destroyed before the library holding its code is unloaded.
        if (P) Host.DestroyInstance(P);
        Host.UnloadPlugin();
    }

    void Set(int local, int note, int32_t value) { Host.SetParam(P, ParamIndex(local, note), value); }
    // A patch that sounds amp / 128 until ended, at full level, centred, without sends.
    void Patch(int note, int mode, int amp, int decay = 0) {
        Set(kParamVoiceMode, note, mode);
        Set(kAmp, note, amp);
        Set(kSlope, note, 0);
        Set(kDecay, note, decay);
        Set(kParamLevel, note, 128);
        Set(kParamPan, note, 0);
        Set(kParamSendTrack, note, 0);
        // A morph target equal to the note turns morphing off.
        Set(kParamMorphTo, note, note);
    }
    // Pitch note * 100 is exactly the note; the params live in the deque because the plug-in keeps
    // their address for later renders.
    TVelvoVoice Start(int note, int32_t tag, int32_t pan = 0, float volume = 1.0f) {
        Voices.push_back(TVelvoVoiceParams{});
        TVelvoVoiceParams& v = Voices.back();
        v.Pitch = v.Pitch2 = note * 100;
        v.Velocity = 100;
        v.Pan = pan;
        v.Volume = volume;
        return P->Ops->StartVoice(P, &v, tag);
    }
    // Renders frames (at most the host's block) into fresh buffers; answers the count.
    int32_t Render(int32_t frames) {
        // Interleaved stereo, two floats a frame, as the send buffers are.
        Out.assign(2 * static_cast<size_t>(frames), 0.0f);
        for (int s = 0; s < kSendTracks; ++s) std::fill(Host.SendBuffer(s), Host.SendBuffer(s) + 2 * frames, 0.0f);
        // In: frames asked for; out: the longest voice length the plug-in rendered.
        int32_t count = frames;
        P->Ops->RenderVoices(P, Out.data(), &count);
        return count;
    }
    // Tags the host was told finished with one code: -1 from rendering, 0 from EndAllVoices.
    std::set<int32_t> FinishedTags(int32_t code) const {
        std::set<int32_t> tags;
        for (auto [tag, c] : Host.FinishedVoices)
            if (c == code) tags.insert(tag);
        return tags;
    }
    std::string EngineLog() {
        // The first call, with no buffer, gives the length; the buffer is one longer for the
        // terminator, which is cut off after.
        std::string text(static_cast<size_t>(LogOf(nullptr, 0)) + 1, '\0');
        LogOf(text.data(), static_cast<int32_t>(text.size()));
        text.resize(text.size() - 1);
        return text;
    }

    TPluginFolder Folder;
    TVelvoHostProgram Host{kSendTracks};
    TVelvoPlug* P = nullptr;
    HMODULE Engine = nullptr;
    TStartCount StartCount = nullptr;
    TStartOf StartOf = nullptr;
    TLogOf LogOf = nullptr;
    std::deque<TVelvoVoiceParams> Voices;  // lent to the plug-in; never moves
    std::vector<float> Out;
};

}  // namespace

TEST_F(VoicesHost, TheNotesPatchReachesTheEngineMorphedAndAtNoteSixtysPitch) {
    for (int i = 2; i <= 33; ++i) {
        Set(i, 60, 10 * i);
        // Each pair sums to an odd number, so every halfway value ends in .5 and checks the
        // rounding: for i 13, (130 + 133) / 2 is 131.5, which must give 132.
        Set(i, 61, 10 * i + 2 * (i % 4) + 1);  // an odd distance: every morphed value is a half
        Set(i, 62, 7 * i);
    }
    Set(kParamWaveform, 60, -1);
    Set(kParamMorphTo, 60, 61);
    Set(kParamMorphAmount, 60, 64);
    Set(kParamWaveform, 62, -1);
    // Note 62 has a valid target but amount 0, which gives weight 0 and so its own values.
    Set(kParamMorphTo, 62, 61);
    Set(kParamMorphAmount, 62, 0);

    const int32_t before = StartCount();
    TVelvoVoiceParams& v = (Voices.push_back({}), Voices.back());
    // 6020 rounds to note 60; its 20 cents are taken off both pitches.
    v.Pitch = 6020;
    v.Pitch2 = 6520;
    v.Velocity = 77;
    v.Volume = 1;
    ASSERT_GT(P->Ops->StartVoice(P, &v, 1), 0);
    ASSERT_NE(Start(62, 2), 0);
    ASSERT_EQ(StartCount(), before + 2);

    int32_t got[64];
    TVelvoVoiceParams seen;
    // Start record before is the first of this test's two starts.
    ASSERT_TRUE(StartOf(before, got, &seen));
    EXPECT_EQ(got[0], 45000);
    for (int i = 2; i <= 33; ++i) {
        // nearbyint in the default mode rounds half to even, as the plug-in does.
        int32_t want = static_cast<int32_t>(std::nearbyint((10 * i + 10 * i + 2 * (i % 4) + 1) / 2.0));
        if (i == kParamWaveform) want = 128;
        // Waveform -1 reaches the engine as 128; the voice mode comes unmorphed from note 60.
        if (i == kParamVoiceMode) want = 10 * i;
        EXPECT_EQ(got[i], want) << "morph 64, parameter " << i;
    }
    EXPECT_EQ(seen.Pitch, 6000);
    EXPECT_EQ(seen.Pitch2, 6500) << "the second pitch keeps its distance";
    EXPECT_EQ(seen.Velocity, 77);

    ASSERT_TRUE(StartOf(before + 1, got, nullptr));
    // Weight 0 leaves 62's own values; its waveform -1 still becomes 128.
    for (int i = 2; i <= 33; ++i) EXPECT_EQ(got[i], i == kParamWaveform ? 128 : 7 * i) << "morph 0, parameter " << i;

    // Pitch 12000 is past the notes: -1, and no start reaches the engine.
    EXPECT_EQ(Start(120, 3), -1);
    EXPECT_EQ(StartCount(), before + 2) << "a note the plug-in does not play reaches no engine";
}

TEST_F(VoicesHost, ChokeGroupsAndMonoCutTheRightVoicesAndPolyDoesNot) {
    // Values of the voice-mode parameter as CutsVoice reads them: above poly are choke groups.
    constexpr int mono = 0, poly = 1, group2 = 3, group3 = 4;
    struct Voice {
        int note, mode;
        bool cut;
    } voices[] = {{50, mono, true},   {50, poly, false},   {50, poly, false},
                  {40, group2, true}, {41, group3, false}, {51, mono, false}};
    int32_t tag = 0;
    std::set<int32_t> cut;
    for (const Voice& v : voices) {
        Set(kParamVoiceMode, v.note, v.mode);
        ASSERT_GT(Start(v.note, ++tag), 0);
        if (v.cut) cut.insert(tag);
    }
    // Nothing may finish before the cutting start, so a finish seen later is the cut.
    Render(64);
    EXPECT_TRUE(Host.FinishedVoices.empty()) << "two poly voices on one key both sound";
    // The group2 start on 50 cuts the mono voice on 50 (same key) and the group2 voice on 40 (same
    // group), but neither poly voice, the group3 voice nor the mono voice on 51.
    Set(kParamVoiceMode, 50, group2);
    ASSERT_GT(Start(50, ++tag), 0);
    // Long enough for the cut ramps to reach zero and be reported with -1.
    Render(256);
    EXPECT_EQ(FinishedTags(-1), cut) << "the group-2 voice elsewhere and the mono voice on the key";
}

TEST_F(VoicesHost, ACutVoiceFadesAndFinishes) {
    // Mono on 50 with amp 64: each sample is 64 / 128 = 0.5.
    Patch(50, 0, 64);
    const TVelvoVoice first = Start(50, 1, -64);  // all left
    Render(32);
    const float c = 0.5f;
    // Fully left at full level, so the first sample is exact.
    EXPECT_EQ(Out[0], c);
    // Same mono key, so this start cuts the first voice.
    Start(50, 2, 64);  // all right
    ASSERT_EQ(Render(256), 256);
    // The left channel is the first voice ramping out by 1/64 a frame; the second adds
    // only its cos(90 degrees) remainder there.
    for (int k = 0; k < 64; ++k) EXPECT_NEAR(Out[2 * k], c * (1.0f - (k + 1) / 64.0f), 1e-6) << k;
    // After the ramp the cut voice is silent and the right-panned voice adds nothing measurable on
    // the left.
    for (int k = 64; k < 256; ++k) ASSERT_LT(std::fabs(Out[2 * k]), 1e-6) << k;
    EXPECT_EQ(Out[1], c) << "the new voice starts at its gain, without a ramp";
    // Only the cut voice is reported, once its gains reached zero.
    EXPECT_EQ(FinishedTags(-1), std::set<int32_t>{1});
    P->Ops->EndVoice(P, first);
    // The host's end reaches the engine, which logs it.
    EXPECT_NE(EngineLog().find("end 1\n"), std::string::npos);
    Host.FinishedVoices.clear();
    Render(64);
    // With the cut voice gone nothing more finishes, and the new voice keeps its gain.
    EXPECT_TRUE(Host.FinishedVoices.empty());
    EXPECT_EQ(Out[1], c);
}

TEST_F(VoicesHost, LevelPanAndSendGainsReachTheMixExactly) {
    struct Case {
        int level, pan, hostPan;
        float volume;
        int sendLevel, sendTrack;
    } cases[] = {{128, 0, 0, 1.0f, 128, 1}, {64, -32, 10, 0.5f, 75, 2}, {0, 0, 0, 1.0f, 100, 3},
                 {100, 64, 0, 1.0f, 0, 4},  {100, 40, 40, 1.0f, 50, 0}, {75, -64, -20, 2.0f, 64, 4}};
    for (const Case& k : cases) {
        Patch(70, 1, 40);
        Set(kSlope, 70, 3);
        Set(kParamLevel, 70, k.level);
        Set(kParamPan, 70, k.pan);
        Set(kParamSendLevel, 70, k.sendLevel);
        Set(kParamSendTrack, 70, k.sendTrack);
        const TVelvoVoice v = Start(70, 1, k.hostPan, k.volume);
        ASSERT_EQ(Render(300), 300);
        float l, r;
        // The expected gains come from the host program's own pan law with the summed pans, so the
        // mix must match it bit for bit.
        TVelvoHostProgram::PanGains(l, r, k.pan + k.hostPan, k.volume * LevelGain(k.level));
        const float sg = LevelGain(k.sendLevel);
        for (int i = 0; i < 300; ++i) {
            // The constant engine's sample for amp 40 and slope 3 at frame i.
            const float s = 40 / 128.0f + static_cast<float>(i) * (3 / 16777216.0f);
            ASSERT_EQ(Out[2 * i], s * l) << "level " << k.level << " frame " << i;
            ASSERT_EQ(Out[2 * i + 1], s * r) << "level " << k.level << " frame " << i;
            for (int t = 0; t < kSendTracks; ++t) {
                const float* send = Host.SendBuffer(t);
                const bool used = t == k.sendTrack - 1;
                // The send gain is multiplied into the channel gain before the sample, in the
                // order RenderVoices uses, so equality can be exact.
                ASSERT_EQ(send[2 * i], used ? s * (l * sg) : 0.0f) << "send " << t;
                ASSERT_EQ(send[2 * i + 1], used ? s * (r * sg) : 0.0f) << "send " << t;
            }
        }
        // Each case's voice is ended before the next starts, so cases do not mix.
        P->Ops->EndVoice(P, v);
    }
}

TEST_F(VoicesHost, RendersAreBitIdenticalForEveryBlockSize) {
    // Mono, poly and a choke group; voices that end on their own, are released, are cut;
    // pans, levels and sends that differ; events off every block grid.
    Patch(36, 0, 90, 20);
    Set(kSlope, 36, -2000);
    Patch(38, 1, 60, 0);
    Set(kRelease, 38, 50);
    Set(kParamPan, 38, -30);
    Set(kParamSendTrack, 38, 2);
    Set(kParamSendLevel, 38, 90);
    Patch(42, 3, 30, 5);
    Set(kParamPan, 42, 50);
    Patch(46, 3, 35, 0);
    Set(kParamSendTrack, 46, 1);
    Set(kParamSendLevel, 46, 128);
    Set(kParamLevel, 46, 90);
    TNoteSequence sequence;
    std::string error;
    ASSERT_TRUE(
        ParseNoteList("36@0.0013, 38:90@0.0101+0.0300, 46@0.017, 42@0.0203, 36@0.0333, 38@0.04+0.01, "
                      "46@0.0412, 42@0.0489, 36:10@0.061, 38@0.0611+0.005",
                      sequence, error))
        << error;
    TPlaySettings settings;
    settings.Rate = 22050;
    settings.Tail = 1;
    std::vector<TMemorySink> sinks(4);
    // Blocks of 1 and 511 put every block edge off the 4096 grid; each render must match the 4096
    // one byte for byte.
    const int32_t blocks[] = {4096, 1, 64, 511};
    const int32_t startsBefore = StartCount();
    for (int b = 0; b < 4; ++b) {
        settings.Block = blocks[b];
        TPlayReport report;
        ASSERT_TRUE(PlaySequence(Host, P, sequence, settings, sinks[b], report, error)) << error;
        EXPECT_EQ(report.Started, 10);
        EXPECT_GT(report.Finished, 0);
    }
    // The player's voices reach the engine in time order with their velocities.
    const int32_t velocities[] = {100, 90, 100, 100, 100, 100, 100, 100, 10, 100};
    for (int k = 0; k < 10; ++k) {
        TVelvoVoiceParams seen;
        // Only the first play's ten starts are read.
        ASSERT_TRUE(StartOf(startsBefore + k, nullptr, &seen));
        EXPECT_EQ(seen.Velocity, velocities[k]) << k;
        EXPECT_EQ(seen.Pitch, 6000);
        EXPECT_EQ(seen.Volume, 1.0f);
    }
    ASSERT_GT(sinks[0].Main.size(), 2000u);
    // The reference is long and mostly non-zero, so matching renders are not matching silences.
    EXPECT_GT(std::count_if(sinks[0].Main.begin(), sinks[0].Main.end(), [](float x) { return x != 0; }), 1000);
    for (int b = 1; b < 4; ++b) {
        ASSERT_EQ(sinks[b].Main.size(), sinks[0].Main.size()) << blocks[b];
        EXPECT_EQ(std::memcmp(sinks[b].Main.data(), sinks[0].Main.data(), sinks[0].Main.size() * sizeof(float)), 0)
            << "block size " << blocks[b];
        ASSERT_EQ(sinks[b].Sends.size(), static_cast<size_t>(kSendTracks));
        for (int t = 0; t < kSendTracks; ++t)
            EXPECT_EQ(sinks[b].Sends[t], sinks[0].Sends[t]) << "block size " << blocks[b] << ", send " << t;
    }
}

// ---- Heap calls, locks and posts during rendering, counted at the plug-in's imports ------------

namespace {

// Atomic, since the hooks run on whichever thread calls them.
std::atomic<int> gHeapCalls{0}, gLockCalls{0}, gPostCalls{0};
// The addresses the imports held before hooking, kept by One and written back on unhooking.
void* (*gMalloc)(size_t);
void* (*gCalloc)(size_t, size_t);
void* (*gRealloc)(void*, size_t);
void (*gFree)(void*);
LPVOID(WINAPI* gHeapAlloc)(HANDLE, DWORD, SIZE_T);
LPVOID(WINAPI* gHeapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T);
BOOL(WINAPI* gHeapFree)(HANDLE, DWORD, LPVOID);
void(WINAPI* gEnter)(LPCRITICAL_SECTION);
DWORD(WINAPI* gWait)(HANDLE, DWORD);
BOOL(WINAPI* gPost)(HWND, UINT, WPARAM, LPARAM);

// Each hook counts, then forwards to the saved original.
void* CountMalloc(size_t n) { return ++gHeapCalls, gMalloc(n); }
void* CountCalloc(size_t n, size_t m) { return ++gHeapCalls, gCalloc(n, m); }
void* CountRealloc(void* p, size_t n) { return ++gHeapCalls, gRealloc(p, n); }
void CountFree(void* p) { ++gHeapCalls, gFree(p); }
LPVOID WINAPI CountHeapAlloc(HANDLE h, DWORD f, SIZE_T n) { return ++gHeapCalls, gHeapAlloc(h, f, n); }
LPVOID WINAPI CountHeapReAlloc(HANDLE h, DWORD f, LPVOID p, SIZE_T n) { return ++gHeapCalls, gHeapReAlloc(h, f, p, n); }
BOOL WINAPI CountHeapFree(HANDLE h, DWORD f, LPVOID p) { return ++gHeapCalls, gHeapFree(h, f, p); }
void WINAPI CountEnter(LPCRITICAL_SECTION c) { ++gLockCalls, gEnter(c); }
DWORD WINAPI CountWait(HANDLE h, DWORD ms) { return ++gLockCalls, gWait(h, ms); }
BOOL WINAPI CountPost(HWND w, UINT m, WPARAM a, LPARAM b) { return ++gPostCalls, gPost(w, m, a, b); }

// Points module's import of name (from whichever library) at replacement; answers the import's
// address before, or nullptr when the module does not import the name.
void* PatchImport(HMODULE module, const char* name, void* replacement) {
    auto* base = reinterpret_cast<uint8_t*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    void* old = nullptr;
    // Walks each imported library's descriptor until the zero one; the name table is read
    // alongside the address table, or the address table alone when there is no separate name
    // table.
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        auto* names =
            reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // Imports by ordinal carry no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
            DWORD protect;
            // The address table may be read-only; it is opened for one pointer write and given its
            // protection back.
            VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &protect);
            // Every match is replaced; the address kept is that of the last one found.
            old = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(void*), protect, &protect);
        }
    }
    return old;
}

// Hooks the imports of each module for as long as it lives.
class TImportCounter {
public:
    // Hooks on construction and unhooks on destruction, so the counting covers one scope.
    explicit TImportCounter(std::vector<HMODULE> modules) : FModules(std::move(modules)) { Swap(true); }
    ~TImportCounter() { Swap(false); }

private:
    template <class F>
    void One(HMODULE m, const char* name, F& original, F counting, bool on) {
        // The original is saved only when the module imports the name, and written back only when
        // one was saved.
        if (on) {
            if (void* old = PatchImport(m, name, reinterpret_cast<void*>(counting)))
                original = reinterpret_cast<F>(old);
        } else if (original) {
            PatchImport(m, name, reinterpret_cast<void*>(original));
        }
    }
    void Swap(bool on) {
        for (HMODULE m : FModules) {
            One(m, "malloc", gMalloc, CountMalloc, on);
            One(m, "calloc", gCalloc, CountCalloc, on);
            One(m, "realloc", gRealloc, CountRealloc, on);
            One(m, "free", gFree, CountFree, on);
            One(m, "HeapAlloc", gHeapAlloc, CountHeapAlloc, on);
            One(m, "HeapReAlloc", gHeapReAlloc, CountHeapReAlloc, on);
            One(m, "HeapFree", gHeapFree, CountHeapFree, on);
            One(m, "EnterCriticalSection", gEnter, CountEnter, on);
            One(m, "WaitForSingleObject", gWait, CountWait, on);
            One(m, "PostMessageA", gPost, CountPost, on);
        }
    }
    std::vector<HMODULE> FModules;
};

}  // namespace

TEST_F(VoicesHost, RenderingMakesNoHeapCallTakesNoLockAndPostsNothing) {
    for (int note = 40; note < 56; ++note) {
        // Modes cycle mono, poly and a group by note; odd notes sound until ended, even ones
        // decay.
        Patch(note, note % 3 == 0 ? 0 : note % 3 == 1 ? 1 : 3, 20 + note, note % 2 ? 0 : 3);
        Set(kParamSendTrack, note, 1 + note % 4);
        Set(kParamSendLevel, note, 100);
        Set(kParamPan, note, note - 48);
    }
    // All sixteen start before hooking, so their setup is not counted.
    for (int k = 0; k < 16; ++k) ASSERT_GT(Start(40 + k, k + 1), 0);
    // Both the plug-in and the engine module are hooked.
    TImportCounter counter({Host.Plugin(), Engine});
    ASSERT_NE(gMalloc, nullptr) << "the plug-in's heap imports were found";
    gHeapCalls = 0;
    Host.QueryName(P, 0, 0);
    // A call known to allocate proves the hooks count before the zero totals below can mean
    // anything.
    EXPECT_GT(gHeapCalls.load(), 0) << "the hooks count: naming a parameter builds a string on the heap";

    Host.FinishedVoices.reserve(4096);
    int32_t tag = 100;
    int heap = 0, locks = 0, posts = 0;
    for (int block = 0; block < 60; ++block) {
        // Starts fall between the counted windows; every tenth block from the fifth adds a voice
        // that cuts others mid-render.
        if (block % 10 == 5) Start(40 + block % 16, ++tag);  // cuts some: ramps in progress
        gHeapCalls = gLockCalls = gPostCalls = 0;
        Render(512);
        heap += gHeapCalls, locks += gLockCalls, posts += gPostCalls;
    }
    EXPECT_GT(Host.FinishedVoices.size(), 0u) << "voices ended and were cut while counting";
    EXPECT_EQ(heap, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(posts, 0);
}

TEST_F(VoicesHost, DenormalsNeverReachTheMixAndTheCallersModeComesBack) {
    // Amp 1: each sample is 1 / 128.
    Patch(60, 1, 1);          // 1/128
    Start(60, 1, 0, 1e-37f);  // gains near 7e-38: their products with the samples are denormal
    const unsigned before = _mm_getcsr();
    _mm_setcsr((before & ~0x8040u) | 0x2000u);  // round down, denormals kept: the caller's own mode
    // The mode as actually set, to compare with after the render.
    const unsigned caller = _mm_getcsr();
    Render(128);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(before);
    // The whole register, rounding bits included, is as the caller left it.
    EXPECT_EQ(after, caller);
    // Products that would be denormal are flushed to zero during the render.
    for (float x : Out) ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL) << x;
}

TEST_F(VoicesHost, NoteDisplayIsPostedToTheEditorAndAStateLoadEndsEveryVoiceFirst) {
    MSG m;
    // Drains earlier posts so only this test's show up.
    while (PeekMessageA(&m, nullptr, kNoteDisplay, kNoteDisplay, PM_REMOVE)) {}
    const TVelvoVoice v = Start(57, 1);
    P->Ops->ReleaseVoice(P, v);
    // A second release posts no second off.
    P->Ops->ReleaseVoice(P, v);
    std::vector<std::pair<WPARAM, LPARAM>> posted;
    while (PeekMessageA(&m, nullptr, kNoteDisplay, kNoteDisplay, PM_REMOVE)) posted.emplace_back(m.wParam, m.lParam);
    EXPECT_EQ(posted, (std::vector<std::pair<WPARAM, LPARAM>>{{57, 1}, {57, 0}}));

    Start(58, 2);
    Start(59, 3);
    const std::vector<uint8_t> state = Host.SaveState(P);
    Host.FinishedVoices.clear();
    TByteStream stream(state);
    // Loading state ends every voice through the host first, with code 0 and in start order,
    // including voice 1, which was only released.
    Host.LoadState(P, stream);
    EXPECT_EQ(Host.FinishedVoices, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 0}, {3, 0}}));
    const std::string log = EngineLog();
    EXPECT_NE(log.find("end 1\nend 2\nend 3\n"), std::string::npos) << log;
    // The pool is empty after the load.
    EXPECT_EQ(Render(64), 0) << "no voice is left";
    // v's record is no longer live, so IndexOf misses and nothing reaches the engine.
    P->Ops->EndVoice(P, v);  // a host that ends it again reaches nothing
    EXPECT_EQ(EngineLog(), log);
}

TEST_F(VoicesHost, VoiceEventsPassThroughAndThePoolHoldsTwoHundredFiftySix) {
    // The engine's answer comes back unchanged.
    EXPECT_EQ(P->Ops->VoiceEvent(P, 3, 4, 5, 6), 9);
    EXPECT_NE(EngineLog().find("event 3 4 5 6\n"), std::string::npos);
    // 256 starts on one poly key fill every record.
    for (int k = 0; k < 256; ++k) ASSERT_GT(Start(60, k + 1), 0) << k;
    // The 257th is refused with 0 before the engine is called.
    EXPECT_EQ(Start(60, 257), 0) << "no record left: no voice";
    // A full pool is an answer, not a reported error.
    EXPECT_TRUE(Host.Errors.empty());
}
