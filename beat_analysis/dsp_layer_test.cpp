/*
 * Tests the DSP layer against a double-precision naive DFT and against exact hand-worked values,
 * and runs most checks once per CPU build in kBuilds so that the Generic, Sse and Sse2 routine
 * tables are each exercised. The checks cover build selection from CPUID feature bits, aligned
 * vector helpers, the half-complex layout of RealFft, its magnitude, power and autocorrelation
 * outputs, both Blackman window forms, argument checks on WindowedFft creation, its packed
 * spectrum layout, ClampSmall, and agreement across builds. RealFftPtr ties each transform's
 * Destroy to scope, so a failing ASSERT that leaves the test early still releases it.
 */
#include "beat_analysis/dsp_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

using namespace brevant;

namespace {

const double kPi = 3.14159265358979323846;

// Reference O(N^2) transform in double. k*t is reduced mod N before it becomes an angle, so the
// phase stays in [0, 2pi) and large products lose no precision; for N=8, k=3, t=5 the product 15
// becomes 7 and the angle is -2pi*7/8.
std::vector<std::complex<double>> NaiveDft(const std::vector<float>& x) {
    const std::size_t N = x.size();
    std::vector<std::complex<double>> X(N);
    for (std::size_t k = 0; k < N; ++k)
        for (std::size_t t = 0; t < N; ++t)
            X[k] += static_cast<double>(x[t]) * std::polar(1.0, -2.0 * kPi * double((k * t) % N) / double(N));
    return X;
}

// The fixed seed makes the sequence, and so any failure, reproducible. Values are uniform in [-1,
// 1).
std::vector<float> Noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& s : v) s = d(rng);
    return v;
}

// Releases through Destroy, not delete. Because it lives on the stack, an ASSERT that returns from
// the test body still frees the transform.
struct RealFftPtr {
    RealFft* p = nullptr;
    ~RealFftPtr() {
        if (p) p->Destroy();
    }
};

const CpuBuild kBuilds[] = {CpuBuild::Generic, CpuBuild::Sse, CpuBuild::Sse2};

}  // namespace

// Only edx bits 25 and 26 decide the build. Bit 26 wins when both are set, and the last case sets
// every other bit and still gets Generic.
TEST(DspLayer, CpuFeatureBitsPickTheBuild) {
    const struct {
        std::uint32_t edx;
        CpuBuild build;
    } cases[] = {
        {0, CpuBuild::Generic},
        {1u << 25, CpuBuild::Sse},
        {1u << 26, CpuBuild::Sse2},
        {(1u << 25) | (1u << 26), CpuBuild::Sse2},
        {~((1u << 25) | (1u << 26)), CpuBuild::Generic},
    };
    for (const auto& c : cases) EXPECT_EQ(CpuBuildFromFeatures(c.edx), c.build) << c.edx;
#if defined(__x86_64__) || defined(__SSE2__)
    // Every x86-64 processor has SSE2, so detection must find it there.
    EXPECT_EQ(DetectCpuBuild(), CpuBuild::Sse2);
#endif
    // Selecting twice must give the same result, and Vectors() must hand back one shared table
    // each time.
    SelectVectorRoutines();
    SelectVectorRoutines();
    EXPECT_EQ(SelectedBuild(), DetectCpuBuild());
    EXPECT_EQ(&Vectors(), &Vectors());
}

TEST(DspLayer, VectorsAreAlignedAndFreeClearsThePointer) {
    for (CpuBuild b : kBuilds) {
        const VectorRoutines& v = VectorRoutinesFor(b);
        // 1001 is not a multiple of four, so the SIMD paths also run their scalar tails.
        float* p = v.AllocVector(1001);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        for (int i = 0; i < 1001; ++i) p[i] = 2.0f;
        // Zeroing 999 floats from p+1 covers indices 1..999 exactly, so both neighbours, p[0] and
        // p[1000], must keep 2.
        v.ZeroVector(p + 1, 999);
        EXPECT_EQ(p[0], 2.0f);
        EXPECT_EQ(p[1], 0.0f);
        EXPECT_EQ(p[999], 0.0f);
        EXPECT_EQ(p[1000], 2.0f);
        std::vector<float> w(1001);
        for (int i = 0; i < 1001; ++i) w[i] = float(i);
        v.MultiplyVector(p, w.data(), 1001);
        EXPECT_EQ(p[0], 0.0f);
        // p[1000] was 2 and w[1000] is 1000, giving 2000.
        EXPECT_EQ(p[1000], 2000.0f);
        v.FreeVector(&p);
        EXPECT_EQ(p, nullptr);
        v.FreeVector(&p);  // freeing a cleared pointer is harmless
        // Zero and negative lengths give null rather than an empty block.
        EXPECT_EQ(v.AllocVector(0), nullptr);
        EXPECT_EQ(v.AllocVector(-4), nullptr);
    }
}

TEST(DspLayer, RealFftMatchesNaiveDftInHalfComplexOrder) {
    for (CpuBuild b : kBuilds) {
        // Sizes run from the smallest, 2, up to 2048.
        for (int N : {2, 4, 8, 16, 32, 128, 256, 2048}) {
            RealFftPtr f;
            ASSERT_EQ(CreateRealFftFor(b, &f.p, N, WINDOW_NONE), OK);
            // The size doubles as the seed, so each size gets different data.
            std::vector<float> x = Noise(N, N);
            const auto X = NaiveDft(x);
            std::vector<float> p = x;
            f.p->Forward(p.data());
            // Float rounding grows with N, so the tolerance does too: about 0.0041 at N=2048.
            const double tol = 2e-6 * N + 1e-5;
            // Half-complex order: p[0] holds R0, p[N/2] the Nyquist real part, p[k] the real part
            // of bin k and p[N-k] its imaginary part.
            EXPECT_NEAR(p[0], X[0].real(), tol);
            EXPECT_NEAR(p[N / 2], X[N / 2].real(), tol);
            for (int k = 1; k < N / 2; ++k) {
                // Only magnitudes are ever read, but pin the usual sign anyway.
                ASSERT_NEAR(p[k], X[k].real(), tol) << "N=" << N << " k=" << k;
                ASSERT_NEAR(p[N - k], X[k].imag(), tol) << "N=" << N << " k=" << k;
            }
            // Inverse does not scale, so a round trip returns N times the input.
            f.p->Inverse(p.data());
            for (int i = 0; i < N; ++i) ASSERT_NEAR(p[i], N * x[i], tol) << "N=" << N << " i=" << i;
        }
    }
}

TEST(DspLayer, RealFftMagnitudePowerAndAutocorrelation) {
    const int N = 64;
    for (CpuBuild b : kBuilds) {
        RealFftPtr f;
        ASSERT_EQ(CreateRealFftFor(b, &f.p, N, WINDOW_NONE), OK);
        std::vector<float> x = Noise(N, 7);
        const auto X = NaiveDft(x);

        std::vector<float> m = x, pw = x;
        f.p->Forward(m.data());
        // Magnitude and Power fill bins 0..N/2-1 only, so the Nyquist bin is not among their
        // outputs.
        f.p->Magnitude(m.data());
        f.p->Forward(pw.data());
        f.p->Power(pw.data());
        for (int k = 0; k < N / 2; ++k) {
            EXPECT_NEAR(m[k], std::abs(X[k]), 1e-4);
            // The power tolerance is relative, because squared bins reach far larger values than
            // magnitudes.
            EXPECT_NEAR(pw[k], std::norm(X[k]), 1e-3 * (1 + std::norm(X[k])));
        }
        // The upper half of both outputs must add up to exactly zero.
        for (int k = N / 2; k < N; ++k) EXPECT_EQ(m[k] + pw[k], 0.0f);

        // Power then Inverse: N times the circular autocorrelation, less the Nyquist term.
        f.p->Inverse(pw.data());
        // The power output lacks the Nyquist bin, and that bin adds nyq*cos(pi*lag) = nyq*(-1)^lag
        // to N times the autocorrelation. At lag 1 the expected value is therefore N*a + nyq.
        const double nyq = std::norm(X[N / 2]);
        for (int lag = 0; lag < N; ++lag) {
            double a = 0;
            for (int t = 0; t < N; ++t) a += double(x[t]) * x[(t + lag) % N];
            const double expect = N * a - nyq * (lag % 2 ? -1 : 1);
            EXPECT_NEAR(pw[lag], expect, 1e-3 * N) << lag;
        }
    }
}

// The symmetric Blackman form divides by N-1 (2047), so both ends are 0.42-0.5+0.08 = 0. The
// BLACKMAN_N form divides by N, so only index 0 reaches zero.
TEST(DspLayer, WindowFormulas) {
    const VectorRoutines& v = Vectors();
    WindowedFft* w = nullptr;
    ASSERT_EQ(v.CreateWindowedFft(&w, 2048, 1, WINDOW_BLACKMAN_SYMMETRIC), OK);
    const float* win = w->window();
    EXPECT_NEAR(win[0], 0.0f, 1e-7);
    EXPECT_NEAR(win[2047], 0.0f, 1e-7);
    for (int i : {1, 100, 1023, 1024, 2000}) {
        const double a = 2 * kPi * i / 2047.0;
        EXPECT_NEAR(win[i], 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a), 1e-6) << i;
    }
    // 1023 and 1024 mirror each other because 1023 + 1024 = 2047.
    EXPECT_FLOAT_EQ(win[1023], win[1024]);  // symmetric about the middle
    EXPECT_EQ(v.DestroyWindowedFft(&w), OK);
    EXPECT_EQ(w, nullptr);

    RealFftPtr f;
    const int N = 256;
    ASSERT_EQ(CreateRealFft(&f.p, N, WINDOW_BLACKMAN_N), OK);
    std::vector<float> ones(N, 1.0f);
    f.p->ApplyWindow(ones.data());
    EXPECT_NEAR(ones[0], 0.0f, 1e-7);
    EXPECT_GT(ones[N - 1], 1e-5f);  // the estimator's form does not close at N-1
    for (int i : {1, 64, 128, 254, 255}) {
        const double a = 2 * kPi * i / N;
        EXPECT_NEAR(ones[i], 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a), 1e-6) << i;
    }
    // Forward windows first: the windowed sum of ones is 0.42 N.
    std::vector<float> p(N, 1.0f);
    f.p->Forward(p.data());
    // Over a full period the cosine terms of the N-form sum to zero, leaving 0.42*256 = 107.52.
    EXPECT_NEAR(p[0], 0.42 * N, 1e-3);
    // InitWindow with type 0 removes the window.
    EXPECT_EQ(f.p->InitWindow(WINDOW_NONE), OK);
    std::vector<float> q(N, 1.0f);
    f.p->Forward(q.data());
    // With no window the sum of 256 ones is 256.
    EXPECT_NEAR(q[0], N, 1e-3);
}

// The table accepts lengths 4, 2048 and 4096 and factors 1 and 4. It rejects lengths 0, 2, 12,
// 2046 and negatives, factors 0, 3 and negatives, and 2^30 times 4, whose product 2^32 exceeds the
// int32 range.
TEST(DspLayer, WindowedFftCreationChecksItsArguments) {
    const struct {
        int length, factor, expect;
    } cases[] = {
        {2048, 1, OK},
        {4096, 1, OK},
        {4, 1, OK},
        {256, 4, OK},
        {2046, 1, ERR_INVALID},
        {2048, 3, ERR_INVALID},
        {0, 1, ERR_INVALID},
        {-2048, 1, ERR_INVALID},
        {2048, 0, ERR_INVALID},
        {2048, -2, ERR_INVALID},
        {2, 1, ERR_INVALID},
        {12, 1, ERR_INVALID},
        {1 << 30, 1 << 2, ERR_INVALID},
    };
    for (CpuBuild b : kBuilds) {
        const VectorRoutines& v = VectorRoutinesFor(b);
        for (const auto& c : cases) {
            // w starts as a non-null, meaningless value (its own address), so the check after the
            // call shows that a failed creation writes null.
            WindowedFft* w = reinterpret_cast<WindowedFft*>(&w);  // must be cleared on failure
            EXPECT_EQ(v.CreateWindowedFft(&w, c.length, c.factor, WINDOW_BLACKMAN_SYMMETRIC), c.expect)
                << c.length << " x " << c.factor;
            if (c.expect == OK) {
                ASSERT_NE(w, nullptr);
                // The transform size is the product of length and factor.
                EXPECT_EQ(w->size(), c.length * c.factor);
                EXPECT_EQ(v.DestroyWindowedFft(&w), OK);
            }
            EXPECT_EQ(w, nullptr);
        }
        WindowedFft* none = nullptr;
        // Both a null handle and a null address of a handle are rejected.
        EXPECT_EQ(v.DestroyWindowedFft(&none), ERR_INVALID);
        EXPECT_EQ(v.DestroyWindowedFft(nullptr), ERR_INVALID);
    }
    RealFft* f = nullptr;
    // After every rejected size, f stays null.
    for (int bad : {0, 1, 3, 100, -8}) EXPECT_EQ(CreateRealFft(&f, bad, WINDOW_NONE), ERR_INVALID) << bad;
    EXPECT_EQ(f, nullptr);
}

TEST(DspLayer, WindowedFftPackedOrderAndMagnitudeSpectrum) {
    // The windowed FFT zero-pads the a windowed samples up to N = a*factor. ext rebuilds that
    // padded frame for the reference transform.
    const int a = 64, factor = 2, N = a * factor;
    for (CpuBuild b : kBuilds) {
        const VectorRoutines& v = VectorRoutinesFor(b);
        WindowedFft* w = nullptr;
        ASSERT_EQ(v.CreateWindowedFft(&w, a, factor, WINDOW_BLACKMAN_SYMMETRIC), OK);
        std::vector<float> src = Noise(a, 3);
        std::vector<float> ext(N, 0.0f);
        for (int i = 0; i < a; ++i) ext[i] = src[i] * w->window()[i];
        const auto X = NaiveDft(ext);

        std::vector<float> dst(N);
        w->Forward(dst.data(), src.data());
        // Packed order differs from RealFft: dst[0] holds R0, dst[1] the Nyquist real part, then
        // bins 1..N/2-1 as interleaved real and imaginary pairs.
        EXPECT_NEAR(dst[0], X[0].real(), 1e-4);
        EXPECT_NEAR(dst[1], X[N / 2].real(), 1e-4);
        for (int k = 1; k < N / 2; ++k) {
            ASSERT_NEAR(dst[2 * k], X[k].real(), 1e-4) << k;
            ASSERT_NEAR(dst[2 * k + 1], X[k].imag(), 1e-4) << k;
        }
        // In place, as the onset detector calls it.
        v.MagnitudeSpectrum(dst.data(), dst.data(), N / 2);
        for (int k = 0; k < N / 2; ++k) ASSERT_NEAR(dst[k], std::abs(X[k]), 1e-4) << k;
        v.DestroyWindowedFft(&w);

        // A constant frame without window: N at k = 0, nothing elsewhere.
        ASSERT_EQ(v.CreateWindowedFft(&w, 2048, 1, WINDOW_NONE), OK);
        std::vector<float> ones(2048, 1.0f), spectrum(2048), mag(1024);
        w->Forward(spectrum.data(), ones.data());
        v.MagnitudeSpectrum(mag.data(), spectrum.data(), 1024);
        // Without a window, a constant frame of 2048 ones sums to 2048 at bin 0.
        EXPECT_FLOAT_EQ(mag[0], 2048.0f);
        for (int k = 1; k < 1024; ++k) ASSERT_NEAR(mag[k], 0.0f, 1e-3) << k;
        v.DestroyWindowedFft(&w);

        // dst[0] is |R0| even when R(N/2) beside it is large.
        const float packed[8] = {-3.0f, 100.0f, 3.0f, 4.0f, 0.0f, -2.0f, 6.0f, 8.0f};
        float m[4];
        v.MagnitudeSpectrum(m, packed, 4);
        EXPECT_FLOAT_EQ(m[0], 3.0f);
        EXPECT_FLOAT_EQ(m[1], 5.0f);
        EXPECT_FLOAT_EQ(m[2], 2.0f);
        EXPECT_FLOAT_EQ(m[3], 10.0f);
    }
}

// ForwardMagnitude must reproduce Forward followed by MagnitudeSpectrum exactly, with ASSERT_EQ
// rather than a tolerance, for each build, size and offset.
TEST(DspLayer, WindowedFftMagnitudeMatchesForwardThenMagnitudeBitForBit) {
    const struct {
        int length, factor;
        float offset;
    } cases[] = {{16, 1, 0.0f}, {32, 1, 0.25f}, {64, 2, -0.5f}, {2048, 1, 0.125f}, {4096, 1, 0.0f}};
    for (CpuBuild b : kBuilds)
        for (const auto& c : cases) {
            const VectorRoutines& v = VectorRoutinesFor(b);
            WindowedFft* w = nullptr;
            ASSERT_EQ(v.CreateWindowedFft(&w, c.length, c.factor, WINDOW_BLACKMAN_SYMMETRIC), OK);
            const int N = w->size();
            const std::vector<float> src = Noise(c.length, 17);
            // got starts at -1, so any bin left unwritten fails the comparison.
            std::vector<float> packed(N), expected(N / 2), got(N / 2, -1.0f);
            w->Forward(packed.data(), src.data(), c.offset);
            v.MagnitudeSpectrum(expected.data(), packed.data(), N / 2);
            w->ForwardMagnitude(got.data(), src.data(), c.offset);
            for (int k = 0; k < N / 2; ++k)
                ASSERT_EQ(got[k], expected[k]) << "build " << int(b) << " length " << c.length << " bin " << k;
            v.DestroyWindowedFft(&w);
        }
}

TEST(DspLayer, ClampSmallRaisesOnlyTinyValuesInRange) {
    RealFftPtr f;
    ASSERT_EQ(CreateRealFft(&f.p, 8, WINDOW_NONE), OK);
    // Only the first five values are in range. Zero, -1 and 1e-38 fall below 1e-37 and are raised
    // to it; 2e-37 and 5 stay. p[5] lies past the count and must remain 0.
    float p[6] = {0.0f, -1.0f, 1e-38f, 2e-37f, 5.0f, 0.0f};
    f.p->ClampSmall(p, 5);
    EXPECT_EQ(p[0], 1e-37f);
    EXPECT_EQ(p[1], 1e-37f);
    EXPECT_EQ(p[2], 1e-37f);
    EXPECT_EQ(p[3], 2e-37f);
    EXPECT_EQ(p[4], 5.0f);
    EXPECT_EQ(p[5], 0.0f);
}

// Each build's windowed forward transform of the same 4096 samples must agree with the Generic
// output to within 1e-3.
TEST(DspLayer, BuildsAgree) {
    const int N = 4096;
    std::vector<float> x = Noise(N, 11);
    std::vector<std::vector<float>> out;
    for (CpuBuild b : kBuilds) {
        RealFftPtr f;
        ASSERT_EQ(CreateRealFftFor(b, &f.p, N, WINDOW_BLACKMAN_N), OK);
        std::vector<float> p = x;
        f.p->Forward(p.data());
        out.push_back(p);
    }
    for (std::size_t i = 1; i < out.size(); ++i)
        for (int k = 0; k < N; ++k) ASSERT_NEAR(out[i][k], out[0][k], 1e-3) << k;
}
