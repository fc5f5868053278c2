#pragma once
// The analysis state as the command line stores it: enough to track beats again without audio.
#include <cstdint>
#include <string>
#include <vector>

#include "beat_analysis/include/brevant.h"

namespace brevant_cli {

struct SavedState {
    std::int32_t sampleRate = 0;
    float tempo = 0.0f;
    float exponent = 1.0f;
    unsigned char agents[BREVANT_AGENT_BLOCK_SIZE] = {};
    std::vector<BrevantEventRecord> onsets;
};

// Little-endian: "BRVSTATE", u32 version 1, i32 rate, f32 tempo, f32 exponent, i32 onset count,
// the 252-byte agent block, then 16 bytes per onset.
std::vector<unsigned char> EncodeState(const SavedState& s);
// Refuses a short, long or malformed file with a message in *error.
bool DecodeState(const std::vector<unsigned char>& bytes, SavedState* s, std::string* error);

}  // namespace brevant_cli
