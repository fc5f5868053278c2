// brevant_bench: times a whole analysis (AddSamples, Analyse, TrackBeats) through the public
// interface, on one core, and counts the heap traffic of the library while audio streams in.
//   brevant_bench --write-wav FILE [SECONDS]   writes a stereo 44.1 kHz drum pattern
//   brevant_bench [--mode accurate] FILE [REPEATS]
//                                              analyses FILE (decoded before timing starts)
#include <malloc.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "beat_analysis/include/brevant.h"
#include "beat_analysis/test_signal.h"

// ---- heap accounting: every malloc of the process (the library included) passes here ----

extern "C" {
// The glibc entry points are called directly so that the replacements below can hand on the work
// without calling themselves.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
// g_calls counts allocations, g_live the usable bytes now held, and g_peak the highest g_live seen
// since main last reset it.
std::atomic<long long> g_calls{0}, g_live{0}, g_peak{0};

// Sizes come from malloc_usable_size, so a free removes exactly what its allocation added. The
// compare-exchange loop raises g_peak only while the new total is above it, so a concurrent thread
// cannot lower it.
void Note(void* p, long long sign) {
    if (!p) return;
    const long long now = g_live += sign * static_cast<long long>(malloc_usable_size(p));
    if (sign > 0) {
        ++g_calls;
        long long peak = g_peak.load();
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
    }
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Note(p, 1);
    return p;
}
void* calloc(size_t a, size_t b) {
    void* p = __libc_calloc(a, b);
    Note(p, 1);
    return p;
}
void* realloc(void* old, size_t n) {
    // The old block is taken off first, while its size can still be read. If the call fails with a
    // nonzero size, the old block is still alive and is counted back. With size zero and a null
    // result, it is gone. Each realloc counts as one call.
    Note(old, -1);
    void* p = __libc_realloc(old, n);
    Note(p ? p : (n ? old : nullptr), 1);
    return p;
}
void free(void* p) {
    Note(p, -1);
    __libc_free(p);
}
void* memalign(size_t a, size_t n) {
    void* p = __libc_memalign(a, n);
    Note(p, 1);
    return p;
}
// Both aligned entry points go through memalign, so each allocation is counted once.
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) {
    *out = memalign(a, n);
    return *out ? 0 : 12;
}
}

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU time of this process: steadier than wall time on a shared machine.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

int WriteWav(const char* path, double seconds) {
    // The pattern is mono at 124 BPM. The two channels get different gains and the same hiss with
    // opposite signs, so they are not identical.
    const auto mono = brevant::testing::Drums(124.0f, seconds);
    std::vector<float> inter(mono.size() * 2);
    brevant::testing::Lcg noise{99u};
    for (std::size_t i = 0; i < mono.size(); ++i) {
        const float hiss = noise() * 0.02f;
        inter[2 * i] = 0.4f * mono[i] + hiss;
        inter[2 * i + 1] = 0.3f * mono[i] - hiss;
    }
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path, SFM_WRITE, &info);
    if (!f) {
        std::fprintf(stderr, "brevant_bench: cannot write %s: %s\n", path, sf_strerror(nullptr));
        return 1;
    }
    // The count is in frames, each holding both interleaved channels.
    sf_writef_float(f, inter.data(), static_cast<sf_count_t>(mono.size()));
    sf_close(f);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without SECONDS the file lasts 240 s.
    if (argc >= 3 && !std::strcmp(argv[1], "--write-wav"))
        return WriteWav(argv[2], argc > 3 ? std::atof(argv[3]) : 240.0);
    std::int32_t mode = BREVANT_MODE_SPECIFIED;
    // After --mode and its value, argv is shifted by two so FILE is argv[1] again. An unknown
    // value sets argc to 0, which the shift makes negative, so usage is printed.
    if (argc >= 3 && !std::strcmp(argv[1], "--mode")) {
        if (!std::strcmp(argv[2], "accurate"))
            mode = BREVANT_MODE_ACCURATE;
        else if (std::strcmp(argv[2], "specified") != 0)
            argc = 0;  // usage
        argv += 2;
        argc -= 2;
    }
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: brevant_bench [--mode specified|accurate] FILE [REPEATS] | --write-wav FILE [SECONDS]\n");
        return 2;
    }
    // REPEATS below 1, or not a number, still gives one run; without REPEATS there are three.
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    SF_INFO info{};
    SNDFILE* f = sf_open(argv[1], SFM_READ, &info);
    if (!f) {
        std::fprintf(stderr, "brevant_bench: cannot read %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    const int nch = info.channels;
    std::vector<float> inter(static_cast<std::size_t>(info.frames) * nch);
    const sf_count_t frames = sf_readf_float(f, inter.data(), info.frames);
    sf_close(f);
    // The file is decoded and split into channel planes before any timing, so reading the file
    // never counts as analysis time.
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(nch),
                                           std::vector<float>(static_cast<std::size_t>(frames)));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < nch; ++c)
            planes[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                inter[static_cast<std::size_t>(i) * nch + c];
    inter = {};
    const double duration = static_cast<double>(frames) / info.samplerate;
    constexpr std::int32_t kBlock = 4096;

    // Times keep the minimum over the repeats. The three parts come from the same run as the best
    // total, while the best CPU time is tracked on its own.
    double best = 1e30, bestAdd = 0, bestAnalyse = 0, bestTrack = 0, bestCpu = 1e30;
    long long streamCalls = 0, peakBytes = 0;
    float tempo = 0;
    std::int32_t beats = 0;
    for (int rep = 0; rep < repeats; ++rep) {
        // The peak is reset to the heap in use before the analyser is created, so peakBytes is the
        // rise caused by this run alone.
        const long long base = g_live.load();
        g_peak = base;
        const double c0 = CpuSeconds();
        const auto t0 = Clock::now();
        // The first field carries the struct's own size.
        const BrevantOptions options{static_cast<std::int32_t>(sizeof(BrevantOptions)), nch, mode};
        BrevantHandle* h = CreateInstanceEx(info.samplerate, &options);
        if (!h || !h->analyser) {
            std::fprintf(stderr, "brevant_bench: the analyser refused %d Hz, %d channels\n", info.samplerate, nch);
            return 1;
        }
        std::vector<const float*> ptrs(static_cast<std::size_t>(nch));
        const long long callsBefore = g_calls.load();
        const auto t1 = Clock::now();
        // The last block is shorter: 10000 frames give blocks of 4096, 4096 and 1808.
        for (sf_count_t pos = 0; pos < frames; pos += kBlock) {
            const auto n = static_cast<std::int32_t>(std::min<sf_count_t>(kBlock, frames - pos));
            for (int c = 0; c < nch; ++c)
                ptrs[static_cast<std::size_t>(c)] = planes[static_cast<std::size_t>(c)].data() + pos;
            h->ops->AddSamples(h, ptrs.data(), n);
        }
        const auto t2 = Clock::now();
        // Only allocations made while streaming are counted, not those of creation, Analyse or
        // TrackBeats.
        const long long calls = g_calls.load() - callsBefore;
        h->ops->Analyse(h, 1);
        const auto t3 = Clock::now();
        h->ops->TrackBeats(h, 1.1f, 0, 0, 1);
        tempo = h->ops->GetTempo(h);
        beats = h->ops->GetBeatCount(h);
        const auto t4 = Clock::now();
        // CPU time is read before Release, as the wall total is, so teardown is left out of both.
        bestCpu = std::min(bestCpu, CpuSeconds() - c0);
        h->ops->Release(h);
        const double total = Seconds(t4 - t0);
        if (total < best) {
            best = total;
            bestAdd = Seconds(t2 - t1);
            bestAnalyse = Seconds(t3 - t2);
            bestTrack = Seconds(t4 - t3);
        }
        // The call count and the peak come from the last run, not the fastest.
        streamCalls = calls;
        peakBytes = g_peak.load() - base;
    }

    std::printf("input:            %s, %.1f s, %d Hz, %d channels, %s mode\n", argv[1], duration, info.samplerate, nch,
                mode == BREVANT_MODE_ACCURATE ? "accurate" : "specified");
    std::printf("result:           %.2f BPM, %d beats\n", tempo, beats);
    std::printf("whole analysis:   CPU %.3f s = %.0fx real time; wall %.3f s = %.0fx (best of %d)\n", bestCpu,
                duration / bestCpu, best, duration / best, repeats);
    std::printf("  AddSamples:     wall %.3f s (%.0fx real time)\n", bestAdd, duration / bestAdd);
    std::printf("  Analyse:        wall %.3f s\n", bestAnalyse);
    std::printf("  TrackBeats:     wall %.3f s\n", bestTrack);
    std::printf("heap allocations while streaming %lld frames: %lld\n", static_cast<long long>(frames), streamCalls);
    std::printf("library peak heap: %.1f MB\n", static_cast<double>(peakBytes) / (1024.0 * 1024.0));
    return 0;
}
