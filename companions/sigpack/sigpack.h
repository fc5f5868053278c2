/*
 * Declares a C-linkage vector signal-processing API: element typedefs, two-member complex structs,
 * status and mode constants, opaque FFT spec types and function prototypes. Most families are
 * declared by applying a per-operation declaration macro to an X-macro type list, so each list
 * entry expands into one suffixed function per operation; SP_DECL_COPY over SP_COPY_TYPES, for
 * example, yields ippsCopy_8u through ippsSet_64sc. Callers pass raw pointers and a length and get
 * an IppStatus back. FFT use needs a spec first, from InitAlloc or from GetSize followed by Init
 * into caller memory, and that spec is passed to every transform and freed with the matching Free
 * only when the library allocated it.
 */
#pragma once
// SIGPACK: a vector signal-processing library with the names, argument orders, calling
// convention (stdcall in 32-bit code) and status codes of the publicly documented signal
// functions it is named after. Families are written once, over their element types; the
// type lists below are the one place that says which members a family has.
#include <cstdint>

#ifdef _WIN32
// On Windows every SP_API function gets __stdcall, which 64-bit Windows compilers ignore;
// elsewhere the default convention applies, so callers should use these prototypes rather than
// redeclare the functions.
#define SP_CALL __stdcall
#else
#define SP_CALL
#endif
// extern "C" keeps names unmangled and rules out overloading, which is why every element type gets
// its own suffixed function name.
#define SP_API extern "C"

using Ipp8u = uint8_t;
using Ipp16s = int16_t;
using Ipp16u = uint16_t;
using Ipp32s = int32_t;
using Ipp32u = uint32_t;
using Ipp64s = int64_t;
using Ipp32f = float;
using Ipp64f = double;
// Complex values are the real part followed by the imaginary part; the tests fill an Ipp32fc array
// through a float pointer, so reordering these members would break that use.
struct Ipp16sc {
    Ipp16s re, im;
};
struct Ipp32sc {
    Ipp32s re, im;
};
struct Ipp64sc {
    Ipp64s re, im;
};
struct Ipp32fc {
    Ipp32f re, im;
};
struct Ipp64fc {
    Ipp64f re, im;
};
using IppStatus = int;
using IppRoundMode = int;
using IppHintAlgorithm = int;

// Zero is success and each error status listed here is negative; functions report failure only
// through these returns, so every call's result has to be checked.
enum : IppStatus {
    ippStsNoErr = 0,
    ippStsBadArgErr = -5,
    ippStsSizeErr = -6,
    ippStsNullPtrErr = -8,
    ippStsMemAllocErr = -9,
    ippStsFftOrderErr = -15,
    ippStsFftFlagErr = -16,
};
// Rounding modes for the _Sfs conversions: in the tests ippRndNear sends ties to the even
// neighbour (2.5 to 2, 3.5 to 4), ippRndFinancial sends them away from zero (2.5 to 3), and
// ippRndZero truncates (-2.7 to -2).
enum : IppRoundMode { ippRndZero = 0, ippRndNear = 1, ippRndFinancial = 2 };
// Normalisation choice for an FFT spec, fixed when the spec is created; although the values are
// separate bits, the tests expect the flag 3 to be rejected with ippStsFftFlagErr, so they are not
// combined.
enum : int {
    IPP_FFT_DIV_FWD_BY_N = 1,
    IPP_FFT_DIV_INV_BY_N = 2,
    IPP_FFT_DIV_BY_SQRTN = 4,
    IPP_FFT_NODIV_BY_ANY = 8,
};
// FFT orders are base-2 logarithms of the length (the tests use n = 1 << order), so order 27
// stands for 134217728 points; the tests expect order -1 to give ippStsFftOrderErr.
constexpr int kSigpackMaxFftOrder = 27;

// Left incomplete so callers can only hold and pass the pointers that the Init functions hand out.
struct IppsFFTSpec_R_32f;
struct IppsFFTSpec_R_64f;

// ---- Type lists: X(suffix, element type) ------------------------------------------------------
#define SP_COPY_TYPES(X)                                                                                           \
    X(8u, Ipp8u)                                                                                                   \
    X(16s, Ipp16s) X(16sc, Ipp16sc) X(32f, Ipp32f) X(32fc, Ipp32fc) X(64f, Ipp64f) X(64fc, Ipp64fc) X(32s, Ipp32s) \
        X(32sc, Ipp32sc) X(64s, Ipp64s) X(64sc, Ipp64sc)
// MINMAX1 drives separate Max and Min functions; MINMAX2 drives MinMax, which returns both in one
// call and also covers the unsigned types.
#define SP_MINMAX1_TYPES(X) X(32f, Ipp32f) X(64f, Ipp64f) X(16s, Ipp16s) X(32s, Ipp32s)
#define SP_MINMAX2_TYPES(X) \
    X(64f, Ipp64f) X(32f, Ipp32f) X(32s, Ipp32s) X(32u, Ipp32u) X(16s, Ipp16s) X(16u, Ipp16u) X(8u, Ipp8u)
// Complex entries carry a third argument, the component type, because functions such as
// ippsMagnitude take complex input but write real output.
#define SP_COMPLEX_TYPES(X) X(32fc, Ipp32fc, Ipp32f) X(64fc, Ipp64fc, Ipp64f)
// Each real entry needs a complex counterpart named by appending c, since SP_DECL_REAL pastes T##c
// to form the RealToCplx output type, so Ipp32f becomes Ipp32fc.
#define SP_REAL_TYPES(X) X(32f, Ipp32f) X(64f, Ipp64f)

// ---- Declarations ------------------------------------------------------------------------------
SP_API void* SP_CALL ippMalloc(int length);
// Releases blocks from ippMalloc, whose results the tests expect to be aligned to 64 bytes.
SP_API void SP_CALL ippFree(void* p);
SP_API IppStatus SP_CALL ippSetFlushToZero(int value, unsigned int* underflowMask);
SP_API IppStatus SP_CALL ippSetDenormAreZeros(int value);

// Interleave writes channels*len values, one sample from each channel in turn: channels {1,2} and
// {3,4} become {1,3,2,4}; Deinterleave splits them back into one array per channel.
SP_API IppStatus SP_CALL ippsInterleave_16s(const Ipp16s** src, int channels, int len, Ipp16s* dst);
SP_API IppStatus SP_CALL ippsInterleave_32f(const Ipp32f** src, int channels, int len, Ipp32f* dst);
SP_API IppStatus SP_CALL ippsDeinterleave_16s(const Ipp16s* src, int channels, int len, Ipp16s** dst);
SP_API IppStatus SP_CALL ippsDeinterleave_32f(const Ipp32f* src, int channels, int len, Ipp32f** dst);

// Suffixed variants of one base-10 logarithm; the tests check only A24, against std::log10 to
// float precision.
SP_API IppStatus SP_CALL ippsLog10_32f_A11(const Ipp32f* src, Ipp32f* dst, Ipp32s len);
SP_API IppStatus SP_CALL ippsLog10_32f_A21(const Ipp32f* src, Ipp32f* dst, Ipp32s len);
SP_API IppStatus SP_CALL ippsLog10_32f_A24(const Ipp32f* src, Ipp32f* dst, Ipp32s len);
SP_API IppStatus SP_CALL ippsLog10_64f_A50(const Ipp64f* src, Ipp64f* dst, Ipp32s len);
SP_API IppStatus SP_CALL ippsLog10_64f_A53(const Ipp64f* src, Ipp64f* dst, Ipp32s len);

// Four functions per element type. The tests show Move handling overlapping ranges (an array
// shifted forward by one within itself), Zero_32f returning ippStsSizeErr for length 0, and
// Copy_32f returning ippStsNullPtrErr for null pointers.
#define SP_DECL_COPY(S, T)                                                \
    SP_API IppStatus SP_CALL ippsCopy_##S(const T* src, T* dst, int len); \
    SP_API IppStatus SP_CALL ippsMove_##S(const T* src, T* dst, int len); \
    SP_API IppStatus SP_CALL ippsZero_##S(T* dst, int len);               \
    SP_API IppStatus SP_CALL ippsSet_##S(T value, T* dst, int len);
// Expands to 44 declarations, four for each of the 11 entries.
SP_COPY_TYPES(SP_DECL_COPY)

SP_API IppStatus SP_CALL ippsConvert_16s32f(const Ipp16s* src, Ipp32f* dst, int len);
SP_API IppStatus SP_CALL ippsConvert_32s64f(const Ipp32s* src, Ipp64f* dst, int len);
SP_API IppStatus SP_CALL ippsConvert_32s32f(const Ipp32s* src, Ipp32f* dst, int len);
// The _Sfs conversions scale by 2 to the power -scale, round per rnd and saturate to the target
// type: 10 with scale 1 gives 5, 3 with scale -2 gives 12, and 40000 clamps to 32767.
SP_API IppStatus SP_CALL ippsConvert_32f16s_Sfs(const Ipp32f* src, Ipp16s* dst, int len, IppRoundMode rnd, int scale);
SP_API IppStatus SP_CALL ippsConvert_64f32s_Sfs(const Ipp64f* src, Ipp32s* dst, int len, IppRoundMode rnd, int scale);
SP_API IppStatus SP_CALL ippsConvert_32f32s_Sfs(const Ipp32f* src, Ipp32s* dst, int len, IppRoundMode rnd, int scale);
SP_API IppStatus SP_CALL ippsConvert_32f64f(const Ipp32f* src, Ipp64f* dst, int len);
SP_API IppStatus SP_CALL ippsConvert_64f32f(const Ipp64f* src, Ipp32f* dst, int len);
SP_API IppStatus SP_CALL ippsConvert_16s32f_Sfs(const Ipp16s* src, Ipp32f* dst, int len, int scale);
SP_API IppStatus SP_CALL ippsConvert_16s64f_Sfs(const Ipp16s* src, Ipp64f* dst, int len, int scale);
SP_API IppStatus SP_CALL ippsConvert_32s32f_Sfs(const Ipp32s* src, Ipp32f* dst, int len, int scale);
SP_API IppStatus SP_CALL ippsConvert_32s64f_Sfs(const Ipp32s* src, Ipp64f* dst, int len, int scale);
SP_API IppStatus SP_CALL ippsConvert_32s16s_Sfs(const Ipp32s* src, Ipp16s* dst, int len, int scale);
// The 24s forms read or write the Ipp8u buffer as packed three-byte samples, so len counts samples
// and the buffer holds 3*len bytes; values outside 24 bits saturate, so 1 << 30 becomes 8388607.
SP_API IppStatus SP_CALL ippsConvert_24s32s(const Ipp8u* src, Ipp32s* dst, int len);
SP_API IppStatus SP_CALL ippsConvert_32s24s_Sfs(const Ipp32s* src, Ipp8u* dst, int len, int scale);
SP_API IppStatus SP_CALL ippsConvert_24s32f(const Ipp8u* src, Ipp32f* dst, int len);
SP_API IppStatus SP_CALL ippsConvert_32f24s_Sfs(const Ipp32f* src, Ipp8u* dst, int len, int scale);

// SwapBytes reverses the byte order inside each element; the 24u forms work on three-byte groups,
// so {1,2,3} becomes {3,2,1}.
SP_API IppStatus SP_CALL ippsSwapBytes_16u_I(Ipp16u* srcDst, int len);
SP_API IppStatus SP_CALL ippsSwapBytes_24u_I(Ipp8u* srcDst, int len);
SP_API IppStatus SP_CALL ippsSwapBytes_32u_I(Ipp32u* srcDst, int len);
SP_API IppStatus SP_CALL ippsSwapBytes_16u(const Ipp16u* src, Ipp16u* dst, int len);
SP_API IppStatus SP_CALL ippsSwapBytes_24u(const Ipp8u* src, Ipp8u* dst, int len);
SP_API IppStatus SP_CALL ippsSwapBytes_32u(const Ipp32u* src, Ipp32u* dst, int len);

// Elementwise arithmetic: one declaration macro per operation, applied to the members that exist.
#define SP_DECL_ADD(S, T) SP_API IppStatus SP_CALL ippsAdd_##S(const T* src1, const T* src2, T* dst, int len);
#define SP_DECL_ADD_I(S, T) SP_API IppStatus SP_CALL ippsAdd_##S##_I(const T* src, T* srcDst, int len);
#define SP_DECL_ADDC(S, T) SP_API IppStatus SP_CALL ippsAddC_##S(const T* src, T value, T* dst, int len);
#define SP_DECL_ADDC_I(S, T) SP_API IppStatus SP_CALL ippsAddC_##S##_I(T value, T* srcDst, int len);
#define SP_DECL_MUL(S, T) SP_API IppStatus SP_CALL ippsMul_##S(const T* src1, const T* src2, T* dst, int len);
#define SP_DECL_MUL_I(S, T) SP_API IppStatus SP_CALL ippsMul_##S##_I(const T* src, T* srcDst, int len);
#define SP_DECL_MULC(S, T) SP_API IppStatus SP_CALL ippsMulC_##S(const T* src, T value, T* dst, int len);
#define SP_DECL_MULC_I(S, T) SP_API IppStatus SP_CALL ippsMulC_##S##_I(T value, T* srcDst, int len);
#define SP_DECL_ADDPRODUCT(S, T) \
    SP_API IppStatus SP_CALL ippsAddProduct_##S(const T* src1, const T* src2, T* srcDst, int len);
// These lists decide which element types each arithmetic operation exists for; a declaration macro
// applied to a list declares one function per entry.
#define SP_ADD_TYPES(X) X(32f, Ipp32f) X(64f, Ipp64f) X(64fc, Ipp64fc)
#define SP_ADD_I_TYPES(X) X(64f, Ipp64f) X(64fc, Ipp64fc)
#define SP_ADDC_TYPES(X) X(32f, Ipp32f)
#define SP_MUL_TYPES(X) X(32f, Ipp32f) X(32fc, Ipp32fc) X(64f, Ipp64f) X(64fc, Ipp64fc)
#define SP_MULC_TYPES(X) X(32f, Ipp32f) X(64f, Ipp64f) X(64fc, Ipp64fc)
// The ADDC and MULC lists are each applied twice, for the out-of-place and _I forms, and MUL_TYPES
// also drives AddProduct, which adds src1*src2 into srcDst element by element.
SP_ADD_TYPES(SP_DECL_ADD)
SP_ADD_I_TYPES(SP_DECL_ADD_I)
SP_ADDC_TYPES(SP_DECL_ADDC)
SP_ADDC_TYPES(SP_DECL_ADDC_I)
SP_MUL_TYPES(SP_DECL_MUL)
SP_MUL_TYPES(SP_DECL_MUL_I)
SP_MULC_TYPES(SP_DECL_MULC)
SP_MULC_TYPES(SP_DECL_MULC_I)
SP_MUL_TYPES(SP_DECL_ADDPRODUCT)
SP_API IppStatus SP_CALL ippsAddProductC_32f(const Ipp32f* src, const Ipp32f value, Ipp32f* srcDst, int len);
// Only the 32f sum takes a hint argument; the tests pass 0.
SP_API IppStatus SP_CALL ippsSum_32f(const Ipp32f* src, int len, Ipp32f* sum, IppHintAlgorithm hint);
SP_API IppStatus SP_CALL ippsSum_64f(const Ipp64f* src, int len, Ipp64f* sum);

// MulPack multiplies two Pack-layout spectra bin by bin, treating the first and last values as
// real, so {2,1,1,3} times {5,2,-1,-2} gives {10,3,1,-6}. VectorRamp writes offset + slope*i with
// both taken as Ipp32f even for 64f, Tone carries its phase in and out through *phase, and
// RealToCplx accepts a null im and writes zero imaginary parts.
#define SP_DECL_REAL(S, T)                                                                                             \
    SP_API IppStatus SP_CALL ippsSqr_##S(const T* src, T* dst, int len);                                               \
    SP_API IppStatus SP_CALL ippsSqr_##S##_I(T* srcDst, int len);                                                      \
    SP_API IppStatus SP_CALL ippsMulPack_##S(const T* src1, const T* src2, T* dst, int len);                           \
    SP_API IppStatus SP_CALL ippsMulPack_##S##_I(const T* src, T* srcDst, int len);                                    \
    SP_API IppStatus SP_CALL ippsRealToCplx_##S(const T* re, const T* im, T##c* dst, int len);                         \
    SP_API IppStatus SP_CALL ippsTone_Direct_##S(T* dst, int len, T magn, T relFreq, T* phase, IppHintAlgorithm hint); \
    SP_API IppStatus SP_CALL ippsConv_##S(const T* src1, int len1, const T* src2, int len2, T* dst);                   \
    SP_API IppStatus SP_CALL ippsRandUniform_Direct_##S(T* dst, int len, T low, T high, unsigned int* seed);           \
    SP_API IppStatus SP_CALL ippsRandGauss_Direct_##S(T* dst, int len, T mean, T stdDev, unsigned int* seed);          \
    SP_API IppStatus SP_CALL ippsVectorRamp_##S(T* dst, int len, Ipp32f offset, Ipp32f slope);
SP_REAL_TYPES(SP_DECL_REAL)

#define SP_DECL_CPLX(S, C, T)                                                         \
    SP_API IppStatus SP_CALL ippsPhase_##S(const C* src, T* dst, int len);            \
    SP_API IppStatus SP_CALL ippsMagnitude_##S(const C* src, T* dst, int len);        \
    SP_API IppStatus SP_CALL ippsPowerSpectr_##S(const C* src, T* dst, int len);      \
    SP_API IppStatus SP_CALL ippsReal_##S(const C* src, T* re, int len);              \
    SP_API IppStatus SP_CALL ippsImag_##S(const C* src, T* im, int len);              \
    SP_API IppStatus SP_CALL ippsCplxToReal_##S(const C* src, T* re, T* im, int len); \
    SP_API IppStatus SP_CALL ippsConj_##S(const C* src, C* dst, int len);             \
    SP_API IppStatus SP_CALL ippsConj_##S##_I(C* srcDst, int len);                    \
    SP_API IppStatus SP_CALL ippsConjFlip_##S(const C* src, C* dst, int len);         \
    SP_API IppStatus SP_CALL ippsConjCcs_##S(const T* src, C* dst, int lenDst);       \
    SP_API IppStatus SP_CALL ippsConjCcs_##S##_I(C* srcDst, int lenDst);              \
    SP_API IppStatus SP_CALL ippsConjPack_##S(const T* src, C* dst, int lenDst);      \
    SP_API IppStatus SP_CALL ippsConjPack_##S##_I(C* srcDst, int lenDst);             \
    SP_API IppStatus SP_CALL ippsConjPerm_##S(const T* src, C* dst, int lenDst);      \
    SP_API IppStatus SP_CALL ippsConjPerm_##S##_I(C* srcDst, int lenDst);
SP_COMPLEX_TYPES(SP_DECL_CPLX)

#define SP_DECL_MINMAX1(S, T)                                            \
    SP_API IppStatus SP_CALL ippsMax_##S(const T* src, int len, T* max); \
    SP_API IppStatus SP_CALL ippsMin_##S(const T* src, int len, T* min);
SP_MINMAX1_TYPES(SP_DECL_MINMAX1)
#define SP_DECL_MINMAX2(S, T) SP_API IppStatus SP_CALL ippsMinMax_##S(const T* src, int len, T* min, T* max);
SP_MINMAX2_TYPES(SP_DECL_MINMAX2)
SP_API IppStatus SP_CALL ippsMaxAbs_16s(const Ipp16s* src, int len, Ipp16s* maxAbs);
SP_API IppStatus SP_CALL ippsMaxAbs_32s(const Ipp32s* src, int len, Ipp32s* maxAbs);
SP_API IppStatus SP_CALL ippsMinAbs_16s(const Ipp16s* src, int len, Ipp16s* minAbs);
SP_API IppStatus SP_CALL ippsMinAbs_32s(const Ipp32s* src, int len, Ipp32s* minAbs);

// SP_DECL_FFT uses SP_DECL_FFT_DIR before its definition below; that works because macros expand
// only at SP_REAL_TYPES(SP_DECL_FFT), after both exist. GetSize reports the byte counts for Init's
// caller memory, InitAlloc allocates instead, and Free returns ippStsBadArgErr for a spec placed
// in caller memory.
#define SP_DECL_FFT(S, T)                                                                                            \
    SP_API IppStatus SP_CALL ippsFFTGetSize_R_##S(int order, int flag, IppHintAlgorithm hint, int* specSize,         \
                                                  int* specBufferSize, int* bufferSize);                             \
    SP_API IppStatus SP_CALL ippsFFTInit_R_##S(IppsFFTSpec_R_##S** spec, int order, int flag, IppHintAlgorithm hint, \
                                               Ipp8u* specMemory, Ipp8u* specBuffer);                                \
    SP_API IppStatus SP_CALL ippsFFTInitAlloc_R_##S(IppsFFTSpec_R_##S** spec, int order, int flag,                   \
                                                    IppHintAlgorithm hint);                                          \
    SP_API IppStatus SP_CALL ippsFFTFree_R_##S(IppsFFTSpec_R_##S* spec);                                             \
    SP_API IppStatus SP_CALL ippsFFTGetBufSize_R_##S(const IppsFFTSpec_R_##S* spec, int* bufferSize);                \
    SP_DECL_FFT_DIR(S, T, Fwd_RToPerm)                                                                               \
    SP_DECL_FFT_DIR(S, T, Fwd_RToPack) SP_DECL_FFT_DIR(S, T, Fwd_RToCCS) SP_DECL_FFT_DIR(S, T, Inv_PermToR)          \
        SP_DECL_FFT_DIR(S, T, Inv_PackToR) SP_DECL_FFT_DIR(S, T, Inv_CCSToR)
// Each of the six directions gets an out-of-place and an _I form, so a real type has 12 transform
// functions plus five setup functions; the tests pass a null buffer and expect success.
#define SP_DECL_FFT_DIR(S, T, D)                                                                                   \
    SP_API IppStatus SP_CALL ippsFFT##D##_##S(const T* src, T* dst, const IppsFFTSpec_R_##S* spec, Ipp8u* buffer); \
    SP_API IppStatus SP_CALL ippsFFT##D##_##S##_I(T* srcDst, const IppsFFTSpec_R_##S* spec, Ipp8u* buffer);
SP_REAL_TYPES(SP_DECL_FFT)

SP_API IppStatus SP_CALL ippsConvBiased_32f(const Ipp32f* src1, int len1, const Ipp32f* src2, int len2, Ipp32f* dst,
                                            int dstLen, int bias);
// Fixed-size cyclic convolutions: an impulse at x[0] makes the 8x8 form return h, and moving it to
// x[1] rotates h by one, wrapping, so y[0] = h[7].
SP_API IppStatus SP_CALL ippsConvCyclic8x8_32f(const Ipp32f* x, const Ipp32f* h, Ipp32f* y);
SP_API IppStatus SP_CALL ippsConvCyclic4x4_32f32fc(const Ipp32f* x, const Ipp32fc* h, Ipp32fc* y);
