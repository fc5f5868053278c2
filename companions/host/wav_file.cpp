/*
 * Writes float WAV files in one pass. Open writes a header with zero sizes, Write appends
 * interleaved samples as they arrive, and Close seeks back to rewrite the header with the final
 * frame count. A failed write stays recorded in FFailed until the next Open, so Close reports it.
 */
#include "companions/host/wav_file.h"

#include <cstring>

namespace {

void Put32(uint8_t* p, uint32_t v) {
    // Little-endian order, low byte first.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// RIFF header, an 18-byte fmt chunk of IEEE floats, the fact chunk non-PCM data carries, data.
constexpr size_t kHeaderSize = 12 + 8 + 18 + 12 + 8;

// For 1000 stereo frames at 44100 Hz: 8000 data bytes, RIFF size 58-8+8000 = 8050, byte rate
// 352800, block align 8, and 1000 in the fact chunk.
void Header(uint8_t* h, int32_t rate, int32_t channels, int64_t frames) {
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 4);
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, static_cast<uint32_t>(kHeaderSize - 8 + dataBytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 18);
    Put16(h + 20, 3);  // IEEE float
    Put16(h + 22, static_cast<uint16_t>(channels));
    Put32(h + 24, static_cast<uint32_t>(rate));
    Put32(h + 28, static_cast<uint32_t>(rate * channels * 4));
    Put16(h + 32, static_cast<uint16_t>(channels * 4));
    Put16(h + 34, 32);
    // A size of 0 for extra bytes closes the 18-byte fmt chunk.
    Put16(h + 36, 0);
    std::memcpy(h + 38, "fact", 4);
    Put32(h + 42, 4);
    Put32(h + 46, static_cast<uint32_t>(frames));
    std::memcpy(h + 50, "data", 4);
    Put32(h + 54, dataBytes);
}

}  // namespace

// Close's result is lost here; callers that need it call Close first.
TWavWriter::~TWavWriter() { Close(); }

bool TWavWriter::Open(const std::string& path, int32_t rate, int32_t channels, std::string& error) {
    // Reopening closes any open file first, finishing its header.
    Close();
    FFile = std::fopen(path.c_str(), "wb");
    if (!FFile) {
        error = "cannot write " + path;
        return false;
    }
    FChannels = channels;
    FFrames = 0;
    FFailed = false;
    uint8_t h[kHeaderSize];
    Header(h, rate, channels, 0);
    FFailed = std::fwrite(h, 1, sizeof h, FFile) != sizeof h;
    // The rate goes into the final header too.
    FRate = rate;
    return !FFailed;
}

bool TWavWriter::Write(const float* frames, int32_t count) {
    // A count of zero or less writes nothing and succeeds only if a file is open.
    if (!FFile || count <= 0) return FFile != nullptr;
    const size_t n = static_cast<size_t>(count) * static_cast<size_t>(FChannels);
    // Little-endian floats are the file's own layout on every machine we build for.
    if (std::fwrite(frames, sizeof(float), n, FFile) != n) FFailed = true;
    // Frames are counted even when the write fails, since FFailed already marks the file bad.
    FFrames += count;
    return !FFailed;
}

bool TWavWriter::Close() {
    // Closing an unopened or already closed writer succeeds and writes nothing.
    if (!FFile) return true;
    uint8_t h[kHeaderSize];
    Header(h, FRate, FChannels, FFrames);
    if (std::fseek(FFile, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, FFile) != sizeof h) FFailed = true;
    if (std::fclose(FFile) != 0) FFailed = true;
    FFile = nullptr;
    return !FFailed;
}
