#include "beat_analysis/dsp_layer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define BREVANT_HAVE_SSE 1
#endif
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))
#include <cpuid.h>
#define BREVANT_HAVE_CPUID 1
#endif

namespace brevant {

namespace {

// j with its log2(n) low bits in reverse order (n a power of two).
std::uint32_t BitReversed(std::int32_t j, std::int32_t n) {
    std::uint32_t r = 0;
    for (std::int32_t bit = 1, out = n >> 1; bit < n; bit <<= 1, out >>= 1)
        if (j & bit) r |= static_cast<std::uint32_t>(out);
    return r;
}

constexpr double kPi = 3.14159265358979323846;

bool IsPowerOfTwo(std::int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

float* AllocFloats(std::int32_t n) {
    if (n <= 0 || static_cast<std::size_t>(n) > std::numeric_limits<std::size_t>::max() / sizeof(float))
        return nullptr;
    return static_cast<float*>(
        ::operator new(static_cast<std::size_t>(n) * sizeof(float), std::align_val_t(16), std::nothrow));
}

void FreeFloats(float* p) {
    if (p) ::operator delete(p, std::align_val_t(16));
}

// ---- elementwise routines ----

float* AllocVector(std::int32_t n) { return AllocFloats(n); }

void FreeVector(float** p) {
    if (!p) return;
    FreeFloats(*p);
    *p = nullptr;
}

void ZeroVector(float* p, std::int32_t n) {
    if (p && n > 0) std::memset(p, 0, static_cast<std::size_t>(n) * sizeof(float));
}

void MultiplyScalar(float* p, const float* w, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) p[i] *= w[i];
}

void MagnitudeScalar(float* dst, const float* src, std::int32_t n) {
    if (n <= 0) return;
    const float r0 = std::fabs(src[0]);
    for (std::int32_t k = 1; k < n; ++k) {
        const float re = src[2 * k], im = src[2 * k + 1];
        dst[k] = std::sqrt(re * re + im * im);
    }
    dst[0] = r0;
}

#if BREVANT_HAVE_SSE
void MultiplySse(float* p, const float* w, std::int32_t n) {
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(p + i, _mm_mul_ps(_mm_loadu_ps(p + i), _mm_loadu_ps(w + i)));
    for (; i < n; ++i) p[i] *= w[i];
}

void MagnitudeSse(float* dst, const float* src, std::int32_t n) {
    if (n <= 0) return;
    const float r0 = std::fabs(src[0]);
    std::int32_t k = 0;
    // Writes of one block land at or below the reads already done, so dst may equal src.
    for (; k + 4 <= n; k += 4) {
        const __m128 a = _mm_loadu_ps(src + 2 * k);
        const __m128 b = _mm_loadu_ps(src + 2 * k + 4);
        const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(dst + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))));
    }
    for (; k < n; ++k) {
        const float re = src[2 * k], im = src[2 * k + 1];
        dst[k] = std::sqrt(re * re + im * im);
    }
    dst[0] = r0;
}
#endif

}  // namespace

// ---- transform core: real FFT of N points through a complex FFT of N/2 points ----

struct FftCore {
    std::int32_t N = 0;
    std::int32_t n = 0;  // N / 2 complex points
    bool vector = false;
    std::uint32_t* rev = nullptr;  // bit reversal of 0..n-1
    std::uint32_t* pairAt = nullptr;  // 2 * rev[j]: where point j's (even, odd) pair starts
    // pairAt in the order the vector gather loads it: per 16 points, register b lane l takes point 4l + b.
    std::uint32_t* gatherAt = nullptr;
    float* twRe = nullptr;         // stage twiddles, stage of half-size m at [m .. 2m - 1] (aligned from m = 4)
    float* twIm = nullptr;
    float* pcRe = nullptr;  // cos(2 pi k / N), k = 0..n/2
    float* pcIm = nullptr;  // -sin(2 pi k / N)
    float* re = nullptr;
    float* im = nullptr;
    // A window in gather order (point j: even sample at winRe[j], odd at winIm[j]); vector only.
    float* winRe = nullptr;
    float* winIm = nullptr;

    ~FftCore() {
        FreeFloats(winRe);
        FreeFloats(winIm);
        delete[] rev;
        delete[] pairAt;
        delete[] gatherAt;
        FreeFloats(twRe);
        FreeFloats(twIm);
        FreeFloats(pcRe);
        FreeFloats(pcIm);
        FreeFloats(re);
        FreeFloats(im);
    }

    static FftCore* Make(std::int32_t size, bool vector);
    // Stages of half-size below `from` (1, 4 or 16) are already done.
    void Stages(float* R, float* I, std::int32_t from = 1) const;
#if BREVANT_HAVE_SSE
    // Vector cores with n >= 16: gathers src (times the window in gather order when wr is not
    // null, after subtracting offset) into re/im and runs the stages below half-size 16.
    template <bool Windowed>
    void GatherFirst(const float* src, const float* wr, const float* wi, float offset);
#endif
    void StagesFrom(float* R, float* I, std::int32_t m) const;
    // Forward transform of src (N reals); packed == true writes packed order, else half-complex.
    void Forward(float* dst, const float* src, bool packed);
    // Half-complex src to N reals (unscaled).
    void Inverse(float* dst, const float* src);
#if BREVANT_HAVE_SSE
    // Takes window (N floats) for ForwardMagnitude; false when out of memory or not a vector core.
    bool SetWindow(const float* window);
    // |X[k]| for k < N/2 of (src - offset) * window, with the same values as windowing first,
    // Forward and MagnitudeSpectrum. Needs SetWindow.
    void ForwardMagnitude(float* dst, const float* src, float offset);
#endif
};

FftCore* FftCore::Make(std::int32_t size, bool vector) {
    if (size < 2 || !IsPowerOfTwo(size)) return nullptr;
    FftCore* c = new (std::nothrow) FftCore;
    if (!c) return nullptr;
    c->N = size;
    c->n = size / 2;
    c->vector = vector;
    const std::int32_t n = c->n;
    const std::int32_t half = n / 2 + 1;
    c->rev = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)];
    c->pairAt = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)];
    if (vector && n >= 16) {
        c->gatherAt = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)];
        if (!c->gatherAt) {
            delete c;
            return nullptr;
        }
    }
    c->twRe = AllocFloats(n);
    c->twIm = AllocFloats(n);
    c->pcRe = AllocFloats(half);
    c->pcIm = AllocFloats(half);
    c->re = AllocFloats(n);
    c->im = AllocFloats(n);
    if (!c->rev || !c->pairAt || !c->twRe || !c->twIm || !c->pcRe || !c->pcIm || !c->re || !c->im) {
        delete c;
        return nullptr;
    }
    for (std::int32_t j = 0; j < n; ++j) {
        c->rev[j] = BitReversed(j, n);
        c->pairAt[j] = 2 * c->rev[j];
    }
    if (c->gatherAt)
        for (std::int32_t g = 0; g < n; g += 16)
            for (int b = 0; b < 4; ++b)
                for (int l = 0; l < 4; ++l) c->gatherAt[g + 4 * b + l] = c->pairAt[g + 4 * l + b];
    for (std::int32_t m = 1; m < n; m *= 2)
        for (std::int32_t j = 0; j < m; ++j) {
            const double a = -kPi * j / m;
            c->twRe[m + j] = static_cast<float>(std::cos(a));
            c->twIm[m + j] = static_cast<float>(std::sin(a));
        }
    for (std::int32_t k = 0; k < half; ++k) {
        const double a = 2.0 * kPi * k / size;
        c->pcRe[k] = static_cast<float>(std::cos(a));
        c->pcIm[k] = static_cast<float>(-std::sin(a));
    }
    return c;
}

namespace {

// The first two radix-2 stages on one group of four: twiddles 1 and -i.
inline void FirstPassScalar(float* R, float* I) {
    const float a0r = R[0] + R[1], a0i = I[0] + I[1];
    const float a1r = R[0] - R[1], a1i = I[0] - I[1];
    const float a2r = R[2] + R[3], a2i = I[2] + I[3];
    const float a3r = R[2] - R[3], a3i = I[2] - I[3];
    R[0] = a0r + a2r;
    I[0] = a0i + a2i;
    R[2] = a0r - a2r;
    I[2] = a0i - a2i;
    R[1] = a1r + a3i;
    I[1] = a1i - a3r;
    R[3] = a1r - a3i;
    I[3] = a1i + a3r;
}

// Two radix-2 stages (half-sizes m and 2m) in one pass over blocks of 4m, lanes j..j+count-1.
// The second stage's upper twiddle W(4m)^(j+m) is W(4m)^j times -i, applied exactly.
inline void Radix22Scalar(float* R, float* I, std::int32_t m, const float* w1r, const float* w1i, const float* w2r,
                          const float* w2i, std::int32_t j) {
    float* r0 = R + j;
    float* i0 = I + j;
    const float ar = r0[0], ai = i0[0], br = r0[m], bi = i0[m];
    const float cr = r0[2 * m], ci = i0[2 * m], dr = r0[3 * m], di = i0[3 * m];
    const float tbr = br * w1r[j] - bi * w1i[j], tbi = br * w1i[j] + bi * w1r[j];
    const float tdr = dr * w1r[j] - di * w1i[j], tdi = dr * w1i[j] + di * w1r[j];
    const float a1r = ar + tbr, a1i = ai + tbi, b1r = ar - tbr, b1i = ai - tbi;
    const float c1r = cr + tdr, c1i = ci + tdi, d1r = cr - tdr, d1i = ci - tdi;
    const float tr = c1r * w2r[j] - c1i * w2i[j], ti = c1r * w2i[j] + c1i * w2r[j];
    const float vr = d1r * w2r[j] - d1i * w2i[j], vi = d1r * w2i[j] + d1i * w2r[j];
    const float ur = vi, ui = -vr;
    r0[0] = a1r + tr;
    i0[0] = a1i + ti;
    r0[2 * m] = a1r - tr;
    i0[2 * m] = a1i - ti;
    r0[m] = b1r + ur;
    i0[m] = b1i + ui;
    r0[3 * m] = b1r - ur;
    i0[3 * m] = b1i - ui;
}

#if BREVANT_HAVE_SSE
inline __m128 Reverse(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
inline __m128 Negate(__m128 v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }

// The first two stages on four groups held transposed: register k holds position k of every group.
inline void FirstPassRegs(__m128& r0, __m128& r1, __m128& r2, __m128& r3, __m128& i0, __m128& i1, __m128& i2,
                          __m128& i3) {
    const __m128 a0r = _mm_add_ps(r0, r1), a0i = _mm_add_ps(i0, i1);
    const __m128 a1r = _mm_sub_ps(r0, r1), a1i = _mm_sub_ps(i0, i1);
    const __m128 a2r = _mm_add_ps(r2, r3), a2i = _mm_add_ps(i2, i3);
    const __m128 a3r = _mm_sub_ps(r2, r3), a3i = _mm_sub_ps(i2, i3);
    r0 = _mm_add_ps(a0r, a2r);
    i0 = _mm_add_ps(a0i, a2i);
    r2 = _mm_sub_ps(a0r, a2r);
    i2 = _mm_sub_ps(a0i, a2i);
    r1 = _mm_add_ps(a1r, a3i);
    i1 = _mm_sub_ps(a1i, a3r);
    r3 = _mm_sub_ps(a1r, a3i);
    i3 = _mm_add_ps(a1i, a3r);
}

inline void StoreGroups(float* R, float* I, __m128 r0, __m128 r1, __m128 r2, __m128 r3, __m128 i0, __m128 i1,
                        __m128 i2, __m128 i3) {
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _MM_TRANSPOSE4_PS(i0, i1, i2, i3);
    _mm_store_ps(R, r0);
    _mm_store_ps(R + 4, r1);
    _mm_store_ps(R + 8, r2);
    _mm_store_ps(R + 12, r3);
    _mm_store_ps(I, i0);
    _mm_store_ps(I + 4, i1);
    _mm_store_ps(I + 8, i2);
    _mm_store_ps(I + 12, i3);
}

inline void FirstPassSse(float* R, float* I) {
    __m128 r0 = _mm_load_ps(R), r1 = _mm_load_ps(R + 4), r2 = _mm_load_ps(R + 8), r3 = _mm_load_ps(R + 12);
    __m128 i0 = _mm_load_ps(I), i1 = _mm_load_ps(I + 4), i2 = _mm_load_ps(I + 8), i3 = _mm_load_ps(I + 12);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _MM_TRANSPOSE4_PS(i0, i1, i2, i3);
    FirstPassRegs(r0, r1, r2, r3, i0, i1, i2, i3);
    StoreGroups(R, I, r0, r1, r2, r3, i0, i1, i2, i3);
}

// Complex points at the given (even, odd) source pairs, as real and imaginary registers.
inline void LoadPairs(const float* src, const std::uint32_t* at, __m128& re, __m128& im) {
    __m128 a = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(src + at[0]));
    a = _mm_loadh_pi(a, reinterpret_cast<const __m64*>(src + at[1]));
    __m128 b = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(src + at[2]));
    b = _mm_loadh_pi(b, reinterpret_cast<const __m64*>(src + at[3]));
    re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

inline void ComplexMul(__m128 xr, __m128 xi, __m128 wr, __m128 wi, __m128& outR, __m128& outI) {
    outR = _mm_sub_ps(_mm_mul_ps(xr, wr), _mm_mul_ps(xi, wi));
    outI = _mm_add_ps(_mm_mul_ps(xr, wi), _mm_mul_ps(xi, wr));
}

#if defined(__x86_64__) || defined(_M_X64)
// Sixteen registers hold the whole group, so nothing goes back to memory between the stages.
inline void Radix22Sse(float* R, float* I, std::int32_t m, const float* w1r, const float* w1i, const float* w2r,
                       const float* w2i, std::int32_t j) {
    float* r0 = R + j;
    float* i0 = I + j;
    const __m128 w1R = _mm_load_ps(w1r + j), w1I = _mm_load_ps(w1i + j);
    __m128 tr, ti;
    ComplexMul(_mm_load_ps(r0 + m), _mm_load_ps(i0 + m), w1R, w1I, tr, ti);
    const __m128 ar = _mm_load_ps(r0), ai = _mm_load_ps(i0);
    const __m128 a1r = _mm_add_ps(ar, tr), a1i = _mm_add_ps(ai, ti);
    const __m128 b1r = _mm_sub_ps(ar, tr), b1i = _mm_sub_ps(ai, ti);
    ComplexMul(_mm_load_ps(r0 + 3 * m), _mm_load_ps(i0 + 3 * m), w1R, w1I, tr, ti);
    const __m128 cr = _mm_load_ps(r0 + 2 * m), ci = _mm_load_ps(i0 + 2 * m);
    const __m128 c1r = _mm_add_ps(cr, tr), c1i = _mm_add_ps(ci, ti);
    const __m128 d1r = _mm_sub_ps(cr, tr), d1i = _mm_sub_ps(ci, ti);
    const __m128 w2R = _mm_load_ps(w2r + j), w2I = _mm_load_ps(w2i + j);
    ComplexMul(c1r, c1i, w2R, w2I, tr, ti);
    _mm_store_ps(r0, _mm_add_ps(a1r, tr));
    _mm_store_ps(i0, _mm_add_ps(a1i, ti));
    _mm_store_ps(r0 + 2 * m, _mm_sub_ps(a1r, tr));
    _mm_store_ps(i0 + 2 * m, _mm_sub_ps(a1i, ti));
    // Times -i: (vr, vi) becomes (vi, -vr).
    ComplexMul(d1r, d1i, w2R, w2I, tr, ti);
    const __m128 ur = ti, ui = Negate(tr);
    _mm_store_ps(r0 + m, _mm_add_ps(b1r, ur));
    _mm_store_ps(i0 + m, _mm_add_ps(b1i, ui));
    _mm_store_ps(r0 + 3 * m, _mm_sub_ps(b1r, ur));
    _mm_store_ps(i0 + 3 * m, _mm_sub_ps(b1i, ui));
}
#else
inline void Radix22Sse(float* R, float* I, std::int32_t m, const float* w1r, const float* w1i, const float* w2r,
                       const float* w2i, std::int32_t j) {
    // Ordered to keep few registers live (the 32-bit target has eight): the first stage's
    // upper half goes back to memory and is read again by the second stage.
    float* r0 = R + j;
    float* i0 = I + j;
    __m128 wr = _mm_load_ps(w1r + j), wi = _mm_load_ps(w1i + j);
    __m128 tr, ti;
    ComplexMul(_mm_load_ps(r0 + m), _mm_load_ps(i0 + m), wr, wi, tr, ti);
    __m128 x = _mm_load_ps(r0);
    _mm_store_ps(r0, _mm_add_ps(x, tr));
    _mm_store_ps(r0 + m, _mm_sub_ps(x, tr));
    x = _mm_load_ps(i0);
    _mm_store_ps(i0, _mm_add_ps(x, ti));
    _mm_store_ps(i0 + m, _mm_sub_ps(x, ti));

    ComplexMul(_mm_load_ps(r0 + 3 * m), _mm_load_ps(i0 + 3 * m), wr, wi, tr, ti);
    x = _mm_load_ps(r0 + 2 * m);
    const __m128 c1r = _mm_add_ps(x, tr), d1r = _mm_sub_ps(x, tr);
    x = _mm_load_ps(i0 + 2 * m);
    const __m128 c1i = _mm_add_ps(x, ti), d1i = _mm_sub_ps(x, ti);

    wr = _mm_load_ps(w2r + j);
    wi = _mm_load_ps(w2i + j);
    ComplexMul(c1r, c1i, wr, wi, tr, ti);
    x = _mm_load_ps(r0);
    _mm_store_ps(r0, _mm_add_ps(x, tr));
    _mm_store_ps(r0 + 2 * m, _mm_sub_ps(x, tr));
    x = _mm_load_ps(i0);
    _mm_store_ps(i0, _mm_add_ps(x, ti));
    _mm_store_ps(i0 + 2 * m, _mm_sub_ps(x, ti));

    // Times -i: (vr, vi) becomes (vi, -vr).
    ComplexMul(d1r, d1i, wr, wi, tr, ti);
    const __m128 ur = ti, ui = Negate(tr);
    x = _mm_load_ps(r0 + m);
    _mm_store_ps(r0 + m, _mm_add_ps(x, ur));
    _mm_store_ps(r0 + 3 * m, _mm_sub_ps(x, ur));
    x = _mm_load_ps(i0 + m);
    _mm_store_ps(i0 + m, _mm_add_ps(x, ui));
    _mm_store_ps(i0 + 3 * m, _mm_sub_ps(x, ui));
}
#endif

// Radix22Sse on registers: a, b, c, d are the points at offsets 0, m, 2m and 3m.
inline void Radix22Regs(__m128& ar, __m128& ai, __m128& br, __m128& bi, __m128& cr, __m128& ci, __m128& dr,
                        __m128& di, __m128 w1R, __m128 w1I, __m128 w2R, __m128 w2I) {
    __m128 tr, ti;
    ComplexMul(br, bi, w1R, w1I, tr, ti);
    const __m128 a1r = _mm_add_ps(ar, tr), a1i = _mm_add_ps(ai, ti);
    const __m128 b1r = _mm_sub_ps(ar, tr), b1i = _mm_sub_ps(ai, ti);
    ComplexMul(dr, di, w1R, w1I, tr, ti);
    const __m128 c1r = _mm_add_ps(cr, tr), c1i = _mm_add_ps(ci, ti);
    const __m128 d1r = _mm_sub_ps(cr, tr), d1i = _mm_sub_ps(ci, ti);
    ComplexMul(c1r, c1i, w2R, w2I, tr, ti);
    ar = _mm_add_ps(a1r, tr);
    ai = _mm_add_ps(a1i, ti);
    cr = _mm_sub_ps(a1r, tr);
    ci = _mm_sub_ps(a1i, ti);
    ComplexMul(d1r, d1i, w2R, w2I, tr, ti);
    const __m128 ur = ti, ui = Negate(tr);  // times -i
    br = _mm_add_ps(b1r, ur);
    bi = _mm_add_ps(b1i, ui);
    dr = _mm_sub_ps(b1r, ur);
    di = _mm_sub_ps(b1i, ui);
}
#endif

}  // namespace

#if BREVANT_HAVE_SSE
template <bool Windowed>
void FftCore::GatherFirst(const float* src, const float* wr, const float* wi, float offset) {
    const __m128 o = _mm_set1_ps(offset);
    const __m128 w1R = _mm_load_ps(twRe + 4), w1I = _mm_load_ps(twIm + 4);
    const __m128 w2R = _mm_load_ps(twRe + 8), w2I = _mm_load_ps(twIm + 8);
    for (std::int32_t g = 0; g < n; g += 16) {
        // Loaded already transposed for the first pass: register b, lane l is point 4l + b.
        __m128 r[4], i[4];
        for (int b = 0; b < 4; ++b) {
            LoadPairs(src, gatherAt + g + 4 * b, r[b], i[b]);
            if (Windowed) {
                r[b] = _mm_mul_ps(_mm_sub_ps(r[b], o), _mm_load_ps(wr + g + 4 * b));
                i[b] = _mm_mul_ps(_mm_sub_ps(i[b], o), _mm_load_ps(wi + g + 4 * b));
            }
        }
        FirstPassRegs(r[0], r[1], r[2], r[3], i[0], i[1], i[2], i[3]);
        _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
        _MM_TRANSPOSE4_PS(i[0], i[1], i[2], i[3]);
        Radix22Regs(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3], w1R, w1I, w2R, w2I);
        for (int b = 0; b < 4; ++b) {
            _mm_store_ps(re + g + 4 * b, r[b]);
            _mm_store_ps(im + g + 4 * b, i[b]);
        }
    }
}
#endif

void FftCore::Stages(float* R, float* I, std::int32_t from) const {
    if (n < 2) return;
    if (n == 2) {
        const float r0 = R[0], i0 = I[0];
        R[0] = r0 + R[1];
        I[0] = i0 + I[1];
        R[1] = r0 - R[1];
        I[1] = i0 - I[1];
        return;
    }
    if (from < 4) {
#if BREVANT_HAVE_SSE
        if (vector && n >= 16) {
            for (std::int32_t g = 0; g < n; g += 16) FirstPassSse(R + g, I + g);
        } else
#endif
            for (std::int32_t g = 0; g < n; g += 4) FirstPassScalar(R + g, I + g);
    }

    std::int32_t m = from < 16 ? 4 : 16;
    for (; 4 * m <= n; m *= 4) {
        const float* w1r = twRe + m;
        const float* w1i = twIm + m;
        const float* w2r = twRe + 2 * m;
        const float* w2i = twIm + 2 * m;
        for (std::int32_t s = 0; s < n; s += 4 * m) {
#if BREVANT_HAVE_SSE
            if (vector) {
                for (std::int32_t j = 0; j < m; j += 4) Radix22Sse(R + s, I + s, m, w1r, w1i, w2r, w2i, j);
                continue;
            }
#endif
            for (std::int32_t j = 0; j < m; ++j) Radix22Scalar(R + s, I + s, m, w1r, w1i, w2r, w2i, j);
        }
    }
    if (m < n) StagesFrom(R, I, m);  // one radix-2 stage left over
}

void FftCore::StagesFrom(float* R, float* I, std::int32_t first) const {
    for (std::int32_t m = first; m < n; m *= 2) {
        const float* wr = twRe + m;
        const float* wi = twIm + m;
#if BREVANT_HAVE_SSE
        if (vector) {
            // R and I are 16-byte aligned and m >= 4, so every lane group is aligned too.
            for (std::int32_t s = 0; s < n; s += 2 * m) {
                float* ar = R + s;
                float* ai = I + s;
                float* br = ar + m;
                float* bi = ai + m;
                for (std::int32_t j = 0; j < m; j += 4) {
                    const __m128 w_r = _mm_load_ps(wr + j);
                    const __m128 w_i = _mm_load_ps(wi + j);
                    const __m128 xr = _mm_load_ps(br + j);
                    const __m128 xi = _mm_load_ps(bi + j);
                    const __m128 tr = _mm_sub_ps(_mm_mul_ps(xr, w_r), _mm_mul_ps(xi, w_i));
                    const __m128 ti = _mm_add_ps(_mm_mul_ps(xr, w_i), _mm_mul_ps(xi, w_r));
                    const __m128 ur = _mm_load_ps(ar + j);
                    const __m128 ui = _mm_load_ps(ai + j);
                    _mm_store_ps(ar + j, _mm_add_ps(ur, tr));
                    _mm_store_ps(ai + j, _mm_add_ps(ui, ti));
                    _mm_store_ps(br + j, _mm_sub_ps(ur, tr));
                    _mm_store_ps(bi + j, _mm_sub_ps(ui, ti));
                }
            }
            continue;
        }
#endif
        for (std::int32_t s = 0; s < n; s += 2 * m) {
            float* ar = R + s;
            float* ai = I + s;
            float* br = ar + m;
            float* bi = ai + m;
            for (std::int32_t j = 0; j < m; ++j) {
                const float tr = br[j] * wr[j] - bi[j] * wi[j];
                const float ti = br[j] * wi[j] + bi[j] * wr[j];
                const float ur = ar[j], ui = ai[j];
                ar[j] = ur + tr;
                ai[j] = ui + ti;
                br[j] = ur - tr;
                bi[j] = ui - ti;
            }
        }
    }
}

void FftCore::Forward(float* dst, const float* src, bool packed) {
    std::int32_t from = 1;
#if BREVANT_HAVE_SSE
    if (gatherAt) {
        GatherFirst<false>(src, nullptr, nullptr, 0.0f);
        from = 16;
    }
#endif
    if (from == 1)
        for (std::int32_t j = 0; j < n; ++j) {
            const std::uint32_t at = pairAt[j];
            re[j] = src[at];
            im[j] = src[at + 1];
        }
    Stages(re, im, from);
    // Split the half-size spectrum Z = E + iO into the spectrum of the real input.
    const float z0r = re[0], z0i = im[0];
    dst[0] = z0r + z0i;
    if (packed)
        dst[1] = z0r - z0i;
    else
        dst[n] = z0r - z0i;
    std::int32_t k = 1;
#if BREVANT_HAVE_SSE
    if (vector) {
        // Lanes k..k+3 and their mirrors n-k..n-k-3; the blocks stop short of n/2 so that no
        // bin is written from both sides.
        const __m128 half = _mm_set1_ps(0.5f), minusHalf = _mm_set1_ps(-0.5f);
        for (; k + 3 < n / 2; k += 4) {
            const std::int32_t q = n - k - 3;  // lowest mirror index
            const __m128 zr = _mm_loadu_ps(re + k), zi = _mm_loadu_ps(im + k);
            const __m128 cr = Reverse(_mm_loadu_ps(re + q)), ci = Reverse(_mm_loadu_ps(im + q));
            const __m128 er = _mm_mul_ps(half, _mm_add_ps(zr, cr)), ei = _mm_mul_ps(half, _mm_sub_ps(zi, ci));
            const __m128 orr = _mm_mul_ps(half, _mm_add_ps(zi, ci)), oi = _mm_mul_ps(minusHalf, _mm_sub_ps(zr, cr));
            const __m128 wr = _mm_loadu_ps(pcRe + k), wi = _mm_loadu_ps(pcIm + k);
            const __m128 tr = _mm_sub_ps(_mm_mul_ps(wr, orr), _mm_mul_ps(wi, oi));
            const __m128 ti = _mm_add_ps(_mm_mul_ps(wr, oi), _mm_mul_ps(wi, orr));
            const __m128 xkr = _mm_add_ps(er, tr), xki = _mm_add_ps(ei, ti);
            const __m128 xqr = _mm_sub_ps(er, tr), xqi = Negate(_mm_sub_ps(ei, ti));
            if (packed) {
                _mm_storeu_ps(dst + 2 * k, _mm_unpacklo_ps(xkr, xki));
                _mm_storeu_ps(dst + 2 * k + 4, _mm_unpackhi_ps(xkr, xki));
                const __m128 qr = Reverse(xqr), qi = Reverse(xqi);
                _mm_storeu_ps(dst + 2 * q, _mm_unpacklo_ps(qr, qi));
                _mm_storeu_ps(dst + 2 * q + 4, _mm_unpackhi_ps(qr, qi));
            } else {
                _mm_storeu_ps(dst + k, xkr);
                _mm_storeu_ps(dst + N - k - 3, Reverse(xki));
                _mm_storeu_ps(dst + q, Reverse(xqr));
                _mm_storeu_ps(dst + n + k, xqi);
            }
        }
    }
#endif
    for (; k <= n / 2; ++k) {
        const std::int32_t q = n - k;
        const float zr = re[k], zi = im[k], cr = re[q], ci = im[q];
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi - ci);
        const float orr = 0.5f * (zi + ci), oi = -0.5f * (zr - cr);
        const float wr = pcRe[k], wi = pcIm[k];
        const float tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
        const float xkr = er + tr, xki = ei + ti;     // X[k]
        const float xqr = er - tr, xqi = -(ei - ti);  // X[n - k] = conj(E - W^k O)
        if (packed) {
            dst[2 * q] = xqr;
            dst[2 * q + 1] = xqi;
            dst[2 * k] = xkr;
            dst[2 * k + 1] = xki;
        } else {
            dst[q] = xqr;
            dst[N - q] = xqi;
            dst[k] = xkr;
            dst[N - k] = xki;
        }
    }
}

#if BREVANT_HAVE_SSE
bool FftCore::SetWindow(const float* window) {
    if (!gatherAt) return false;
    winRe = AllocFloats(n);
    winIm = AllocFloats(n);
    if (!winRe || !winIm) return false;
    for (std::int32_t j = 0; j < n; ++j) {
        winRe[j] = window[gatherAt[j]];
        winIm[j] = window[gatherAt[j] + 1];
    }
    return true;
}

void FftCore::ForwardMagnitude(float* dst, const float* src, float offset) {
    GatherFirst<true>(src, winRe, winIm, offset);
    Stages(re, im, 16);

    dst[0] = std::fabs(re[0] + im[0]);
    const __m128 half = _mm_set1_ps(0.5f), minusHalf = _mm_set1_ps(-0.5f);
    std::int32_t k = 1;
    for (; k + 3 < n / 2; k += 4) {
        const std::int32_t q = n - k - 3;
        const __m128 zr = _mm_loadu_ps(re + k), zi = _mm_loadu_ps(im + k);
        const __m128 cr = Reverse(_mm_loadu_ps(re + q)), ci = Reverse(_mm_loadu_ps(im + q));
        const __m128 er = _mm_mul_ps(half, _mm_add_ps(zr, cr)), ei = _mm_mul_ps(half, _mm_sub_ps(zi, ci));
        const __m128 orr = _mm_mul_ps(half, _mm_add_ps(zi, ci)), oi = _mm_mul_ps(minusHalf, _mm_sub_ps(zr, cr));
        const __m128 wr = _mm_loadu_ps(pcRe + k), wi = _mm_loadu_ps(pcIm + k);
        const __m128 tr = _mm_sub_ps(_mm_mul_ps(wr, orr), _mm_mul_ps(wi, oi));
        const __m128 ti = _mm_add_ps(_mm_mul_ps(wr, oi), _mm_mul_ps(wi, orr));
        const __m128 xkr = _mm_add_ps(er, tr), xki = _mm_add_ps(ei, ti);
        const __m128 xqr = _mm_sub_ps(er, tr), xqi = _mm_sub_ps(ei, ti);  // sign of xqi squares away
        _mm_storeu_ps(dst + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(xkr, xkr), _mm_mul_ps(xki, xki))));
        _mm_storeu_ps(dst + q, Reverse(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(xqr, xqr), _mm_mul_ps(xqi, xqi)))));
    }
    for (; k <= n / 2; ++k) {
        const std::int32_t q = n - k;
        const float zr = re[k], zi = im[k], cr = re[q], ci = im[q];
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi - ci);
        const float orr = 0.5f * (zi + ci), oi = -0.5f * (zr - cr);
        const float wr = pcRe[k], wi = pcIm[k];
        const float tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
        const float xkr = er + tr, xki = ei + ti;
        const float xqr = er - tr, xqi = ei - ti;
        dst[q] = std::sqrt(xqr * xqr + xqi * xqi);
        dst[k] = std::sqrt(xkr * xkr + xki * xki);
    }
}
#endif

void FftCore::Inverse(float* dst, const float* src) {
    // Rebuild 2Z from the half-complex spectrum, in bit-reversed places.
    const float x0 = src[0], xn = src[n];
    re[rev[0]] = x0 + xn;
    im[rev[0]] = x0 - xn;
    for (std::int32_t k = 1; k <= n / 2; ++k) {
        const std::int32_t q = n - k;
        const float xkr = src[k], xki = src[N - k];
        const float xqr = src[q], xqi = src[N - q];
        // E = X[k] + conj X[q], O = (X[k] - conj X[q]) * conj W^k; 2Z[k] = E + iO.
        const float er = xkr + xqr, ei = xki - xqi;
        const float dr = xkr - xqr, di = xki + xqi;
        const float wr = pcRe[k], wi = -pcIm[k];
        const float orr = dr * wr - di * wi, oi = dr * wi + di * wr;
        re[rev[k]] = er - oi;
        im[rev[k]] = ei + orr;
        if (k != q) {
            // 2Z[q] = conj E + i conj(O) * (-1): W^q = -conj W^k.
            re[rev[q]] = er + oi;
            im[rev[q]] = -ei + orr;
        }
    }
    // Inverse by the swap identity: forward transform with real and imaginary roles exchanged.
    Stages(im, re);
    for (std::int32_t j = 0; j < n; ++j) {
        dst[2 * j] = re[j];
        dst[2 * j + 1] = im[j];
    }
}

// ---- windowed FFT of the onset detector ----

namespace {

void FillWindow(float* w, std::int32_t count, std::int32_t type, std::int32_t transformSize) {
    const double denom = (type == WINDOW_BLACKMAN_SYMMETRIC) ? count - 1 : transformSize;
    for (std::int32_t i = 0; i < count; ++i) {
        if (type == WINDOW_BLACKMAN_N || (type == WINDOW_BLACKMAN_SYMMETRIC && denom > 0)) {
            const double a = 2.0 * kPi * i / denom;
            const double v = 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a);
            w[i] = static_cast<float>(v < 0.0 ? 0.0 : v);  // rounding can dip just below 0 at the ends
        } else {
            w[i] = 1.0f;
        }
    }
}

}  // namespace

struct WindowedFftAccess {
    static void Kill(WindowedFft* f) { delete f; }
    static std::int32_t Create(bool vector, WindowedFft** out, std::int32_t length, std::int32_t factor,
                               std::int32_t type) {
        WindowedFft* f = new (std::nothrow) WindowedFft;
        if (!f) return ERR_NO_MEMORY;
        f->length_ = length;
        f->size_ = length * factor;
        f->window_ = AllocFloats(length);
        f->work_ = AllocFloats(f->size_);
        f->core_ = FftCore::Make(f->size_, vector);
        if (!f->window_ || !f->work_ || !f->core_) {
            delete f;
            return ERR_NO_MEMORY;
        }
        FillWindow(f->window_, length, type, f->size_);
#if BREVANT_HAVE_SSE
        // The fused path reads src at every point, so only a frame as long as the transform takes it.
        if (vector && length == f->size_ && f->size_ >= 32 && !f->core_->SetWindow(f->window_)) {
            delete f;
            return ERR_NO_MEMORY;
        }
#endif
        *out = f;
        return OK;
    }
};

WindowedFft::~WindowedFft() {
    FreeFloats(window_);
    FreeFloats(work_);
    delete core_;
}

void WindowedFft::Forward(float* dst, const float* src, float offset) {
    std::int32_t i = 0;
#if BREVANT_HAVE_SSE
    if (core_->vector) {
        const __m128 o = _mm_set1_ps(offset);
        for (; i + 4 <= length_; i += 4)
            _mm_store_ps(work_ + i, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(src + i), o), _mm_load_ps(window_ + i)));
    }
#endif
    for (; i < length_; ++i) work_[i] = (src[i] - offset) * window_[i];
    std::memset(work_ + length_, 0, static_cast<std::size_t>(size_ - length_) * sizeof(float));
    core_->Forward(dst, work_, true);
}

void WindowedFft::ForwardMagnitude(float* dst, const float* src, float offset) {
#if BREVANT_HAVE_SSE
    if (core_->winRe) {
        core_->ForwardMagnitude(dst, src, offset);
        return;
    }
#endif
    Forward(work_, src, offset);
#if BREVANT_HAVE_SSE
    if (core_->vector) {
        MagnitudeSse(dst, work_, size_ / 2);
        return;
    }
#endif
    MagnitudeScalar(dst, work_, size_ / 2);
}

namespace {

std::int32_t CreateWindowedFftFor(bool vector, WindowedFft** out, std::int32_t length, std::int32_t factor,
                                  std::int32_t type) {
    if (!out) return ERR_INVALID;
    *out = nullptr;
    if (length <= 0 || factor <= 0 || length % 4 != 0 || !IsPowerOfTwo(length) || !IsPowerOfTwo(factor))
        return ERR_INVALID;
    if (length > std::numeric_limits<std::int32_t>::max() / factor) return ERR_INVALID;
    return WindowedFftAccess::Create(vector, out, length, factor, type);
}

std::int32_t CreateWindowedFftScalar(WindowedFft** out, std::int32_t length, std::int32_t factor,
                                     std::int32_t type) {
    return CreateWindowedFftFor(false, out, length, factor, type);
}

std::int32_t CreateWindowedFftVector(WindowedFft** out, std::int32_t length, std::int32_t factor,
                                     std::int32_t type) {
    return CreateWindowedFftFor(true, out, length, factor, type);
}

std::int32_t DestroyWindowedFft(WindowedFft** fft) {
    if (!fft || !*fft) return ERR_INVALID;
    WindowedFftAccess::Kill(*fft);
    *fft = nullptr;
    return OK;
}

// ---- RealFft ----

// In-place split-radix real FFT with half-complex output, for processors without SSE.
// A size-n transform is built from the half of size n/2 over the even samples and two
// quarters of size n/4 over the samples 1 and 3 mod 4; after one bit-reversal every
// sub-transform already sits where its result belongs.
class SplitRadix {
public:
    static SplitRadix* Make(std::int32_t size) {
        auto* s = new (std::nothrow) SplitRadix;
        if (!s) return nullptr;
        s->N_ = size;
        const std::int32_t eighth = size / 8 > 1 ? size / 8 : 1;
        s->rev_ = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(size)];
        s->cos1_ = AllocFloats(eighth);
        s->sin1_ = AllocFloats(eighth);
        s->cos3_ = AllocFloats(eighth);
        s->sin3_ = AllocFloats(eighth);
        if (!s->rev_ || !s->cos1_ || !s->sin1_ || !s->cos3_ || !s->sin3_) {
            delete s;
            return nullptr;
        }
        for (std::int32_t j = 0; j < size; ++j) s->rev_[j] = BitReversed(j, size);
        for (std::int32_t k = 1; k < size / 8; ++k) {
            const double a = 2.0 * kPi * k / size;
            s->cos1_[k] = static_cast<float>(std::cos(a));
            s->sin1_[k] = static_cast<float>(std::sin(a));
            s->cos3_[k] = static_cast<float>(std::cos(3.0 * a));
            s->sin3_[k] = static_cast<float>(std::sin(3.0 * a));
        }
        return s;
    }

    ~SplitRadix() {
        delete[] rev_;
        FreeFloats(cos1_);
        FreeFloats(sin1_);
        FreeFloats(cos3_);
        FreeFloats(sin3_);
    }

    void Forward(float* x) const {
        Permute(x);
        ForwardAt(x, N_);
    }

    // Half-complex to real, unscaled: N times the signal.
    void Inverse(float* x) const {
        InverseAt(x, N_);
        Permute(x);
    }

private:
    SplitRadix() = default;

    void Permute(float* x) const {
        for (std::int32_t j = 0; j < N_; ++j) {
            const std::int32_t r = static_cast<std::int32_t>(rev_[j]);
            if (r > j) std::swap(x[j], x[r]);
        }
    }

    void ForwardAt(float* x, std::int32_t n) const {
        if (n < 2) return;
        if (n == 2) {
            const float a = x[0], b = x[1];
            x[0] = a + b;
            x[1] = a - b;
            return;
        }
        const std::int32_t h = n / 2, q = n / 4, e = n / 8;
        ForwardAt(x, h);
        ForwardAt(x + h, q);
        ForwardAt(x + h + q, q);
        {
            const float u0 = x[0], uq = x[q], z = x[h], z3 = x[h + q];
            const float sum = z + z3, diff = z - z3;
            x[0] = u0 + sum;
            x[h] = u0 - sum;
            x[q] = uq;
            x[h + q] = -diff;
        }
        if (e == 0) return;
        const std::int32_t stride = N_ / n;
        for (std::int32_t k = 1; k < e; ++k) {
            const float c1 = cos1_[k * stride], s1 = sin1_[k * stride];
            const float c3 = cos3_[k * stride], s3 = sin3_[k * stride];
            const float urk = x[k], uik = x[h - k], urj = x[q - k], uij = x[q + k];
            const float zr = x[h + k], zi = x[h + q - k], wr = x[h + q + k], wi = x[n - k];
            const float ar = c1 * zr + s1 * zi, ai = c1 * zi - s1 * zr;
            const float br = c3 * wr + s3 * wi, bi = c3 * wi - s3 * wr;
            const float sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
            x[k] = urk + sr;
            x[n - k] = uik + si;
            x[q + k] = urj + di;
            x[h + q - k] = -uij - dr;
            x[q - k] = urj - di;
            x[h + q + k] = uij - dr;
            x[h - k] = urk - sr;
            x[h + k] = si - uik;
        }
        {
            // k = n/8: both quarters are real there (their Nyquist bins).
            const float r = 0.70710678f;
            const float ur = x[e], ui = x[h - e], zr = x[h + e], wr = x[h + q + e];
            const float sr = r * (zr - wr), si = -r * (zr + wr);
            x[e] = ur + sr;
            x[n - e] = ui + si;
            x[h - e] = ur - sr;
            x[h + e] = si - ui;
        }
    }

    void InverseAt(float* x, std::int32_t n) const {
        if (n < 2) return;
        if (n == 2) {
            const float a = x[0], b = x[1];
            x[0] = a + b;
            x[1] = a - b;
            return;
        }
        const std::int32_t h = n / 2, q = n / 4, e = n / 8;
        {
            const float x0 = x[0], xh = x[h], xqr = x[q], xqi = x[h + q];
            const float s = x0 - xh, d = -2.0f * xqi;
            x[0] = x0 + xh;
            x[q] = 2.0f * xqr;
            x[h] = s + d;
            x[h + q] = s - d;
        }
        if (e > 0) {
            const std::int32_t stride = N_ / n;
            for (std::int32_t k = 1; k < e; ++k) {
                const float c1 = cos1_[k * stride], s1 = sin1_[k * stride];
                const float c3 = cos3_[k * stride], s3 = sin3_[k * stride];
                const float p1r = x[k], p1i = x[n - k], p4r = x[h - k], p4i = x[h + k];
                const float p2r = x[q + k], p2i = x[h + q - k], p3r = x[q - k], p3i = x[h + q + k];
                const float sr = p1r - p4r, si = p1i + p4i;
                const float di = p2r - p3r, dr = -(p2i + p3i);
                const float ar = sr + dr, ai = si + di, br = sr - dr, bi = si - di;
                x[k] = p1r + p4r;
                x[h - k] = p1i - p4i;
                x[q - k] = p2r + p3r;
                x[q + k] = p3i - p2i;
                x[h + k] = ar * c1 - ai * s1;
                x[h + q - k] = ar * s1 + ai * c1;
                x[h + q + k] = br * c3 - bi * s3;
                x[n - k] = br * s3 + bi * c3;
            }
            const float root2 = 1.41421356f;
            const float x1r = x[e], x1i = x[n - e], x3r = x[h - e], x3i = x[h + e];
            const float sr = x1r - x3r, si = x1i + x3i;
            x[e] = x1r + x3r;
            x[h - e] = x1i - x3i;
            x[h + e] = root2 * (sr - si);
            x[h + q + e] = -root2 * (sr + si);
        }
        InverseAt(x, h);
        InverseAt(x + h, q);
        InverseAt(x + h + q, q);
    }

    std::int32_t N_ = 0;
    std::uint32_t* rev_ = nullptr;
    float* cos1_ = nullptr;  // cos(2 pi k / N), k = 1..N/8-1
    float* sin1_ = nullptr;
    float* cos3_ = nullptr;  // cos(6 pi k / N)
    float* sin3_ = nullptr;
};

class RealFftImpl final : public RealFft {
public:
    RealFftImpl(std::int32_t size, FftCore* core, SplitRadix* portable)
        : RealFft(size), core_(core), portable_(portable) {}
    ~RealFftImpl() {
        delete core_;
        delete portable_;
        FreeFloats(window_);
    }

    void BREVANT_CALL Destroy() override { delete this; }

    void BREVANT_CALL Forward(float* p) override {
        ApplyWindow(p);
        if (portable_)
            portable_->Forward(p);
        else
            core_->Forward(p, p, false);
    }

    void BREVANT_CALL Inverse(float* p) override {
        if (portable_)
            portable_->Inverse(p);
        else
            core_->Inverse(p, p);
    }

    void BREVANT_CALL Magnitude(float* p) override {
        const std::int32_t N = size_, n = N / 2;
        p[0] = std::fabs(p[0]);
        std::int32_t k = 1;
#if BREVANT_HAVE_SSE
        // Reads come from the upper half only, writes go to the lower half.
        if (core_ && core_->vector)
            for (; k + 4 <= n; k += 4) {
                const __m128 a = _mm_loadu_ps(p + k), b = Reverse(_mm_loadu_ps(p + N - k - 3));
                _mm_storeu_ps(p + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b))));
            }
#endif
        for (; k < n; ++k) p[k] = std::sqrt(p[k] * p[k] + p[N - k] * p[N - k]);
        std::memset(p + n, 0, static_cast<std::size_t>(n) * sizeof(float));
    }

    void BREVANT_CALL Power(float* p) override {
        const std::int32_t N = size_, n = N / 2;
        p[0] = p[0] * p[0];
        std::int32_t k = 1;
#if BREVANT_HAVE_SSE
        if (core_ && core_->vector)
            for (; k + 4 <= n; k += 4) {
                const __m128 a = _mm_loadu_ps(p + k), b = Reverse(_mm_loadu_ps(p + N - k - 3));
                _mm_storeu_ps(p + k, _mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b)));
            }
#endif
        for (; k < n; ++k) p[k] = p[k] * p[k] + p[N - k] * p[N - k];
        std::memset(p + n, 0, static_cast<std::size_t>(n) * sizeof(float));
    }

    void BREVANT_CALL ClampSmall(float* p, std::int32_t n) override {
        std::int32_t i = 0;
#if BREVANT_HAVE_SSE
        if (core_ && core_->vector) {
            // max(floor, x) keeps x when x is NaN, as the comparison below does.
            const __m128 floor = _mm_set1_ps(1e-37f);
            for (; i + 4 <= n; i += 4) _mm_storeu_ps(p + i, _mm_max_ps(floor, _mm_loadu_ps(p + i)));
        }
#endif
        for (; i < n; ++i)
            if (p[i] < 1e-37f) p[i] = 1e-37f;
    }

    std::int32_t BREVANT_CALL InitWindow(std::int32_t type) override {
        if (type != WINDOW_BLACKMAN_N) {
            FreeFloats(window_);
            window_ = nullptr;
            return OK;
        }
        if (!window_) window_ = AllocFloats(size_);
        if (!window_) return ERR_NO_MEMORY;
        FillWindow(window_, size_, type, size_);
        return OK;
    }

    void BREVANT_CALL ApplyWindow(float* p) override {
        if (!window_) return;
#if BREVANT_HAVE_SSE
        if (core_ && core_->vector) {
            MultiplySse(p, window_, size_);
            return;
        }
#endif
        MultiplyScalar(p, window_, size_);
    }

private:
    FftCore* core_;            // vector builds
    SplitRadix* portable_;  // processors without SSE
    float* window_ = nullptr;
};

bool BuildIsVector(CpuBuild build) {
#if BREVANT_HAVE_SSE
    return build != CpuBuild::Generic;
#else
    (void)build;
    return false;
#endif
}

VectorRoutines MakeRoutines(CpuBuild build) {
    VectorRoutines t{};
    t.AllocVector = AllocVector;
    t.FreeVector = FreeVector;
    t.ZeroVector = ZeroVector;
    t.MultiplyVector = MultiplyScalar;
    t.MagnitudeSpectrum = MagnitudeScalar;
    t.CreateWindowedFft = CreateWindowedFftScalar;
    t.DestroyWindowedFft = DestroyWindowedFft;
#if BREVANT_HAVE_SSE
    if (BuildIsVector(build)) {
        t.MultiplyVector = MultiplySse;
        t.MagnitudeSpectrum = MagnitudeSse;
        t.CreateWindowedFft = CreateWindowedFftVector;
    }
#else
    (void)build;
#endif
    return t;
}

struct Selected {
    CpuBuild build;
    VectorRoutines table;
};

const Selected& TheTable() {
    // A function-local static: filled exactly once even if two threads race to it.
    static const Selected s = [] {
        const CpuBuild b = DetectCpuBuild();
        return Selected{b, MakeRoutines(b)};
    }();
    return s;
}

}  // namespace

CpuBuild CpuBuildFromFeatures(std::uint32_t edx) {
    if (edx & (1u << 26)) return CpuBuild::Sse2;
    if (edx & (1u << 25)) return CpuBuild::Sse;
    return CpuBuild::Generic;
}

CpuBuild DetectCpuBuild() {
#if BREVANT_HAVE_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return CpuBuild::Generic;
    return CpuBuildFromFeatures(d);
#else
    return CpuBuild::Generic;
#endif
}

void SelectVectorRoutines() { (void)TheTable(); }

const VectorRoutines& Vectors() { return TheTable().table; }

CpuBuild SelectedBuild() { return TheTable().build; }

const VectorRoutines& VectorRoutinesFor(CpuBuild build) {
    static const VectorRoutines generic = MakeRoutines(CpuBuild::Generic);
    static const VectorRoutines sse = MakeRoutines(CpuBuild::Sse);
    static const VectorRoutines sse2 = MakeRoutines(CpuBuild::Sse2);
    switch (build) {
        case CpuBuild::Sse2: return sse2;
        case CpuBuild::Sse: return sse;
        default: return generic;
    }
}

std::int32_t CreateRealFftFor(CpuBuild build, RealFft** out, std::int32_t size, std::int32_t windowType) {
    if (!out) return ERR_INVALID;
    *out = nullptr;
    if (size < 2 || !IsPowerOfTwo(size)) return ERR_INVALID;
    FftCore* core = nullptr;
    SplitRadix* portable = nullptr;
    if (build == CpuBuild::Generic)
        portable = SplitRadix::Make(size);
    else
        core = FftCore::Make(size, BuildIsVector(build));
    if (!core && !portable) return ERR_NO_MEMORY;
    auto* f = new (std::nothrow) RealFftImpl(size, core, portable);
    if (!f) {
        delete core;
        delete portable;
        return ERR_NO_MEMORY;
    }
    if (f->InitWindow(windowType) != OK) {
        f->Destroy();
        return ERR_NO_MEMORY;
    }
    *out = f;
    return OK;
}

std::int32_t CreateRealFft(RealFft** out, std::int32_t size, std::int32_t windowType) {
    return CreateRealFftFor(DetectCpuBuild(), out, size, windowType);
}

}  // namespace brevant
