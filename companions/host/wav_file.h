#pragma once
// Writes stereo (or any channel count) float32 WAV files as blocks arrive. Portable.
#include <cstdint>
#include <cstdio>
#include <string>

class TWavWriter {
public:
    TWavWriter() = default;
    ~TWavWriter();
    TWavWriter(const TWavWriter&) = delete;
    TWavWriter& operator=(const TWavWriter&) = delete;

    // false with a one-line reason.
    bool Open(const std::string& path, int32_t rate, int32_t channels, std::string& error);
    // Interleaved frames.
    bool Write(const float* frames, int32_t count);
    // Puts the sizes into the header; false when any write failed.
    bool Close();
    int64_t Frames() const { return FFrames; }

private:
    std::FILE* FFile = nullptr;
    int32_t FChannels = 0, FRate = 0;
    int64_t FFrames = 0;
    bool FFailed = false;
};
