/*
 * Picks the vector build from CPUID leaf 1 EDX: bit 26 gives SSE2, else bit 25 gives SSE, else
 * Generic; builds without GCC/Clang x86 cpuid support always get Generic.
 */
#include "beat_analysis/dsp_layer.h"

#include <cstdint>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))
#include <cpuid.h>
#define BREVANT_HAVE_CPUID 1
#endif

namespace brevant {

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

}  // namespace brevant
