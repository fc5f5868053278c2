#include "beat_analysis/onset_detector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define BREVANT_ONSET_SSE 1
#endif

namespace brevant {

namespace {

constexpr float kPiF = 3.1415927f;
constexpr float kThresholdFactor = 1.28f;
constexpr float kRatioLimit = 0.8f;
constexpr float kAcceptedRiseFactor = 0.7f;
constexpr float kLevelLimit = 4.0f;
constexpr float kAmplitudeFloor = 0.01f;
constexpr std::int32_t kMinSampleRate = 11025;
constexpr std::int32_t kOnsetCapacity = 8192;

std::int32_t Scaled(std::int32_t sampleRate, std::int64_t num, std::int64_t den) {
    return static_cast<std::int32_t>(num * sampleRate / den);
}

constexpr std::int32_t kGuard = 4;  // floats of zeros before and after each spectrum

// Sum in four interleaved lanes, added as (l0 + l2) + (l1 + l3): the vector and scalar
// forms give the same bits. n is a multiple of 4.
float LaneSum(const float* p, std::int32_t n) {
#if BREVANT_ONSET_SSE
    __m128 acc = _mm_setzero_ps();
    for (std::int32_t i = 0; i < n; i += 4) acc = _mm_add_ps(acc, _mm_loadu_ps(p + i));
    const __m128 t = _mm_add_ps(acc, _mm_movehl_ps(acc, acc));
    return _mm_cvtss_f32(_mm_add_ss(t, _mm_shuffle_ps(t, t, 1)));
#else
    float l[4] = {0, 0, 0, 0};
    for (std::int32_t i = 0; i < n; i += 4)
        for (int k = 0; k < 4; ++k) l[k] += p[i + k];
    return (l[0] + l[2]) + (l[1] + l[3]);
#endif
}

#if BREVANT_ONSET_SSE
// LaneSum of K frames a hop apart at once: K independent chains instead of one long one.
template <int K>
void LaneSums(const float* p, std::int32_t n, float* sums) {
    __m128 acc[K];
    for (int b = 0; b < K; ++b) acc[b] = _mm_setzero_ps();
    for (std::int32_t i = 0; i < n; i += 4)
        for (int b = 0; b < K; ++b) acc[b] = _mm_add_ps(acc[b], _mm_loadu_ps(p + b * OnsetDetector::kHop + i));
    for (int b = 0; b < K; ++b) {
        const __m128 t = _mm_add_ps(acc[b], _mm_movehl_ps(acc[b], acc[b]));
        sums[b] = _mm_cvtss_f32(_mm_add_ss(t, _mm_shuffle_ps(t, t, 1)));
    }
}

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::int32_t kSumBatch = 8;
#else
constexpr std::int32_t kSumBatch = 4;  // eight registers
#endif
#else
constexpr std::int32_t kSumBatch = 1;
#endif

// Largest of the first hop's samples, or 0 when none is positive.
float LeadPeak(const float* p) {
#if BREVANT_ONSET_SSE
    // Four chains; the maximum does not depend on the order.
    __m128 m0 = _mm_setzero_ps(), m1 = m0, m2 = m0, m3 = m0;
    for (std::int32_t i = 0; i < OnsetDetector::kHop; i += 16) {
        m0 = _mm_max_ps(m0, _mm_loadu_ps(p + i));
        m1 = _mm_max_ps(m1, _mm_loadu_ps(p + i + 4));
        m2 = _mm_max_ps(m2, _mm_loadu_ps(p + i + 8));
        m3 = _mm_max_ps(m3, _mm_loadu_ps(p + i + 12));
    }
    __m128 m = _mm_max_ps(_mm_max_ps(m0, m1), _mm_max_ps(m2, m3));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    return _mm_cvtss_f32(_mm_max_ss(m, _mm_shuffle_ps(m, m, 1)));
#else
    float peak = 0.0f;
    for (std::int32_t i = 0; i < OnsetDetector::kHop; ++i)
        if (p[i] > peak) peak = p[i];
    return peak;
#endif
}

float SinSquared(std::int32_t i, std::int32_t count) {
    // In double, so that every libm rounds the table to the same floats.
    const double s = std::sin((i + 1) * static_cast<double>(kPiF) / (count + 1));
    return static_cast<float>(s * s);
}

}  // namespace

OnsetDetector::OnsetDetector(std::int32_t sampleRate, std::int32_t channelCount)
    : sampleRate_(sampleRate), channelCount_(channelCount) {
    frameSize_ = sampleRate > 48000 ? 4096 : 2048;
    bins_ = frameSize_ / 2;
    ringCapacity_ = frameSize_ + kMaxBlock;
    historyLength_ = Scaled(sampleRate, 384, 256000) + 1;
    half_ = historyLength_ / 2;
    smoothingTaps_ = Scaled(sampleRate, 96, 256000);
    refractoryLength_ = Scaled(sampleRate, 120, 256000);
    minimumGap_ = Scaled(sampleRate, 50, 1000);
    lead_ = minimumGap_ / kHop;
    // The smoothed rise peaks (M - 1) / 2 hops after the raw rise, which comes when the attack
    // is near the middle of the frame. Where that delay is shorter than half a frame plus two
    // hops (low rates, and just above 48 kHz where the frame doubles), the lead window would end
    // before the attack and see only what precedes it; it then reaches that many frames further.
    const double reach = frameSize_ / 512.0 + 2.0 - (smoothingTaps_ - 1) / 2.0;
    leadExtension_ = reach > 0.0 ? static_cast<std::int32_t>(std::ceil(reach)) : 0;
    leadExtension_ = std::min(leadExtension_, half_);
    onsetOffset_ = Scaled(sampleRate, 11, 1000);
    statsInterval_ = Scaled(sampleRate, 6000, 1000);
}

OnsetDetector::~OnsetDetector() {
    if (vectors_) {
        if (fft_) vectors_->DestroyWindowedFft(&fft_);
        for (float** p : {&smoothing_, &refractory_, &ring_, &spectra_, &peakHistory_, &smoothingState_, &bandHistory_})
            vectors_->FreeVector(p);
    }
}

bool OnsetDetector::Allocate() {
    SelectVectorRoutines();
    vectors_ = &Vectors();
    const VectorRoutines& v = *vectors_;
    if (v.CreateWindowedFft(&fft_, frameSize_, 1, WINDOW_BLACKMAN_SYMMETRIC) != OK) return false;
    const std::int32_t peakLength = lead_ + half_;
    const std::int32_t stride = frameSize_ + 2 * kGuard;
    struct {
        float** p;
        std::int32_t n;
    } buffers[] = {
        {&smoothing_, smoothingTaps_},   {&refractory_, refractoryLength_}, {&ring_, ringCapacity_},
        {&spectra_, 3 * stride},         {&peakHistory_, peakLength},       {&smoothingState_, smoothingTaps_},
        {&bandHistory_, historyLength_},
    };
    for (auto& b : buffers) {
        *b.p = v.AllocVector(b.n);
        if (!*b.p) return false;
        v.ZeroVector(*b.p, b.n);
    }
    current_ = spectra_ + kGuard;
    previous_ = current_ + stride;
    older_ = previous_ + stride;
    for (std::int32_t i = 0; i < smoothingTaps_; ++i) smoothing_[i] = SinSquared(i, smoothingTaps_);
    for (std::int32_t i = 0; i < refractoryLength_; ++i)
        refractory_[i] = i < refractoryLength_ / 2 ? 1.0f : SinSquared(i, refractoryLength_);
    if (onsets_.Reserve(kOnsetCapacity) != OK) return false;
    onsets_.Clear();
    return true;
}

std::int32_t OnsetDetector::Create(std::int32_t sampleRate, std::int32_t channelCount, OnsetDetector** out) {
    if (!out) return ERR_INVALID;
    *out = nullptr;
    // Six seconds of samples must fit the int32 statistics interval.
    if (sampleRate < kMinSampleRate || std::int64_t{6000} * sampleRate / 1000 > INT32_MAX) return ERR_SAMPLE_RATE;
    if (channelCount <= 0) return ERR_CHANNELS;
    auto* d = new (std::nothrow) OnsetDetector(sampleRate, channelCount);
    if (!d) return ERR_NO_MEMORY;
    if (!d->Allocate()) {
        delete d;
        return ERR_NO_MEMORY;
    }
    *out = d;
    return OK;
}

void OnsetDetector::Destroy(OnsetDetector* detector) { delete detector; }

std::int32_t OnsetDetector::Process(const float* const* channels, std::int32_t frames) {
    if (frames < 0) return ERR_INVALID;
    if (!channels) {
        AnalyseFrames();
        return OK;
    }
    std::int32_t done = 0;
    while (done < frames) {
        // A block larger than the free space goes in pieces; the frames seen are the same.
        const std::int32_t room = ringCapacity_ - ringFill_;
        const std::int32_t chunk = std::min(frames - done, room);
        float* dst = ring_ + ringFill_;
        const std::size_t bytes = static_cast<std::size_t>(chunk) * sizeof(float);
        if (channels[0])
            std::memcpy(dst, channels[0] + done, bytes);
        else
            std::memset(dst, 0, bytes);
        for (std::int32_t c = 1; c < channelCount_; ++c) {
            const float* src = channels[c];
            if (!src) continue;
            src += done;
            for (std::int32_t i = 0; i < chunk; ++i) dst[i] += src[i];
        }
        ringFill_ += chunk;
        done += chunk;
        AnalyseFrames();
    }
    return OK;
}

void OnsetDetector::AnalyseFrames() {
    // Frames are read in place and the rest moved to the front once per block, which sees the
    // same samples as moving the ring after every hop.
    std::int32_t start = 0;
    const float n = static_cast<float>(frameSize_);
    while (ringFill_ - start >= frameSize_) {
        float sums[kSumBatch];
        std::int32_t count = 1;
#if BREVANT_ONSET_SSE
        if (ringFill_ - start >= frameSize_ + (kSumBatch - 1) * kHop) {
            LaneSums<kSumBatch>(ring_ + start, frameSize_, sums);
            count = kSumBatch;
        } else
#endif
            sums[0] = LaneSum(ring_ + start, frameSize_);
        for (std::int32_t b = 0; b < count; ++b) {
            AnalyseFrame(ring_ + start, sums[b] / n);
            start += kHop;
        }
    }
    if (start > 0) {
        ringFill_ -= start;
        std::memmove(ring_, ring_ + start, static_cast<std::size_t>(ringFill_) * sizeof(float));
    }
}

void OnsetDetector::AnalyseFrame(const float* frame, float mean) {
    ++frameCount_;
    const float peak = LeadPeak(frame);

    const std::int32_t peakLength = lead_ + half_;
    std::memmove(peakHistory_, peakHistory_ + 1, static_cast<std::size_t>(peakLength - 1) * sizeof(float));
    peakHistory_[peakLength - 1] = peak;

    fft_->ForwardMagnitude(current_, frame, mean);  // the frame less its mean, windowed
    current_[bins_] = 0.0f;                         // the right neighbour of the top bin, as the band edge wants

    float total = 0.0f;
    if (statsCounter_ > statsInterval_) {
        if (acceptedCount_ != 0.0f) {
            acceptedSum_ /= acceptedCount_;
            acceptedCount_ = 1.0f;
        }
        if (rejectedCount_ != 0.0f) {
            rejectedSum_ /= rejectedCount_;
            rejectedCount_ = 1.0f;
        }
        statsCounter_ = 0;
    }

    const float flux = BandRise();
    const std::int32_t M = smoothingTaps_;
    std::memmove(smoothingState_ + 1, smoothingState_, static_cast<std::size_t>(M - 1) * sizeof(float));
    smoothingState_[0] = flux;
    float y = 0.0f;
    for (std::int32_t j = 0; j < M; ++j) y += smoothingState_[j] * smoothing_[j];

    const std::int32_t H = historyLength_;
    const float h = static_cast<float>(H);
    runningMean_ = runningMean_ - bandHistory_[0] / h + y / h;
    std::memmove(bandHistory_, bandHistory_ + 1, static_cast<std::size_t>(H - 1) * sizeof(float));
    bandHistory_[H - 1] = y;

    const float score = PeakScore();
    if (score != 0.0f) total += score;

    if (frameCount_ > half_ && total != 0.0f && peakAmplitude_ > kAmplitudeFloor) {
        onsets_.Append(onsetPosition_, total);
        previousAmplitude_ = peakAmplitude_;
    }

    float* reuse = older_;
    older_ = previous_;
    previous_ = current_;
    current_ = reuse;
    statsCounter_ += kHop;
}

float OnsetDetector::BandRise() const {
    // Spectra are non-negative and have a zero on each side, so the edge bins' reference
    // max(old[lo], old[lo+1]) and max(old[hi-1], old[hi]) needs no special case.
    const float* cur = current_;
    const float* prev = previous_;
    const float* old = older_;
    const std::int32_t n = bins_;
#if BREVANT_ONSET_SSE
    __m128 acc = _mm_setzero_ps();
    for (std::int32_t i = 0; i < n; i += 4) {
        const __m128 ref =
            _mm_max_ps(_mm_max_ps(_mm_loadu_ps(old + i - 1), _mm_load_ps(old + i)), _mm_loadu_ps(old + i + 1));
        const __m128 a = _mm_load_ps(prev + i), b = _mm_load_ps(cur + i);
        const __m128 rises = _mm_cmpgt_ps(_mm_min_ps(a, b), ref);
        acc = _mm_add_ps(acc, _mm_and_ps(rises, _mm_sub_ps(_mm_max_ps(a, b), ref)));
    }
    const __m128 t = _mm_add_ps(acc, _mm_movehl_ps(acc, acc));
    return _mm_cvtss_f32(_mm_add_ss(t, _mm_shuffle_ps(t, t, 1)));
#else
    float l[4] = {0, 0, 0, 0};
    for (std::int32_t i = 0; i < n; i += 4)
        for (int k = 0; k < 4; ++k) {
            const std::int32_t j = i + k;
            const float ref = std::max(std::max(old[j - 1], old[j]), old[j + 1]);
            const float a = prev[j], b = cur[j];
            l[k] += std::min(a, b) > ref ? std::max(a, b) - ref : 0.0f;
        }
    return (l[0] + l[2]) + (l[1] + l[3]);
#endif
}

float OnsetDetector::PeakScore() {
    const float* b = bandHistory_;
    const float v = b[half_], left = b[half_ - 1], right = b[half_ + 1];
    if (v < left && v < right) localMin_ = v;
    if (!(v > left && v > right)) return 0.0f;

    const float thr = kThresholdFactor * runningMean_;
    const float ratio = thr != 0.0f ? v / thr : 0.0f;
    const float rise = v - localMin_;
    const float avgRejected = rejectedCount_ != 0.0f ? rejectedSum_ / rejectedCount_ : 0.0f;
    const float avgAccepted = acceptedCount_ != 0.0f ? acceptedSum_ / acceptedCount_ : 0.0f;

    float amp = 0.0f;
    for (std::int32_t i = 0; i < lead_ + leadExtension_; ++i)
        if (peakHistory_[i] > amp) amp = peakHistory_[i];
    peakAmplitude_ = amp;
    // Positions are int32 like the records; past that (13.5 h at 44.1 kHz) they stop growing.
    const std::int64_t position = static_cast<std::int64_t>(frameCount_ - half_) * kHop - onsetOffset_;
    onsetPosition_ = static_cast<std::int32_t>(std::min<std::int64_t>(position, INT32_MAX));
    const float level = (v != 0.0f ? lastPeakFlux_ / v : 0.0f) * peakAmplitude_ / previousAmplitude_;

    const bool accept = (v > thr && rise > avgRejected && level < kLevelLimit) ||
                        (ratio > kRatioLimit && rise > kAcceptedRiseFactor * avgAccepted);
    if (!accept) {
        rejectedSum_ += rise;
        rejectedCount_ += 1.0f;
        return 0.0f;
    }

    const float score = (0.8f * rise + v) / 2.0f;
    const std::int32_t frame = onsetPosition_ / kHop;
    const std::int32_t gap = frame - lastOnsetFrame_;
    if (gap >= 1 && gap <= refractoryLength_ && score < refractory_[gap - 1] * lastScore_) return 0.0f;

    lastScore_ = score;
    lastOnsetFrame_ = frame;
    lastPeakFlux_ = v;
    if (ratio > 1.0f) {
        acceptedSum_ += rise;
        acceptedCount_ += 1.0f;
    }
    return score;
}

std::int32_t OnsetDetector::Flush() {
    const std::int32_t target = frameCount_ + half_;
    const std::int32_t silence = frameSize_ + kHop;
    while (frameCount_ < target) {
        std::memset(ring_ + ringFill_, 0, static_cast<std::size_t>(silence) * sizeof(float));
        ringFill_ += silence;
        AnalyseFrames();
    }
    MergeAndNormalise();
    return OK;
}

void OnsetDetector::MergeAndNormalise() {
    const std::int32_t n = onsets_.Count();
    EventRecord* items = nullptr;
    onsets_.GetItems(&items);
    if (n <= 0 || !items) return;

    // A strength of zero or below is no onset; as a marker it would be taken for a finished cluster.
    for (std::int32_t i = 0; i < n; ++i)
        if (!(items[i].value > 0.0f)) items[i].value = 0.0f;

    std::int32_t remaining = n;
    std::int32_t best = 0;
    float maxSum = 0.0f;
    while (remaining > 0) {
        float m = 0.0f;
        bool found = false;
        for (std::int32_t i = 0; i < n; ++i)
            if (items[i].value > m) {
                best = i;
                m = items[i].value;
                found = true;
            }
        // Nothing left to merge; going on would overwrite the last cluster's sum.
        if (!found) break;
        const std::int32_t p = items[best].position;
        for (std::int32_t j = best - 1; j >= 0 && p - items[j].position < minimumGap_; --j) {
            m += items[j].value;
            items[j].value = 0.0f;
            --remaining;
        }
        for (std::int32_t j = best + 1; j < n && items[j].position - p < minimumGap_; ++j) {
            m += items[j].value;
            items[j].value = 0.0f;
            --remaining;
        }
        maxSum = std::max(maxSum, m);
        items[best].value = -m;
        --remaining;
    }

    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (!(items[i].value < 0.0f)) continue;
        const float strength = static_cast<float>(1.0 - std::exp(3.0 * static_cast<double>(items[i].value) / maxSum));
        items[kept++] = EventRecord{items[i].position, strength, 0.0f, 0.0f};
    }
    // Replace the contents without allocating: clear the tail, then drop it.
    const std::int32_t dropped = n - kept;
    if (dropped > 0) std::memset(items + kept, 0, static_cast<std::size_t>(dropped) * sizeof(EventRecord));
    for (std::int32_t i = 0; i < dropped; ++i) onsets_.RemoveLast();
}

}  // namespace brevant
