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
constexpr float kStrengthTolerance = 2e-3f;     // onset strength, beat weight
constexpr std::int32_t kPositionTolerance = 4;  // samples, beats only (onsets sit on a 256-sample grid)

class Library {
public:
    Library() {
#if defined(_WIN32)
        module_ = LoadLibraryA(BREVANT_LIB_FILE);
        if (module_)
            create_ = reinterpret_cast<BrevantCreateInstanceFn>(
                reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), "CreateInstance")));
#else
        module_ = dlopen(BREVANT_LIB_FILE, RTLD_NOW | RTLD_LOCAL);
        if (module_) create_ = reinterpret_cast<BrevantCreateInstanceFn>(dlsym(module_, "CreateInstance"));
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

private:
    void* module_ = nullptr;
    BrevantCreateInstanceFn create_ = nullptr;
};

// Calls slot `slot` of the handle's table with the given signature.
template <typename R, typename... A>
R Call(BrevantHandle* h, int slot, A... args) {
    using Fn = R(BREVANT_API*)(BrevantHandle*, A...);
    void* const* table = reinterpret_cast<void* const*>(h->ops);
    return reinterpret_cast<Fn>(table[slot])(h, args...);
}

extern "C" {
std::size_t BrevantCOpsSize(void);
std::size_t BrevantCGetBeatOffset(void);
std::size_t BrevantCRecordSize(void);
std::size_t BrevantCBeatInfoSize(void);
}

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
    std::int32_t relation = -1, barPhase = -1;
    std::vector<BrevantEventRecord> onsets;
    std::vector<BrevantBeatInfo> beats;
};

constexpr std::int32_t kRate = 44100;

std::vector<float> Input() {
    brevant::testing::DrumPattern p;
    p.sampleRate = kRate;
    p.bpm = 112.0f;
    p.frames = kRate * 14;
    return brevant::testing::SynthDrums(p);
}

std::vector<BrevantBeatInfo> ReadBeats(BrevantHandle* h) {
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
    EXPECT_EQ(Call<std::int32_t>(h, kIsBufferFull), 0);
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
    EXPECT_EQ(Call<std::int32_t>(h, kGetState, &onsets, &count, &agents, &agentCount, &exponent), 0);
    EXPECT_EQ(agentCount, BREVANT_AGENT_COUNT);
    r.onsets.assign(onsets, onsets + count);
    std::vector<unsigned char> block(static_cast<unsigned char*>(agents), static_cast<unsigned char*>(agents) + 252);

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

    EXPECT_EQ(Call<std::int32_t>(h, kReset), 0);
    EXPECT_EQ(Call<std::int32_t>(h, kGetBeatCount), 0);
    Call<void>(g, kRelease);
    Call<void>(h, kRelease);
    return r;
}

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
    f >> key >> r->estimate >> key >> r->tempo >> key >> r->relation >> key >> r->barPhase >> key >> n;
    r->onsets.resize(n);
    for (auto& o : r->onsets) f >> o.position >> o.value;
    f >> key >> n;
    r->beats.resize(n);
    for (auto& b : r->beats) f >> b.position >> b.tempo >> b.weight;
    return static_cast<bool>(f);
}

}  // namespace

TEST(BrevantLibrary, PublicHeaderGivesACCallerTheSameLayout) {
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
