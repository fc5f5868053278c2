/*
 * Draws a sound as an RGB image: a waveform in the top third, one grey separator row, then a
 * spectrogram with log-spaced rows below. Each waveform column paints the span between the lowest
 * and highest sample of its slice of the sound. Each spectrogram column takes one windowed
 * transform of kFftSize samples centred on the column's time, and the loudest bin of all columns
 * sets the 0 dB reference. Each row then shows, per column, the strongest bin in its frequency
 * band through the Heat colour ramp. SpectrogramRow repeats the row layout and log scale so a
 * caller can find a frequency's row.
 */
#include "tools/wav_picture/wav_picture.h"

#include <algorithm>
#include <cmath>

#include "beat_analysis/dsp_layer.h"

namespace {

constexpr int kFftSize = 2048;
constexpr double kLowHz = 30;
// Levels this many dB or more below the loudest bin get the darkest colour.
constexpr double kRangeDb = 100;

int WaveHeight(int height) { return height / 3; }

// Dark blue through violet and orange to pale yellow.
void Heat(double t, uint8_t* px) {
    static const double stops[][3] = {{8, 8, 24}, {60, 20, 110}, {190, 50, 90}, {250, 150, 40}, {255, 250, 200}};
    // Scaling to 0..4 picks one of four segments; i is capped at 3 so that t = 1 lands on the last
    // stop (i 3, f 1) without reading past the table. For example, t 0.6 gives 2.4, so the colour
    // is 40% of the way from the third stop to the fourth.
    t = std::clamp(t, 0.0, 1.0) * 4;
    const int i = std::min(3, static_cast<int>(t));
    const double f = t - i;
    for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f);
}

}  // namespace

int SpectrogramRow(double hz, int rate, int height) {
    // Spectrogram rows start below the waveform and its one separator row.
    const int top = WaveHeight(height) + 1, rows = height - top;
    const double high = rate / 2.0;
    if (hz < kLowHz || hz > high) return -1;
    // With rate 22050 and height 300, top is 101, rows is 199 and 1000 Hz gives t ≈ 0.594, so the
    // row is 101 + lround(0.406 × 198) = 181.
    const double t = std::log(hz / kLowHz) / std::log(high / kLowHz);  // 0 at the bottom
    return top + static_cast<int>(std::lround((1 - t) * (rows - 1)));
}

TImage DrawSound(const std::vector<float>& mono, int rate, int width, int height) {
    TImage img;
    img.Width = width;
    img.Height = height;
    img.Rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    const int waveRows = WaveHeight(height);
    const size_t n = mono.size();

    // Waveform: each column's lowest and highest sample, on a dark ground with a centre line.
    for (int x = 0; x < width; ++x) {
        // b is at least a + 1, so every column reads a sample even when width exceeds the sample
        // count; the i < n test below stops past the end.
        const size_t a = n * x / width, b = std::max(a + 1, n * (x + 1) / width);
        // Starting at 0 makes every span include the centre line, so a silent column still lights
        // that one row.
        float lo = 0, hi = 0;
        for (size_t i = a; i < b && i < n; ++i) lo = std::min(lo, mono[i]), hi = std::max(hi, mono[i]);
        auto rowOf = [&](float v) {
            // Sample 1 maps to row 0 and −1 maps to the bottom waveform row.
            return std::clamp(static_cast<int>(std::lround((1 - std::clamp(v, -1.0f, 1.0f)) * 0.5 * (waveRows - 1))), 0,
                              waveRows - 1);
        };
        for (int y = 0; y < waveRows; ++y) {
            uint8_t* px = img.At(x, y);
            px[0] = 16, px[1] = 20, px[2] = 28;
            if (y == (waveRows - 1) / 2) px[0] = px[1] = px[2] = 60;
        }
        for (int y = rowOf(hi); y <= rowOf(lo); ++y) {
            uint8_t* px = img.At(x, y);
            px[0] = 120, px[1] = 210, px[2] = 255;
        }
    }
    for (int x = 0; x < width; ++x) {
        uint8_t* px = img.At(x, waveRows);
        px[0] = px[1] = px[2] = 90;
    }

    // Spectrogram: one windowed transform a column, centred on the column's time.
    brevant::RealFft* fft = nullptr;
    // If no transform can be made, the spectrogram area keeps the zeroed pixels, which are black.
    if (brevant::CreateRealFft(&fft, kFftSize, brevant::WINDOW_BLACKMAN_N) != brevant::OK || !fft) return img;
    std::vector<std::vector<float>> columns(static_cast<size_t>(width));
    std::vector<float> frame(kFftSize);
    // A tiny positive start keeps the dB division finite for silence.
    float loudest = 1e-20f;
    for (int x = 0; x < width; ++x) {
        // The centre is the middle of the column's slice, n(2x+1)/(2·width).
        const int64_t centre = static_cast<int64_t>((n * (2 * x + 1)) / (2 * static_cast<size_t>(width)));
        for (int i = 0; i < kFftSize; ++i) {
            const int64_t at = centre - kFftSize / 2 + i;
            // Samples before the start or past the end are zeros.
            frame[i] = at >= 0 && at < static_cast<int64_t>(n) ? mono[static_cast<size_t>(at)] : 0.0f;
        }
        fft->Forward(frame.data());
        fft->Power(frame.data());
        columns[x].assign(frame.begin(), frame.begin() + kFftSize / 2);
        for (float p : columns[x]) loudest = std::max(loudest, p);
    }
    fft->Destroy();
    const int top = waveRows + 1, rows = height - top;
    const double high = rate / 2.0;
    for (int y = top; y < height; ++y) {
        // The bins between this row's frequency and the next row's: their strongest.
        const double t0 = 1 - (y - top + 0.5) / (rows - 1), t1 = 1 - (y - top - 0.5) / (rows - 1);
        const double f0 = kLowHz * std::pow(high / kLowHz, std::clamp(t0, 0.0, 1.0));
        const double f1 = kLowHz * std::pow(high / kLowHz, std::clamp(t1, 0.0, 1.0));
        int k0 = static_cast<int>(std::floor(f0 * kFftSize / rate)),
            k1 = static_cast<int>(std::ceil(f1 * kFftSize / rate));
        // Bin 0 is skipped, and k1 ≥ k0 guarantees at least one bin.
        k0 = std::clamp(k0, 1, kFftSize / 2 - 1);
        k1 = std::clamp(k1, k0, kFftSize / 2 - 1);
        for (int x = 0; x < width; ++x) {
            float p = 0;
            for (int k = k0; k <= k1; ++k) p = std::max(p, columns[x][k]);
            const double db = 10 * std::log10(std::max(p, 1e-30f) / loudest);
            // db is at most 0: 0 dB gives the brightest colour and −100 dB or lower gives the
            // darkest.
            Heat(1 + db / kRangeDb, img.At(x, y));
        }
    }
    return img;
}
