// The plain loops a voice uses when no vector library is bound.
#include "companions/drum_engine/drum_synth.h"

namespace {

void PlainZero(float* dst, int count) {
    for (int i = 0; i < count; ++i) dst[i] = 0;
}
void PlainAdd(const float* src, float* srcDst, int count) {
    for (int i = 0; i < count; ++i) srcDst[i] += src[i];
}

}  // namespace

const TVectorOps& PlainVectorOps() {
    static const TVectorOps kOps = {PlainZero, PlainAdd};
    return kOps;
}
