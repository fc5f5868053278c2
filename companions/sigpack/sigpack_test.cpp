/*
 * Checks the library against hand-computed results with GoogleTest. The FFT tests build a
 * reference spectrum by direct DFT, pack it by hand into the Pack, Perm and CCS layouts, and
 * compare forward, in-place and inverse transforms for every normalisation flag at lengths 1 to
 * 128, going through a traits template that maps each element type to its spec type and function
 * pointers. The remaining tests call each function family on small inputs whose results can be
 * worked out by hand, and check a few error statuses.
 */
#include "companions/sigpack/sigpack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

const double kPi = std::acos(-1.0);

// Direct O(n^2) DFT used as the reference; reducing k*t modulo n before scaling keeps the angle
// below 2*pi, so large products do not cost precision in the sine and cosine.
std::vector<std::complex<double>> NaiveDft(const std::vector<double>& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> X(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t t = 0; t < n; ++t) X[k] += x[t] * std::polar(1.0, -2 * kPi * double(k * t % n) / double(n));
    return X;
}

// The documented packings of bins 0..n/2, written out by hand from the bins.
template <class T>
std::vector<T> Packed(const std::vector<std::complex<double>>& X, const char* format) {
    const size_t n = X.size();
    std::vector<T> out;
    std::string f = format;
    // For n = 4 the layouts are CCS {X0.re, 0, X1.re, X1.im, X2.re, 0}, Pack {X0.re, X1.re, X1.im,
    // X2.re} and Perm {X0.re, X2.re, X1.re, X1.im}, so CCS holds n+2 values and the others n; the
    // zeros are the imaginary parts of bins 0 and n/2.
    if (f == "CCS") {
        for (size_t k = 0; k <= n / 2; ++k)
            out.push_back(T(X[k].real())), out.push_back(T(k == 0 || 2 * k == n ? 0 : X[k].imag()));
    } else {
        out.push_back(T(X[0].real()));
        // The n > 1 guards keep n = 1 to a single value, because then bin n/2 is bin 0 and has
        // already been stored; CCS still gives two values for that case.
        if (f == "Perm" && n > 1) out.push_back(T(X[n / 2].real()));
        for (size_t k = 1; 2 * k < n; ++k) out.push_back(T(X[k].real())), out.push_back(T(X[k].imag()));
        if (f == "Pack" && n > 1) out.push_back(T(X[n / 2].real()));
    }
    return out;
}

// Traits giving each element type its spec type and FFT entry points, so CheckFft is written once;
// Fwd, Inv and FwdI are ordered Pack, Perm, CCS to match formats in CheckFft.
template <class T>
struct TFft;
template <>
struct TFft<Ipp32f> {
    using Spec = IppsFFTSpec_R_32f;
    static constexpr auto InitAlloc = ippsFFTInitAlloc_R_32f;
    static constexpr auto Free = ippsFFTFree_R_32f;
    static constexpr auto GetSize = ippsFFTGetSize_R_32f;
    static constexpr auto Init = ippsFFTInit_R_32f;
    static constexpr decltype(&ippsFFTFwd_RToPack_32f) Fwd[3] = {ippsFFTFwd_RToPack_32f, ippsFFTFwd_RToPerm_32f,
                                                                 ippsFFTFwd_RToCCS_32f};
    static constexpr decltype(&ippsFFTInv_PackToR_32f) Inv[3] = {ippsFFTInv_PackToR_32f, ippsFFTInv_PermToR_32f,
                                                                 ippsFFTInv_CCSToR_32f};
    static constexpr decltype(&ippsFFTFwd_RToPack_32f_I) FwdI[3] = {ippsFFTFwd_RToPack_32f_I, ippsFFTFwd_RToPerm_32f_I,
                                                                    ippsFFTFwd_RToCCS_32f_I};
    // Per-element tolerance, multiplied by n at every comparison because rounding error grows with
    // length; float needs a much looser bound than double.
    static constexpr double kTol = 2e-4;
};
template <>
struct TFft<Ipp64f> {
    using Spec = IppsFFTSpec_R_64f;
    static constexpr auto InitAlloc = ippsFFTInitAlloc_R_64f;
    static constexpr auto Free = ippsFFTFree_R_64f;
    static constexpr auto GetSize = ippsFFTGetSize_R_64f;
    static constexpr auto Init = ippsFFTInit_R_64f;
    static constexpr decltype(&ippsFFTFwd_RToPack_64f) Fwd[3] = {ippsFFTFwd_RToPack_64f, ippsFFTFwd_RToPerm_64f,
                                                                 ippsFFTFwd_RToCCS_64f};
    static constexpr decltype(&ippsFFTInv_PackToR_64f) Inv[3] = {ippsFFTInv_PackToR_64f, ippsFFTInv_PermToR_64f,
                                                                 ippsFFTInv_CCSToR_64f};
    static constexpr decltype(&ippsFFTFwd_RToPack_64f_I) FwdI[3] = {ippsFFTFwd_RToPack_64f_I, ippsFFTFwd_RToPerm_64f_I,
                                                                    ippsFFTFwd_RToCCS_64f_I};
    static constexpr double kTol = 1e-10;
};

template <class T>
void CheckFft() {
    using F = TFft<T>;
    const char* formats[3] = {"Pack", "Perm", "CCS"};
    // Orders 0 to 7 give lengths 1 to 128, including the one-point case.
    for (int order = 0; order <= 7; ++order) {
        const int n = 1 << order;
        std::vector<double> x(n);
        for (int i = 0; i < n; ++i) x[i] = std::sin(0.7 * i + 0.3) + 0.25 * (i % 3) - 0.1 * i;
        std::vector<T> xt(x.begin(), x.end());
        // Rounds the reference input through T so the naive DFT transforms exactly the values the
        // library sees, and the float check does not also measure input rounding.
        for (double& v : x) v = double(T(v));
        const auto X = NaiveDft(x);
        for (int flag : {IPP_FFT_NODIV_BY_ANY, IPP_FFT_DIV_FWD_BY_N, IPP_FFT_DIV_INV_BY_N, IPP_FFT_DIV_BY_SQRTN}) {
            // These are the factors each direction applies, so a round trip multiplies by n *
            // fwdScale * invScale: n for NODIV, and 1 for DIV_FWD, DIV_INV and SQRTN, where each
            // side divides by sqrt(n).
            const double fwdScale = flag == IPP_FFT_DIV_FWD_BY_N   ? 1.0 / n
                                    : flag == IPP_FFT_DIV_BY_SQRTN ? 1 / std::sqrt(n)
                                                                   : 1.0;
            const double invScale = flag == IPP_FFT_DIV_INV_BY_N   ? 1.0 / n
                                    : flag == IPP_FFT_DIV_BY_SQRTN ? 1 / std::sqrt(n)
                                                                   : 1.0;
            // A new spec per flag, since the normalisation is fixed when the spec is created.
            typename F::Spec* spec = nullptr;
            ASSERT_EQ(F::InitAlloc(&spec, order, flag, 0), ippStsNoErr);
            for (int f = 0; f < 3; ++f) {
                auto want = Packed<double>(X, formats[f]);
                // Two extra slots set to 99 act as sentinels, so a write past the packed length
                // shows up in the check below.
                std::vector<T> got(want.size() + 2, T(99));
                ASSERT_EQ(F::Fwd[f](xt.data(), got.data(), spec, nullptr), ippStsNoErr);
                for (size_t i = 0; i < want.size(); ++i)
                    ASSERT_NEAR(got[i], want[i] * fwdScale, F::kTol * n) << formats[f] << " n=" << n << " i=" << i;
                EXPECT_EQ(got[want.size()], T(99)) << "wrote past the packed length";
                // The in-place buffer is sized for the packed output (n + 2 for CCS) with the
                // length-n signal at its start, and its result must match the out-of-place result
                // exactly.
                std::vector<T> inPlace(want.size());
                std::copy(xt.begin(), xt.end(), inPlace.begin());
                ASSERT_EQ(F::FwdI[f](inPlace.data(), spec, nullptr), ippStsNoErr);
                for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(inPlace[i], got[i]);
                std::vector<T> back(n);
                // The inverse reads the forward output, so each Inv function is tested on its own
                // layout.
                ASSERT_EQ(F::Inv[f](got.data(), back.data(), spec, nullptr), ippStsNoErr);
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR(back[i], x[i] * n * fwdScale * invScale, F::kTol * n)
                        << formats[f] << " inverse n=" << n;
            }
            ASSERT_EQ(F::Free(spec), ippStsNoErr);
        }
    }
}

}  // namespace

TEST(Sigpack, FftMatchesANaiveTransformInAllPackings32f) { CheckFft<Ipp32f>(); }
TEST(Sigpack, FftMatchesANaiveTransformInAllPackings64f) { CheckFft<Ipp64f>(); }

// Caller-memory path: GetSize, then Init into specSize bytes with a null specBuffer, then a
// separate work buffer of bufferSize bytes passed to the transform.
TEST(Sigpack, FftInCallerMemoryAndItsErrors) {
    int spec = 0, specBuf = 0, buf = 0;
    ASSERT_EQ(ippsFFTGetSize_R_32f(4, IPP_FFT_DIV_INV_BY_N, 0, &spec, &specBuf, &buf), ippStsNoErr);
    std::vector<Ipp8u> specMem(spec), work(buf);
    IppsFFTSpec_R_32f* s = nullptr;
    ASSERT_EQ(ippsFFTInit_R_32f(&s, 4, IPP_FFT_DIV_INV_BY_N, 0, specMem.data(), nullptr), ippStsNoErr);
    std::vector<Ipp32f> x(16, 1.0f), y(16);
    ASSERT_EQ(ippsFFTFwd_RToPack_32f(x.data(), y.data(), s, work.data()), ippStsNoErr);
    // All-ones input puts everything in bin 0: 16, because only the inverse divides by n under
    // this flag, and zero in every other slot.
    EXPECT_FLOAT_EQ(y[0], 16.0f);
    for (int i = 1; i < 16; ++i) EXPECT_NEAR(y[i], 0.0f, 1e-5);
    // Free releases only InitAlloc specs; for caller memory it reports ippStsBadArgErr and the
    // vector keeps ownership.
    EXPECT_EQ(ippsFFTFree_R_32f(s), ippStsBadArgErr) << "memory the caller owns is not freed";
    EXPECT_EQ(ippsFFTGetSize_R_32f(-1, IPP_FFT_DIV_INV_BY_N, 0, &spec, &specBuf, &buf), ippStsFftOrderErr);
    EXPECT_EQ(ippsFFTGetSize_R_32f(4, 3, 0, &spec, &specBuf, &buf), ippStsFftFlagErr);
    EXPECT_EQ(ippsFFTInitAlloc_R_64f(nullptr, 4, IPP_FFT_NODIV_BY_ANY, 0), ippStsNullPtrErr);
    EXPECT_EQ(ippsFFTFwd_RToCCS_32f(x.data(), y.data(), nullptr, nullptr), ippStsNullPtrErr);
}

TEST(Sigpack, PackedSpectraExpandAndMultiply) {
    // A 6-point spectrum: Pack and Perm of bins 0..3 expand to the conjugate-symmetric whole.
    const std::vector<std::complex<double>> X = {{1, 0}, {2, 3}, {4, -5}, {6, 0}, {4, 5}, {2, -3}};
    for (const char* f : {"Pack", "Perm", "CCS"}) {
        auto packed = Packed<Ipp32f>(X, f);
        std::vector<Ipp32fc> full(6);
        auto fn = std::string(f) == "Pack"   ? ippsConjPack_32fc
                  : std::string(f) == "Perm" ? ippsConjPerm_32fc
                                             : ippsConjCcs_32fc;
        ASSERT_EQ(fn(packed.data(), full.data(), 6), ippStsNoErr);
        std::vector<Ipp32fc> inPlace(6);
        // The _I forms expect the packed floats at the start of the complex buffer; CCS needs 8
        // floats, which fits in the 12 floats of six complex values.
        std::copy(packed.begin(), packed.end(), reinterpret_cast<Ipp32f*>(inPlace.data()));
        auto fnI = std::string(f) == "Pack"   ? ippsConjPack_32fc_I
                   : std::string(f) == "Perm" ? ippsConjPerm_32fc_I
                                              : ippsConjCcs_32fc_I;
        ASSERT_EQ(fnI(inPlace.data(), 6), ippStsNoErr);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(full[k].re, X[k].real()) << f << k;
            EXPECT_EQ(full[k].im, X[k].imag()) << f << k;
            EXPECT_EQ(inPlace[k].re, full[k].re);
            EXPECT_EQ(inPlace[k].im, full[k].im);
        }
    }
    // MulPack: bin by bin, with the real ends multiplied as reals.
    std::vector<Ipp64f> a = {2, 1, 1, 3}, b = {5, 2, -1, -2}, d(4);
    // In Pack layout {X0, re1, im1, X2}: 2*5 = 10, (1+i)(2-i) = 3+i, and 3*(-2) = -6.
    ASSERT_EQ(ippsMulPack_64f(a.data(), b.data(), d.data(), 4), ippStsNoErr);
    EXPECT_EQ(d, (std::vector<Ipp64f>{10, 3, 1, -6}));
    // The _I form writes into its second argument, so b ends up equal to d.
    ASSERT_EQ(ippsMulPack_64f_I(a.data(), b.data(), 4), ippStsNoErr);
    EXPECT_EQ(b, d);
}

TEST(Sigpack, CopiesSetsAndArithmetic) {
    Ipp16sc src[3] = {{1, 2}, {3, 4}, {5, 6}}, dst[3] = {};
    ASSERT_EQ(ippsCopy_16sc(src, dst, 3), ippStsNoErr);
    EXPECT_EQ(dst[2].im, 6);
    Ipp64s buf[5] = {1, 2, 3, 4, 5};
    // The overlapping move turns buf into {1,1,2,3,4}; buf[4] reads 4 only if source elements are
    // read before the destination overwrites them.
    ASSERT_EQ(ippsMove_64s(buf, buf + 1, 4), ippStsNoErr);
    EXPECT_EQ(buf[4], 4);
    // Reuses buf's 40 bytes as two Ipp64fc (32 bytes) and then as bytes; only the returned
    // statuses are checked.
    ASSERT_EQ(ippsSet_64fc(Ipp64fc{1.5, -2}, reinterpret_cast<Ipp64fc*>(buf), 2), ippStsNoErr);
    ASSERT_EQ(ippsZero_8u(reinterpret_cast<Ipp8u*>(buf), 1), ippStsNoErr);
    EXPECT_EQ(ippsCopy_32f(nullptr, nullptr, 1), ippStsNullPtrErr);
    Ipp32f f[2];
    // Zero length is an error here, not a no-op.
    EXPECT_EQ(ippsZero_32f(f, 0), ippStsSizeErr);

    Ipp32f a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3];
    // c is {5,7,9} after Add, {10,14,18} after MulC_I, then AddProduct adds a*b = {4,10,18} so
    // c[1] = 24, and AddProductC adds a*0.5 so c[0] = 14.5.
    ippsAdd_32f(a, b, c, 3);
    EXPECT_EQ(c[2], 9);
    ippsMulC_32f_I(2, c, 3);
    EXPECT_EQ(c[0], 10);
    ippsAddProduct_32f(a, b, c, 3);
    EXPECT_EQ(c[1], 14 + 10);
    ippsAddProductC_32f(a, 0.5f, c, 3);
    EXPECT_EQ(c[0], 10 + 4 + 0.5f);
    Ipp64fc z[2] = {{1, 2}, {3, -1}}, w[2] = {{0, 1}, {2, 2}}, zw[2];
    // (1+2i)(i) = -2+i and (3-i)(2+2i) = 8+4i; multiplying the first result by i then gives -1-2i.
    ippsMul_64fc(z, w, zw, 2);
    EXPECT_EQ(zw[0].re, -2);
    EXPECT_EQ(zw[0].im, 1);
    EXPECT_EQ(zw[1].re, 8);
    EXPECT_EQ(zw[1].im, 4);
    ippsMulC_64fc_I(Ipp64fc{0, 1}, zw, 1);
    EXPECT_EQ(zw[0].re, -1);
    EXPECT_EQ(zw[0].im, -2);
    Ipp64fc flipped[2];
    // ConjFlip reverses the order and conjugates, so flipped[0] = conj(z[1]) = 3+i.
    ippsConjFlip_64fc(z, flipped, 2);
    EXPECT_EQ(flipped[0].re, 3);
    EXPECT_EQ(flipped[0].im, 1);
    Ipp32fc p[2] = {{3, 4}, {0, -2}};
    Ipp32f mag[2], pow[2], ph[2];
    ippsMagnitude_32fc(p, mag, 2);
    ippsPowerSpectr_32fc(p, pow, 2);
    ippsPhase_32fc(p, ph, 2);
    EXPECT_EQ(mag[0], 5);
    EXPECT_EQ(pow[0], 25);
    EXPECT_FLOAT_EQ(ph[1], float(-kPi / 2));
    Ipp64f re[2] = {1, 2};
    Ipp64fc rc[2];
    // A null imaginary array gives zero imaginary parts.
    ASSERT_EQ(ippsRealToCplx_64f(re, nullptr, rc, 2), ippStsNoErr);
    EXPECT_EQ(rc[1].re, 2);
    EXPECT_EQ(rc[1].im, 0);
}

TEST(Sigpack, ConversionsRoundScaleAndSaturate) {
    struct Case {
        Ipp32f in;
        IppRoundMode mode;
        int scale;
        Ipp16s out;
    } cases[] = {{2.5f, ippRndNear, 0, 2},   {3.5f, ippRndNear, 0, 4},      {2.5f, ippRndFinancial, 0, 3},
                 {-2.7f, ippRndZero, 0, -2}, {40000, ippRndNear, 0, 32767}, {-40000, ippRndNear, 0, -32768},
                 {10, ippRndNear, 1, 5},     {3, ippRndNear, -2, 12}};
    // Each case sends one value through the scaled, rounded, saturating conversion; the plus and
    // minus 40000 cases show clamping to the Ipp16s range.
    for (auto c : cases) {
        Ipp16s out;
        ASSERT_EQ(ippsConvert_32f16s_Sfs(&c.in, &out, 1, c.mode, c.scale), ippStsNoErr);
        EXPECT_EQ(out, c.out) << c.in << " mode " << c.mode << " scale " << c.scale;
    }
    Ipp8u b24[6] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};
    Ipp32s s32[2];
    // The two three-byte samples convert to the 24-bit extremes.
    ippsConvert_24s32s(b24, s32, 2);
    EXPECT_EQ(s32[0], 8388607);
    EXPECT_EQ(s32[1], -8388608);
    Ipp32s big[2] = {1 << 30, -(1 << 30)};
    Ipp8u out24[6];
    // 2^30 and -2^30 are outside the 24-bit range, so the round trip yields the clamped extremes.
    ippsConvert_32s24s_Sfs(big, out24, 2, 0);
    ippsConvert_24s32s(out24, s32, 2);
    EXPECT_EQ(s32[0], 8388607);
    EXPECT_EQ(s32[1], -8388608);
    Ipp16s s16[1] = {-32768};
    Ipp32f f32[1];
    // Scale 15 divides by 32768, mapping -32768 to exactly -1.
    ippsConvert_16s32f_Sfs(s16, f32, 1, 15);
    EXPECT_EQ(f32[0], -1.0f);
    Ipp16u sw[1] = {0x1234};
    ippsSwapBytes_16u_I(sw, 1);
    EXPECT_EQ(sw[0], 0x3412);
    Ipp32u sw32 = 0x11223344;
    ippsSwapBytes_32u_I(&sw32, 1);
    EXPECT_EQ(sw32, 0x44332211u);
    Ipp8u tri[3] = {1, 2, 3};
    ippsSwapBytes_24u_I(tri, 1);
    EXPECT_EQ(tri[0], 3);
}

TEST(Sigpack, StatisticsInterleavingAndLogs) {
    Ipp16s v[4] = {-32768, 5, -3, 100};
    Ipp16s lo, hi, m;
    ippsMinMax_16s(v, 4, &lo, &hi);
    EXPECT_EQ(lo, -32768);
    EXPECT_EQ(hi, 100);
    ippsMaxAbs_16s(v, 4, &m);
    // The magnitude of -32768 does not fit in Ipp16s, so MaxAbs saturates to 32767.
    EXPECT_EQ(m, 32767);
    ippsMinAbs_16s(v, 4, &m);
    EXPECT_EQ(m, 3);
    Ipp32f f[3] = {1, 2, 4}, sum;
    ippsSum_32f(f, 3, &sum, 0);
    EXPECT_EQ(sum, 7);
    Ipp32f l[3];
    ippsLog10_32f_A24(f, l, 3);
    EXPECT_FLOAT_EQ(l[2], std::log10(4.0f));
    const Ipp32f ch0[2] = {1, 2}, ch1[2] = {3, 4};
    const Ipp32f* chans[2] = {ch0, ch1};
    Ipp32f inter[4];
    // inter becomes {1,3,2,4}, one sample from each channel in turn.
    ippsInterleave_32f(chans, 2, 2, inter);
    EXPECT_EQ(inter[1], 3);
    Ipp32f d0[2], d1[2];
    Ipp32f* outs[2] = {d0, d1};
    ippsDeinterleave_32f(inter, 2, 2, outs);
    EXPECT_EQ(d1[1], 4);
    EXPECT_EQ(ippsMax_32f(f, 0, &sum), ippStsSizeErr);
}

TEST(Sigpack, ToneConvolutionRandomAndRamps) {
    Ipp32f tone[4];
    Ipp32f phase = 0;
    // relFreq 0.25 is a quarter turn per sample, so from phase 0 the samples are 2, 0, -2, 0, and
    // four quarter turns bring *phase back to 0; a relFreq of 0.5 gets ippStsBadArgErr.
    ASSERT_EQ(ippsTone_Direct_32f(tone, 4, 2.0f, 0.25f, &phase, 0), ippStsNoErr);
    EXPECT_NEAR(tone[0], 2, 1e-6);
    EXPECT_NEAR(tone[1], 0, 1e-6);
    EXPECT_NEAR(tone[2], -2, 1e-6);
    EXPECT_NEAR(phase, 0, 1e-6) << "four quarter turns end where they began";
    EXPECT_EQ(ippsTone_Direct_32f(tone, 4, 2.0f, 0.5f, &phase, 0), ippStsBadArgErr);
    Ipp64f a[3] = {1, 2, 3}, b[2] = {1, -1}, c[4];
    // A full linear convolution has len1+len2-1 = 4 values: {1, 2-1, 3-2, -3}.
    ippsConv_64f(a, 3, b, 2, c);
    EXPECT_EQ(std::vector<Ipp64f>(c, c + 4), (std::vector<Ipp64f>{1, 1, 1, -3}));
    Ipp32f fa[3] = {1, 2, 3}, fb[2] = {1, -1}, fc[2];
    // Only dstLen = 2 outputs are written, and both equal 1 for these inputs.
    ippsConvBiased_32f(fa, 3, fb, 2, fc, 2, 1);
    EXPECT_EQ(fc[0], 1);
    EXPECT_EQ(fc[1], 1);
    Ipp32f x8[8] = {1, 0, 0, 0, 0, 0, 0, 0}, h8[8] = {1, 2, 3, 4, 5, 6, 7, 8}, y8[8];
    ippsConvCyclic8x8_32f(x8, h8, y8);
    EXPECT_EQ(y8[7], 8);
    x8[0] = 0, x8[1] = 1;
    ippsConvCyclic8x8_32f(x8, h8, y8);
    EXPECT_EQ(y8[0], 8) << "shifted by one, wrapping";
    // Two equal seeds must give identical sequences; the seed is passed by pointer and used again
    // by the Gaussian draw below.
    unsigned seed = 7, seed2 = 7;
    Ipp64f r[1000], r2[1000];
    ippsRandUniform_Direct_64f(r, 1000, -1, 1, &seed);
    ippsRandUniform_Direct_64f(r2, 1000, -1, 1, &seed2);
    double mean = 0;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_GE(r[i], -1);
        ASSERT_LT(r[i], 1);
        ASSERT_EQ(r[i], r2[i]) << "the seed decides the sequence";
        mean += r[i] / 1000;
    }
    EXPECT_NEAR(mean, 0, 0.1);
    Ipp32f g[2000];
    ippsRandGauss_Direct_32f(g, 2000, 5, 2, &seed);
    double gm = 0, gv = 0;
    for (Ipp32f v : g) gm += v / 2000.0;
    for (Ipp32f v : g) gv += (v - gm) * (v - gm) / 2000.0;
    EXPECT_NEAR(gm, 5, 0.2);
    EXPECT_NEAR(std::sqrt(gv), 2, 0.2);
    Ipp64f ramp[3];
    ippsVectorRamp_64f(ramp, 3, 1.5f, -0.5f);
    EXPECT_EQ(ramp[2], 0.5);
    void* p = ippMalloc(100);
    ASSERT_NE(p, nullptr);
    // The tests require ippMalloc blocks to be aligned to 64 bytes.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    ippFree(p);
}
