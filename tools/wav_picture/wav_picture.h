#pragma once
// A picture of a sound: its waveform over its spectrogram (log frequency, 30 Hz to half the
// rate, 100 dB below the loudest bin to the loudest), as RGB pixels.
#include <cstdint>
#include <string>
#include <vector>

struct TImage {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;  // rows top down, 3 bytes a pixel
    uint8_t* At(int x, int y) { return &Rgb[(static_cast<size_t>(y) * Width + x) * 3]; }
};

// mono: the samples (channels mixed); the waveform takes the top third.
TImage DrawSound(const std::vector<float>& mono, int rate, int width, int height);
// The spectrogram's row of a frequency (for tests): -1 outside the drawn range.
int SpectrogramRow(double hz, int rate, int height);

// An 8-bit RGB PNG; false with a reason.
bool WritePng(const TImage& image, const std::string& path, std::string& error);
