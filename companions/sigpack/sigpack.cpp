// The vector library's families, each written once as a template and stamped out for the
// members the type lists name. Status codes follow the documented ones: null pointers first,
// then sizes, then argument values.
#include "companions/sigpack/sigpack.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#if defined(__SSE__) || defined(_M_IX86) || defined(_M_X64) || defined(__x86_64__)
#include <xmmintrin.h>
// Defined on x86 targets, where the MXCSR register controls denormal handling; without it the two
// flag exports change nothing.
#define SP_HAVE_MXCSR 1
#endif

namespace {

// True when any argument is null; the fold checks them left to right.
template <class... P>
bool AnyNull(const P*... p) {
    return ((p == nullptr) || ...);
}

// Both macros expand to a bare if that returns from the calling function. Callers check pointers
// before lengths, and a length of zero or less gives ippStsSizeErr.
#define SP_CHECK_PTRS(...) \
    if (AnyNull(__VA_ARGS__)) return ippStsNullPtrErr
#define SP_CHECK_LEN(len) \
    if ((len) <= 0) return ippStsSizeErr

// ---- complex element types as std::complex --------------------------------------------------
template <class C>
struct TCplx;
// Maps each complex element struct to its real component type, so Z and FromZ convert to and from
// std::complex of matching precision.
template <>
struct TCplx<Ipp32fc> {
    using Real = Ipp32f;
};
template <>
struct TCplx<Ipp64fc> {
    using Real = Ipp64f;
};
template <class C>
std::complex<typename TCplx<C>::Real> Z(const C& c) {
    return {c.re, c.im};
}
template <class C>
C FromZ(const std::complex<typename TCplx<C>::Real>& z) {
    return C{z.real(), z.imag()};
}

// Elementwise helpers working on either real or complex elements.
template <class T>
T Add(T a, T b) {
    // Chosen at compile time: real types use the built-in operator, and the complex structs go
    // through std::complex and back.
    if constexpr (std::is_arithmetic_v<T>)
        return a + b;
    else
        return FromZ<T>(Z(a) + Z(b));
}
template <class T>
T Mul(T a, T b) {
    if constexpr (std::is_arithmetic_v<T>)
        return a * b;
    else
        return FromZ<T>(Z(a) * Z(b));
}

// Applies f to each element in index order. The in-place exports pass one pointer as src and dst,
// which works because element i is read before it is written.
template <class T, class F>
IppStatus Map1(const T* src, T* dst, int len, F f) {
    SP_CHECK_PTRS(src, dst);
    SP_CHECK_LEN(len);
    for (int i = 0; i < len; ++i) dst[i] = f(src[i]);
    return ippStsNoErr;
}
// Same as Map1 with two inputs; the _I exports pass the in-out array as b and dst.
template <class T, class F>
IppStatus Map2(const T* a, const T* b, T* dst, int len, F f) {
    SP_CHECK_PTRS(a, b, dst);
    SP_CHECK_LEN(len);
    for (int i = 0; i < len; ++i) dst[i] = f(a[i], b[i]);
    return ippStsNoErr;
}

// ---- integer results: rounding, scaling, saturation ------------------------------------------
double Round(double v, IppRoundMode mode) {
    // For 2.5 this gives 2 (ippRndZero), 3 (ippRndFinancial) and 2 (any other mode, under the
    // default rounding mode); for -2.5 it gives -2, -3 and -2.
    switch (mode) {
        case ippRndZero:
            return std::trunc(v);
        case ippRndFinancial:
            return std::round(v);  // halves away from zero
        default:
            return std::nearbyint(v);  // halves to even
    }
}

template <class I>
I Saturate(double v) {
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
    if (std::isnan(v)) return 0;
    return static_cast<I>(v < lo ? lo : v > hi ? hi : v);
}

// The same clamp for the signed 24-bit range, which fits in int32_t.
int32_t Saturate24(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(v < -8388608.0 ? -8388608.0 : v > 8388607.0 ? 8388607.0 : v);
}

// Used by the exports without a scale factor: each element goes through static_cast alone, with no
// rounding mode and no clamping.
template <class S, class D>
IppStatus ConvertPlain(const S* src, D* dst, int len) {
    SP_CHECK_PTRS(src, dst);
    SP_CHECK_LEN(len);
    for (int i = 0; i < len; ++i) dst[i] = static_cast<D>(src[i]);
    return ippStsNoErr;
}

// Float destinations: value * 2^-scale.
template <class S, class D>
IppStatus ConvertScaledToFloat(const S* src, D* dst, int len, int scale) {
    SP_CHECK_PTRS(src, dst);
    SP_CHECK_LEN(len);
    // ldexp scales by a power of two: with scale 8, 256 becomes 1.0, and a negative scale
    // multiplies, so scale -2 turns 3 into 12.
    for (int i = 0; i < len; ++i) dst[i] = static_cast<D>(std::ldexp(static_cast<double>(src[i]), -scale));
    return ippStsNoErr;
}

// Integer destinations: value * 2^-scale, rounded, saturated.
template <class S, class D>
IppStatus ConvertScaledToInt(const S* src, D* dst, int len, IppRoundMode rnd, int scale) {
    SP_CHECK_PTRS(src, dst);
    SP_CHECK_LEN(len);
    // The order is scale, then round, then clamp. For Ipp16s with ippRndNear and scale 1, 5
    // becomes 2.5 and rounds to 2; 100000 with scale 0 clamps to 32767.
    for (int i = 0; i < len; ++i) dst[i] = Saturate<D>(Round(std::ldexp(static_cast<double>(src[i]), -scale), rnd));
    return ippStsNoErr;
}

// Reads three bytes, low byte first. Shifting left by 8 and then arithmetically right by 8 copies
// bit 23 upward. So FF FF FF gives -1 and 00 00 80 gives -8388608.
int32_t Get24(const Ipp8u* p) {
    uint32_t u = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
    return static_cast<int32_t>(u << 8) >> 8;
}
// Stores the low 24 bits of v, low byte first; the callers clamp v to the 24-bit range first, so
// Get24 reads back the same value.
void Put24(Ipp8u* p, int32_t v) {
    p[0] = static_cast<Ipp8u>(v);
    p[1] = static_cast<Ipp8u>(v >> 8);
    p[2] = static_cast<Ipp8u>(v >> 16);
}

// Rebuilds v with its bytes reversed: for 0x1234 the loop gives 0x34, then 0x3412. The exports use
// it only with unsigned types.
template <class T>
T Swapped(T v) {
    T r = 0;
    for (size_t i = 0; i < sizeof(T); ++i) r = static_cast<T>(r << 8 | ((v >> (8 * i)) & 0xFF));
    return r;
}

// ---- statistics ------------------------------------------------------------------------------
template <class T>
IppStatus MinMax(const T* src, int len, T* min, T* max) {
    SP_CHECK_PTRS(src, min, max);
    SP_CHECK_LEN(len);
    // minmax_element makes a single pass; only the values are reported, so it does not matter
    // which of several equal elements it picks.
    auto [lo, hi] = std::minmax_element(src, src + len);
    *min = *lo;
    *max = *hi;
    return ippStsNoErr;
}

template <class T>
IppStatus Extreme(const T* src, int len, T* out, bool wantMax) {
    SP_CHECK_PTRS(src, out);
    SP_CHECK_LEN(len);
    *out = wantMax ? *std::max_element(src, src + len) : *std::min_element(src, src + len);
    return ippStsNoErr;
}

// |x| saturated to the type (|-32768| is 32767).
template <class T>
IppStatus ExtremeAbs(const T* src, int len, T* out, bool wantMax) {
    SP_CHECK_PTRS(src, out);
    SP_CHECK_LEN(len);
    // Absolute values are taken in int64_t, so even the most negative 32-bit value has an exact
    // magnitude before the final clamp. The minimum search starts from the largest int64_t, so the
    // first element always replaces it.
    int64_t best = wantMax ? 0 : std::numeric_limits<int64_t>::max();
    for (int i = 0; i < len; ++i) {
        int64_t a = std::abs(static_cast<int64_t>(src[i]));
        best = wantMax ? std::max(best, a) : std::min(best, a);
    }
    *out = static_cast<T>(std::min<int64_t>(best, std::numeric_limits<T>::max()));
    return ippStsNoErr;
}

template <class T>
IppStatus Sum(const T* src, int len, T* sum) {
    SP_CHECK_PTRS(src, sum);
    SP_CHECK_LEN(len);
    // Accumulates in double whatever T is, and converts to T once at the end.
    double s = 0;
    for (int i = 0; i < len; ++i) s += src[i];
    *sum = static_cast<T>(s);
    return ippStsNoErr;
}

// ---- packed spectra --------------------------------------------------------------------------
// A real transform of n points keeps bins 0..n/2. The three packings of the same numbers:
//   Pack: R0, R1, I1, ..., R(n/2-1), I(n/2-1), R(n/2)   (n values; no R(n/2) when n is odd)
//   Perm: R0, R(n/2), R1, I1, ...                        (n values, n even)
//   CCS:  R0, 0, R1, I1, ..., R(n/2), 0                  (2 * (n/2 + 1) values)
enum class TPacking { Pack, Perm, CCS };

// Reads bin k, for 0 ≤ k ≤ n/2, as a complex number. For n = 4, Pack holds R0 R1 I1 R2, so k = 2
// reads p[3]; Perm holds R0 R2 R1 I1, so k = 1 reads p[2] and p[3]. DC and an even n's Nyquist bin
// store no imaginary part and come back with 0.
template <class T>
std::complex<double> PackedBin(const T* p, int n, int k, TPacking f) {
    // Only an even n has a Nyquist bin; for odd n, the last bin n/2 is an ordinary re/im pair.
    const bool nyquist = n % 2 == 0 && k == n / 2;
    switch (f) {
        case TPacking::CCS:
            return {static_cast<double>(p[2 * k]), static_cast<double>(p[2 * k + 1])};
        case TPacking::Pack:
            if (k == 0) return {static_cast<double>(p[0]), 0};
            if (nyquist) return {static_cast<double>(p[n - 1]), 0};
            return {static_cast<double>(p[2 * k - 1]), static_cast<double>(p[2 * k])};
        case TPacking::Perm:
            if (k == 0) return {static_cast<double>(p[0]), 0};
            if (nyquist) return {static_cast<double>(n > 1 ? p[1] : 0), 0};
            return {static_cast<double>(p[2 * k]), static_cast<double>(p[2 * k + 1])};
    }
    return {};
}

// The inverse of PackedBin. Pack and Perm drop the imaginary part of DC and the Nyquist bin, and
// CCS stores 0 there in place of the computed value.
template <class T>
void PutPackedBin(T* p, int n, int k, std::complex<double> z, TPacking f) {
    const bool nyquist = n % 2 == 0 && k == n / 2;
    switch (f) {
        case TPacking::CCS:
            p[2 * k] = static_cast<T>(z.real());
            p[2 * k + 1] = static_cast<T>(k == 0 || nyquist ? 0 : z.imag());
            return;
        case TPacking::Pack:
            if (k == 0)
                p[0] = static_cast<T>(z.real());
            else if (nyquist)
                p[n - 1] = static_cast<T>(z.real());
            else
                p[2 * k - 1] = static_cast<T>(z.real()), p[2 * k] = static_cast<T>(z.imag());
            return;
        case TPacking::Perm:
            if (k == 0)
                p[0] = static_cast<T>(z.real());
            else if (nyquist)
                p[1] = static_cast<T>(z.real());
            else
                p[2 * k] = static_cast<T>(z.real()), p[2 * k + 1] = static_cast<T>(z.imag());
            return;
    }
}

// For n = 8, CCS uses 10 reals; for n = 7 it uses 8; Pack and Perm always use n.
int PackedLength(int n, TPacking f) { return f == TPacking::CCS ? 2 * (n / 2 + 1) : n; }

// Expands a packed half spectrum of lenDst points into the whole conjugate-symmetric one.
template <class T, class C>
IppStatus ConjExpand(const T* src, C* dst, int lenDst, TPacking f) {
    SP_CHECK_PTRS(src, dst);
    SP_CHECK_LEN(lenDst);
    // Every bin 0..lenDst/2 is read before any output is written. A real signal's spectrum has
    // X[n-k] = conj(X[k]), so for lenDst = 4 the output dst[3] is conj(half[1]).
    std::vector<std::complex<double>> half(lenDst / 2 + 1);
    for (int k = 0; k <= lenDst / 2; ++k) half[k] = PackedBin(src, lenDst, k, f);
    for (int k = 0; k < lenDst; ++k) {
        std::complex<double> z = k <= lenDst / 2 ? half[k] : std::conj(half[lenDst - k]);
        dst[k] = C{static_cast<T>(z.real()), static_cast<T>(z.imag())};
    }
    return ippStsNoErr;
}

template <class T, class C>
IppStatus ConjExpandInPlace(C* srcDst, int lenDst, TPacking f) {
    SP_CHECK_PTRS(srcDst);
    SP_CHECK_LEN(lenDst);
    // The packed reals sit at the start of the buffer that the complex output fills twice as fast,
    // so they are copied out first. PackedLength decides how many reals to copy.
    std::vector<T> packed(PackedLength(lenDst, f));
    std::memcpy(packed.data(), srcDst, packed.size() * sizeof(T));
    return ConjExpand(packed.data(), srcDst, lenDst, f);
}

// Product of two Pack spectra of len points.
template <class T>
IppStatus MulPack(const T* a, const T* b, T* dst, int len) {
    SP_CHECK_PTRS(a, b, dst);
    SP_CHECK_LEN(len);
    for (int k = 0; k <= len / 2; ++k)
        PutPackedBin(dst, len, k, PackedBin(a, len, k, TPacking::Pack) * PackedBin(b, len, k, TPacking::Pack),
                     TPacking::Pack);
    return ippStsNoErr;
}

// ---- the real FFT ------------------------------------------------------------------------------
// The spec lives in memory the caller gave (or InitAlloc took): a header, then n/2 twiddles.
struct TFftSpec {
    // Equals kSpecMagic while the spec is in use; FftFree sets it to 0.
    uint32_t Magic;
    int Order;
    int Flag;
    // 1 << Order points; Order ranges from 0 to kSigpackMaxFftOrder.
    int N;
    // True only for specs from FftInitAlloc, the only ones FftFree will release.
    bool Owned;
    std::complex<double>* Twiddles;  // e^(-2 pi i k / n), k < n/2
};
// SpecOf accepts a pointer only when this value is in the Magic field.
constexpr uint32_t kSpecMagic = 0x53504654;  // marks a spec this library built
// The alignment for specs, work buffers and ippMalloc blocks; AlignUp's mask needs it to be a
// power of two.
constexpr size_t kAlign = 64;

// Rounds p up to the next multiple of kAlign, adding at most kAlign - 1 bytes: an address ending
// in 0x41 moves to the one ending in 0x80.
Ipp8u* AlignUp(Ipp8u* p) {
    return reinterpret_cast<Ipp8u*>((reinterpret_cast<uintptr_t>(p) + kAlign - 1) & ~(uintptr_t)(kAlign - 1));
}

bool ValidFlag(int flag) {
    return flag == IPP_FFT_DIV_FWD_BY_N || flag == IPP_FFT_DIV_INV_BY_N || flag == IPP_FFT_DIV_BY_SQRTN ||
           flag == IPP_FFT_NODIV_BY_ANY;
}

// The spec needs the header, n/2 + 1 complex doubles of twiddles, and kAlign of slack before each
// of the two aligned parts. The work buffer needs n complex doubles plus kAlign, which is 16448
// bytes for order 10. Sizes beyond int are refused as an order error.
IppStatus FftSizes(int order, int flag, int* specSize, int* specBufferSize, int* bufferSize) {
    SP_CHECK_PTRS(specSize, specBufferSize, bufferSize);
    if (order < 0 || order > kSigpackMaxFftOrder) return ippStsFftOrderErr;
    if (!ValidFlag(flag)) return ippStsFftFlagErr;
    const int64_t n = int64_t{1} << order;
    const int64_t spec = sizeof(TFftSpec) + kAlign + (n / 2 + 1) * sizeof(std::complex<double>) + kAlign;
    const int64_t buffer = n * static_cast<int64_t>(sizeof(std::complex<double>)) + kAlign;
    if (spec > std::numeric_limits<int>::max() || buffer > std::numeric_limits<int>::max()) return ippStsFftOrderErr;
    *specSize = static_cast<int>(spec);
    *specBufferSize = 0;
    *bufferSize = static_cast<int>(buffer);
    return ippStsNoErr;
}

// memory must hold specSize bytes from FftSizes; the header and the twiddle table each start at
// the next kAlign boundary.
TFftSpec* BuildSpec(Ipp8u* memory, int order, int flag, bool owned) {
    TFftSpec* spec = reinterpret_cast<TFftSpec*>(AlignUp(memory));
    spec->Magic = kSpecMagic;
    spec->Order = order;
    spec->Flag = flag;
    spec->N = 1 << order;
    spec->Owned = owned;
    spec->Twiddles =
        reinterpret_cast<std::complex<double>*>(AlignUp(reinterpret_cast<Ipp8u*>(spec) + sizeof(TFftSpec)));
    const double pi = std::acos(-1.0);
    // std::polar(1, θ) is cos θ + i·sin θ, so for n = 4 the twiddles are 1 and -i. n/2 entries
    // suffice because Transform indexes only k * step < n/2.
    for (int k = 0; k < spec->N / 2; ++k) spec->Twiddles[k] = std::polar(1.0, -2 * pi * k / spec->N);
    return spec;
}

// Returns null for a null pointer or a wrong Magic; the exports turn that into ippStsBadArgErr.
const TFftSpec* SpecOf(const void* p) {
    const TFftSpec* s = static_cast<const TFftSpec*>(p);
    return s && s->Magic == kSpecMagic ? s : nullptr;
}

// In-place radix-2 transform of n points; inverse uses conjugate twiddles. No scaling.
void Transform(std::complex<double>* x, const TFftSpec& s, bool inverse) {
    const int n = s.N;
    // This is the bit-reversal permutation: j counts in bit-reversed order. For n = 8 the loop
    // swaps x[1] with x[4] and x[3] with x[6], and the i < j test swaps each pair only once.
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    // Butterflies for block sizes 2, 4, ..., n; step = n / size takes every step-th twiddle, so
    // the last stage uses all of them. For n = 1 both loops are empty.
    for (int size = 2; size <= n; size <<= 1) {
        const int step = n / size;
        for (int start = 0; start < n; start += size)
            for (int k = 0; k < size / 2; ++k) {
                std::complex<double> w = s.Twiddles[k * step];
                if (inverse) w = std::conj(w);
                std::complex<double> t = w * x[start + k + size / 2];
                x[start + k + size / 2] = x[start + k] - t;
                x[start + k] += t;
            }
    }
}

// With IPP_FFT_DIV_BY_SQRTN both directions scale, so for N = 4 each applies 0.5 and a
// forward-then-inverse round trip gets 1/4 overall; IPP_FFT_NODIV_BY_ANY applies nothing.
double Scale(const TFftSpec& s, bool inverse) {
    switch (s.Flag) {
        case IPP_FFT_DIV_FWD_BY_N:
            return inverse ? 1.0 : 1.0 / s.N;
        case IPP_FFT_DIV_INV_BY_N:
            return inverse ? 1.0 / s.N : 1.0;
        case IPP_FFT_DIV_BY_SQRTN:
            return 1.0 / std::sqrt(static_cast<double>(s.N));
        default:
            return 1.0;
    }
}

// Work area: the caller's buffer when given, else our own.
struct TWork {
    std::vector<std::complex<double>> Own;
    std::complex<double>* Data;
    // A caller's buffer must hold s.N complex doubles after alignment, which is the bufferSize
    // FftSizes reports. A null buffer makes the call allocate its own.
    TWork(const TFftSpec& s, Ipp8u* buffer) {
        if (buffer) {
            Data = reinterpret_cast<std::complex<double>*>(AlignUp(buffer));
        } else {
            Own.resize(s.N);
            Data = Own.data();
        }
    }
};

template <class T>
IppStatus FftForward(const T* src, T* dst, const void* specPtr, Ipp8u* buffer, TPacking f) {
    SP_CHECK_PTRS(src, dst, specPtr);
    const TFftSpec* s = SpecOf(specPtr);
    if (!s) return ippStsBadArgErr;
    TWork work(*s, buffer);
    std::complex<double>* x = work.Data;
    // All of src is copied into the work area before dst is written, so src and dst may be the
    // same array.
    for (int i = 0; i < s->N; ++i) x[i] = static_cast<double>(src[i]);
    Transform(x, *s, false);
    const double scale = Scale(*s, false);
    // Only bins 0..N/2 are stored; for a real input the rest are their conjugates.
    for (int k = 0; k <= s->N / 2; ++k) PutPackedBin(dst, s->N, k, x[k] * scale, f);
    return ippStsNoErr;
}

template <class T>
IppStatus FftInverse(const T* src, T* dst, const void* specPtr, Ipp8u* buffer, TPacking f) {
    SP_CHECK_PTRS(src, dst, specPtr);
    const TFftSpec* s = SpecOf(specPtr);
    if (!s) return ippStsBadArgErr;
    TWork work(*s, buffer);
    std::complex<double>* x = work.Data;
    const int n = s->N;
    // All packed bins are read into x before dst is touched, so in-place calls work here as well.
    for (int k = 0; k <= n / 2; ++k) x[k] = PackedBin(src, n, k, f);
    // For n = 8, x[5] = conj(x[3]), and likewise down to x[7] = conj(x[1]).
    for (int k = n / 2 + 1; k < n; ++k) x[k] = std::conj(x[n - k]);
    // The DC and Nyquist imaginary parts are zeroed so the spectrum is exactly
    // conjugate-symmetric; the inverse then comes out real, and only its real part is kept.
    if (n % 2 == 0 && n > 1) x[n / 2] = {x[n / 2].real(), 0};
    x[0] = {x[0].real(), 0};
    Transform(x, *s, true);
    const double scale = Scale(*s, true);
    // For IPP_FFT_DIV_INV_BY_N with N = 4, every output is divided by 4 here.
    for (int i = 0; i < n; ++i) dst[i] = static_cast<T>(x[i].real() * scale);
    return ippStsNoErr;
}

template <class T>
IppStatus FftInit(void** out, int order, int flag, Ipp8u* memory) {
    SP_CHECK_PTRS(out, memory);
    int specSize, specBuffer, buffer;
    if (IppStatus st = FftSizes(order, flag, &specSize, &specBuffer, &buffer); st != ippStsNoErr) return st;
    *out = BuildSpec(memory, order, flag, false);
    return ippStsNoErr;
}

IppStatus FftInitAlloc(void** out, int order, int flag) {
    SP_CHECK_PTRS(out);
    int specSize, specBuffer, buffer;
    if (IppStatus st = FftSizes(order, flag, &specSize, &specBuffer, &buffer); st != ippStsNoErr) return st;
    // The block starts with the pointer that free() takes back.
    Ipp8u* block = static_cast<Ipp8u*>(std::malloc(static_cast<size_t>(specSize) + kAlign + sizeof(void*)));
    if (!block) return ippStsMemAllocErr;
    // BuildSpec aligns up from here, so the spec lands at least one pointer past the block's
    // start. The slot just below the spec therefore lies inside the block, and the extra kAlign
    // covers the alignment step.
    Ipp8u* memory = block + sizeof(void*);
    TFftSpec* spec = BuildSpec(memory, order, flag, true);
    reinterpret_cast<void**>(spec)[-1] = block;
    static_assert(sizeof(void*) <= kAlign);
    *out = spec;
    return ippStsNoErr;
}

// SpecOf returns null for a null pointer, so the lookup before the null test is harmless, and a
// null argument still gets ippStsNullPtrErr.
IppStatus FftFree(void* specPtr) {
    const TFftSpec* s = SpecOf(specPtr);
    if (!specPtr) return ippStsNullPtrErr;
    if (!s || !s->Owned) return ippStsBadArgErr;
    void* block = reinterpret_cast<void* const*>(s)[-1];
    // Clearing Magic makes SpecOf stop recognising this spec.
    const_cast<TFftSpec*>(s)->Magic = 0;
    std::free(block);
    return ippStsNoErr;
}

// ---- generators --------------------------------------------------------------------------------
// A 32-bit linear congruential step on the caller's seed (numbers from Numerical Recipes).
double NextUniform(unsigned int* seed) {
    *seed = *seed * 1664525u + 1013904223u;
    // Maps the state into the open interval (0, 1): 0 gives 0.5 / 2^32, and 2^32 - 1 gives just
    // under 1, so RandGauss's log never sees 0.
    return (*seed + 0.5) / 4294967296.0;
}

template <class T>
IppStatus RandUniform(T* dst, int len, T low, T high, unsigned int* seed) {
    SP_CHECK_PTRS(dst, seed);
    SP_CHECK_LEN(len);
    // The seed advances once per element and is left with the caller, so successive calls continue
    // one sequence.
    for (int i = 0; i < len; ++i) dst[i] = static_cast<T>(low + (high - low) * NextUniform(seed));
    return ippStsNoErr;
}

template <class T>
IppStatus RandGauss(T* dst, int len, T mean, T stdDev, unsigned int* seed) {
    SP_CHECK_PTRS(dst, seed);
    SP_CHECK_LEN(len);
    const double pi = std::acos(-1.0);
    // Box-Muller gives two normal values per pair of uniforms. For an odd len the last sine value
    // is dropped, and the seed still advances twice for it.
    for (int i = 0; i < len; i += 2) {
        double r = std::sqrt(-2 * std::log(NextUniform(seed)));
        double a = 2 * pi * NextUniform(seed);
        dst[i] = static_cast<T>(mean + stdDev * r * std::cos(a));
        if (i + 1 < len) dst[i + 1] = static_cast<T>(mean + stdDev * r * std::sin(a));
    }
    return ippStsNoErr;
}

template <class T>
IppStatus Tone(T* dst, int len, T magn, T relFreq, T* phase) {
    SP_CHECK_PTRS(dst, phase);
    SP_CHECK_LEN(len);
    const double twoPi = 2 * std::acos(-1.0);
    // Refuses magn ≤ 0, relFreq outside [0, 0.5) and phase outside [0, 2π); written as negated
    // tests, so NaN is refused too.
    if (!(magn > 0) || !(relFreq >= 0 && relFreq < 0.5) || !(*phase >= 0 && *phase < twoPi)) return ippStsBadArgErr;
    const double w = twoPi * static_cast<double>(relFreq);
    for (int i = 0; i < len; ++i) dst[i] = static_cast<T>(magn * std::cos(w * i + static_cast<double>(*phase)));
    *phase = static_cast<T>(std::fmod(static_cast<double>(*phase) + w * len, twoPi));
    return ippStsNoErr;
}

template <class T>
IppStatus Ramp(T* dst, int len, Ipp32f offset, Ipp32f slope) {
    SP_CHECK_PTRS(dst);
    SP_CHECK_LEN(len);
    // Computed in double: offset 1 and slope 0.5 give 1, 1.5, 2, ...
    for (int i = 0; i < len; ++i) dst[i] = static_cast<T>(offset + static_cast<double>(slope) * i);
    return ippStsNoErr;
}

template <class T>
IppStatus Conv(const T* a, int lenA, const T* b, int lenB, T* dst) {
    SP_CHECK_PTRS(a, b, dst);
    if (lenA <= 0 || lenB <= 0) return ippStsSizeErr;
    // Full linear convolution with lenA + lenB - 1 outputs, summed in double; the k bounds keep
    // both indices in range. For lenA = 3 and lenB = 2, output 3 uses only a[2] * b[1].
    for (int n = 0; n < lenA + lenB - 1; ++n) {
        double s = 0;
        for (int k = std::max(0, n - lenB + 1); k <= std::min(n, lenA - 1); ++k) s += double(a[k]) * b[n - k];
        dst[n] = static_cast<T>(s);
    }
    return ippStsNoErr;
}

template <class T>
IppStatus Interleave(const T** src, int channels, int len, T* dst) {
    SP_CHECK_PTRS(src, dst);
    if (channels <= 0 || len <= 0) return ippStsSizeErr;
    // Every channel pointer is checked before anything is written.
    for (int c = 0; c < channels; ++c) SP_CHECK_PTRS(src[c]);
    for (int i = 0; i < len; ++i)
        for (int c = 0; c < channels; ++c) dst[i * channels + c] = src[c][i];
    return ippStsNoErr;
}

template <class T>
IppStatus Deinterleave(const T* src, int channels, int len, T** dst) {
    SP_CHECK_PTRS(src, dst);
    if (channels <= 0 || len <= 0) return ippStsSizeErr;
    for (int c = 0; c < channels; ++c) SP_CHECK_PTRS(dst[c]);
    for (int i = 0; i < len; ++i)
        for (int c = 0; c < channels; ++c) dst[c][i] = src[i * channels + c];
    return ippStsNoErr;
}

template <class T>
IppStatus Log10(const T* src, T* dst, int len) {
    return Map1(src, dst, len, [](T v) { return std::log10(v); });
}

}  // namespace

// ---- exports -----------------------------------------------------------------------------------
// ippMalloc blocks are 64-byte aligned; the word before the block points at what malloc gave.
SP_API void* SP_CALL ippMalloc(int length) {
    if (length <= 0) return nullptr;
    // Over-allocates by kAlign plus one pointer, so there is always room both to align and to
    // store the raw pointer just below the block.
    Ipp8u* raw = static_cast<Ipp8u*>(std::malloc(static_cast<size_t>(length) + kAlign + sizeof(void*)));
    if (!raw) return nullptr;
    Ipp8u* p = AlignUp(raw + sizeof(void*));
    reinterpret_cast<void**>(p)[-1] = raw;
    return p;
}
// Takes only pointers from ippMalloc: the raw malloc pointer is read from the word before p. Null
// is ignored.
SP_API void SP_CALL ippFree(void* p) {
    if (p) std::free(reinterpret_cast<void**>(p)[-1]);
}

SP_API IppStatus SP_CALL ippSetFlushToZero(int value, unsigned int* underflowMask) {
#ifdef SP_HAVE_MXCSR
    // MXCSR holds these flags for the calling thread only. Bit 15 (0x8000) is flush-to-zero, and
    // bit 11 is the underflow exception mask, which is reported as it stood before the change.
    // Other targets report 0.
    unsigned csr = _mm_getcsr();
    if (underflowMask) *underflowMask = (csr >> 11) & 1;
    _mm_setcsr(value ? (csr | 0x8000u) : (csr & ~0x8000u));
#else
    (void)value;
    if (underflowMask) *underflowMask = 0;
#endif
    return ippStsNoErr;
}
SP_API IppStatus SP_CALL ippSetDenormAreZeros(int value) {
#ifdef SP_HAVE_MXCSR
    // Bit 6 (0x40) of MXCSR is denormals-are-zero; as above, only the calling thread is affected.
    unsigned csr = _mm_getcsr();
    _mm_setcsr(value ? (csr | 0x40u) : (csr & ~0x40u));
#else
    (void)value;
#endif
    return ippStsNoErr;
}

SP_API IppStatus SP_CALL ippsInterleave_16s(const Ipp16s** s, int c, int n, Ipp16s* d) {
    return Interleave(s, c, n, d);
}
SP_API IppStatus SP_CALL ippsInterleave_32f(const Ipp32f** s, int c, int n, Ipp32f* d) {
    return Interleave(s, c, n, d);
}
SP_API IppStatus SP_CALL ippsDeinterleave_16s(const Ipp16s* s, int c, int n, Ipp16s** d) {
    return Deinterleave(s, c, n, d);
}
SP_API IppStatus SP_CALL ippsDeinterleave_32f(const Ipp32f* s, int c, int n, Ipp32f** d) {
    return Deinterleave(s, c, n, d);
}

// The accuracy classes all get the type's full accuracy.
SP_API IppStatus SP_CALL ippsLog10_32f_A11(const Ipp32f* s, Ipp32f* d, Ipp32s n) { return Log10(s, d, n); }
SP_API IppStatus SP_CALL ippsLog10_32f_A21(const Ipp32f* s, Ipp32f* d, Ipp32s n) { return Log10(s, d, n); }
SP_API IppStatus SP_CALL ippsLog10_32f_A24(const Ipp32f* s, Ipp32f* d, Ipp32s n) { return Log10(s, d, n); }
SP_API IppStatus SP_CALL ippsLog10_64f_A50(const Ipp64f* s, Ipp64f* d, Ipp32s n) { return Log10(s, d, n); }
SP_API IppStatus SP_CALL ippsLog10_64f_A53(const Ipp64f* s, Ipp64f* d, Ipp32s n) { return Log10(s, d, n); }

// Copy uses memcpy and so needs non-overlapping ranges, while Move uses memmove and accepts
// overlapping ones. Zero writes zero bytes, which is the value 0 for these types.
#define SP_DEF_COPY(S, T)                                                              \
    SP_API IppStatus SP_CALL ippsCopy_##S(const T* src, T* dst, int len) {             \
        SP_CHECK_PTRS(src, dst);                                                       \
        SP_CHECK_LEN(len);                                                             \
        std::memcpy(dst, src, sizeof(T) * static_cast<size_t>(len));                   \
        return ippStsNoErr;                                                            \
    }                                                                                  \
    SP_API IppStatus SP_CALL ippsMove_##S(const T* src, T* dst, int len) {             \
        SP_CHECK_PTRS(src, dst);                                                       \
        SP_CHECK_LEN(len);                                                             \
        std::memmove(dst, src, sizeof(T) * static_cast<size_t>(len));                  \
        return ippStsNoErr;                                                            \
    }                                                                                  \
    SP_API IppStatus SP_CALL ippsZero_##S(T* dst, int len) {                           \
        SP_CHECK_PTRS(dst);                                                            \
        SP_CHECK_LEN(len);                                                             \
        std::memset(static_cast<void*>(dst), 0, sizeof(T) * static_cast<size_t>(len)); \
        return ippStsNoErr;                                                            \
    }                                                                                  \
    SP_API IppStatus SP_CALL ippsSet_##S(T value, T* dst, int len) {                   \
        SP_CHECK_PTRS(dst);                                                            \
        SP_CHECK_LEN(len);                                                             \
        std::fill(dst, dst + len, value);                                              \
        return ippStsNoErr;                                                            \
    }
// Each type list calls the given macro once per suffix and type pair.
SP_COPY_TYPES(SP_DEF_COPY)

SP_API IppStatus SP_CALL ippsConvert_16s32f(const Ipp16s* s, Ipp32f* d, int n) { return ConvertPlain(s, d, n); }
SP_API IppStatus SP_CALL ippsConvert_32s64f(const Ipp32s* s, Ipp64f* d, int n) { return ConvertPlain(s, d, n); }
SP_API IppStatus SP_CALL ippsConvert_32s32f(const Ipp32s* s, Ipp32f* d, int n) { return ConvertPlain(s, d, n); }
SP_API IppStatus SP_CALL ippsConvert_32f64f(const Ipp32f* s, Ipp64f* d, int n) { return ConvertPlain(s, d, n); }
SP_API IppStatus SP_CALL ippsConvert_64f32f(const Ipp64f* s, Ipp32f* d, int n) { return ConvertPlain(s, d, n); }
// The _Sfs conversions to integers scale by 2^-sf, round with the given mode and saturate.
SP_API IppStatus SP_CALL ippsConvert_32f16s_Sfs(const Ipp32f* s, Ipp16s* d, int n, IppRoundMode r, int sf) {
    return ConvertScaledToInt(s, d, n, r, sf);
}
SP_API IppStatus SP_CALL ippsConvert_64f32s_Sfs(const Ipp64f* s, Ipp32s* d, int n, IppRoundMode r, int sf) {
    return ConvertScaledToInt(s, d, n, r, sf);
}
SP_API IppStatus SP_CALL ippsConvert_32f32s_Sfs(const Ipp32f* s, Ipp32s* d, int n, IppRoundMode r, int sf) {
    return ConvertScaledToInt(s, d, n, r, sf);
}
// This conversion takes no rounding mode and always uses ippRndNear.
SP_API IppStatus SP_CALL ippsConvert_32s16s_Sfs(const Ipp32s* s, Ipp16s* d, int n, int sf) {
    return ConvertScaledToInt(s, d, n, ippRndNear, sf);
}
SP_API IppStatus SP_CALL ippsConvert_16s32f_Sfs(const Ipp16s* s, Ipp32f* d, int n, int sf) {
    return ConvertScaledToFloat(s, d, n, sf);
}
SP_API IppStatus SP_CALL ippsConvert_16s64f_Sfs(const Ipp16s* s, Ipp64f* d, int n, int sf) {
    return ConvertScaledToFloat(s, d, n, sf);
}
SP_API IppStatus SP_CALL ippsConvert_32s32f_Sfs(const Ipp32s* s, Ipp32f* d, int n, int sf) {
    return ConvertScaledToFloat(s, d, n, sf);
}
SP_API IppStatus SP_CALL ippsConvert_32s64f_Sfs(const Ipp32s* s, Ipp64f* d, int n, int sf) {
    return ConvertScaledToFloat(s, d, n, sf);
}
// Element i occupies bytes 3i..3i+2, low byte first.
SP_API IppStatus SP_CALL ippsConvert_24s32s(const Ipp8u* s, Ipp32s* d, int n) {
    SP_CHECK_PTRS(s, d);
    SP_CHECK_LEN(n);
    for (int i = 0; i < n; ++i) d[i] = Get24(s + 3 * i);
    return ippStsNoErr;
}
SP_API IppStatus SP_CALL ippsConvert_24s32f(const Ipp8u* s, Ipp32f* d, int n) {
    SP_CHECK_PTRS(s, d);
    SP_CHECK_LEN(n);
    for (int i = 0; i < n; ++i) d[i] = static_cast<Ipp32f>(Get24(s + 3 * i));
    return ippStsNoErr;
}
SP_API IppStatus SP_CALL ippsConvert_32s24s_Sfs(const Ipp32s* s, Ipp8u* d, int n, int sf) {
    SP_CHECK_PTRS(s, d);
    SP_CHECK_LEN(n);
    // Rounded to nearest, then clamped before packing: 9000000 with sf 0 becomes 8388607.
    for (int i = 0; i < n; ++i) Put24(d + 3 * i, Saturate24(Round(std::ldexp(double(s[i]), -sf), ippRndNear)));
    return ippStsNoErr;
}
SP_API IppStatus SP_CALL ippsConvert_32f24s_Sfs(const Ipp32f* s, Ipp8u* d, int n, int sf) {
    SP_CHECK_PTRS(s, d);
    SP_CHECK_LEN(n);
    for (int i = 0; i < n; ++i) Put24(d + 3 * i, Saturate24(Round(std::ldexp(double(s[i]), -sf), ippRndNear)));
    return ippStsNoErr;
}

// Going through Map1 lets the _I forms pass one array as source and destination.
SP_API IppStatus SP_CALL ippsSwapBytes_16u(const Ipp16u* s, Ipp16u* d, int n) { return Map1(s, d, n, Swapped<Ipp16u>); }
SP_API IppStatus SP_CALL ippsSwapBytes_32u(const Ipp32u* s, Ipp32u* d, int n) { return Map1(s, d, n, Swapped<Ipp32u>); }
SP_API IppStatus SP_CALL ippsSwapBytes_16u_I(Ipp16u* sd, int n) { return Map1<Ipp16u>(sd, sd, n, Swapped<Ipp16u>); }
SP_API IppStatus SP_CALL ippsSwapBytes_32u_I(Ipp32u* sd, int n) { return Map1<Ipp32u>(sd, sd, n, Swapped<Ipp32u>); }
SP_API IppStatus SP_CALL ippsSwapBytes_24u(const Ipp8u* s, Ipp8u* d, int n) {
    SP_CHECK_PTRS(s, d);
    SP_CHECK_LEN(n);
    // All three bytes of a group are read before any is written, so the in-place export can pass
    // the same pointer twice.
    for (int i = 0; i < n; ++i) {
        Ipp8u a = s[3 * i], b = s[3 * i + 1], c = s[3 * i + 2];
        d[3 * i] = c, d[3 * i + 1] = b, d[3 * i + 2] = a;
    }
    return ippStsNoErr;
}
SP_API IppStatus SP_CALL ippsSwapBytes_24u_I(Ipp8u* sd, int n) { return ippsSwapBytes_24u(sd, sd, n); }

// Each family is defined once and stamped out for its type list. The _I forms pass the in-out
// array as both an input and the destination, and the C forms capture the constant in a lambda.
#define SP_DEF_ADD(S, T) \
    SP_API IppStatus SP_CALL ippsAdd_##S(const T* a, const T* b, T* d, int n) { return Map2(a, b, d, n, Add<T>); }
#define SP_DEF_ADD_I(S, T) \
    SP_API IppStatus SP_CALL ippsAdd_##S##_I(const T* s, T* sd, int n) { return Map2<T>(s, sd, sd, n, Add<T>); }
#define SP_DEF_ADDC(S, T)                                                 \
    SP_API IppStatus SP_CALL ippsAddC_##S(const T* s, T v, T* d, int n) { \
        return Map1(s, d, n, [v](T x) { return Add(x, v); });             \
    }
#define SP_DEF_ADDC_I(S, T)                                        \
    SP_API IppStatus SP_CALL ippsAddC_##S##_I(T v, T* sd, int n) { \
        return Map1<T>(sd, sd, n, [v](T x) { return Add(x, v); }); \
    }
#define SP_DEF_MUL(S, T) \
    SP_API IppStatus SP_CALL ippsMul_##S(const T* a, const T* b, T* d, int n) { return Map2(a, b, d, n, Mul<T>); }
#define SP_DEF_MUL_I(S, T) \
    SP_API IppStatus SP_CALL ippsMul_##S##_I(const T* s, T* sd, int n) { return Map2<T>(s, sd, sd, n, Mul<T>); }
#define SP_DEF_MULC(S, T)                                                 \
    SP_API IppStatus SP_CALL ippsMulC_##S(const T* s, T v, T* d, int n) { \
        return Map1(s, d, n, [v](T x) { return Mul(x, v); });             \
    }
#define SP_DEF_MULC_I(S, T)                                        \
    SP_API IppStatus SP_CALL ippsMulC_##S##_I(T v, T* sd, int n) { \
        return Map1<T>(sd, sd, n, [v](T x) { return Mul(x, v); }); \
    }
// sd[i] += a[i] * b[i], using Add and Mul so that complex types multiply as complex numbers.
#define SP_DEF_ADDPRODUCT(S, T)                                                         \
    SP_API IppStatus SP_CALL ippsAddProduct_##S(const T* a, const T* b, T* sd, int n) { \
        SP_CHECK_PTRS(a, b, sd);                                                        \
        SP_CHECK_LEN(n);                                                                \
        for (int i = 0; i < n; ++i) sd[i] = Add(sd[i], Mul(a[i], b[i]));                \
        return ippStsNoErr;                                                             \
    }
SP_ADD_TYPES(SP_DEF_ADD)
SP_ADD_I_TYPES(SP_DEF_ADD_I)
SP_ADDC_TYPES(SP_DEF_ADDC)
SP_ADDC_TYPES(SP_DEF_ADDC_I)
SP_MUL_TYPES(SP_DEF_MUL)
SP_MUL_TYPES(SP_DEF_MUL_I)
SP_MULC_TYPES(SP_DEF_MULC)
SP_MULC_TYPES(SP_DEF_MULC_I)
SP_MUL_TYPES(SP_DEF_ADDPRODUCT)
SP_API IppStatus SP_CALL ippsAddProductC_32f(const Ipp32f* s, const Ipp32f v, Ipp32f* sd, int n) {
    SP_CHECK_PTRS(s, sd);
    SP_CHECK_LEN(n);
    // Unlike Sum, this accumulates in Ipp32f.
    for (int i = 0; i < n; ++i) sd[i] += s[i] * v;
    return ippStsNoErr;
}
// The algorithm hint is ignored; the sum is always taken in double.
SP_API IppStatus SP_CALL ippsSum_32f(const Ipp32f* s, int n, Ipp32f* sum, IppHintAlgorithm) { return Sum(s, n, sum); }
SP_API IppStatus SP_CALL ippsSum_64f(const Ipp64f* s, int n, Ipp64f* sum) { return Sum(s, n, sum); }

#define SP_DEF_REAL(S, T)                                                                                         \
    SP_API IppStatus SP_CALL ippsSqr_##S(const T* s, T* d, int n) {                                               \
        return Map1(s, d, n, [](T x) { return x * x; });                                                          \
    }                                                                                                             \
    SP_API IppStatus SP_CALL ippsSqr_##S##_I(T* sd, int n) {                                                      \
        return Map1<T>(sd, sd, n, [](T x) { return x * x; });                                                     \
    }                                                                                                             \
    SP_API IppStatus SP_CALL ippsMulPack_##S(const T* a, const T* b, T* d, int n) { return MulPack(a, b, d, n); } \
    SP_API IppStatus SP_CALL ippsMulPack_##S##_I(const T* s, T* sd, int n) { return MulPack<T>(s, sd, sd, n); }   \
    SP_API IppStatus SP_CALL ippsRealToCplx_##S(const T* re, const T* im, T##c* d, int n) {                       \
        /* Either part may be absent and counts as zero. */                                                       \
        SP_CHECK_PTRS(d);                                                                                         \
        if (!re && !im) return ippStsNullPtrErr;                                                                  \
        SP_CHECK_LEN(n);                                                                                          \
        for (int i = 0; i < n; ++i) d[i] = T##c{re ? re[i] : T(0), im ? im[i] : T(0)};                            \
        return ippStsNoErr;                                                                                       \
    }                                                                                                             \
    SP_API IppStatus SP_CALL ippsTone_Direct_##S(T* d, int n, T magn, T freq, T* phase, IppHintAlgorithm) {       \
        return Tone(d, n, magn, freq, phase);                                                                     \
    }                                                                                                             \
    SP_API IppStatus SP_CALL ippsConv_##S(const T* a, int na, const T* b, int nb, T* d) {                         \
        return Conv(a, na, b, nb, d);                                                                             \
    }                                                                                                             \
    SP_API IppStatus SP_CALL ippsRandUniform_Direct_##S(T* d, int n, T lo, T hi, unsigned int* seed) {            \
        return RandUniform(d, n, lo, hi, seed);                                                                   \
    }                                                                                                             \
    SP_API IppStatus SP_CALL ippsRandGauss_Direct_##S(T* d, int n, T mean, T dev, unsigned int* seed) {           \
        return RandGauss(d, n, mean, dev, seed);                                                                  \
    }                                                                                                             \
    SP_API IppStatus SP_CALL ippsVectorRamp_##S(T* d, int n, Ipp32f offset, Ipp32f slope) {                       \
        return Ramp(d, n, offset, slope);                                                                         \
    }
SP_REAL_TYPES(SP_DEF_REAL)

#define SP_DEF_CPLX(S, C, T)                                                                                           \
    SP_API IppStatus SP_CALL ippsPhase_##S(const C* s, T* d, int n) {                                                  \
        SP_CHECK_PTRS(s, d);                                                                                           \
        SP_CHECK_LEN(n);                                                                                               \
        for (int i = 0; i < n; ++i) d[i] = std::atan2(s[i].im, s[i].re);                                               \
        return ippStsNoErr;                                                                                            \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsMagnitude_##S(const C* s, T* d, int n) {                                              \
        SP_CHECK_PTRS(s, d);                                                                                           \
        SP_CHECK_LEN(n);                                                                                               \
        for (int i = 0; i < n; ++i) d[i] = std::hypot(s[i].re, s[i].im);                                               \
        return ippStsNoErr;                                                                                            \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsPowerSpectr_##S(const C* s, T* d, int n) {                                            \
        SP_CHECK_PTRS(s, d);                                                                                           \
        SP_CHECK_LEN(n);                                                                                               \
        for (int i = 0; i < n; ++i) d[i] = s[i].re * s[i].re + s[i].im * s[i].im;                                      \
        return ippStsNoErr;                                                                                            \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsReal_##S(const C* s, T* re, int n) {                                                  \
        SP_CHECK_PTRS(s, re);                                                                                          \
        SP_CHECK_LEN(n);                                                                                               \
        for (int i = 0; i < n; ++i) re[i] = s[i].re;                                                                   \
        return ippStsNoErr;                                                                                            \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsImag_##S(const C* s, T* im, int n) {                                                  \
        SP_CHECK_PTRS(s, im);                                                                                          \
        SP_CHECK_LEN(n);                                                                                               \
        for (int i = 0; i < n; ++i) im[i] = s[i].im;                                                                   \
        return ippStsNoErr;                                                                                            \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsCplxToReal_##S(const C* s, T* re, T* im, int n) {                                     \
        SP_CHECK_PTRS(s, re, im);                                                                                      \
        SP_CHECK_LEN(n);                                                                                               \
        for (int i = 0; i < n; ++i) re[i] = s[i].re, im[i] = s[i].im;                                                  \
        return ippStsNoErr;                                                                                            \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsConj_##S(const C* s, C* d, int n) {                                                   \
        return Map1(s, d, n, [](C z) { return C{z.re, -z.im}; });                                                      \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsConj_##S##_I(C* sd, int n) {                                                          \
        return Map1<C>(sd, sd, n, [](C z) { return C{z.re, -z.im}; });                                                 \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsConjFlip_##S(const C* s, C* d, int n) {                                               \
        SP_CHECK_PTRS(s, d);                                                                                           \
        SP_CHECK_LEN(n);                                                                                               \
        std::vector<C> t(s, s + n);                                                                                    \
        for (int i = 0; i < n; ++i) d[i] = C{t[n - 1 - i].re, -t[n - 1 - i].im};                                       \
        return ippStsNoErr;                                                                                            \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsConjCcs_##S(const T* s, C* d, int n) { return ConjExpand(s, d, n, TPacking::CCS); }   \
    SP_API IppStatus SP_CALL ippsConjPack_##S(const T* s, C* d, int n) { return ConjExpand(s, d, n, TPacking::Pack); } \
    SP_API IppStatus SP_CALL ippsConjPerm_##S(const T* s, C* d, int n) { return ConjExpand(s, d, n, TPacking::Perm); } \
    SP_API IppStatus SP_CALL ippsConjCcs_##S##_I(C* sd, int n) { return ConjExpandInPlace<T>(sd, n, TPacking::CCS); }  \
    SP_API IppStatus SP_CALL ippsConjPack_##S##_I(C* sd, int n) {                                                      \
        return ConjExpandInPlace<T>(sd, n, TPacking::Pack);                                                            \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsConjPerm_##S##_I(C* sd, int n) { return ConjExpandInPlace<T>(sd, n, TPacking::Perm); }
SP_COMPLEX_TYPES(SP_DEF_CPLX)

#define SP_DEF_MINMAX1(S, T)                                                                         \
    SP_API IppStatus SP_CALL ippsMax_##S(const T* s, int n, T* m) { return Extreme(s, n, m, true); } \
    SP_API IppStatus SP_CALL ippsMin_##S(const T* s, int n, T* m) { return Extreme(s, n, m, false); }
SP_MINMAX1_TYPES(SP_DEF_MINMAX1)
#define SP_DEF_MINMAX2(S, T) \
    SP_API IppStatus SP_CALL ippsMinMax_##S(const T* s, int n, T* lo, T* hi) { return MinMax(s, n, lo, hi); }
SP_MINMAX2_TYPES(SP_DEF_MINMAX2)
SP_API IppStatus SP_CALL ippsMaxAbs_16s(const Ipp16s* s, int n, Ipp16s* m) { return ExtremeAbs(s, n, m, true); }
// |INT32_MIN| is computed in int64_t and clamped to 2147483647.
SP_API IppStatus SP_CALL ippsMaxAbs_32s(const Ipp32s* s, int n, Ipp32s* m) { return ExtremeAbs(s, n, m, true); }
SP_API IppStatus SP_CALL ippsMinAbs_16s(const Ipp16s* s, int n, Ipp16s* m) { return ExtremeAbs(s, n, m, false); }
SP_API IppStatus SP_CALL ippsMinAbs_32s(const Ipp32s* s, int n, Ipp32s* m) { return ExtremeAbs(s, n, m, false); }

// GetBufSize reports the same N * 16 + kAlign bytes as the bufferSize from GetSize. The hint
// arguments and Init's last buffer pointer are not used.
#define SP_DEF_FFT(S, T)                                                                                               \
    SP_API IppStatus SP_CALL ippsFFTGetSize_R_##S(int order, int flag, IppHintAlgorithm, int* specSize,                \
                                                  int* specBufferSize, int* bufferSize) {                              \
        return FftSizes(order, flag, specSize, specBufferSize, bufferSize);                                            \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsFFTInit_R_##S(IppsFFTSpec_R_##S** spec, int order, int flag, IppHintAlgorithm,        \
                                               Ipp8u* memory, Ipp8u*) {                                                \
        return FftInit<T>(reinterpret_cast<void**>(spec), order, flag, memory);                                        \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsFFTInitAlloc_R_##S(IppsFFTSpec_R_##S** spec, int order, int flag, IppHintAlgorithm) { \
        return FftInitAlloc(reinterpret_cast<void**>(spec), order, flag);                                              \
    }                                                                                                                  \
    SP_API IppStatus SP_CALL ippsFFTFree_R_##S(IppsFFTSpec_R_##S* spec) { return FftFree(spec); }                      \
    SP_API IppStatus SP_CALL ippsFFTGetBufSize_R_##S(const IppsFFTSpec_R_##S* specPtr, int* bufferSize) {              \
        SP_CHECK_PTRS(specPtr, bufferSize);                                                                            \
        const TFftSpec* s = SpecOf(specPtr);                                                                           \
        if (!s) return ippStsBadArgErr;                                                                                \
        *bufferSize = static_cast<int>(s->N * sizeof(std::complex<double>) + kAlign);                                  \
        return ippStsNoErr;                                                                                            \
    }                                                                                                                  \
    SP_DEF_FFT_DIR(S, T, Fwd_RToPerm, FftForward, Perm)                                                                \
    SP_DEF_FFT_DIR(S, T, Fwd_RToPack, FftForward, Pack)                                                                \
    SP_DEF_FFT_DIR(S, T, Fwd_RToCCS, FftForward, CCS)                                                                  \
    SP_DEF_FFT_DIR(S, T, Inv_PermToR, FftInverse, Perm)                                                                \
    SP_DEF_FFT_DIR(S, T, Inv_PackToR, FftInverse, Pack)                                                                \
    SP_DEF_FFT_DIR(S, T, Inv_CCSToR, FftInverse, CCS)
// The _I forms pass one array as src and dst, which FftForward and FftInverse allow because they
// read all input before writing.
#define SP_DEF_FFT_DIR(S, T, D, F, P)                                                                               \
    SP_API IppStatus SP_CALL ippsFFT##D##_##S(const T* src, T* dst, const IppsFFTSpec_R_##S* spec, Ipp8u* buffer) { \
        return F<T>(src, dst, spec, buffer, TPacking::P);                                                           \
    }                                                                                                               \
    SP_API IppStatus SP_CALL ippsFFT##D##_##S##_I(T* srcDst, const IppsFFTSpec_R_##S* spec, Ipp8u* buffer) {        \
        return F<T>(srcDst, srcDst, spec, buffer, TPacking::P);                                                     \
    }
SP_REAL_TYPES(SP_DEF_FFT)

SP_API IppStatus SP_CALL ippsConvBiased_32f(const Ipp32f* a, int na, const Ipp32f* b, int nb, Ipp32f* d, int nd,
                                            int bias) {
    SP_CHECK_PTRS(a, b, d);
    if (na <= 0 || nb <= 0 || nd <= 0) return ippStsSizeErr;
    // Output n sums a[k] * b[n + bias - k], skipping terms whose b index falls outside 0..nb-1,
    // with the index formed in int64_t. With bias 0 and nd = na + nb - 1, this matches ippsConv.
    for (int n = 0; n < nd; ++n) {
        double s = 0;
        for (int k = 0; k < na; ++k) {
            int64_t j = int64_t{n} + bias - k;
            if (j >= 0 && j < nb) s += double(a[k]) * b[j];
        }
        d[n] = static_cast<Ipp32f>(s);
    }
    return ippStsNoErr;
}
SP_API IppStatus SP_CALL ippsConvCyclic8x8_32f(const Ipp32f* x, const Ipp32f* h, Ipp32f* y) {
    SP_CHECK_PTRS(x, h, y);
    // Results go to a local array and are copied at the end, so y may be the same array as x or h.
    // (n - k + 8) % 8 keeps the index in 0..7; for n = 0 and k = 1 it picks h[7].
    Ipp32f out[8];
    for (int n = 0; n < 8; ++n) {
        double s = 0;
        for (int k = 0; k < 8; ++k) s += double(x[k]) * h[(n - k + 8) % 8];
        out[n] = static_cast<Ipp32f>(s);
    }
    std::copy_n(out, 8, y);
    return ippStsNoErr;
}
// The same cyclic convolution over four points, with real x and complex h summed in complex
// double.
SP_API IppStatus SP_CALL ippsConvCyclic4x4_32f32fc(const Ipp32f* x, const Ipp32fc* h, Ipp32fc* y) {
    SP_CHECK_PTRS(x, h, y);
    Ipp32fc out[4];
    for (int n = 0; n < 4; ++n) {
        std::complex<double> s = 0;
        for (int k = 0; k < 4; ++k)
            s += double(x[k]) * std::complex<double>(h[(n - k + 4) % 4].re, h[(n - k + 4) % 4].im);
        out[n] = Ipp32fc{static_cast<Ipp32f>(s.real()), static_cast<Ipp32f>(s.imag())};
    }
    std::copy_n(out, 4, y);
    return ippStsNoErr;
}
