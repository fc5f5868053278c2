/*
 * Provides 16-byte-aligned float buffers and scalar and SSE versions of an element-wise multiply
 * and a magnitude over packed spectra. In a packed spectrum, index 0 holds R0, index 1 the Nyquist
 * term, and bin k sits at 2k and 2k+1.
 */
#include "beat_analysis/dsp_layer_internal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace brevant {

float* AllocFloats(std::int32_t n) {
    // Rejects counts of zero or less and any count whose byte size would overflow size_t.
    if (n <= 0 || static_cast<std::size_t>(n) > std::numeric_limits<std::size_t>::max() / sizeof(float)) return nullptr;
    return static_cast<float*>(
        ::operator new(static_cast<std::size_t>(n) * sizeof(float), std::align_val_t(16), std::nothrow));
}

void FreeFloats(float* p) {
    // Must pair with the aligned new above, so buffers from AllocFloats are released only through
    // here.
    if (p) ::operator delete(p, std::align_val_t(16));
}

float* AllocVector(std::int32_t n) { return AllocFloats(n); }

// Clears the caller's pointer, so a second call finds null and does nothing.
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

// Bins 1..n-1 read the interleaved pairs. dst[0] is set last to |R0|, leaving out the Nyquist
// value at src[1]; for {-3, 100, ...} it is 3.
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
    // Scalar tail for the last n mod 4 elements.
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
        // Selector (2,0,2,0) gathers the even lanes of a and b (real parts of bins k..k+3), and
        // (3,1,3,1) gathers the odd lanes (imaginary parts).
        const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(dst + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))));
    }
    for (; k < n; ++k) {
        const float re = src[2 * k], im = src[2 * k + 1];
        dst[k] = std::sqrt(re * re + im * im);
    }
    // The first block folded the Nyquist value into dst[0], so it is overwritten here.
    dst[0] = r0;
}
#endif

}  // namespace brevant
