#pragma once
// The accurate mode's tracker: a log-compressed spectral flux in two bands streamed into a
// buffer made at creation, then one offline pass that finds the tapped pulse (autocorrelation
// under a tempo prior), places one beat per pulse by dynamic programming and infers the meter.
#include <cstdint>
#include <vector>

#include "beat_analysis/event_list.h"

namespace brevant {

class WindowedFft;

constexpr std::int32_t kAccurateSeconds = 3600;             // envelope kept; later audio is not analysed
constexpr std::int32_t kAccurateMinFrames = 200;            // about 2.3 s of envelope before tracking
constexpr std::uint32_t kAccurateStateMagic = 0x43415242u;  // "BRAC"
// Where the specified mode keeps its first agent's beat: a NaN there makes that mode refuse it.
constexpr std::uint32_t kAccurateStateMark = 0x7FC0AC01u;

// The accurate mode's record in the agent block of a state (the rest of the block is zero).
struct AccurateStateBlock {
    std::uint32_t magic;
    std::uint32_t mark;
    std::int32_t meter;
    std::int32_t barPhase;
    float tempo;
};

// Outcome of one offline pass.
struct AccurateBeats {
    std::vector<EventRecord> beats;  // position, onset strength, tempo (BPM), weight (0..1)
    std::int32_t meter = 0;          // beats per bar, 0 when it cannot be inferred
    std::int32_t barPhase = -1;      // index of the first downbeat, -1 without a meter
    float tempo = 0.0f;              // BPM of the tracked pulse
};

class AccurateTracker {
public:
    // Everything the stream needs is allocated here; ERR_NO_MEMORY on any failure.
    static std::int32_t Create(std::int32_t sampleRate, std::int32_t channelCount, AccurateTracker** out);
    ~AccurateTracker();
    AccurateTracker(const AccurateTracker&) = delete;
    AccurateTracker& operator=(const AccurateTracker&) = delete;

    // Forgets the envelope; positions keep counting.
    void Reset();
    // Allocation-free.
    void Process(const float* const* channels, std::int32_t frames);
    // Replaces the envelope (records as Envelope hands them out); false when they do not fit.
    bool Assign(const EventRecord* records, std::int32_t count);

    const EventRecord* Envelope() const { return envelope_; }
    std::int32_t FrameCount() const { return frameCount_; }
    std::int32_t Capacity() const { return capacity_; }
    double FramesPerSecond() const { return fps_; }
    std::int64_t FedFrames() const { return fedFrames_; }

    // Tempo of the tapped pulse in BPM from the envelope, 0 when it is too short.
    float EstimateTempo() const;
    // Beats at the given tempo (estimated when not positive; folded by octaves into 40..240
    // BPM). Throws std::bad_alloc.
    AccurateBeats Track(float tempo) const;

private:
    AccurateTracker(std::int32_t sampleRate, std::int32_t channelCount);
    void Frame();

    std::int32_t sampleRate_;
    std::int32_t channelCount_;
    std::int32_t decimation_ = 1;
    double fps_ = 0.0;
    std::int64_t fedFrames_ = 0;
    std::int64_t decimatedCount_ = 0;
    std::int32_t phase_ = 0;  // input frames summed into the pending decimated sample
    float pending_ = 0.0f;
    std::int32_t ringPos_ = 0;
    std::int32_t sinceFrame_ = 0;
    float* ring_ = nullptr;   // last window of decimated samples, circular
    float* frame_ = nullptr;  // the window in order, then its spectrum
    float* magnitude_ = nullptr;
    float* previous_ = nullptr;  // last frame's compressed magnitudes
    WindowedFft* fft_ = nullptr;
    EventRecord* envelope_ = nullptr;  // position, full-band flux, low-band flux, 0
    std::int32_t frameCount_ = 0;
    std::int32_t capacity_ = 0;
};

// The offline steps on a plain onset function, for tests.
namespace detail {
// Beat period in frames of the strongest pulse under a log-normal prior around 120 BPM.
double PulsePeriod(const std::vector<float>& onset, double fps);
// Frame indices of one beat per period, by dynamic programming over the onset function.
std::vector<std::int32_t> DecodeBeats(const std::vector<float>& onset, double period);
}  // namespace detail

}  // namespace brevant
