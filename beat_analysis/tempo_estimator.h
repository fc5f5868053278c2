#pragma once
// Offline tempo estimate over a block of mono audio (the analyser gives it the first 24 s).
// Each frame's magnitude spectrum is split into up to three bands (about 0-200 Hz, 800-2200 Hz,
// 4000-15000 Hz); each band's spectral rise over time is autocorrelated, and the band whose best
// lag is most strongly supported by its multiples and sub-multiples (against the best unrelated
// lag) gives the tempo.
//
// Use:
//   TempoEstimator* e = nullptr;
//   if (TempoEstimator::Create(3, 2048, 256, sampleCount, sampleRate, &e) == OK) {
//       e->Process(samples);          // sampleCount floats
//       float bpm = e->GetTempo();    // folded into [50, 180]; 0 when no periodicity was found
//       TempoEstimator::Destroy(e);
//   }
// Every buffer is made by Create; Process allocates nothing. Nothing throws.
#include <cstdint>
#include <memory>
#include <vector>

#include "beat_analysis/dsp_layer.h"
#include "beat_analysis/result_codes.h"

namespace brevant {

// A real FFT object of size M (a power of two) without window, turning a signal into its
// (unscaled) circular autocorrelation in place.
class Autocorrelator {
public:
    // OK, ERR_INVALID (size not a power of two >= 2) or ERR_NO_MEMORY; *out null unless OK.
    static std::int32_t Create(std::int32_t size, std::unique_ptr<Autocorrelator>* out);
    ~Autocorrelator();
    Autocorrelator(const Autocorrelator&) = delete;
    Autocorrelator& operator=(const Autocorrelator&) = delete;

    std::int32_t size() const { return size_; }
    float* buffer() { return buffer_; }
    // Zero-pads input[0..n-1] (n <= size) into buffer(), then buffer() = its autocorrelation.
    void Transform(const float* input, std::int32_t n);

private:
    explicit Autocorrelator(std::int32_t size) : size_(size) {}
    std::int32_t size_;
    RealFft* fft_ = nullptr;
    float* buffer_ = nullptr;
};

// One frequency band: its spectrum history, its onset function's autocorrelation and its peaks.
class BandAnalyser {
public:
    struct Peak {
        std::int32_t lag;
        float value;
    };

    // Bins lo..hi of band `index` (0, 1, 2) for frames of frameSize at sampleRate.
    static void BinRange(std::int32_t index, std::int32_t frameSize, std::int32_t sampleRate, std::int32_t* lo,
                         std::int32_t* hi);

    // OK, ERR_INVALID or ERR_NO_MEMORY; frameCount >= 1.
    static std::int32_t Create(std::int32_t index, std::int32_t frameSize, std::int32_t sampleRate,
                               std::int32_t frameCount, std::unique_ptr<BandAnalyser>* out);

    std::int32_t lo() const { return lo_; }
    std::int32_t hi() const { return hi_; }
    std::int32_t lag() const { return lag_; }
    const Autocorrelator& autocorrelator() const { return *acf_; }

    // Takes the magnitudes of frame i (> 0) into the history; returns the band's rise.
    float Rise(const float* magnitudes, std::int32_t frame);
    // Periodicity of onset function x (frameCount values); sets lag() (0 when there is no peak,
    // and then the periodicity is 0).
    float Periodicity(const float* x);

private:
    BandAnalyser() = default;
    float Support(std::int32_t lag, bool listLags);

    std::int32_t lo_ = 0, hi_ = 0, width_ = 0;
    std::int32_t frameCount_ = 0;
    std::vector<float> history_;  // 4 rows of width_, newest row at rows_[0]
    float* rows_[4] = {};
    std::unique_ptr<Autocorrelator> acf_;
    std::vector<Peak> peaks_;  // capacity frameCount
    std::vector<std::int32_t> harmonics_;
    std::int32_t lag_ = 0;
};

class TempoEstimator {
public:
    static constexpr std::int32_t kMaxBands = 3;

    // bandCount: requested bands (at most 3; fewer at low sample rates). frameSize: a power of two
    // >= 4. hop > 0. sampleCount >= 0. sampleRate > 0. Returns OK, ERR_INVALID for bad arguments
    // or ERR_NO_MEMORY; *out is null unless OK.
    static std::int32_t Create(std::int32_t bandCount, std::int32_t frameSize, std::int32_t hop,
                               std::int32_t sampleCount, std::int32_t sampleRate, TempoEstimator** out);
    static void Destroy(TempoEstimator* estimator);  // null is fine

    // Analyses every frame of samples (sampleCount floats; null gives tempo 0) and sets the tempo.
    void Process(const float* samples);
    // The tempo folded into [50, 180] (halved while above 180, doubled while below 50); the folded
    // value is kept. 0 when there is no tempo.
    float GetTempo();
    // The fold GetTempo applies: 0 for a tempo that is not a positive number.
    static float Fold(float tempo);

    std::int32_t bandCount() const { return bandCount_; }
    std::int32_t frameCount() const { return frameCount_; }
    float rawTempo() const { return tempo_; }  // before folding (until GetTempo folds it)
    float salience(std::int32_t band) const { return salience_[band]; }
    std::int32_t bestBand() const { return best_; }
    const BandAnalyser& band(std::int32_t b) const { return *bands_[b]; }
    const float* bandOnsets(std::int32_t b) const { return bandOnsets_[b].data(); }

    ~TempoEstimator();
    TempoEstimator(const TempoEstimator&) = delete;
    TempoEstimator& operator=(const TempoEstimator&) = delete;

private:
    TempoEstimator() = default;

    std::int32_t bandCount_ = 0;
    std::int32_t frameSize_ = 0;
    std::int32_t hop_ = 0;
    std::int32_t sampleCount_ = 0;
    std::int32_t frameCount_ = 0;
    float sampleRate_ = 0.0f;
    float binWidth_ = 0.0f;
    RealFft* transform_ = nullptr;
    float* work_ = nullptr;
    std::vector<float> bandOnsets_[kMaxBands];
    float salience_[kMaxBands] = {};
    std::unique_ptr<BandAnalyser> bands_[kMaxBands];
    std::int32_t best_ = 0;
    float tempo_ = 0.0f;
};

}  // namespace brevant
