/*
 * Performs in-place real-input split-radix FFTs of a power-of-two size. Make precomputes a
 * bit-reversal table and cos/sin of 2pi*k/N and of three times that angle for k < N/8. Forward
 * permutes the input and then runs ForwardAt recursively; Inverse runs InverseAt and then
 * permutes, the same steps in reverse order. Every recursion level reads the size-N tables with
 * stride N/n. The result is half-complex: x[k] holds the real part of bin k and x[n-k] its
 * imaginary part.
 */
#include "beat_analysis/dsp_layer_internal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace brevant {

// A size-n transform is built from the half of size n/2 over the even samples and two
// quarters of size n/4 over the samples 1 and 3 mod 4; after one bit-reversal every
// sub-transform already sits where its result belongs.

SplitRadix* SplitRadix::Make(std::int32_t size) {
    auto* s = new (std::nothrow) SplitRadix;
    if (!s) return nullptr;
    s->N_ = size;
    // At least one entry per table, because AllocFloats returns null for a count of zero; sizes 4
    // and 8 would otherwise fail.
    const std::int32_t eighth = size / 8 > 1 ? size / 8 : 1;
    s->rev_ = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(size)];
    s->cos1_ = AllocFloats(eighth);
    s->sin1_ = AllocFloats(eighth);
    s->cos3_ = AllocFloats(eighth);
    s->sin3_ = AllocFloats(eighth);
    // Every pointer was assigned just above, either valid or null, so the destructor can free a
    // partial set.
    if (!s->rev_ || !s->cos1_ || !s->sin1_ || !s->cos3_ || !s->sin3_) {
        delete s;
        return nullptr;
    }
    for (std::int32_t j = 0; j < size; ++j) s->rev_[j] = BitReversed(j, size);
    // Entry 0 is never written or read, since the butterfly loops start at k=1. The largest index
    // used is (n/8-1)*(N/n) = N/8 - N/n, below N/8.
    for (std::int32_t k = 1; k < size / 8; ++k) {
        const double a = 2.0 * kPi * k / size;
        s->cos1_[k] = static_cast<float>(std::cos(a));
        s->sin1_[k] = static_cast<float>(std::sin(a));
        s->cos3_[k] = static_cast<float>(std::cos(3.0 * a));
        s->sin3_[k] = static_cast<float>(std::sin(3.0 * a));
    }
    return s;
}

SplitRadix::~SplitRadix() {
    delete[] rev_;
    FreeFloats(cos1_);
    FreeFloats(sin1_);
    FreeFloats(cos3_);
    FreeFloats(sin3_);
}

void SplitRadix::Forward(float* x) const {
    Permute(x);
    ForwardAt(x, N_);
}

void SplitRadix::Inverse(float* x) const {
    InverseAt(x, N_);
    Permute(x);
}

void SplitRadix::Permute(float* x) const {
    for (std::int32_t j = 0; j < N_; ++j) {
        const std::int32_t r = static_cast<std::int32_t>(rev_[j]);
        // Swapping only when r > j exchanges each pair once; a second swap would undo the first.
        if (r > j) std::swap(x[j], x[r]);
    }
}

// Combines the size-n/2 transform of the even samples with the two size-n/4 transforms. Bins 0 and
// n/4 are handled first, then a loop over 1 <= k < n/8, then bin n/8 separately. At n=4 (e = 0)
// the function returns after the first block.
void SplitRadix::ForwardAt(float* x, std::int32_t n) const {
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
        // At k=0 both quarter results are real. Their sum goes to bins 0 and n/2, and their
        // difference becomes the imaginary part of bin n/4, stored at n - q = h + q.
        const float u0 = x[0], uq = x[q], z = x[h], z3 = x[h + q];
        const float sum = z + z3, diff = z - z3;
        x[0] = u0 + sum;
        x[h] = u0 - sum;
        x[q] = uq;
        x[h + q] = -diff;
    }
    if (e == 0) return;
    // An angle of 2pi*k/n equals 2pi*(k*stride)/N, so the size-N tables serve every level.
    const std::int32_t stride = N_ / n;
    for (std::int32_t k = 1; k < e; ++k) {
        const float c1 = cos1_[k * stride], s1 = sin1_[k * stride];
        const float c3 = cos3_[k * stride], s3 = sin3_[k * stride];
        const float urk = x[k], uik = x[h - k], urj = x[q - k], uij = x[q + k];
        const float zr = x[h + k], zi = x[h + q - k], wr = x[h + q + k], wi = x[n - k];
        // Multiplies (zr + i*zi) by (c1 - i*s1), the conjugate twiddle of a forward transform; br
        // and bi do the same with the 3k twiddle.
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

// Undoes ForwardAt in reverse order: first the combine step, then the recursion. There is no 1/2
// scaling, which is why explicit factors of 2 appear and why a round trip returns n times the
// input.
void SplitRadix::InverseAt(float* x, std::int32_t n) const {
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
        // Two times 1/sqrt(2): the factor 2 of the unscaled inverse merged with the pi/4 twiddle.
        const float root2 = 1.41421356f;
        const float x1r = x[e], x1i = x[n - e], x3r = x[h - e], x3i = x[h + e];
        const float sr = x1r - x3r, si = x1i + x3i;
        x[e] = x1r + x3r;
        x[h - e] = x1i - x3i;
        x[h + e] = root2 * (sr - si);
        x[h + q + e] = -root2 * (sr + si);
    }
    // Recursion comes after the split here, while ForwardAt recurses before combining.
    InverseAt(x, h);
    InverseAt(x + h, q);
    InverseAt(x + h + q, q);
}

}  // namespace brevant
