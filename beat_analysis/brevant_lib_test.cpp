// Loads the shipped library by name, finds CreateInstance, and calls the handle's operations by
// slot index only. Both the Windows DLL and the native library must match one expectations file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "beat_analysis/include/brevant.h"
#include "beat_analysis/test_signal.h"

namespace {

// Tolerances between builds: transcendental functions (FFT twiddles, windows) may differ in
// the last bit between the two runtimes, so floats are compared loosely.
constexpr float kTempoTolerance = 0.05f;        // BPM
// Also applied to the beat weights.
constexpr float kStrengthTolerance = 2e-3f;     // onset strength, beat weight
// Onset positions are compared exactly; only beat positions may move by up to 4 samples.
constexpr std::int32_t kPositionTolerance = 4;  // samples, beats only (onsets sit on a 256-sample grid)

// Loads the library file by name and looks up both creation exports; each pointer stays null when
// the module or the symbol is missing, so the tests check them before any call. The destructor
// unloads the module, and every handle's table points into it, so handles must be released first.
class Library {
public:
    Library() {
#if defined(_WIN32)
        module_ = LoadLibraryA(BREVANT_LIB_FILE);
        if (module_) {
            // GetProcAddress returns a function pointer of its own type, so the result goes
            // through void* before becoming the creation function type.
            create_ = reinterpret_cast<BrevantCreateInstanceFn>(
                reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), "CreateInstance")));
            createEx_ = reinterpret_cast<BrevantCreateInstanceExFn>(
                reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), "CreateInstanceEx")));
        }
#else
        // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather
        // than in a later call; RTLD_LOCAL keeps the library's symbols out of the global scope.
        module_ = dlopen(BREVANT_LIB_FILE, RTLD_NOW | RTLD_LOCAL);
        if (module_) {
            create_ = reinterpret_cast<BrevantCreateInstanceFn>(dlsym(module_, "CreateInstance"));
            createEx_ = reinterpret_cast<BrevantCreateInstanceExFn>(dlsym(module_, "CreateInstanceEx"));
        }
#endif
    }
    ~Library() {
#if defined(_WIN32)
        if (module_) FreeLibrary(static_cast<HMODULE>(module_));
#else
        if (module_) dlclose(module_);
#endif
    }
    BrevantCreateInstanceFn create() const { return create_; }
    BrevantCreateInstanceExFn createEx() const { return createEx_; }

private:
    void* module_ = nullptr;
    BrevantCreateInstanceFn create_ = nullptr;
    BrevantCreateInstanceExFn createEx_ = nullptr;
};

// Calls slot `slot` of the handle's table with the given signature.
template <typename R, typename... A>
R Call(BrevantHandle* h, int slot, A... args) {
    using Fn = R(BREVANT_API*)(BrevantHandle*, A...);
    // The ops table is read as consecutive function pointers indexed by slot, which the layout
    // test checks (15 pointers, GetBeat at slot 13). Arguments are forwarded with their exact
    // types, so callers must write std::int32_t{1} or 1.1f for what the slot expects.
    void* const* table = reinterpret_cast<void* const*>(h->ops);
    return reinterpret_cast<Fn>(table[slot])(h, args...);
}

extern "C" {
// Defined in brevant_header_check.c, which is compiled as C; the extern "C" block lets these link
// without C++ name mangling.
std::size_t BrevantCOpsSize(void);
std::size_t BrevantCGetBeatOffset(void);
std::size_t BrevantCRecordSize(void);
std::size_t BrevantCBeatInfoSize(void);
}

// The enumerators must stay in table order: kGetBeat is 13 and kGetTempoRelation 14, the last of
// 15 slots.
enum Slot {
    kRelease,
    kReset,
    kAddSamples,
    kAnalyse,
    kIsBufferFull,
    kEstimateTempo,
    kGetState,
    kSetState,
    kGetTempo,
    kSetTempo,
    kTrackBeats,
    kGetBeatCount,
    kGetBarPhase,
    kGetBeat,
    kGetTempoRelation
};

struct Results {
    float estimate = 0, tempo = 0;
    // -1 marks a relation or bar phase that was never read.
    std::int32_t relation = -1, barPhase = -1;
    std::vector<BrevantEventRecord> onsets;
    std::vector<BrevantBeatInfo> beats;
};

constexpr std::int32_t kRate = 44100;

std::vector<float> Input() {
    brevant::testing::DrumPattern p;
    p.sampleRate = kRate;
    p.bpm = 112.0f;
    // 14 s at 44100 Hz is 617400 frames.
    p.frames = kRate * 14;
    return brevant::testing::SynthDrums(p);
}

std::vector<BrevantBeatInfo> ReadBeats(BrevantHandle* h) {
    // The count is read once and each beat fetched by index, and every fetch must report
    // BREVANT_OK.
    std::vector<BrevantBeatInfo> beats(static_cast<std::size_t>(Call<std::int32_t>(h, kGetBeatCount)));
    for (std::size_t i = 0; i < beats.size(); ++i)
        EXPECT_EQ(Call<std::int32_t>(h, kGetBeat, &beats[i], static_cast<std::int32_t>(i)), BREVANT_OK);
    return beats;
}

// Drives every slot once: a stereo analysis, then a restore of its state on a second handle.
Results Analyse(BrevantCreateInstanceFn create) {
    Results r;
    BrevantHandle* h = create(kRate, 2);
    EXPECT_NE(h, nullptr);
    if (!h) return r;
    EXPECT_NE(h->analyser, nullptr);
    const auto mono = Input();
    // 617400 frames go in 154 blocks of 4000 and a final block of 1400; the two channels get
    // different gains from one mono source.
    std::vector<float> left(4000), right(4000);
    for (std::size_t pos = 0; pos < mono.size(); pos += left.size()) {
        const std::size_t n = std::min(left.size(), mono.size() - pos);
        for (std::size_t i = 0; i < n; ++i) {
            left[i] = mono[pos + i] * 0.75f;
            right[i] = mono[pos + i] * 0.25f;
        }
        const float* chans[2] = {left.data(), right.data()};
        EXPECT_EQ(
            Call<std::int32_t>(h, kAddSamples, static_cast<const float* const*>(chans), static_cast<std::int32_t>(n)),
            0);
    }
    // 14 s of input must not fill the analyser's buffer.
    EXPECT_EQ(Call<std::int32_t>(h, kIsBufferFull), 0);
    // The estimate is read before Analyse so both figures go into the expectations file.
    r.estimate = Call<float>(h, kEstimateTempo);
    EXPECT_EQ(Call<std::int32_t>(h, kAnalyse, std::int32_t{1}), 0);
    r.tempo = Call<float>(h, kGetTempo);
    r.relation = Call<std::int32_t>(h, kGetTempoRelation);
    EXPECT_EQ(Call<std::int32_t>(h, kTrackBeats, 1.1f, std::int32_t{0}, std::int32_t{0}, std::int32_t{1}), 0);
    r.beats = ReadBeats(h);
    r.barPhase = Call<std::int32_t>(h, kGetBarPhase);

    BrevantEventRecord* onsets = nullptr;
    std::int32_t count = 0, agentCount = 0;
    void* agents = nullptr;
    float exponent = 0;
    // Copies of the onsets and the 252-byte agent block are taken at once, before the handle is
    // reset and released.
    EXPECT_EQ(Call<std::int32_t>(h, kGetState, &onsets, &count, &agents, &agentCount, &exponent), 0);
    EXPECT_EQ(agentCount, BREVANT_AGENT_COUNT);
    r.onsets.assign(onsets, onsets + count);
    std::vector<unsigned char> block(static_cast<unsigned char*>(agents), static_cast<unsigned char*>(agents) + 252);

    // A one-channel handle given only the saved state and tempo must rebuild exactly the same beat
    // positions, compared without tolerance.
    BrevantHandle* g = create(kRate, 1);
    EXPECT_EQ(Call<std::int32_t>(g, kSetState, static_cast<const BrevantEventRecord*>(r.onsets.data()), count,
                                 static_cast<const void*>(block.data()), std::int32_t{7}, exponent),
              0);
    EXPECT_EQ(Call<std::int32_t>(g, kSetTempo, r.tempo), 0);
    EXPECT_EQ(Call<std::int32_t>(g, kTrackBeats, 1.1f, std::int32_t{0}, std::int32_t{0}, std::int32_t{1}), 0);
    const auto restored = ReadBeats(g);
    EXPECT_EQ(restored.size(), r.beats.size());
    for (std::size_t i = 0; i < std::min(restored.size(), r.beats.size()); ++i)
        EXPECT_EQ(restored[i].position, r.beats[i].position) << i;

    // Reset on h must leave no beats.
    EXPECT_EQ(Call<std::int32_t>(h, kReset), 0);
    EXPECT_EQ(Call<std::int32_t>(h, kGetBeatCount), 0);
    Call<void>(g, kRelease);
    Call<void>(h, kRelease);
    return r;
}

// Writes one comment line, five key-value lines, one line per onset, a beat count and one line per
// beat; Read parses the same order.
void Write(const Results& r, const char* path) {
    FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "# brevant_lib_test expectations: 14 s drum pattern at 112 BPM, 44100 Hz stereo\n");
    std::fprintf(f, "estimate %.6f\ntempo %.6f\nrelation %d\nbar_phase %d\nonsets %zu\n", r.estimate, r.tempo,
                 r.relation, r.barPhase, r.onsets.size());
    for (const auto& o : r.onsets) std::fprintf(f, "%d %.6f\n", o.position, o.value);
    std::fprintf(f, "beats %zu\n", r.beats.size());
    for (const auto& b : r.beats) std::fprintf(f, "%d %.6f %.6f\n", b.position, b.tempo, b.weight);
    std::fclose(f);
}

bool Read(const char* path, Results* r) {
    std::ifstream f(path);
    if (!f) return false;
    std::string line, key;
    while (f.peek() == '#') std::getline(f, line);
    std::size_t n = 0;
    // Each key word is read and discarded, so only the order of the values matters, not their
    // names.
    f >> key >> r->estimate >> key >> r->tempo >> key >> r->relation >> key >> r->barPhase >> key >> n;
    r->onsets.resize(n);
    for (auto& o : r->onsets) f >> o.position >> o.value;
    f >> key >> n;
    r->beats.resize(n);
    for (auto& b : r->beats) f >> b.position >> b.tempo >> b.weight;
    // False when the file is missing or any value fails to parse.
    return static_cast<bool>(f);
}

}  // namespace

TEST(BrevantLibrary, PublicHeaderGivesACCallerTheSameLayout) {
    // 15 pointer slots, GetBeat at slot 13, 16-byte event records and 12-byte beat records, as the
    // C compiler sees them.
    EXPECT_EQ(BrevantCOpsSize(), 15 * sizeof(void*));
    EXPECT_EQ(BrevantCGetBeatOffset(), 13 * sizeof(void*));
    EXPECT_EQ(BrevantCRecordSize(), 16u);
    EXPECT_EQ(BrevantCBeatInfoSize(), 12u);
}

TEST(BrevantLibrary, ExportsCreateInstanceAndEveryOperationBySlot) {
    Library lib;
    ASSERT_NE(lib.create(), nullptr) << "cannot load " BREVANT_LIB_FILE " or find CreateInstance";
    BrevantHandle* h = lib.create()(44100, 2);
    ASSERT_NE(h, nullptr);
    void* const* table = reinterpret_cast<void* const*>(h->ops);
    // Every one of the 15 slots must be filled.
    for (int slot = 0; slot < 15; ++slot) EXPECT_NE(table[slot], nullptr) << slot;
    Call<void>(h, kRelease);
    // A refused rate still gives a handle, and every slot is safe on it.
    BrevantHandle* bad = lib.create()(8000, 1);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->analyser, nullptr);
    EXPECT_EQ(Call<std::int32_t>(bad, kReset), BREVANT_ERR_INVALID);
    EXPECT_EQ(Call<std::int32_t>(bad, kGetBarPhase), -1);
    Call<void>(bad, kRelease);
}

TEST(BrevantLibrary, SameInputGivesTheCheckedInOnsetsTempoAndBeats) {
    Library lib;
    ASSERT_NE(lib.create(), nullptr);
    const Results got = Analyse(lib.create());
    // With this variable set the test writes its results to that path and skips the comparison,
    // which is how the expectations file is regenerated.
    if (const char* out = std::getenv("BREVANT_WRITE_EXPECTED")) {
        Write(got, out);
        GTEST_SKIP() << "wrote " << out;
    }
    Results want;
    ASSERT_TRUE(Read(BREVANT_EXPECTED_FILE, &want)) << BREVANT_EXPECTED_FILE;

    EXPECT_NEAR(got.estimate, want.estimate, kTempoTolerance);
    EXPECT_NEAR(got.tempo, want.tempo, kTempoTolerance);
    EXPECT_EQ(got.relation, want.relation);
    EXPECT_EQ(got.barPhase, want.barPhase);
    ASSERT_EQ(got.onsets.size(), want.onsets.size());
    for (std::size_t i = 0; i < got.onsets.size(); ++i) {
        EXPECT_EQ(got.onsets[i].position, want.onsets[i].position) << "onset " << i;
        EXPECT_NEAR(got.onsets[i].value, want.onsets[i].value, kStrengthTolerance) << "onset " << i;
    }
    ASSERT_EQ(got.beats.size(), want.beats.size());
    for (std::size_t i = 0; i < got.beats.size(); ++i) {
        EXPECT_NEAR(got.beats[i].position, want.beats[i].position, kPositionTolerance) << "beat " << i;
        EXPECT_NEAR(got.beats[i].tempo, want.beats[i].tempo, kTempoTolerance) << "beat " << i;
        EXPECT_NEAR(got.beats[i].weight, want.beats[i].weight, kStrengthTolerance) << "beat " << i;
    }
}

namespace {

BrevantHandle* CreateMode(const Library& lib, std::int32_t mode, std::int32_t rate = kRate, std::int32_t channels = 2) {
    // The record's first field is its own size, then the channel count, then the mode.
    const BrevantOptions o{static_cast<std::int32_t>(sizeof(BrevantOptions)), channels, mode};
    return lib.createEx()(rate, &o);
}

void Feed(BrevantHandle* h, const std::vector<float>& mono) {
    // Both channels read the same mono buffer.
    const float* chans[2] = {mono.data(), mono.data()};
    EXPECT_EQ(Call<std::int32_t>(h, kAddSamples, static_cast<const float* const*>(chans),
                                 static_cast<std::int32_t>(mono.size())),
              BREVANT_OK);
}

// Positions and tempos must match exactly; weights are not compared.
bool SamePositions(const std::vector<BrevantBeatInfo>& a, const std::vector<BrevantBeatInfo>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].position != b[i].position || a[i].tempo != b[i].tempo) return false;
    return true;
}

}  // namespace

TEST(BrevantLibrary, AccurateModeTracksOneBeatPerPulseDeterministically) {
    Library lib;
    ASSERT_NE(lib.createEx(), nullptr) << "cannot find CreateInstanceEx in " BREVANT_LIB_FILE;
    const auto mono = Input();  // 14 s at 112 BPM, hats on the off-beats
    std::vector<BrevantBeatInfo> first;
    for (int run = 0; run < 2; ++run) {
        BrevantHandle* h = CreateMode(lib, BREVANT_MODE_ACCURATE);
        ASSERT_NE(h->analyser, nullptr);
        Feed(h, mono);
        ASSERT_EQ(Call<std::int32_t>(h, kAnalyse, std::int32_t{1}), BREVANT_OK);
        // Within 4 % of 112, i.e. +/- 4.48 BPM.
        EXPECT_NEAR(Call<float>(h, kGetTempo), 112.0f, 0.04f * 112.0f);
        const auto beats = ReadBeats(h);
        // 14 * 112 / 60 = 26.1 beats, +/- 2.
        EXPECT_NEAR(static_cast<double>(beats.size()), 14.0 * 112.0 / 60.0, 2.0);
        for (std::size_t i = 1; i < beats.size(); ++i)
            EXPECT_NEAR(beats[i].position - beats[i - 1].position, 60.0 * kRate / 112.0, 0.03 * kRate) << i;
        // The second run must repeat the first run's positions and tempos exactly.
        if (run == 0)
            first = beats;
        else
            EXPECT_TRUE(SamePositions(first, beats));
        Call<void>(h, kRelease);
    }
}

TEST(BrevantLibrary, AccurateStateRestoresItsBeatsAndRefusesTheOtherModesState) {
    Library lib;
    ASSERT_NE(lib.createEx(), nullptr);
    BrevantHandle* h = CreateMode(lib, BREVANT_MODE_ACCURATE);
    Feed(h, Input());
    ASSERT_EQ(Call<std::int32_t>(h, kAnalyse, std::int32_t{1}), BREVANT_OK);
    const float tempo = Call<float>(h, kGetTempo);
    const auto beats = ReadBeats(h);
    const std::int32_t phase = Call<std::int32_t>(h, kGetBarPhase);
    BrevantEventRecord* onsets = nullptr;
    std::int32_t count = 0, agentCount = 0;
    void* agents = nullptr;
    float exponent = 0;
    ASSERT_EQ(Call<std::int32_t>(h, kGetState, &onsets, &count, &agents, &agentCount, &exponent), BREVANT_OK);
    const std::vector<BrevantEventRecord> records(onsets, onsets + count);
    const std::vector<unsigned char> block(static_cast<unsigned char*>(agents),
                                           static_cast<unsigned char*>(agents) + BREVANT_AGENT_BLOCK_SIZE);

    BrevantHandle* g = CreateMode(lib, BREVANT_MODE_ACCURATE, kRate, 1);
    ASSERT_EQ(Call<std::int32_t>(g, kSetState, static_cast<const BrevantEventRecord*>(records.data()), count,
                                 static_cast<const void*>(block.data()), std::int32_t{7}, exponent),
              BREVANT_OK);
    EXPECT_EQ(Call<std::int32_t>(g, kSetTempo, tempo), BREVANT_OK);
    EXPECT_EQ(Call<std::int32_t>(g, kTrackBeats, 1.1f, std::int32_t{0}, std::int32_t{0}, std::int32_t{1}), BREVANT_OK);
    EXPECT_TRUE(SamePositions(ReadBeats(g), beats));
    EXPECT_EQ(Call<std::int32_t>(g, kGetBarPhase), phase);
    // A tempo far below the pulse range is folded into it: here to half the pulse.
    EXPECT_EQ(Call<std::int32_t>(g, kSetTempo, tempo / 4), BREVANT_OK);
    EXPECT_EQ(Call<std::int32_t>(g, kTrackBeats, 1.1f, std::int32_t{0}, std::int32_t{0}, std::int32_t{1}), BREVANT_OK);
    EXPECT_NEAR(static_cast<double>(Call<std::int32_t>(g, kGetBeatCount)), beats.size() / 2.0, 2.0);
    // Restoring the original tempo and tracking again puts the first beats back, which the checks
    // at the end expect.
    EXPECT_EQ(Call<std::int32_t>(g, kSetTempo, tempo), BREVANT_OK);
    EXPECT_EQ(Call<std::int32_t>(g, kTrackBeats, 1.1f, std::int32_t{0}, std::int32_t{0}, std::int32_t{1}), BREVANT_OK);

    // A state records its mode: each mode refuses the other's, and keeps what it had.
    BrevantHandle* d = lib.create()(kRate, 2);
    EXPECT_EQ(Call<std::int32_t>(d, kSetState, static_cast<const BrevantEventRecord*>(records.data()), count,
                                 static_cast<const void*>(block.data()), std::int32_t{7}, exponent),
              BREVANT_ERR_INVALID);
    Feed(d, Input());
    ASSERT_EQ(Call<std::int32_t>(d, kAnalyse, std::int32_t{1}), BREVANT_OK);
    ASSERT_EQ(Call<std::int32_t>(d, kGetState, &onsets, &count, &agents, &agentCount, &exponent), BREVANT_OK);
    // The accurate handle refuses the default handle's state and must keep the beats it already
    // had.
    EXPECT_EQ(Call<std::int32_t>(g, kSetState, static_cast<const BrevantEventRecord*>(onsets), count,
                                 static_cast<const void*>(agents), std::int32_t{7}, exponent),
              BREVANT_ERR_INVALID);
    EXPECT_TRUE(SamePositions(ReadBeats(g), beats));
    for (BrevantHandle* x : {h, g, d}) Call<void>(x, kRelease);
}

TEST(BrevantLibrary, AccurateModeRefusesBadInputAsTheDefaultDoes) {
    Library lib;
    ASSERT_NE(lib.createEx(), nullptr);
    struct Case {
        const char* what;
        std::int32_t (*call)(BrevantHandle*);
    };
    // Each call on a fresh handle (nothing analysed), then the same after Analyse.
    static const float* const* kNull = nullptr;
    const Case before[] = {
        {"AddSamples null",
         [](BrevantHandle* h) { return Call<std::int32_t>(h, kAddSamples, kNull, std::int32_t{10}); }},
        {"AddSamples frames < 0",
         [](BrevantHandle* h) {
             static const float x = 0.0f;
             static const float* chans[2] = {&x, &x};
             return Call<std::int32_t>(h, kAddSamples, static_cast<const float* const*>(chans), std::int32_t{-1});
         }},
        {"SetTempo -1", [](BrevantHandle* h) { return Call<std::int32_t>(h, kSetTempo, -1.0f); }},
        {"SetTempo 1001", [](BrevantHandle* h) { return Call<std::int32_t>(h, kSetTempo, 1001.0f); }},
        {"TrackBeats before Analyse",
         [](BrevantHandle* h) {
             return Call<std::int32_t>(h, kTrackBeats, 1.1f, std::int32_t{0}, std::int32_t{0}, std::int32_t{1});
         }},
        {"GetState before Analyse",
         [](BrevantHandle* h) {
             BrevantEventRecord* o;
             std::int32_t n, a;
             void* b;
             float e;
             return Call<std::int32_t>(h, kGetState, &o, &n, &b, &a, &e);
         }},
        {"GetBeat null",
         [](BrevantHandle* h) {
             return Call<std::int32_t>(h, kGetBeat, static_cast<BrevantBeatInfo*>(nullptr), std::int32_t{0});
         }},
        {"GetBeat -1",
         [](BrevantHandle* h) {
             BrevantBeatInfo b;
             return Call<std::int32_t>(h, kGetBeat, &b, std::int32_t{-1});
         }},
        {"GetBeatCount", [](BrevantHandle* h) { return Call<std::int32_t>(h, kGetBeatCount); }},
        {"GetBarPhase", [](BrevantHandle* h) { return Call<std::int32_t>(h, kGetBarPhase); }},
        {"SetState null agents",
         [](BrevantHandle* h) {
             return Call<std::int32_t>(h, kSetState, static_cast<const BrevantEventRecord*>(nullptr), std::int32_t{0},
                                       static_cast<const void*>(nullptr), std::int32_t{7}, 1.0f);
         }},
    };
    const Case after[] = {
        {"TrackBeats NaN gain",
         [](BrevantHandle* h) {
             return Call<std::int32_t>(h, kTrackBeats, std::nanf(""), std::int32_t{0}, std::int32_t{0},
                                       std::int32_t{1});
         }},
        {"GetBeat past the end",
         [](BrevantHandle* h) {
             BrevantBeatInfo b;
             return Call<std::int32_t>(h, kGetBeat, &b, Call<std::int32_t>(h, kGetBeatCount));
         }},
        {"GetState null outputs",
         [](BrevantHandle* h) {
             return Call<std::int32_t>(h, kGetState, static_cast<BrevantEventRecord**>(nullptr),
                                       static_cast<std::int32_t*>(nullptr), static_cast<void**>(nullptr),
                                       static_cast<std::int32_t*>(nullptr), static_cast<float*>(nullptr));
         }},
    };
    BrevantHandle* d = lib.create()(kRate, 2);
    BrevantHandle* a = CreateMode(lib, BREVANT_MODE_ACCURATE);
    // Return codes are compared between the two modes, not against fixed values: accurate mode
    // must fail or succeed exactly as the default does.
    for (const Case& c : before) EXPECT_EQ(c.call(a), c.call(d)) << c.what;
    Feed(d, Input());
    Feed(a, Input());
    ASSERT_EQ(Call<std::int32_t>(d, kAnalyse, std::int32_t{1}), BREVANT_OK);
    ASSERT_EQ(Call<std::int32_t>(a, kAnalyse, std::int32_t{1}), BREVANT_OK);
    // The same parity check, run after both handles have analysed the input.
    for (const Case& c : after) EXPECT_EQ(c.call(a), c.call(d)) << c.what;
    Call<void>(a, kRelease);
    Call<void>(d, kRelease);

    // Options the library cannot honour give a handle without analyser, as a refused rate does.
    const BrevantOptions unknownMode{static_cast<std::int32_t>(sizeof(BrevantOptions)), 2, 7};
    const BrevantOptions shortRecord{4, 2, BREVANT_MODE_ACCURATE};
    const BrevantOptions noChannels{static_cast<std::int32_t>(sizeof(BrevantOptions)), 0, BREVANT_MODE_ACCURATE};
    for (const BrevantOptions* o :
         {static_cast<const BrevantOptions*>(nullptr), &unknownMode, &shortRecord, &noChannels}) {
        BrevantHandle* bad = lib.createEx()(kRate, o);
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->analyser, nullptr);
        EXPECT_EQ(Call<std::int32_t>(bad, kReset), BREVANT_ERR_INVALID);
        Call<void>(bad, kRelease);
    }
    // 8000 Hz is refused in accurate mode as in the default.
    BrevantHandle* lowRate = CreateMode(lib, BREVANT_MODE_ACCURATE, 8000);
    EXPECT_EQ(lowRate->analyser, nullptr);
    Call<void>(lowRate, kRelease);
}
