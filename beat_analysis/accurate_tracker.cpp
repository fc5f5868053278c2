/*
 * Turns streamed audio into a per-frame spectral-flux envelope, then analyses that envelope
 * offline for tempo, beats and meter. Process sums the channels and averages them down to roughly
 * 11025 Hz into a 512-sample ring. Every 128 decimated samples, Frame appends one record of
 * full-band and low-band flux to a buffer sized in Create. EstimateTempo and Track read only that
 * buffer: both build a normalised onset function, PulsePeriod picks a beat period by
 * autocorrelation, and DecodeBeats places beats along it. Track then trims the beats, times them
 * and groups them into bars. Reset clears the streaming state but keeps the running sample
 * counters.
 */
#include "beat_analysis/accurate_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "beat_analysis/dsp_layer.h"
#include "beat_analysis/result_codes.h"

namespace brevant {

namespace {

// Must stay a power of two: Process wraps the ring index with the mask kWindow - 1.
constexpr std::int32_t kWindow = 512;  // decimated samples, about 46 ms
// At 44100 Hz with decimation 4 this gives one frame per 512 input samples, about 86.13 frames per
// second.
constexpr std::int32_t kHop = 128;
constexpr std::int32_t kBins = kWindow / 2;
constexpr double kDecimatedRate = 11025.0;
// At 44100 Hz the bins are 21.53 Hz wide, so bins 1..9 form the low band.
constexpr double kLowBandHz = 200.0;
// Compression of the magnitudes: large enough that quiet and loud passages weigh alike.
constexpr float kCompression = 10.0f;
// PulsePeriod searches this range, and Track folds a given tempo into it by octaves.
constexpr double kMinBpm = 40.0, kMaxBpm = 240.0;
// A log-normal weight centred on 120 BPM with one octave as its spread: a pulse at 60 or 240 BPM
// keeps exp(-0.5), about 0.61, of its comb score.
constexpr double kPriorBpm = 120.0, kPriorOctaves = 1.0;
// Scales DecodeBeats' interval penalty: an interval of twice the period costs 50·(ln 2)², about
// 24, in units of the normalised onset function.
constexpr double kTightness = 50.0;
// The flux peaks when the onset is this far ahead of the window's centre (found with clicks).
constexpr double kOnsetLeadSeconds = -0.005;

// High-passed, rectified and normalised sum of both bands (the low band counts twice).
std::vector<float> OnsetFunction(const EventRecord* env, std::int32_t n, double fps) {
    // Only the value field of each record (the full-band flux) enters here. The prefix sums let
    // each moving mean cost two lookups.
    std::vector<float> raw(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
    std::vector<double> prefix(static_cast<std::size_t>(n) + 1, 0.0);
    for (std::int32_t t = 0; t < n; ++t) {
        raw[t] = env[t].value;
        prefix[t + 1] = prefix[t] + raw[t];
    }
    // Half-width of the moving mean, at least one frame. At 86.13 fps, lround(17.2) = 17, so the
    // mean spans up to 35 frames, and fewer near the ends where a and b are clipped.
    const std::int32_t half = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(0.2 * fps)));
    double sq = 0.0;
    for (std::int32_t t = 0; t < n; ++t) {
        const std::int32_t a = std::max(0, t - half), b = std::min(n, t + half + 1);
        const double mean = (prefix[b] - prefix[a]) / (b - a);
        // Subtracting the local mean and keeping only the positive part leaves the rises above the
        // surrounding level; sq accumulates them for the RMS.
        const double v = raw[t] - mean;
        out[t] = v > 0.0 ? static_cast<float>(v) : 0.0f;
        sq += static_cast<double>(out[t]) * out[t];
    }
    // Dividing by the RMS gives the function unit RMS, so scores compare across loudness. An
    // all-zero input stays zero because rms is 0, and max(1, n) avoids dividing by zero for n = 0.
    const double rms = std::sqrt(sq / std::max(1, n));
    if (rms > 0.0)
        for (float& v : out) v = static_cast<float>(v / rms);
    return out;
}

// A(lag) for lag = 0..maxLag: the mean product of the onset function with itself shifted.
std::vector<double> Autocorrelation(const std::vector<float>& o, std::int32_t maxLag) {
    const auto n = static_cast<std::int32_t>(o.size());
    // Holds maxLag + 2 entries so the smoothing below has a right neighbour at maxLag + 1. Lags at
    // or beyond n stay 0.
    std::vector<double> a(static_cast<std::size_t>(maxLag) + 2, 0.0);
    for (std::int32_t lag = 0; lag <= maxLag + 1 && lag < n; ++lag) {
        double s = 0.0;
        const float* x = o.data();
        const float* y = o.data() + lag;
        const std::int32_t m = n - lag;
        for (std::int32_t t = 0; t < m; ++t) s += static_cast<double>(x[t]) * y[t];
        // Dividing by the overlap m makes this a mean rather than a sum, so long lags are not
        // weakened by their shorter overlap.
        a[lag] = s / m;
    }
    // Played pulses wander by a frame or so: a peak split between two lags must still count.
    std::vector<double> smooth(a.size(), 0.0);
    // smooth[0] and the last entry stay 0, so At reads 0 at both ends.
    for (std::size_t i = 1; i + 1 < a.size(); ++i) smooth[i] = 0.25 * a[i - 1] + 0.5 * a[i] + 0.25 * a[i + 1];
    return smooth;
}

// Linear interpolation at a fractional lag: lag 21.25 gives 0.75·a[21] + 0.25·a[22]. A lag whose
// upper neighbour lies past the end reads as 0.
double At(const std::vector<double>& a, double lag) {
    const auto i = static_cast<std::size_t>(lag);
    if (i + 1 >= a.size()) return 0.0;
    const double f = lag - static_cast<double>(i);
    return a[i] * (1.0 - f) + a[i + 1] * f;
}

// Periodicity at a pulse: its lag and three multiples, the nearer ones weighing more.
double Comb(const std::vector<double>& a, double lag) {
    double s = 0.0;
    // Lags L, 2L, 3L and 4L are weighted 1, 1/2, 1/3 and 1/4.
    for (int k = 1; k <= 4; ++k) s += At(a, k * lag) / k;
    return s;
}

}  // namespace

namespace detail {

// At 86.13 fps minLag is 21 and maxLag is 130. The autocorrelation reaches 4·131 + 1 = 525, so
// Comb's fourth multiple of the longest lag (520) still lands inside it.
double PulsePeriod(const std::vector<float>& onset, double fps) {
    const auto minLag = static_cast<std::int32_t>(std::floor(fps * 60.0 / kMaxBpm));
    const auto maxLag = static_cast<std::int32_t>(std::ceil(fps * 60.0 / kMinBpm));
    const std::vector<double> a = Autocorrelation(onset, 4 * (maxLag + 1) + 1);
    // 43.07 frames at 86.13 fps.
    const double priorLag = fps * 60.0 / kPriorBpm;
    auto score = [&](double lag) {
        const double octaves = std::log2(lag / priorLag) / kPriorOctaves;
        return std::exp(-0.5 * octaves * octaves) * Comb(a, lag);
    };
    double best = 0.0, bestLag = 0.0;
    // Coarse scan in quarter-frame steps. Only a strictly better score replaces the best, so ties
    // keep the shorter lag. If no score is above 0, bestLag stays 0 and the function returns 0.
    for (double lag = std::max(2, minLag); lag <= maxLag; lag += 0.25) {
        const double s = score(lag);
        if (s > best) {
            best = s;
            bestLag = lag;
        }
    }
    if (bestLag == 0.0) return 0.0;
    // The multiples pin the period to a fraction of a frame.
    double fine = bestLag, fineScore = Comb(a, bestLag);
    for (int step = -25; step <= 25; ++step) {
        const double lag = bestLag + step * 0.01;
        const double s = Comb(a, lag);
        if (s > fineScore) {
            fineScore = s;
            fine = lag;
        }
    }
    return fine;
}

std::vector<std::int32_t> DecodeBeats(const std::vector<float>& onset, double period) {
    std::vector<std::int32_t> beats;
    const auto n = static_cast<std::int32_t>(onset.size());
    // The negated comparison also rejects a NaN period.
    if (n == 0 || !(period >= 2.0)) return beats;
    // Intervals from half to twice the period are allowed: period 43.07 gives lo 22 and hi 86. The
    // penalty is zero where d equals the period.
    const auto lo = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(period / 2)));
    const auto hi = static_cast<std::int32_t>(std::lround(2 * period));
    std::vector<double> penalty(static_cast<std::size_t>(hi) + 1, 0.0);
    for (std::int32_t d = lo; d <= hi; ++d) {
        const double l = std::log(d / period);
        penalty[d] = kTightness * l * l;
    }
    std::vector<double> score(static_cast<std::size_t>(n));
    std::vector<std::int32_t> back(static_cast<std::size_t>(n), -1);
    // score[t] is the best chain total ending with a beat at t, and back[t] is its predecessor or
    // -1.
    for (std::int32_t t = 0; t < n; ++t) {
        double best = 0.0;
        std::int32_t from = -1;
        // d ≤ t keeps the predecessor in range. The first candidate is always taken, so from is
        // set whenever any interval fits.
        for (std::int32_t d = lo; d <= hi && d <= t; ++d) {
            const double s = score[t - d] - penalty[d];
            if (from < 0 || s > best) {
                best = s;
                from = t - d;
            }
        }
        // A chain only continues where that pays; otherwise a beat starts one.
        if (from >= 0 && best > 0.0) {
            score[t] = onset[t] + best;
            back[t] = from;
        } else {
            score[t] = onset[t];
        }
    }
    // The last beat is the highest score among the final round(period) frames. end starts at n - 1
    // and only a strictly higher score replaces it.
    std::int32_t end = n - 1;
    for (std::int32_t t = std::max(0, n - static_cast<std::int32_t>(std::lround(period))); t < n; ++t)
        if (score[t] > score[end]) end = t;
    // Follows the back links until -1, then reverses them into ascending frame order.
    for (std::int32_t t = end; t >= 0; t = back[t]) beats.push_back(t);
    std::reverse(beats.begin(), beats.end());
    return beats;
}

}  // namespace detail

AccurateTracker::AccurateTracker(std::int32_t sampleRate, std::int32_t channelCount)
    : sampleRate_(sampleRate), channelCount_(channelCount) {}

std::int32_t AccurateTracker::Create(std::int32_t sampleRate, std::int32_t channelCount, AccurateTracker** out) {
    // A null out gives ERR_INVALID. A sampleRate below 11025 or a channelCount of 0 or less gives
    // ERR_NO_MEMORY, with *out left null.
    if (!out) return ERR_INVALID;
    *out = nullptr;
    if (sampleRate < 11025 || channelCount <= 0) return ERR_NO_MEMORY;
    auto* t = new (std::nothrow) AccurateTracker(sampleRate, channelCount);
    if (!t) return ERR_NO_MEMORY;
    // 44100 Hz gives lround(4.0) = 4, 48000 Hz gives lround(4.35) = 4 and 11025 Hz gives 1. Then
    // fps = 44100/(4·128) = 86.13.
    t->decimation_ = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(sampleRate / kDecimatedRate)));
    t->fps_ = static_cast<double>(sampleRate) / (t->decimation_ * kHop);
    // At 44100 Hz this is ceil(3600·86.13) + 1 = 310080 records.
    t->capacity_ = static_cast<std::int32_t>(std::ceil(kAccurateSeconds * t->fps_)) + 1;
    const VectorRoutines& v = Vectors();
    t->ring_ = static_cast<float*>(std::calloc(kWindow, sizeof(float)));
    t->frame_ = static_cast<float*>(std::calloc(kWindow, sizeof(float)));
    t->magnitude_ = static_cast<float*>(std::calloc(kBins, sizeof(float)));
    t->previous_ = static_cast<float*>(std::calloc(kBins, sizeof(float)));
    t->envelope_ = static_cast<EventRecord*>(std::malloc(sizeof(EventRecord) * static_cast<std::size_t>(t->capacity_)));
    if (!t->ring_ || !t->frame_ || !t->magnitude_ || !t->previous_ || !t->envelope_ ||
        v.CreateWindowedFft(&t->fft_, kWindow, 1, WINDOW_BLACKMAN_N) != OK) {
        // The destructor frees whichever buffers were allocated and skips fft_ while it is null.
        delete t;
        return ERR_NO_MEMORY;
    }
    *out = t;
    return OK;
}

AccurateTracker::~AccurateTracker() {
    if (fft_) Vectors().DestroyWindowedFft(&fft_);
    std::free(ring_);
    std::free(frame_);
    std::free(magnitude_);
    std::free(previous_);
    std::free(envelope_);
}

// ringPos_, decimatedCount_ and fedFrames_ are not reset, so positions after Reset continue from
// the earlier stream.
void AccurateTracker::Reset() {
    std::memset(ring_, 0, sizeof(float) * kWindow);
    std::memset(previous_, 0, sizeof(float) * kBins);
    pending_ = 0.0f;
    phase_ = 0;
    sinceFrame_ = 0;
    frameCount_ = 0;
}

void AccurateTracker::Process(const float* const* channels, std::int32_t frames) {
    // Each decimated sample is the mean of decimation_ input frames across all channels, e.g. 4·2
    // = 8 values for stereo. pending_, phase_ and sinceFrame_ carry over between calls, so the
    // block size does not change the output.
    const float scale = 1.0f / static_cast<float>(decimation_ * channelCount_);
    for (std::int32_t i = 0; i < frames; ++i) {
        float s = 0.0f;
        for (std::int32_t c = 0; c < channelCount_; ++c) s += channels[c][i];
        pending_ += s;
        if (++phase_ < decimation_) continue;
        ring_[ringPos_] = pending_ * scale;
        ringPos_ = (ringPos_ + 1) & (kWindow - 1);
        pending_ = 0.0f;
        phase_ = 0;
        ++decimatedCount_;
        if (++sinceFrame_ == kHop) {
            sinceFrame_ = 0;
            Frame();
        }
    }
    // Counts every input frame, including frames fed after the envelope is full.
    fedFrames_ += frames;
}

void AccurateTracker::Frame() {
    // Once the envelope is full, frames are dropped while Process keeps counting.
    if (frameCount_ >= capacity_) return;
    // Input-sample index of the window's middle. The first frame, at decimatedCount_ 128, gives
    // (128 - 256)·4 = -512, which is clamped to 0 below. Because the lead constant is negative,
    // position adds 0.005·sampleRate, i.e. 220.5 samples at 44100 Hz.
    const double centre = static_cast<double>(decimatedCount_ - kWindow / 2) * decimation_;
    const double position = centre - kOnsetLeadSeconds * sampleRate_;
    if (position > 2147483647.0) return;  // positions are int32
    // ring_ + ringPos_ is the oldest sample, so the two copies lay the ring out in time order.
    std::memcpy(frame_, ring_ + ringPos_, sizeof(float) * static_cast<std::size_t>(kWindow - ringPos_));
    std::memcpy(frame_ + (kWindow - ringPos_), ring_, sizeof(float) * static_cast<std::size_t>(ringPos_));
    fft_->ForwardMagnitude(magnitude_, frame_);
    const double binHz = sampleRate_ / static_cast<double>(decimation_) / kWindow;
    // At 44100 Hz, int(200/21.53) = 9.
    const auto lowBins = std::max<std::int32_t>(1, static_cast<std::int32_t>(kLowBandHz / binHz));
    float full = 0.0f, low = 0.0f;
    // Bin 0 is skipped. previous_ is updated for every bin, falling ones included, so each
    // difference is against the immediately preceding frame.
    for (std::int32_t k = 1; k < kBins; ++k) {
        const float l = std::log1p(kCompression * magnitude_[k]);
        const float d = l - previous_[k];
        previous_[k] = l;
        if (d <= 0.0f) continue;
        full += d;
        if (k <= lowBins) low += d;
    }
    // value holds the full-band flux, aux1 the low-band flux and aux2 stays 0.
    envelope_[frameCount_++] = EventRecord{position < 0.0 ? 0 : static_cast<std::int32_t>(position), full, low, 0.0f};
}

bool AccurateTracker::Assign(const EventRecord* records, std::int32_t count) {
    if (count < 0 || count > capacity_) return false;
    // memmove lets records overlap envelope_ itself, as when they come from Envelope().
    if (count > 0) std::memmove(envelope_, records, sizeof(EventRecord) * static_cast<std::size_t>(count));
    frameCount_ = count;
    return true;
}

float AccurateTracker::EstimateTempo() const {
    if (frameCount_ < kAccurateMinFrames) return 0.0f;
    const std::vector<float> o = OnsetFunction(envelope_, frameCount_, fps_);
    const double period = detail::PulsePeriod(o, fps_);
    // A period of 43.07 frames at 86.13 fps gives 120 BPM.
    return period > 0.0 ? static_cast<float>(60.0 * fps_ / period) : 0.0f;
}

AccurateBeats AccurateTracker::Track(float tempo) const {
    AccurateBeats r;
    const std::int32_t n = frameCount_;
    if (n < kAccurateMinFrames) return r;
    const std::vector<float> o = OnsetFunction(envelope_, n, fps_);
    // A held tempo far outside the pulse range is folded by octaves into it, which also bounds
    // the decoding's work per frame.
    double bpm = tempo;
    while (bpm > 0.0 && bpm < kMinBpm) bpm *= 2.0;
    while (bpm > kMaxBpm) bpm *= 0.5;
    // Folding examples: 30 becomes 60 and 300 becomes 150. A tempo of 0, a negative tempo or NaN
    // falls through to PulsePeriod.
    const double period = bpm > 0.0 ? 60.0 * fps_ / bpm : detail::PulsePeriod(o, fps_);
    if (!(period >= 2.0)) return r;
    std::vector<std::int32_t> frames = detail::DecodeBeats(o, period);

    // No beats in the silence before the music starts or after it ends.
    float peak = 0.0f;
    // A silent envelope has peak 0 and returns no beats.
    for (std::int32_t t = 0; t < n; ++t) peak = std::max(peak, envelope_[t].value);
    if (!(peak > 0.0f)) return r;
    std::int32_t first = 0, last = n - 1;
    while (first < n && envelope_[first].value < 0.05f * peak) ++first;
    while (last > first && envelope_[last].value < 0.05f * peak) --last;
    // Beats more than half a period before the first, or after the last, frame reaching 5% of the
    // peak are dropped.
    const auto margin = static_cast<std::int32_t>(period / 2);
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](std::int32_t t) { return t < first - margin || t > last + margin; }),
                 frames.end());
    if (frames.empty()) return r;

    float top = 0.0f;
    // Each weight is the beat's onset value over the strongest kept beat, capped at 1.
    for (std::int32_t t : frames) top = std::max(top, o[t]);
    const auto count = static_cast<std::int32_t>(frames.size());
    r.beats.resize(frames.size());
    std::vector<std::int32_t> intervals;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t t = frames[i];
        EventRecord& b = r.beats[i];
        b.position = envelope_[t].position;
        b.value = envelope_[t].value;
        b.aux2 = top > 0.0f ? std::min(1.0f, o[t] / top) : 0.0f;
    }
    // Intervals are in input samples between consecutive beat positions.
    for (std::int32_t i = 0; i + 1 < count; ++i) intervals.push_back(r.beats[i + 1].position - r.beats[i].position);
    const float nominal = static_cast<float>(60.0 * fps_ / period);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t gap = i + 1 < count ? intervals[i] : (i > 0 ? intervals[i - 1] : 0);
        // Each beat's tempo comes from the gap to the next beat; the last beat uses the gap before
        // it, and a lone beat or zero gap gets the nominal tempo. A gap of 22050 at 44100 Hz gives
        // 120 BPM.
        r.beats[i].aux1 = gap > 0 ? static_cast<float>(60.0 * sampleRate_ / gap) : nominal;
    }
    if (!intervals.empty()) {
        std::vector<std::int32_t> sorted = intervals;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        // For an even count, nth_element at size/2 picks the upper median.
        const std::int32_t median = sorted[sorted.size() / 2];
        // Beats sit on whole frames: the mean of the intervals near the median is finer than it.
        double sum = 0.0;
        std::int32_t used = 0;
        for (std::int32_t v : intervals)
            if (std::abs(v - median) <= median / 8) {
                sum += v;
                ++used;
            }
        // 60·sampleRate over the mean interval of the used beats.
        r.tempo = used > 0 && sum > 0.0 ? static_cast<float>(60.0 * sampleRate_ * used / sum) : nominal;
    } else {
        r.tempo = nominal;
    }

    // The meter whose bar position sets its beats most apart (accent on the low band).
    if (count >= 8) {
        // Each beat's accent is the strongest low-band flux within two frames of it.
        std::vector<double> accent(frames.size());
        double mean = 0.0;
        for (std::int32_t i = 0; i < count; ++i) {
            double a = 0.0;
            for (std::int32_t t = std::max(0, frames[i] - 2); t <= std::min(n - 1, frames[i] + 2); ++t)
                a = std::max<double>(a, envelope_[t].aux1);
            accent[i] = a;
            mean += a;
        }
        mean /= count;
        double bestContrast = 0.0;
        // For m from 2 to 4 and each phase p, contrast is the mean accent of every m-th beat from
        // p over the overall mean. A candidate must exceed the best so far by more than 2%, so
        // near ties keep the shorter meter and the earlier phase.
        for (std::int32_t m = 2; m <= 4; ++m) {
            for (std::int32_t p = 0; p < m; ++p) {
                double s = 0.0;
                std::int32_t k = 0;
                for (std::int32_t i = p; i < count; i += m, ++k) s += accent[i];
                const double contrast = mean > 0.0 && k > 0 ? s / k / mean : 0.0;
                // A longer bar must explain the accents clearly better than a shorter one.
                if (contrast > bestContrast * 1.02) {
                    bestContrast = contrast;
                    r.meter = m;
                    r.barPhase = p;
                }
            }
        }
        // If no bar grouping lifts accents at least 5% above the mean, no meter is reported.
        if (bestContrast < 1.05) {
            r.meter = 0;
            r.barPhase = -1;
        }
    }
    return r;
}

}  // namespace brevant
