#pragma once
// Private to the numeric layer: what its pieces share. Only beat_analysis/dsp_*.cpp and their
// tests include this; everyone else goes through dsp_layer.h.
//   dsp_cpu.cpp          processor features
//   dsp_vector.cpp       aligned buffers and the elementwise routines (scalar and SSE twins)
//   dsp_fft_core.cpp     FftCore: real FFT through a half-size complex FFT (scalar and SSE)
//   dsp_split_radix.cpp  SplitRadix: the portable real FFT of RealFft without SSE
//   dsp_layer.cpp        the routine table, WindowedFft and RealFft
#include <cstdint>

#include "beat_analysis/dsp_layer.h"

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define BREVANT_HAVE_SSE 1
#endif

namespace brevant {

inline constexpr double kPi = 3.14159265358979323846;

inline bool IsPowerOfTwo(std::int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// j with its log2(n) low bits in reverse order (n a power of two).
inline std::uint32_t BitReversed(std::int32_t j, std::int32_t n) {
    std::uint32_t r = 0;
    for (std::int32_t bit = 1, out = n >> 1; bit < n; bit <<= 1, out >>= 1)
        if (j & bit) r |= static_cast<std::uint32_t>(out);
    return r;
}

// ---- vector routines (dsp_vector.cpp) ----

// Every buffer of the layer: n floats, 16-byte aligned; null when n <= 0 or out of memory.
float* AllocFloats(std::int32_t n);
void FreeFloats(float* p);  // null is fine

// The table's entries (VectorRoutines). Each SSE routine gives the values of its scalar twin.
float* AllocVector(std::int32_t n);
void FreeVector(float** p);
void ZeroVector(float* p, std::int32_t n);
void MultiplyScalar(float* p, const float* w, std::int32_t n);
void MagnitudeScalar(float* dst, const float* src, std::int32_t n);
#if BREVANT_HAVE_SSE
void MultiplySse(float* p, const float* w, std::int32_t n);
void MagnitudeSse(float* dst, const float* src, std::int32_t n);

// Lanes in reverse order: the mirror bins N - k of a half-complex spectrum.
inline __m128 Reverse(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
#endif

// ---- transform core (dsp_fft_core.cpp): real FFT of N points through a complex FFT of N/2 points ----

struct FftCore {
    std::int32_t N = 0;
    std::int32_t n = 0;  // N / 2 complex points
    bool vector = false;
    std::uint32_t* rev = nullptr;     // bit reversal of 0..n-1
    std::uint32_t* pairAt = nullptr;  // 2 * rev[j]: where point j's (even, odd) pair starts
    // pairAt in the order the vector gather loads it: per 16 points, register b lane l takes point 4l + b.
    std::uint32_t* gatherAt = nullptr;
    float* twRe = nullptr;  // stage twiddles, stage of half-size m at [m .. 2m - 1] (aligned from m = 4)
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

// ---- portable real FFT (dsp_split_radix.cpp) ----

// In-place split-radix real FFT with half-complex output, for processors without SSE.
class SplitRadix {
public:
    static SplitRadix* Make(std::int32_t size);  // size a power of two; null when out of memory
    ~SplitRadix();

    void Forward(float* x) const;
    // Half-complex to real, unscaled: N times the signal.
    void Inverse(float* x) const;

private:
    SplitRadix() = default;

    void Permute(float* x) const;
    void ForwardAt(float* x, std::int32_t n) const;
    void InverseAt(float* x, std::int32_t n) const;

    std::int32_t N_ = 0;
    std::uint32_t* rev_ = nullptr;
    float* cos1_ = nullptr;  // cos(2 pi k / N), k = 1..N/8-1
    float* sin1_ = nullptr;
    float* cos3_ = nullptr;  // cos(6 pi k / N)
    float* sin3_ = nullptr;
};

}  // namespace brevant
