// Rendering a factory patch through the synthesis core and measuring it.
#include <algorithm>
#include <cmath>
#include <complex>

#include "companions/drum_engine/drum_engine.h"
#include "drum_plugin/param_model.h"
#include "tools/factory_banks/factory_banks.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Power at one frequency over a Hann window.
double PowerAt(const std::vector<float>& x, size_t from, size_t len, double hz, double rate) {
    // Goertzel recurrence with c = 2cos(w) at the target frequency; the return expression is the
    // squared magnitude of that windowed component.
    const double w = 2 * kPi * hz / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    // Stops at the end of x, but the window is still shaped for len samples, so a short tail gets
    // only the rising part of the window.
    for (size_t i = 0; i < len && from + i < x.size(); ++i) {
        const double win = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(len));
        const double s = x[from + i] * win + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Bit-reversal permutation: j carries the bit-reversed index of i, and each pair is swapped
    // once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Butterfly stages with spans doubling from 2 to n; the result is only a correct transform
    // when n is a power of two.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * kPi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

double Rms(const std::vector<float>& x, size_t from, size_t to) {
    to = std::min(to, x.size());
    double s = 0;
    for (size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
    // The range is clamped to the end of x, and an empty range gives 0 rather than dividing by
    // zero.
    return to > from ? std::sqrt(s / double(to - from)) : 0;
}

}  // namespace

std::vector<float> RenderPatch(const TFactoryPatch& patch, double rate) {
    TDrumEngine engine;
    engine.SetSampleRate(rate);
    // Parameter 0 is fixed before the patch's own P[2] to P[33] are copied over.
    engine.SetParam(0, 45000);
    // A negative parameter 15 is replaced by kWaveOff.
    for (int i = 2; i <= 33; ++i) engine.SetParam(i, i == 15 && patch.P[i] < 0 ? kWaveOff : patch.P[i]);
    const int32_t h = engine.StartVoice(127, 0);
    std::vector<float> out;
    float buf[1024];
    // Renders 1024-frame blocks until the voice reports it has ended or 25 s is reached; the last
    // block is appended whole, so the output can pass 25*rate by under 1024 frames.
    while (out.size() < static_cast<size_t>(25 * rate)) {
        const bool ended = engine.RenderVoice(h, buf, 1024);
        out.insert(out.end(), buf, buf + 1024);
        if (ended) break;
    }
    while (!out.empty() && out.back() == 0) out.pop_back();
    return out;
}

TPatchAnalysis Analyse(const std::vector<float>& x, double rate) {
    TPatchAnalysis a;
    for (float s : x) a.Peak = std::max(a.Peak, double(std::fabs(s)));
    a.Loudness = Rms(x, 0, static_cast<size_t>(0.15 * rate));
    a.LengthMs = 1000.0 * double(x.size()) / rate;

    // 10 ms windows, for example 480 frames at 48 kHz.
    const auto win = static_cast<size_t>(0.01 * rate);
    size_t peakAt = 0;
    double peakRms = 0;
    for (size_t i = 0; i + win <= x.size(); i += win) {
        const double r = Rms(x, i, i + win);
        if (r > peakRms) peakRms = r, peakAt = i;
    }
    size_t end = peakAt;
    while (end + win <= x.size() && Rms(x, end, end + win) > peakRms * 0.01) end += win;
    a.DecayMs = 1000.0 * double(end - peakAt) / rate;

    // Centroid of the power spectrum of the first 4096 frames (Hann window).
    constexpr size_t kN = 4096;
    std::vector<std::complex<double>> bins(kN);
    // Shorter input leaves the remaining bins at zero, which pads the frame.
    for (size_t i = 0; i < kN && i < x.size(); ++i)
        bins[i] = x[i] * (0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(kN)));
    Fft(bins);
    double num = 0, den = 0;
    // Skips the DC bin and the mirrored upper half; bin k stands for k*rate/4096 Hz, so bin 1 is
    // about 11.7 Hz at 48 kHz.
    for (size_t k = 1; k < kN / 2; ++k) {
        const double p = std::norm(bins[k]);
        num += p * double(k) * rate / double(kN);
        den += p;
    }
    a.CentroidHz = den > 0 ? num / den : 0;

    const auto from = static_cast<size_t>(0.02 * rate);
    double best = 0;
    // Geometric sweep in 1.5% steps from 30 Hz to just under 2000 Hz over 4096 frames starting 20
    // ms in; if no frequency shows positive power, PitchHz keeps its initial value.
    for (double f = 30; f < 2000; f *= 1.015) {
        const double p = PowerAt(x, from, 4096, f, rate);
        if (p > best) best = p, a.PitchHz = f;
    }
    return a;
}

int ChooseLevel(const TPatchAnalysis& a, TFactoryPatch::TKind kind) {
    // Loudness each kind should reach in the mix: kicks and snares lead, metal sits back.
    static const double kTarget[] = {0.11, 0.06, 0.055, 0.025, 0.11, 0.03, 0.045, 0.06};
    // A silent patch gets level 100.
    if (a.Loudness <= 0) return 100;
    double best = 75, bestErr = 1e9;
    // Tries each integer level from 75 to 100 and keeps the one whose gained loudness is nearest
    // the target on a log scale, so twice and half count alike; only levels with peak times gain
    // at most 1 qualify, and if none does the result stays 75.
    for (int v = 75; v <= 100; ++v) {
        const double gain = LevelGain(v);
        const double err = std::fabs(std::log(a.Loudness * gain / kTarget[kind]));
        if (a.Peak * gain <= 1.0 && err < bestErr) best = v, bestErr = err;
    }
    return static_cast<int>(best);
}

std::string CheckKind(const TPatchAnalysis& a, TFactoryPatch::TKind kind) {
    std::string why;
    // Each failed check appends its text, separated by commas; an empty result means every check
    // passed.
    auto need = [&](bool ok, const char* text) {
        if (!ok) why += std::string(why.empty() ? "" : ", ") + text;
    };
    need(a.Peak > 0.05, "too quiet");
    need(a.LengthMs < 19000, "runs to the cap");
    switch (kind) {
        case TFactoryPatch::Kick:
            need(a.PitchHz < 130, "kick pitch above 130 Hz");
            need(a.CentroidHz < 2500, "kick too bright");
            need(a.DecayMs > 80 && a.DecayMs < 3000, "kick decay");
            break;
        case TFactoryPatch::Snare:
            need(a.CentroidHz > 700 && a.CentroidHz < 9000, "snare colour");
            need(a.DecayMs > 50 && a.DecayMs < 1500, "snare decay");
            break;
        case TFactoryPatch::Clap:
            need(a.CentroidHz > 500 && a.CentroidHz < 7000, "clap colour");
            need(a.DecayMs > 40 && a.DecayMs < 2500, "clap decay");
            break;
        case TFactoryPatch::Hat:
            need(a.CentroidHz > 3000, "hat too dark");
            need(a.DecayMs < 2000, "hat too long");
            break;
        case TFactoryPatch::Tom:
            need(a.PitchHz > 45 && a.PitchHz < 450, "tom pitch");
            need(a.DecayMs > 120 && a.DecayMs < 3000, "tom decay");
            break;
        case TFactoryPatch::Cymbal:
            need(a.CentroidHz > 2000, "cymbal too dark");
            need(a.DecayMs > 300, "cymbal too short");
            break;
        // Kinds not listed above only need a decay under 8 s.
        default:
            need(a.DecayMs < 8000, "too long");
            break;
    }
    return why;
}
