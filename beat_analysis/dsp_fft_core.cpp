/*
 * Implements an in-place power-of-two complex FFT and uses it to transform N real samples as n =
 * N/2 complex points. Make builds every table once: bit-reversal and source-pair indices,
 * per-stage twiddles, the real-split twiddles and, for vector builds with n >= 16, a transposed
 * gather order. Forward and ForwardMagnitude load samples in bit-reversed order into the scratch
 * arrays re/im, run Stages, then split the half-size spectrum into the real input's spectrum.
 * Inverse rebuilds the half-size spectrum and reuses Stages through the swap identity.
 * ForwardMagnitude needs SetWindow first, and because re/im are shared scratch, calls on one
 * FftCore cannot overlap.
 */
#include "beat_analysis/dsp_layer_internal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

namespace brevant {

// Returns null for sizes below 2 or not a power of two, and on any failed allocation after
// deleting c. Example N = 32: n = 16 complex points, half = 9 split twiddles, and a vector build
// also gets a gather table since n >= 16.
FftCore* FftCore::Make(std::int32_t size, bool vector) {
    if (size < 2 || !IsPowerOfTwo(size)) return nullptr;
    FftCore* c = new (std::nothrow) FftCore;
    if (!c) return nullptr;
    c->N = size;
    c->n = size / 2;
    c->vector = vector;
    const std::int32_t n = c->n;
    // The real split visits bins 0..n/2 only, since each step also produces its mirror n - k, so
    // half entries suffice.
    const std::int32_t half = n / 2 + 1;
    c->rev = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)];
    c->pairAt = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(n)];
    // The gather table exists only for vector builds with at least one whole 16-point group;
    // without it Forward falls back to the plain copy and SetWindow fails.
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
        // pairAt[j] is where complex point rev[j] starts in the real input (its even/odd sample
        // pair), so filling re/im in order j yields the bit-reversed sequence the stages expect.
        c->pairAt[j] = 2 * c->rev[j];
    }
    // Within each 16-point group, entry 4b + l takes point 4l + b, so each run of four entries
    // fills register b with position b of four 4-point groups, the transposed layout FirstPassRegs
    // works on; for example gatherAt[g + 1] = pairAt[g + 4].
    if (c->gatherAt)
        for (std::int32_t g = 0; g < n; g += 16)
            for (int b = 0; b < 4; ++b)
                for (int l = 0; l < 4; ++l) c->gatherAt[g + 4 * b + l] = c->pairAt[g + 4 * l + b];
    // The stage of half-size m reads its twiddles W(2m)^j = e^(-i*pi*j/m) at index m..2m-1, so
    // twRe + m is that stage's table and index 0 is never used; for n = 16 the tables fill indices
    // 1..15.
    for (std::int32_t m = 1; m < n; m *= 2)
        for (std::int32_t j = 0; j < m; ++j) {
            const double a = -kPi * j / m;
            c->twRe[m + j] = static_cast<float>(std::cos(a));
            c->twIm[m + j] = static_cast<float>(std::sin(a));
        }
    // pc holds W(N)^k = e^(-2*pi*i*k/N) for k = 0..n/2, which weights the odd-sample spectrum when
    // combining it with the even one.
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
    // The input is bit-reversed, so the butterflies are (0,1), (2,3) and then (0,2), (1,3);
    // multiplying a3 by -i is written as (a3i, -a3r) rather than a complex product.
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
    // Stage one pairs offset 0 with m and 2m with 3m, both weighted by W(2m)^j; stage two pairs 0
    // with 2m and m with 3m using W(4m)^j. Doing both in one pass reads and writes each point once
    // instead of twice.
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
// Flips each lane's sign bit by XOR with -0.0f, which negates without a multiply.
inline __m128 Negate(__m128 v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }

// The first two stages on four groups held transposed: register k holds position k of every group.
inline void FirstPassRegs(__m128& r0, __m128& r1, __m128& r2, __m128& r3, __m128& i0, __m128& i1, __m128& i2,
                          __m128& i3) {
    // The same arithmetic as FirstPassScalar, with lane l carrying group l, so one call finishes
    // four 4-point groups.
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

inline void StoreGroups(float* R, float* I, __m128 r0, __m128 r1, __m128 r2, __m128 r3, __m128 i0, __m128 i1, __m128 i2,
                        __m128 i3) {
    // Transposes back so each register holds one group's four consecutive points; the aligned
    // stores need R and I 16-byte aligned.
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
    // Loads 16 contiguous points; after the transpose register k lane l is point 4l + k, position
    // k of group l.
    __m128 r0 = _mm_load_ps(R), r1 = _mm_load_ps(R + 4), r2 = _mm_load_ps(R + 8), r3 = _mm_load_ps(R + 12);
    __m128 i0 = _mm_load_ps(I), i1 = _mm_load_ps(I + 4), i2 = _mm_load_ps(I + 8), i3 = _mm_load_ps(I + 12);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _MM_TRANSPOSE4_PS(i0, i1, i2, i3);
    FirstPassRegs(r0, r1, r2, r3, i0, i1, i2, i3);
    StoreGroups(R, I, r0, r1, r2, r3, i0, i1, i2, i3);
}

// Complex points at the given (even, odd) source pairs, as real and imaginary registers.
inline void LoadPairs(const float* src, const std::uint32_t* at, __m128& re, __m128& im) {
    // Each 64-bit load brings the (re, im) pair of one point, giving a = r0 i0 r1 i1 and b = r2 i2
    // r3 i3; the shuffles keep the even lanes as real parts and the odd lanes as imaginary parts.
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
    // j steps by 4, so lanes are j..j+3; the aligned loads hold because m >= 4 and j is a multiple
    // of 4.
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
    // After these stores r0 and r0 + m hold the first stage's a1 and b1, which the second stage
    // reads back.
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
inline void Radix22Regs(__m128& ar, __m128& ai, __m128& br, __m128& bi, __m128& cr, __m128& ci, __m128& dr, __m128& di,
                        __m128 w1R, __m128 w1I, __m128 w2R, __m128 w2I) {
    // The same arithmetic as Radix22Sse on values already in registers, with lanes j = 0..3, so
    // GatherFirst never writes between stages.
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
// Runs the first four radix-2 stages (half-sizes 1, 2, 4, 8) of each 16-point group while loading
// from src, replacing the separate bit-reversed copy. When Windowed, it subtracts offset from each
// sample and then multiplies by the window value that SetWindow placed in the same gather order.
// It needs gatherAt, and therefore n >= 16.
template <bool Windowed>
void FftCore::GatherFirst(const float* src, const float* wr, const float* wi, float offset) {
    const __m128 o = _mm_set1_ps(offset);
    // At m = 4 the third and fourth stages need only W(8)^j and W(16)^j for j = 0..3, one register
    // each, loaded once for all groups.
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
        // The transpose turns register b into points 4b..4b+3 of one group: offsets 0, m, 2m and
        // 3m for m = 4.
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
    // With n == 2 there is no 4-point group, so the single butterfly (twiddle 1) is done here.
    if (n == 2) {
        const float r0 = R[0], i0 = I[0];
        R[0] = r0 + R[1];
        I[0] = i0 + I[1];
        R[1] = r0 - R[1];
        I[1] = i0 - I[1];
        return;
    }
    // The vector first pass needs whole 16-point groups; otherwise groups of 4 are done in scalar.
    // Since n >= 4 is a power of two here, either loop covers n exactly.
    if (from < 4) {
#if BREVANT_HAVE_SSE
        if (vector && n >= 16) {
            for (std::int32_t g = 0; g < n; g += 16) FirstPassSse(R + g, I + g);
        } else
#endif
            for (std::int32_t g = 0; g < n; g += 4) FirstPassScalar(R + g, I + g);
    }

    // Example n = 32: the first pass covers half-sizes 1 and 2, the loop does 4 and 8, then m = 16
    // fails 64 <= 32 and one stage at 16 remains. For n = 64 the loop ends after 16 and 32 with
    // nothing left.
    std::int32_t m = from < 16 ? 4 : 16;
    for (; 4 * m <= n; m *= 4) {
        const float* w1r = twRe + m;
        const float* w1i = twIm + m;
        const float* w2r = twRe + 2 * m;
        const float* w2i = twIm + 2 * m;
        for (std::int32_t s = 0; s < n; s += 4 * m) {
#if BREVANT_HAVE_SSE
            // Vector lanes need m >= 4, which holds because m starts at 4 or 16.
            if (vector) {
                for (std::int32_t j = 0; j < m; j += 4) Radix22Sse(R + s, I + s, m, w1r, w1i, w2r, w2i, j);
                continue;
            }
#endif
            for (std::int32_t j = 0; j < m; ++j) Radix22Scalar(R + s, I + s, m, w1r, w1i, w2r, w2i, j);
        }
    }
    // The loop exits with 4m > n, so m < n can only mean 2m == n.
    if (m < n) StagesFrom(R, I, m);  // one radix-2 stage left over
}

// Plain radix-2 stages with half-sizes first, 2*first, ... up to n/2; each block pairs a[j] with
// b[j] = a[j + m] weighted by the stage's table at twRe + m.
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

// Transforms N = 2n real samples from src into N floats. With packed, dst[0] and dst[1] hold X[0]
// and the Nyquist X[n], both real, and X[k] follows as (re, im) at 2k. Otherwise dst uses
// half-complex order: Re X[k] at k for k = 0..n and Im X[k] at N - k.
void FftCore::Forward(float* dst, const float* src, bool packed) {
    std::int32_t from = 1;
#if BREVANT_HAVE_SSE
    // The gather path has already done the first four stages, so Stages resumes at half-size 16.
    if (gatherAt) {
        GatherFirst<false>(src, nullptr, nullptr, 0.0f);
        from = 16;
    }
#endif
    // Plain path: complex point j is (src[2 rev[j]], src[2 rev[j] + 1]), a bit-reversed copy.
    if (from == 1)
        for (std::int32_t j = 0; j < n; ++j) {
            const std::uint32_t at = pairAt[j];
            re[j] = src[at];
            im[j] = src[at + 1];
        }
    Stages(re, im, from);
    // Split the half-size spectrum Z = E + iO into the spectrum of the real input.
    const float z0r = re[0], z0i = im[0];
    // X[0] = E[0] + O[0] = Re Z[0] + Im Z[0], and X[n] = Re Z[0] - Im Z[0]; both are real.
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
        // Example n = 16: one block covers k = 1..4 with mirrors 12..15, then the scalar loop
        // finishes k = 5..8.
        for (; k + 3 < n / 2; k += 4) {
            const std::int32_t q = n - k - 3;  // lowest mirror index
            const __m128 zr = _mm_loadu_ps(re + k), zi = _mm_loadu_ps(im + k);
            // The mirror block is read from q upward and reversed, so lane l pairs bin k + l with
            // n - k - l.
            const __m128 cr = Reverse(_mm_loadu_ps(re + q)), ci = Reverse(_mm_loadu_ps(im + q));
            const __m128 er = _mm_mul_ps(half, _mm_add_ps(zr, cr)), ei = _mm_mul_ps(half, _mm_sub_ps(zi, ci));
            const __m128 orr = _mm_mul_ps(half, _mm_add_ps(zi, ci)), oi = _mm_mul_ps(minusHalf, _mm_sub_ps(zr, cr));
            const __m128 wr = _mm_loadu_ps(pcRe + k), wi = _mm_loadu_ps(pcIm + k);
            const __m128 tr = _mm_sub_ps(_mm_mul_ps(wr, orr), _mm_mul_ps(wi, oi));
            const __m128 ti = _mm_add_ps(_mm_mul_ps(wr, oi), _mm_mul_ps(wi, orr));
            const __m128 xkr = _mm_add_ps(er, tr), xki = _mm_add_ps(ei, ti);
            const __m128 xqr = _mm_sub_ps(er, tr), xqi = Negate(_mm_sub_ps(ei, ti));
            if (packed) {
                // Interleaving turns the separate real and imaginary registers into (re, im)
                // pairs: two stores cover bins k..k+3 and two cover their mirrors.
                _mm_storeu_ps(dst + 2 * k, _mm_unpacklo_ps(xkr, xki));
                _mm_storeu_ps(dst + 2 * k + 4, _mm_unpackhi_ps(xkr, xki));
                const __m128 qr = Reverse(xqr), qi = Reverse(xqi);
                _mm_storeu_ps(dst + 2 * q, _mm_unpacklo_ps(qr, qi));
                _mm_storeu_ps(dst + 2 * q + 4, _mm_unpackhi_ps(qr, qi));
            } else {
                // Im X[k + l] belongs at N - k - l, so the reversed store starts at N - k - 3. Im
                // X[n - k - l] belongs at n + k + l, so xqi stores unreversed at n + k.
                _mm_storeu_ps(dst + k, xkr);
                _mm_storeu_ps(dst + N - k - 3, Reverse(xki));
                _mm_storeu_ps(dst + q, Reverse(xqr));
                _mm_storeu_ps(dst + n + k, xqi);
            }
        }
    }
#endif
    // Finishes the bins the vector loop left, or all of them in scalar builds. At k = n/2, q
    // equals k and the X[k] writes come last.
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
// Takes N window values, one per real sample, and stores them in gather order so GatherFirst
// applies each in the same lane as its sample with aligned loads. Returns false when there is no
// gather table or when an allocation fails.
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

// Windowed transform straight to magnitudes: dst receives n values |X[0]|..|X[n-1]|, and the
// Nyquist bin is not written. It always takes the gather path and reads winRe/winIm, so it needs n
// >= 16 and a successful SetWindow first.
void FftCore::ForwardMagnitude(float* dst, const float* src, float offset) {
    GatherFirst<true>(src, winRe, winIm, offset);
    Stages(re, im, 16);

    // X[0] is real, so its magnitude is the absolute value of Re Z[0] + Im Z[0].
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
        // q is written before k, as in Forward, so at k = n/2 the k value is the one kept.
        dst[q] = std::sqrt(xqr * xqr + xqi * xqi);
        dst[k] = std::sqrt(xkr * xkr + xki * xki);
    }
}
#endif

// Reads the half-complex layout that Forward writes when packed is false and writes N reals to
// dst. Nothing is divided by N: 2Z goes through an unnormalised n-point inverse, so Forward
// followed by Inverse returns the input times N.
void FftCore::Inverse(float* dst, const float* src) {
    // Rebuild 2Z from the half-complex spectrum, in bit-reversed places.
    const float x0 = src[0], xn = src[n];
    // Z[0] = ((X0 + Xn)/2, (X0 - Xn)/2), so 2Z[0] is their sum and difference.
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
        // At k = n/2, q equals k and the bin has already been written.
        if (k != q) {
            // 2Z[q] = conj E + i conj(O) * (-1): W^q = -conj W^k.
            re[rev[q]] = er + oi;
            im[rev[q]] = -ei + orr;
        }
    }
    // Inverse by the swap identity: forward transform with real and imaginary roles exchanged.
    Stages(im, re);
    // Complex output j carries real samples 2j and 2j + 1, so the parts are interleaved back into
    // dst.
    for (std::int32_t j = 0; j < n; ++j) {
        dst[2 * j] = re[j];
        dst[2 * j + 1] = im[j];
    }
}

}  // namespace brevant
