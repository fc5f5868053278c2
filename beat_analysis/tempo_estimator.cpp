/*
 * Estimates a tempo from a whole buffer of samples. TempoEstimator cuts the buffer into hop-spaced
 * frames and takes windowed FFT magnitudes. For each of up to three frequency bands, a
 * BandAnalyser turns successive spectra into a curve of spectral rises. Each curve is
 * autocorrelated through an FFT power spectrum. The band whose strongest lag stands out most
 * against its next rival gives the period, which is converted to beats per minute. GetTempo then
 * folds the result into 50 to 180; Create must come before Process, and Process before GetTempo.
 */
#include "beat_analysis/tempo_estimator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "beat_analysis/finite.h"

namespace brevant {

namespace {

// n > 0 keeps zero and negative values out, INT32_MIN included.
bool PowerOfTwo(std::int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// The band edges in Hz: lower edge (0 for the first band) and upper edge.
constexpr float kBandLow[TempoEstimator::kMaxBands] = {0.0f, 800.0f, 4000.0f};
// These upper edges are also the Nyquist limits that TempoEstimator::Create uses to drop bands the
// rate cannot reach.
constexpr float kBandHigh[TempoEstimator::kMaxBands] = {200.0f, 2200.0f, 15000.0f};

}  // namespace

// ---- Autocorrelator ----

std::int32_t Autocorrelator::Create(std::int32_t size, std::unique_ptr<Autocorrelator>* out) {
    // Cleared first, so *out is null on every failure. A partly built object is freed by its
    // destructor when a goes out of scope.
    out->reset();
    if (size < 2 || !PowerOfTwo(size)) return ERR_INVALID;
    std::unique_ptr<Autocorrelator> a(new (std::nothrow) Autocorrelator(size));
    if (!a) return ERR_NO_MEMORY;
    const std::int32_t rc = CreateRealFft(&a->fft_, size, WINDOW_NONE);
    if (rc != OK) return rc;
    a->buffer_ = Vectors().AllocVector(size);
    if (!a->buffer_) return ERR_NO_MEMORY;
    *out = std::move(a);
    return OK;
}

Autocorrelator::~Autocorrelator() {
    if (fft_) fft_->Destroy();
    Vectors().FreeVector(&buffer_);
}

void Autocorrelator::Transform(const float* input, std::int32_t n) {
    // Zero-pads the input to the buffer size; the forward transform, power spectrum and inverse
    // then leave the autocorrelation in buffer_. When size is at least 2n, as BandAnalyser
    // arranges, lags below n do not wrap around.
    Vectors().ZeroVector(buffer_, size_);
    std::memcpy(buffer_, input, sizeof(float) * static_cast<std::size_t>(std::min(n, size_)));
    fft_->Forward(buffer_);
    fft_->Power(buffer_);
    fft_->Inverse(buffer_);
}

// ---- BandAnalyser ----

void BandAnalyser::BinRange(std::int32_t index, std::int32_t frameSize, std::int32_t sampleRate, std::int32_t* lo,
                            std::int32_t* hi) {
    // For example, 44100 Hz over 2048 gives 21.53 Hz bins: band 0 covers bins 0 to 9, band 1
    // covers 37 − 1 = 36 to 102, and band 2 covers 185 to 697. The extra bin below the low edge
    // and the top bin serve only as neighbours in Rise.
    const float binWidth = static_cast<float>(sampleRate) / static_cast<float>(frameSize);
    std::int32_t l = index == 0 ? 0 : static_cast<std::int32_t>(std::floor(kBandLow[index] / binWidth + 0.5f)) - 1;
    // Rounding to bin 0 would otherwise give −1.
    if (l < 1) l = 0;
    std::int32_t h = static_cast<std::int32_t>(std::floor(kBandHigh[index] / binWidth + 0.5f));
    // Bins from frameSize / 2 on hold zeros after the magnitude step; never read past the frame.
    h = std::clamp(h, l, frameSize / 2);
    *lo = l;
    *hi = h;
}

std::int32_t BandAnalyser::Create(std::int32_t index, std::int32_t frameSize, std::int32_t sampleRate,
                                  std::int32_t frameCount, std::unique_ptr<BandAnalyser>* out) {
    out->reset();
    if (index < 0 || index >= TempoEstimator::kMaxBands || frameCount < 1) return ERR_INVALID;
    // Bounds pow2, and with it the autocorrelation size 2 * pow2.
    if (frameCount > (1 << 28)) return ERR_NO_MEMORY;  // the autocorrelation size would overflow
    std::unique_ptr<BandAnalyser> b(new (std::nothrow) BandAnalyser());
    if (!b) return ERR_NO_MEMORY;
    BinRange(index, frameSize, sampleRate, &b->lo_, &b->hi_);
    b->width_ = b->hi_ - b->lo_ + 1;
    b->frameCount_ = frameCount;
    std::int32_t pow2 = 1;
    while (pow2 < frameCount) pow2 <<= 1;
    const std::int32_t rc = Autocorrelator::Create(2 * pow2, &b->acf_);
    if (rc != OK) return rc;
    try {
        // Four rows of band magnitudes. The reservations cover the most peaks and harmonic lags
        // that Periodicity and Support can push, so Process does not grow them.
        b->history_.assign(4 * static_cast<std::size_t>(b->width_), 0.0f);
        b->peaks_.reserve(static_cast<std::size_t>(frameCount));
        b->harmonics_.reserve(static_cast<std::size_t>(frameCount) + frameCount / 25 + 2);
    } catch (const std::bad_alloc&) {
        return ERR_NO_MEMORY;
    }
    for (int r = 0; r < 4; ++r) b->rows_[r] = b->history_.data() + static_cast<std::size_t>(r) * b->width_;
    *out = std::move(b);
    return OK;
}

float BandAnalyser::Rise(const float* magnitudes, std::int32_t frame) {
    // Rotates the row pointers instead of copying: rows_[0] takes the new magnitudes and rows_[3]
    // is the oldest row.
    float* recycled = rows_[3];
    rows_[3] = rows_[2];
    rows_[2] = rows_[1];
    rows_[1] = rows_[0];
    rows_[0] = recycled;
    std::memcpy(rows_[0], magnitudes + lo_, sizeof(float) * static_cast<std::size_t>(width_));
    // The first two calls, for frames 1 and 2, give zero because fewer than three rows are filled.
    if (frame <= 2) return 0.0f;
    const float* h0 = rows_[0];
    const float* h1 = rows_[1];
    const float* h2 = rows_[2];
    const float* h3 = rows_[3];
    float rise = 0.0f;
    // The candidate is the bin in h1. It must exceed a reference made of its three neighbours two
    // frames before (h2) and itself three frames before (h3). The newest frame must also stay
    // above that reference across three bins, and then the larger of h1 and h0 above the reference
    // is added.
    for (std::int32_t j = 1; j + 1 < width_; ++j) {
        const float ref = std::max(std::max(h2[j - 1], h2[j]), std::max(h2[j + 1], h3[j]));
        const float floor3 = std::min(std::min(h0[j - 1], h0[j]), h0[j + 1]);
        if (h1[j] > ref && floor3 > ref) rise += std::max(h1[j], h0[j]) - ref;
    }
    return rise;
}

float BandAnalyser::Support(std::int32_t lag, bool listLags) {
    const float* a = acf_->buffer();
    // e is lag / 25 rounded up. The sub-multiples lag / e … lag / 2 and the multiples up to
    // frameCount − 1 are averaged, each taken as the max of three neighbouring values. For
    // example, lag 60 with 1000 frames uses 20 and 30, then 60 … 960, for 18 terms.
    const std::int32_t e = (lag + 24) / 25;
    const std::int32_t m = (frameCount_ - 1) / lag;
    if (listLags) harmonics_.clear();
    double sum = 0.0;
    auto add = [&](std::int32_t t) {
        sum += std::max(std::max(a[t - 1], a[t]), a[t + 1]);
        // Recorded in ascending lag order.
        if (listLags) harmonics_.push_back(t);
    };
    for (std::int32_t n = e; n >= 2; --n) add(lag / n);
    for (std::int32_t k = 1; k <= m; ++k) add(k * lag);
    const std::int32_t terms = e - 1 + m;
    return terms > 0 ? static_cast<float>(sum / terms) : 0.0f;
}

float BandAnalyser::Periodicity(const float* x) {
    const std::int32_t f = frameCount_;
    acf_->Transform(x, f);
    const float* a = acf_->buffer();

    // Peaks after the first local minimum, so the lobe around lag 0 is never taken for a period.
    peaks_.clear();
    // Skips to the first strict local minimum from lag 2; peaks are then the strict local maxima
    // up to f − 2.
    std::int32_t t = 2;
    while (t < f - 2 && !(a[t] < a[t - 1] && a[t] < a[t + 1])) ++t;
    for (; t <= f - 2; ++t)
        if (a[t] > a[t - 1] && a[t] > a[t + 1]) peaks_.push_back(Peak{t, a[t]});

    // Returns the lag of the largest positive peak, or the fallback when no peak is positive.
    auto highest = [this](std::int32_t fallback) {
        std::int32_t lag = fallback;
        float best = 0.0f;
        for (const Peak& p : peaks_)
            if (p.value > best) {
                best = p.value;
                lag = p.lag;
            }
        return lag;
    };

    lag_ = highest(0);
    if (lag_ <= 0) return 0.0f;  // no positive peak: no periodicity in this band
    const float x1 = Support(lag_, true);

    // Both peaks_ and harmonics_ ascend by lag, so one cursor walks them together. Peaks within
    // one lag of a recorded harmonic, lag_ itself included, are zeroed.
    std::size_t cursor = 0;
    for (Peak& p : peaks_) {
        if (cursor < harmonics_.size() && harmonics_[cursor] < p.lag) ++cursor;
        if (cursor < harmonics_.size() && std::abs(p.lag - harmonics_[cursor]) <= 1) {
            p.value = 0.0f;
            ++cursor;
        }
    }
    // Takes the support at the strongest remaining peak, or at lag_ again when none is left, which
    // makes the ratio 1.
    const float x2 = Support(highest(lag_), false);

    // The tiny addends keep a zero divisor from producing an infinite or NaN ratio. A NaN result
    // gives zero, and the result is clamped to the float range before narrowing.
    const double ratio = (static_cast<double>(x1) + 1e-37) / (static_cast<double>(x2) + 1e-37);
    if (std::isnan(ratio)) return 0.0f;
    return static_cast<float>(std::clamp(ratio, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// ---- TempoEstimator ----

std::int32_t TempoEstimator::Create(std::int32_t bandCount, std::int32_t frameSize, std::int32_t hop,
                                    std::int32_t sampleCount, std::int32_t sampleRate, TempoEstimator** out) {
    if (!out) return ERR_INVALID;
    *out = nullptr;
    if (frameSize < 4 || !PowerOfTwo(frameSize) || hop <= 0 || sampleCount < 0 || sampleRate <= 0) return ERR_INVALID;
    std::unique_ptr<TempoEstimator> e(new (std::nothrow) TempoEstimator());
    if (!e) return ERR_NO_MEMORY;

    // A band is kept only when the Nyquist frequency reaches its upper edge; for example, a 22050
    // Hz rate gives 11025 Hz and at most two bands.
    const double nyquist = sampleRate / 2.0;
    std::int32_t bands = std::clamp(bandCount, 0, kMaxBands);
    if (nyquist < 200.0)
        bands = 0;
    else if (nyquist < 2200.0)
        bands = std::min(bands, 1);
    else if (nyquist < 15000.0)
        bands = std::min(bands, 2);
    e->bandCount_ = bands;
    e->frameSize_ = frameSize;
    e->hop_ = hop;
    e->sampleCount_ = sampleCount;
    // For example, 441000 samples with frame 2048 and hop 256 give (441000 − 2048) / 256 = 1714
    // frames. The last frame read, index 1713, ends at sample 440576.
    e->frameCount_ = sampleCount >= frameSize ? (sampleCount - frameSize) / hop : 0;
    e->sampleRate_ = static_cast<float>(sampleRate);
    e->binWidth_ = e->sampleRate_ / static_cast<float>(frameSize);

    std::int32_t rc = CreateRealFft(&e->transform_, frameSize, WINDOW_BLACKMAN_N);
    if (rc != OK) return rc;
    e->work_ = Vectors().AllocVector(frameSize);
    if (!e->work_) return ERR_NO_MEMORY;
    // With no frames no band analysers are made, and Process returns before it would use them.
    if (e->frameCount_ >= 1) {
        for (std::int32_t b = 0; b < bands; ++b) {
            rc = BandAnalyser::Create(b, frameSize, sampleRate, e->frameCount_, &e->bands_[b]);
            if (rc != OK) return rc;
            try {
                e->bandOnsets_[b].assign(static_cast<std::size_t>(e->frameCount_), 0.0f);
            } catch (const std::bad_alloc&) {
                return ERR_NO_MEMORY;
            }
        }
    }
    *out = e.release();
    return OK;
}

void TempoEstimator::Destroy(TempoEstimator* estimator) { delete estimator; }

TempoEstimator::~TempoEstimator() {
    if (transform_) transform_->Destroy();
    Vectors().FreeVector(&work_);
}

void TempoEstimator::Process(const float* samples) {
    // Reset first, so any early return leaves the tempo at 0.
    tempo_ = 0.0f;
    best_ = 0;
    if (!samples || frameCount_ < 1 || bandCount_ == 0) return;

    const std::int32_t n = frameSize_;
    // Frame 0's spectrum never enters a band's history, so it is not transformed.
    for (std::int32_t i = 1; i < frameCount_; ++i) {
        std::memcpy(work_, samples + static_cast<std::size_t>(i) * hop_, sizeof(float) * static_cast<std::size_t>(n));
        transform_->Forward(work_);
        transform_->Magnitude(work_);
        transform_->ClampSmall(work_, n / 2);
        // Rise rotates each band's rows, so it must be called once per frame in frame order. Frame
        // i's rise lands at index i − 1, and the last entry stays zero.
        for (std::int32_t b = 0; b < bandCount_; ++b)
            bandOnsets_[b][static_cast<std::size_t>(i - 1)] = bands_[b]->Rise(work_, i);
    }

    float bestSalience = 0.0f;
    for (std::int32_t b = 0; b < bandCount_; ++b) {
        salience_[b] = bands_[b]->Periodicity(bandOnsets_[b].data());
        // >= lets a later band win ties, and a band can win even with zero salience.
        if (salience_[b] >= bestSalience) {
            bestSalience = salience_[b];
            best_ = b;
        }
    }
    const std::int32_t lag = bands_[best_]->lag();
    if (lag <= 0) return;  // no band found a period
    const double period = static_cast<double>(lag) * hop_;
    // Each band step doubles the factor. For example, lag 43 at hop 256 and 44100 Hz in band 0
    // gives a period of 11008 samples and 120 · 44100 / 11008 ≈ 480.7, which Fold halves down to
    // about 120.2.
    tempo_ = static_cast<float>(static_cast<double>(1 << best_) * 120.0 * sampleRate_ / period);
}

float TempoEstimator::Fold(float tempo) {
    // Values that IsPositiveFinite rejects give 0. Other values are halved above 180 and doubled
    // below 50, ending in [50, 180]; for example, 200 becomes 100 and 45 becomes 90.
    if (!IsPositiveFinite(tempo)) return 0.0f;
    while (tempo > 180.0f) tempo *= 0.5f;
    while (tempo < 50.0f) tempo *= 2.0f;
    return tempo;
}

float TempoEstimator::GetTempo() {
    // Stores the folded value, so later calls return it unchanged until Process runs again.
    tempo_ = Fold(tempo_);
    return tempo_;
}

}  // namespace brevant
