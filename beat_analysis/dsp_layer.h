#pragma once
// Numeric layer of the analysis library: aligned vectors, a process-wide table of vector
// routines chosen once by processor features, and two real-FFT objects.
//
// Transforms are unscaled in both directions: Forward gives X[k] = sum x[n] e^(-2 pi i k n / N),
// Inverse gives sum X[k] e^(+2 pi i k n / N), so Inverse(Forward(x)) = N * x.
//
// Two packed orders of a real spectrum of N points (n = N/2):
// - packed (WindowedFft, MagnitudeSpectrum): R0, Rn, R1, I1, R2, I2, ..., R(n-1), I(n-1)
// - half-complex (RealFft):                   R0, R1, ..., Rn, I(n-1), ..., I1
// Every processor build computes the same values up to float rounding. The vector builds use a
// radix-2 pair FFT of N/2 complex points with SSE; RealFft on processors without SSE uses an
// in-place split-radix real FFT.
#include <cstdint>

#include "beat_analysis/call_convention.h"
#include "beat_analysis/result_codes.h"

namespace brevant {

enum class CpuBuild : std::int32_t { Generic = 0, Sse = 1, Sse2 = 2 };

// CPUID leaf 1 EDX: bit 26 -> Sse2, else bit 25 -> Sse, else Generic.
CpuBuild CpuBuildFromFeatures(std::uint32_t edx);
// The build this processor (and this compiler's target) can run.
CpuBuild DetectCpuBuild();

// Window types understood by the FFT objects; any other value means no window.
enum : std::int32_t {
    WINDOW_NONE = 0,
    WINDOW_BLACKMAN_N = 2,         // 0.42 - 0.5 cos(2 pi i/N) + 0.08 cos(4 pi i/N), i = 0..N-1
    WINDOW_BLACKMAN_SYMMETRIC = 3  // same over a-1: zero at both ends, i = 0..a-1
};

class WindowedFft;

// Allocation functions return null on failure; none of them throws.
struct VectorRoutines {
    float* (*AllocVector)(std::int32_t n);  // n floats, 16-byte aligned, uninitialised
    void (*FreeVector)(float** p);          // frees *p (null is fine), sets *p = null
    void (*ZeroVector)(float* p, std::int32_t n);
    void (*MultiplyVector)(float* p, const float* w, std::int32_t n);  // p[i] *= w[i]
    // dst[0] = |src[0]|, dst[k] = sqrt(src[2k]^2 + src[2k+1]^2) for k = 1..n-1 (packed order).
    // dst may equal src.
    void (*MagnitudeSpectrum)(float* dst, const float* src, std::int32_t n);
    // length a: > 0, multiple of 4, power of two; factor: power of two > 0; size N = a * factor.
    // OK, ERR_INVALID for bad arguments, ERR_NO_MEMORY; *out is null unless OK.
    std::int32_t (*CreateWindowedFft)(WindowedFft** out, std::int32_t length, std::int32_t factor,
                                      std::int32_t windowType);
    // Destroys *fft and sets it null; ERR_INVALID when *fft (or fft) is already null.
    std::int32_t (*DestroyWindowedFft)(WindowedFft** fft);
};

// Fills the process-wide table once (later calls do nothing); safe to call from any thread.
void SelectVectorRoutines();
// The process-wide table (selected on first use).
const VectorRoutines& Vectors();
// The build the process-wide table was filled for.
CpuBuild SelectedBuild();
// The table of one build, for tests and benchmarks that compare builds.
const VectorRoutines& VectorRoutinesFor(CpuBuild build);

// Real FFT of a zero-extended, windowed frame, as the onset detector uses it.
class WindowedFft {
public:
    std::int32_t length() const { return length_; }
    std::int32_t size() const { return size_; }
    const float* window() const { return window_; }
    // Reads length() samples of src; writes size() values in packed order to dst.
    // dst needs size() floats and may equal src. Allocation-free.
    // With an offset, transforms (src[i] - offset) * window[i], the same values as subtracting
    // first and then calling Forward.
    void Forward(float* dst, const float* src, float offset = 0.0f);
    // The magnitudes of that spectrum, |X[k]| for k < size() / 2, into dst (size() / 2 floats,
    // not src): the same values as Forward followed by MagnitudeSpectrum of the same build.
    void ForwardMagnitude(float* dst, const float* src, float offset = 0.0f);

private:
    friend struct WindowedFftAccess;
    WindowedFft() = default;
    ~WindowedFft();
    WindowedFft(const WindowedFft&) = delete;
    WindowedFft& operator=(const WindowedFft&) = delete;

    std::int32_t length_ = 0;
    std::int32_t size_ = 0;
    float* window_ = nullptr;
    float* work_ = nullptr;
    struct FftCore* core_ = nullptr;
};

// Real FFT object with optional window; the virtual order is the slot order.
// Every operation works in place on a buffer p of size() floats (any alignment).
class RealFft {
public:
    virtual void BREVANT_CALL Destroy() = 0;            // 0: frees the object
    virtual void BREVANT_CALL Forward(float* p) = 0;    // 1: window (if any), then FFT -> half-complex
    virtual void BREVANT_CALL Inverse(float* p) = 0;    // 2: half-complex -> real, unscaled (N * x)
    virtual void BREVANT_CALL Magnitude(float* p) = 0;  // 3: p[k] = |X[k]|, k < N/2; upper half = 0
    virtual void BREVANT_CALL Power(float* p) = 0;      // 4: p[k] = |X[k]|^2, k < N/2; upper half = 0
    // 5: values below 1e-37 among p[0..n-1] become 1e-37 (in every build, so that builds agree).
    virtual void BREVANT_CALL ClampSmall(float* p, std::int32_t n) = 0;
    virtual std::int32_t BREVANT_CALL InitWindow(std::int32_t windowType) = 0;  // 6: OK or ERR_NO_MEMORY
    virtual void BREVANT_CALL ApplyWindow(float* p) = 0;                        // 7: p[i] *= w[i] when a window exists

    std::int32_t size() const { return size_; }

protected:
    explicit RealFft(std::int32_t size) : size_(size) {}
    ~RealFft() = default;  // destroyed through slot 0 only
    std::int32_t size_;
};

// size: a power of two >= 2. windowType: WINDOW_NONE or WINDOW_BLACKMAN_N.
// OK, ERR_INVALID for a bad size, ERR_NO_MEMORY; *out is null unless OK.
// Power followed by Inverse gives the (unscaled) circular autocorrelation, because the magnitudes
// sit where the half-complex order keeps the real parts.
std::int32_t CreateRealFft(RealFft** out, std::int32_t size, std::int32_t windowType);
// The same for a given build (tests, benchmarks).
std::int32_t CreateRealFftFor(CpuBuild build, RealFft** out, std::int32_t size, std::int32_t windowType);

}  // namespace brevant
