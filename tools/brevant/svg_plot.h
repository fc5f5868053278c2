#pragma once
// A picture of a beat grid: the waveform's envelope, the onsets with their strengths and the
// beats with their weights, along a time axis. A person checks a grid by looking at it.
#include <cstdint>
#include <string>
#include <vector>

#include "beat_analysis/include/brevant.h"

namespace brevant_cli {

// Per-column minimum and maximum of the channel mean; filled while the audio streams by.
class Envelope {
public:
    Envelope(std::int64_t totalFrames, std::int32_t columns);
    void Add(const float* mono, std::int32_t frames);
    std::int64_t framesPerColumn() const { return perColumn_; }
    const std::vector<float>& low() const { return low_; }
    const std::vector<float>& high() const { return high_; }

private:
    std::int64_t perColumn_;
    std::int64_t seen_ = 0;
    std::vector<float> low_, high_;
};

struct PlotInput {
    std::string title;
    std::int32_t sampleRate = 44100;
    std::int64_t totalFrames = 0;        // length of the time axis
    const Envelope* envelope = nullptr;  // none when tracking from a saved state
    std::vector<BrevantEventRecord> onsets;
    std::vector<BrevantBeatInfo> beats;
    float tempo = 0.0f;
    std::int32_t barPhase = -1;
};

std::string RenderSvg(const PlotInput& in);

}  // namespace brevant_cli
