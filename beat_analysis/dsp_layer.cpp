/*
 * Builds the numeric layer's routine table and two real-FFT objects on top of FftCore or
 * SplitRadix. The process-wide table is chosen once from the detected processor build, and each
 * per-build table is also built once on first request. WindowedFft subtracts an offset and
 * multiplies a frame of `length` samples by a window filled at creation. It zero-extends the frame
 * to length * factor and transforms it in packed order; ForwardMagnitude uses the core's fused
 * path when the core holds a gather-order window. RealFftImpl works in place in half-complex
 * order, using SplitRadix for the Generic build and FftCore otherwise.
 */
#include "beat_analysis/dsp_layer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "beat_analysis/dsp_layer_internal.h"

namespace brevant {

// ---- windowed FFT of the onset detector ----

namespace {

// Blackman window of `count` points. The symmetric type divides by count - 1, so both ends are
// exactly 0: with count 4, i = 3 gives a = 2 pi and 0.42 - 0.5 + 0.08 = 0. WINDOW_BLACKMAN_N
// divides by the transform size, so a frame shorter than the transform gets the first `count`
// points of a longer window.
void FillWindow(float* w, std::int32_t count, std::int32_t type, std::int32_t transformSize) {
    const double denom = (type == WINDOW_BLACKMAN_SYMMETRIC) ? count - 1 : transformSize;
    for (std::int32_t i = 0; i < count; ++i) {
        // A symmetric window of one point has denom 0 and falls through to 1.0, avoiding a
        // division by zero; any unknown type also gives all ones.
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
    // Arguments are checked by CreateWindowedFftFor, which also rules out overflow in length *
    // factor. On any failed allocation, deleting f frees whatever was already allocated, since the
    // destructor's frees take null.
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
        // The window must be filled before SetWindow, which takes it into gather order.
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

// Both buffers come from AllocFloats and i steps by 4, so the aligned window load and work store
// are valid; src may have any alignment. Because length is a multiple of 4, the vector loop covers
// the whole frame and the scalar loop only runs on scalar cores. Staging through work_ is what
// lets dst equal src.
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
    // Zero-extends from length to size; with factor 1 this clears nothing.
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
    // Forward writes the windowed frame into work_ and transforms work_ in place; the magnitudes
    // then go from work_ to dst.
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
    // Keeps length * factor within int32: length 2^20 with factor 2^11 would be 2^31 and is
    // rejected.
    if (length > std::numeric_limits<std::int32_t>::max() / factor) return ERR_INVALID;
    return WindowedFftAccess::Create(vector, out, length, factor, type);
}

std::int32_t CreateWindowedFftScalar(WindowedFft** out, std::int32_t length, std::int32_t factor, std::int32_t type) {
    return CreateWindowedFftFor(false, out, length, factor, type);
}

std::int32_t CreateWindowedFftVector(WindowedFft** out, std::int32_t length, std::int32_t factor, std::int32_t type) {
    return CreateWindowedFftFor(true, out, length, factor, type);
}

std::int32_t DestroyWindowedFft(WindowedFft** fft) {
    if (!fft || !*fft) return ERR_INVALID;
    WindowedFftAccess::Kill(*fft);
    *fft = nullptr;
    return OK;
}

// ---- RealFft ----

class RealFftImpl final : public RealFft {
public:
    // Exactly one of core and portable is non-null, as CreateRealFftFor arranges; the destructor
    // deletes both because delete of null does nothing.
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

    // In half-complex order, bin k has its real part at p[k] and its imaginary part at p[N - k].
    // R0 has no imaginary part, so its magnitude is just fabs. Rn at p[n] is cleared with the
    // upper half.
    void BREVANT_CALL Magnitude(float* p) override {
        const std::int32_t N = size_, n = N / 2;
        p[0] = std::fabs(p[0]);
        std::int32_t k = 1;
#if BREVANT_HAVE_SSE
        // Reads come from the upper half only, writes go to the lower half.
        if (core_ && core_->vector)
            for (; k + 4 <= n; k += 4) {
                // With N = 16 and k = 1, the load takes p[12..15]; Reverse makes the lanes p[15],
                // p[14], p[13], p[12], which are I1..I4 to match p[1..4].
                const __m128 a = _mm_loadu_ps(p + k), b = Reverse(_mm_loadu_ps(p + N - k - 3));
                _mm_storeu_ps(p + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b))));
            }
#endif
        for (; k < n; ++k) p[k] = std::sqrt(p[k] * p[k] + p[N - k] * p[N - k]);
        std::memset(p + n, 0, static_cast<std::size_t>(n) * sizeof(float));
    }

    // Same layout and lane mirroring as Magnitude, without the square root.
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

    // Only WINDOW_BLACKMAN_N keeps a window; every other value, including
    // WINDOW_BLACKMAN_SYMMETRIC, frees it, so ApplyWindow becomes a no-op. A repeated call reuses
    // the existing buffer.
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
    FftCore* core_;         // vector builds
    SplitRadix* portable_;  // processors without SSE
    float* window_ = nullptr;
};

// Without SSE compiled in, every build maps to the scalar routines.
bool BuildIsVector(CpuBuild build) {
#if BREVANT_HAVE_SSE
    return build != CpuBuild::Generic;
#else
    (void)build;
    return false;
#endif
}

// ---- dispatch ----

// Scalar twins: what runs where SSE is not compiled in, and the reference the SSE twins are tested against.
VectorRoutines MakeRoutines(CpuBuild build) {
    // Starts from the scalar twins and swaps in the three SSE entries only for a vector build.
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

// Keeps the build and its table from one detection, so SelectedBuild and Vectors always agree.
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

// Touches the static only to force the one-time detection early.
void SelectVectorRoutines() { (void)TheTable(); }

const VectorRoutines& Vectors() { return TheTable().table; }

CpuBuild SelectedBuild() { return TheTable().build; }

// Any value other than Sse or Sse2 returns the Generic table.
const VectorRoutines& VectorRoutinesFor(CpuBuild build) {
    static const VectorRoutines generic = MakeRoutines(CpuBuild::Generic);
    static const VectorRoutines sse = MakeRoutines(CpuBuild::Sse);
    static const VectorRoutines sse2 = MakeRoutines(CpuBuild::Sse2);
    switch (build) {
        case CpuBuild::Sse2:
            return sse2;
        case CpuBuild::Sse:
            return sse;
        default:
            return generic;
    }
}

// Generic uses SplitRadix; any other build uses FftCore, which is a vector core only when SSE is
// compiled in.
std::int32_t CreateRealFftFor(CpuBuild build, RealFft** out, std::int32_t size, std::int32_t windowType) {
    if (!out) return ERR_INVALID;
    *out = nullptr;
    if (size < 2 || !IsPowerOfTwo(size)) return ERR_INVALID;
    FftCore* core = nullptr;
    SplitRadix* portable = nullptr;
    // Two paths for the reason MakeRoutines gives; RealFft's portable one is the split-radix FFT.
    if (build == CpuBuild::Generic)
        portable = SplitRadix::Make(size);
    else
        core = FftCore::Make(size, BuildIsVector(build));
    if (!core && !portable) return ERR_NO_MEMORY;
    // If this allocation fails, the impl never took ownership of the parts, so they are deleted
    // here.
    auto* f = new (std::nothrow) RealFftImpl(size, core, portable);
    if (!f) {
        delete core;
        delete portable;
        return ERR_NO_MEMORY;
    }
    // InitWindow fails only on allocation; Destroy then frees the core or split-radix object
    // through the destructor.
    if (f->InitWindow(windowType) != OK) {
        f->Destroy();
        return ERR_NO_MEMORY;
    }
    *out = f;
    return OK;
}

std::int32_t CreateRealFft(RealFft** out, std::int32_t size, std::int32_t windowType) {
    // Detects the build afresh rather than reading the cached table's build; both come from
    // DetectCpuBuild.
    return CreateRealFftFor(DetectCpuBuild(), out, size, windowType);
}

}  // namespace brevant
