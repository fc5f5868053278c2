// The engine bridge's decisions (note, morph, cuts) and its voice bookkeeping, against a fake
// host and a fake engine that record what reaches them.
#include "drum_plugin/voices.h"
#include "controls/QuickControlsCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Pitches are in hundredths of a note and round to the nearest note, with halves going up: 5950
// gives 60 and 5949 gives 59. Anything past note 119 comes back as -1, and so do both int32
// extremes. The table also expects -51 to still give 0 while -150 gives -1.
TEST(VoiceDecisions, NoteOfPitch) {
    struct Case {
        int32_t pitch;
        int note;
    } cases[] = {{6000, 60}, {5950, 60}, {5949, 59},   {6049, 60},  {0, 0},          {-50, 0},
                 {-51, 0},   {-150, -1}, {11949, 119}, {11950, -1}, {INT32_MAX, -1}, {INT32_MIN, -1}};
    // The pitch is streamed into the failure message, so a failing row names its input.
    for (auto c : cases) EXPECT_EQ(NoteOfPitch(c.pitch), c.note) << c.pitch;
}

// The weight curve is not linear: 32 gives 0.1 rather than 0.25, and both ends run flat (16 gives
// 0.05, 112 gives 0.95). Amounts above 128 are held at 1.
TEST(VoiceDecisions, MorphCurveAndRounding) {
    EXPECT_EQ(MorphWeight(0), 0.0f);
    EXPECT_EQ(MorphWeight(64), 0.5f);
    EXPECT_EQ(MorphWeight(128), 1.0f);
    EXPECT_EQ(MorphWeight(500), 1.0f) << "the amount is held at 1";
    EXPECT_NEAR(MorphWeight(32), 0.1f, 1e-6);
    EXPECT_NEAR(MorphWeight(96), 0.9f, 1e-6);
    EXPECT_NEAR(MorphWeight(16), 0.05f, 1e-6) << "the flat start of the curve";
    EXPECT_NEAR(MorphWeight(112), 0.95f, 1e-6) << "the flat end";
    struct Case {
        double x;
        int32_t r;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4, 2}, {-2.6, -3}, {7, 7}};
    for (auto c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
}

namespace {

// Patch of note a with values 10*i, morphing to note b whose values differ by an odd amount.
TPatchSet MorphPair(int a, int b, int amount) {
    TPatchSet p;
    for (int i = 0; i < kParamsPerPatch; ++i) {
        p.Params[ParamIndex(i, a)] = 10 * i;
        // The other note's values exceed the own ones by 1, 3, 5 or 7. Their halfway points are
        // therefore always x.5 and test tie rounding: i=1 blends 10 and 13 to 11.5, which gives
        // 12, while i=2 blends 20 and 25 to 22.5, which gives 22.
        p.Params[ParamIndex(i, b)] = 10 * i + 2 * (i % 4) + 1;
    }
    p.Params[ParamIndex(kParamMorphTo, a)] = b;
    p.Params[ParamIndex(kParamMorphAmount, a)] = amount;
    // The loads below expect this parameter to be written as 128, not as the -1 stored here.
    p.Params[ParamIndex(kParamWaveform, a)] = -1;
    return p;
}

}  // namespace

TEST(VoiceDecisions, EngineLoadMorphsHalfwayWithHalvesToEven) {
    const TPatchSet p = MorphPair(60, 61, 64);
    const TEngineParamLoad load = EngineLoadOf(p, 60, true);
    // There are 33 writes: index 0, then every index from 2 upward, with index 1 absent. That is
    // why each later write's index must equal its position plus one.
    ASSERT_EQ(load.Count, 33);
    EXPECT_EQ(load.Writes[0].Index, 0);
    EXPECT_EQ(load.Writes[0].Value, 45000);
    for (int k = 1; k < load.Count; ++k) {
        const int i = load.Writes[k].Index;
        ASSERT_EQ(i, k + 1);
        const double own = p.Params[ParamIndex(i, 60)], other = p.Params[ParamIndex(i, 61)];
        // Amount 64 is weight 0.5, so each value is the plain mean of both notes, rounded half to
        // even.
        int32_t want = static_cast<int32_t>(std::nearbyint((own + other) / 2));  // ties to even
        if (i == kParamWaveform) want = 128;
        // The voice mode is not blended; the own note's value is sent as it stands.
        if (i == kParamVoiceMode) want = static_cast<int32_t>(own);
        EXPECT_EQ(load.Writes[k].Value, want) << "parameter " << i;
    }
}

// Each row leaves the own note's values unblended. Only the row with a permitted morph to a valid
// other note, here with amount 0, still carries the voice-mode write and so gives 33 writes
// instead of 32.
TEST(VoiceDecisions, EngineLoadWithoutMorph) {
    struct Case {
        const char* what;
        int amount, target;
        bool allow;
        bool sendsVoiceMode;  // only a morphing load carries it
    } cases[] = {{"amount 0", 0, 61, true, true},
                 {"morph not allowed", 64, 61, false, false},
                 {"target is the own note", 64, 60, true, false},
                 {"target outside the notes", 64, 120, true, false},
                 {"negative target", 64, -1, true, false}};
    for (auto c : cases) {
        TPatchSet p = MorphPair(60, 61, c.amount);
        p.Params[ParamIndex(kParamMorphTo, 60)] = c.target;
        const TEngineParamLoad load = EngineLoadOf(p, 60, c.allow);
        ASSERT_EQ(load.Count, c.sendsVoiceMode ? 33 : 32) << c.what;
        EXPECT_EQ(load.Writes[0].Value, 45000);
        int voiceModeWrites = 0;
        for (int k = 1; k < load.Count; ++k) {
            const int i = load.Writes[k].Index;
            voiceModeWrites += i == kParamVoiceMode;
            // Without blending, every value is the own note's, except the waveform, which is again
            // 128.
            EXPECT_EQ(load.Writes[k].Value, i == kParamWaveform ? 128 : p.Params[ParamIndex(i, 60)])
                << c.what << " parameter " << i;
        }
        EXPECT_EQ(voiceModeWrites, c.sendsVoiceMode ? 1 : 0) << c.what;
    }
}

// A poly voice is never cut and a poly start cuts nothing. A group start cuts any voice of its
// group, whatever the key. A mono voice is cut on its own key by a mono or group start. A group
// voice is cut only by its own group.
TEST(VoiceDecisions, WhoIsCut) {
    // These mode numbers are local to the table, and 2 is not used by any row.
    constexpr int mono = 0, poly = 1, group2 = 3, group3 = 4;
    struct Case {
        int soundingMode, soundingNote, startMode, startNote;
        bool cut;
    } cases[] = {
        {group2, 40, group2, 50, true},                                  // same group, other key
        {mono, 50, group2, 50, true},                                    // mono on the same key
        {poly, 50, group2, 50, false},                                   // poly is never cut
        {group3, 41, group2, 50, false},                                 // another group
        {mono, 51, group2, 50, false},                                   // mono on another key
        {mono, 50, mono, 50, true},      {mono, 50, poly, 50, false},    // poly never cuts
        {poly, 50, poly, 50, false},     {group2, 50, mono, 50, false},  // a group voice is cut only by its group
        {group2, 50, group2, 50, true},
    };
    for (auto c : cases)
        EXPECT_EQ(CutsVoice(c.soundingMode, c.soundingNote, c.startMode, c.startNote), c.cut)
            << c.soundingMode << "@" << c.soundingNote << " by " << c.startMode << "@" << c.startNote;
}

// ---- The bridge against a fake host and engine ------------------------------------------------

namespace {

struct TFakeHost : TVelvoHost {
    // Each (tag, code) pair the bridge reports to the host as finished, in order.
    std::vector<std::pair<int32_t, int32_t>> Finished;
    unsigned CsrInRender = 0;
};

struct TFakeEngine : TVelvoPlug {
    // A log of each engine call as text, which lets the tests compare call order exactly.
    std::vector<std::string> Calls;
    // The next handle to hand out, counting up from 1; setting it to 0 makes every start fail.
    int32_t NextVoice = 1;
    float Sample = 0.5f;
    // The MXCSR value seen inside the render callback, so the test can inspect the mode the engine
    // ran under.
    unsigned Csr = 0;
};

// These casts hold because the fixture only ever passes its own TFakeHost and TFakeEngine objects.
TFakeHost* HostOf(TVelvoHost* h) { return static_cast<TFakeHost*>(h); }
TFakeEngine* EngineOf(TVelvoPlug* p) { return static_cast<TFakeEngine*>(p); }

void VELVO_CALL FakeFinished(TVelvoHost* h, int32_t tag, int32_t code) { HostOf(h)->Finished.emplace_back(tag, code); }
// Both gains equal the volume, so a voice with volume 1 mixes at full gain on both sides.
void VELVO_CALL FakePan(TVelvoHost*, float* l, float* r, int32_t, float volume) { *l = *r = volume; }
// Jumps straight to the target: enough for bookkeeping.
void VELVO_CALL FakeMix(TVelvoHost*, const float* src, float* dest, int32_t n, float tl, float tr, float* cl,
                        float* cr) {
    // The source is mono and the destination is interleaved stereo, so sample i adds to slots 2i
    // and 2i+1.
    for (int32_t i = 0; i < n; ++i) dest[2 * i] += src[i] * tl, dest[2 * i + 1] += src[i] * tr;
    *cl = tl;
    *cr = tr;
}
float* VELVO_CALL FakeSend(TVelvoHost*, int32_t) { return nullptr; }

int32_t VELVO_CALL EngParam(TVelvoPlug*, int32_t, int32_t v, int32_t) { return v; }
TVelvoVoice VELVO_CALL EngStart(TVelvoPlug* e, TVelvoVoiceParams*, int32_t tag) {
    EngineOf(e)->Calls.push_back("start " + std::to_string(tag));
    // Handles come out as 1, 2, 3 and so on in start order, which the expected call logs rely on.
    return EngineOf(e)->NextVoice == 0 ? 0 : EngineOf(e)->NextVoice++;
}
int32_t VELVO_CALL EngRelease(TVelvoPlug* e, TVelvoVoice v) {
    EngineOf(e)->Calls.push_back("release " + std::to_string(v));
    // This fixed return lets a test check that the bridge passes the engine's release result
    // through.
    return 7;
}
void VELVO_CALL EngEnd(TVelvoPlug* e, TVelvoVoice v) { EngineOf(e)->Calls.push_back("end " + std::to_string(v)); }
int32_t VELVO_CALL EngRender(TVelvoPlug* e, TVelvoVoice, float* buffer, int32_t* count) {
#if defined(__SSE__)
    // Records the floating-point mode in effect while the engine renders, not the caller's mode.
    EngineOf(e)->Csr = _mm_getcsr();
#endif
    for (int32_t i = 0; i < *count; ++i) buffer[i] = EngineOf(e)->Sample;
    return 0;
}

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        HostOps.VoiceFinished = FakeFinished;
        HostOps.PanToGains = FakePan;
        HostOps.MixRamped = FakeMix;
        HostOps.SendBufferOf = FakeSend;
        Host.Ops = &HostOps;
        Host.RenderBuffer = Render;
        EngineOps.ParamAccess = EngParam;
        EngineOps.StartVoice = EngStart;
        EngineOps.ReleaseVoice = EngRelease;
        EngineOps.EndVoice = EngEnd;
        EngineOps.RenderVoice = EngRender;
        Engine.Ops = &EngineOps;
        B.Engine = &Engine;
        B.NoteDisplay = [](void* self, int32_t note, int32_t on) {
            static_cast<Bridge*>(self)->Shown.push_back(std::to_string(note) + (on ? " on" : " off"));
        };
        B.NoteDisplayContext = this;
        // Each note's level parameter is set to 128 before any test starts a voice.
        for (int note = 0; note < kNoteCount; ++note) Model.SetParam(ParamIndex(kParamLevel, note), 128);
    }
    TVelvoVoice Start(int note, int mode, int32_t tag) {
        // Note 120 is beyond the model's notes, so its mode is not stored, yet the start is still
        // attempted.
        if (note < kNoteCount) Model.SetParam(ParamIndex(kParamVoiceMode, note), mode);
        // Each parameter block lives in a unique_ptr, so the pointer given to the bridge stays
        // valid when the vector grows.
        Params.push_back(std::make_unique<TVelvoVoiceParams>());
        // A pitch of note times 100 lands exactly on that note under the rounding tested above.
        Params.back()->Pitch = Params.back()->Pitch2 = note * 100;
        Params.back()->Volume = 1;
        return B.StartVoice(Params.back().get(), tag, true);
    }

    TVelvoHostOps HostOps{};
    TFakeHost Host;
    TVelvoPlugOps EngineOps{};
    TFakeEngine Engine;
    TParamModel Model;
    // The 8 is matched by the eight starts that fill every record in the first test. B is declared
    // after Host and Model, so both exist before it is built.
    TVoiceBridge B{&Host, 1, Model, 8};
    std::vector<std::unique_ptr<TVelvoVoiceParams>> Params;
    std::vector<std::string> Shown;
    float Render[64] = {};
};

}  // namespace

TEST_F(Bridge, AStartRefusedForWantOfRecordsOrByTheEngineChangesNothing) {
    // Eight mono starts on one key each cut the voice before them.
    for (int k = 0; k < 8; ++k) ASSERT_NE(Start(50, 0, k + 1), 0) << k;
    const auto calls = Engine.Calls;
    const auto shown = Shown;
    EXPECT_EQ(Start(50, 0, 9), 0) << "every record is in use";
    EXPECT_EQ(Engine.Calls, calls) << "no engine voice was started";
    EXPECT_EQ(Shown, shown);
    // Only the newest of the eight mono voices is left uncut.
    for (int i = 0; i < B.Voices.Count(); ++i) EXPECT_EQ(B.Voices[i]->Cut, i < 7) << "the last mono voice stays";

    B.EndAllVoices();
    ASSERT_NE(Start(51, 0, 20), 0);
    const size_t shownBefore = Shown.size();
    Engine.NextVoice = 0;
    // The record was free here, so the refusal comes from the engine's 0 handle, not from a lack
    // of records.
    EXPECT_EQ(Start(51, 0, 21), 0) << "the engine made no voice";
    EXPECT_FALSE(B.Voices[0]->Cut) << "a start that made nothing cuts nothing";
    EXPECT_EQ(Shown.size(), shownBefore) << "and shows no note";
    EXPECT_EQ(B.Voices.Count(), 1);
    // A note outside the model is refused with -1, unlike the 0 of a refused start.
    EXPECT_EQ(Start(120, 1, 22), -1);
}

TEST_F(Bridge, NoteDisplayIsPostedOnceEachWay) {
    const TVelvoVoice v = Start(62, 1, 5);
    // The engine's release result, 7 from the fake, comes back unchanged.
    EXPECT_EQ(B.ReleaseVoice(v), 7);
    // A second release still reaches the engine, as the call log shows, but it posts no second
    // "off".
    B.ReleaseVoice(v);
    B.EndVoice(v);
    EXPECT_EQ(Shown, (std::vector<std::string>{"62 on", "62 off"}));
    const TVelvoVoice w = Start(63, 1, 6);
    B.EndVoice(w);
    EXPECT_EQ(Shown.back(), "63 off") << "ended without a release";
    EXPECT_EQ(Engine.Calls,
              (std::vector<std::string>{"start 5", "release 1", "release 1", "end 1", "start 6", "end 2"}));
}

// A handle that has ended, 0, a negative value and one never issued all give 0 from release and
// reach no engine call.
TEST_F(Bridge, UnknownHandlesAreIgnored) {
    const TVelvoVoice v = Start(60, 1, 1);
    B.EndVoice(v);
    Engine.Calls.clear();
    for (TVelvoVoice h : {v, TVelvoVoice{0}, TVelvoVoice{-1}, TVelvoVoice{12345}}) {
        EXPECT_EQ(B.ReleaseVoice(h), 0);
        B.EndVoice(h);
    }
    EXPECT_TRUE(Engine.Calls.empty()) << "an ended voice's handle reaches nothing";
}

TEST_F(Bridge, EndAllVoicesTellsTheHostFirstInStartOrder) {
    Start(40, 1, 11);
    Start(41, 1, 12);
    Start(42, 1, 13);
    Engine.Calls.clear();
    B.EndAllVoices();
    // Voices ended this way are reported with code 0, in the order they started.
    EXPECT_EQ(Host.Finished, (std::vector<std::pair<int32_t, int32_t>>{{11, 0}, {12, 0}, {13, 0}}));
    EXPECT_EQ(Engine.Calls, (std::vector<std::string>{"end 1", "end 2", "end 3"}));
    EXPECT_EQ(B.Voices.Count(), 0);
}

// The fake mix sets its gains to the target at once, so a cut voice falls silent and is reported
// within the next render block.
TEST_F(Bridge, ACutVoiceReportsItsEndOnceItsGainsAreZero) {
    Start(50, 0, 1);
    float out[2 * 16] = {};
    int32_t n = 16;
    B.RenderVoices(out, &n);
    EXPECT_EQ(n, 16);
    EXPECT_TRUE(Host.Finished.empty());
    Start(50, 0, 2);
    n = 16;
    B.RenderVoices(out, &n);
    // The cut first voice is reported with code -1, unlike the 0 used by EndAllVoices.
    EXPECT_EQ(Host.Finished, (std::vector<std::pair<int32_t, int32_t>>{{1, -1}}));
}

TEST_F(Bridge, RenderFlushesDenormalsAndGivesTheCallersModeBack) {
#if defined(__SSE__)
    Start(50, 1, 1);
    const unsigned before = _mm_getcsr();
    _mm_setcsr((before & ~0x8040u) | 0x6000u);  // round toward zero, denormals kept
    const unsigned caller = _mm_getcsr();
    float out[2 * 16] = {};
    int32_t n = 16;
    B.RenderVoices(out, &n);
    const unsigned after = _mm_getcsr();
    // The caller's mode is put back before any expectation runs, so a failure cannot leak the
    // altered mode into other tests.
    _mm_setcsr(before);
    // The render must leave MXCSR exactly as the caller set it, rounding mode included.
    EXPECT_EQ(after, caller);
    EXPECT_EQ(Engine.Csr & 0x8040u, 0x8040u) << "flush-to-zero and denormals-are-zero while rendering";
#else
    GTEST_SKIP() << "no MXCSR here";
#endif
}
