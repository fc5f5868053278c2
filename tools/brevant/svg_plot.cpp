#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brevant_cli {

Envelope::Envelope(std::int64_t totalFrames, std::int32_t columns)
    : perColumn_(std::max<std::int64_t>(1, (totalFrames + columns - 1) / std::max(columns, 1))),
      low_(static_cast<std::size_t>(std::max(columns, 1)), 0.0f),
      high_(static_cast<std::size_t>(std::max(columns, 1)), 0.0f) {}

void Envelope::Add(const float* mono, std::int32_t frames) {
    for (std::int32_t i = 0; i < frames; ++i, ++seen_) {
        const auto c = static_cast<std::size_t>(seen_ / perColumn_);
        if (c >= low_.size()) return;  // the file was longer than announced
        low_[c] = std::min(low_[c], mono[i]);
        high_[c] = std::max(high_[c], mono[i]);
    }
}

namespace {

std::string Escape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (static_cast<unsigned char>(ch) >= 0x20) out += ch;
        }
    }
    return out;
}

std::string Fmt(const char* f, double a) {
    char b[64];
    std::snprintf(b, sizeof b, f, a);
    return b;
}

// 1, 2 or 5 times a power of ten, giving about ten ticks.
double TickStep(double seconds) {
    const double raw = std::max(seconds / 10.0, 1e-3);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag) return m * mag;
    return 10.0 * mag;
}

}  // namespace

std::string RenderSvg(const PlotInput& in) {
    constexpr double W = 1600, left = 50, right = 20, plotW = W - left - right;
    constexpr double waveTop = 40, waveH = 160, onsetTop = 220, onsetH = 100, beatTop = 340, beatH = 100;
    constexpr double axisY = beatTop + beatH + 10, H = axisY + 40;
    const double rate = in.sampleRate > 0 ? in.sampleRate : 1;
    std::int64_t frames = std::max<std::int64_t>(in.totalFrames, 1);
    for (const auto& o : in.onsets) frames = std::max<std::int64_t>(frames, o.position + 1);
    for (const auto& b : in.beats) frames = std::max<std::int64_t>(frames, b.position + 1);
    const double seconds = static_cast<double>(frames) / rate;
    auto x = [&](double pos) { return left + plotW * pos / static_cast<double>(frames); };

    std::string s;
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fmt("%.0f", W) + "\" height=\"" + Fmt("%.0f", H) +
         "\" viewBox=\"0 0 " + Fmt("%.0f", W) + " " + Fmt("%.0f", H) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s += "<text x=\"" + Fmt("%.0f", left) + "\" y=\"20\" font-size=\"14\">" + Escape(in.title) + " — " +
         Fmt("%.2f", in.tempo) + " BPM, " + std::to_string(in.beats.size()) + " beats, " +
         std::to_string(in.onsets.size()) + " onsets" +
         (in.barPhase >= 0 ? ", bar phase " + std::to_string(in.barPhase) : std::string()) + "</text>\n";

    // Lane labels.
    s += "<text x=\"4\" y=\"" + Fmt("%.0f", waveTop + waveH / 2) + "\">wave</text>\n";
    s += "<text x=\"4\" y=\"" + Fmt("%.0f", onsetTop + onsetH / 2) + "\">onsets</text>\n";
    s += "<text x=\"4\" y=\"" + Fmt("%.0f", beatTop + beatH / 2) + "\">beats</text>\n";

    // Envelope as one closed path: the maxima left to right, the minima back.
    if (in.envelope && !in.envelope->high().empty()) {
        const auto& hi = in.envelope->high();
        const auto& lo = in.envelope->low();
        float peak = 1e-9f;
        for (std::size_t i = 0; i < hi.size(); ++i) peak = std::max({peak, hi[i], -lo[i]});
        const double mid = waveTop + waveH / 2, scale = (waveH / 2) / peak;
        const double per = static_cast<double>(in.envelope->framesPerColumn());
        s += "<path class=\"envelope\" fill=\"#9db4d0\" stroke=\"#5a7ca8\" stroke-width=\"0.5\" d=\"";
        for (std::size_t i = 0; i < hi.size(); ++i)
            s += (i ? "L" : "M") + Fmt("%.1f", x(per * static_cast<double>(i))) + "," + Fmt("%.1f", mid - hi[i] * scale);
        for (std::size_t i = hi.size(); i-- > 0;)
            s += "L" + Fmt("%.1f", x(per * static_cast<double>(i))) + "," + Fmt("%.1f", mid - lo[i] * scale);
        s += "Z\"/>\n";
    }

    // Onsets: a stem whose height is the strength (strengths lie in 0..0.95).
    s += "<g class=\"onsets\" stroke=\"#d0602a\" stroke-width=\"1\">\n";
    for (const auto& o : in.onsets) {
        const double h = onsetH * std::clamp(static_cast<double>(o.value), 0.0, 1.0);
        s += "<line x1=\"" + Fmt("%.1f", x(o.position)) + "\" y1=\"" + Fmt("%.1f", onsetTop + onsetH) + "\" x2=\"" +
             Fmt("%.1f", x(o.position)) + "\" y2=\"" + Fmt("%.1f", onsetTop + onsetH - h) + "\"/>\n";
    }
    s += "</g>\n";

    // Beats: a stem whose height is the weight, and a faint line through the waveform so the
    // grid can be read against the hits. Bar starts are darker.
    s += "<g class=\"beats\" stroke-width=\"1\">\n";
    for (std::size_t i = 0; i < in.beats.size(); ++i) {
        const auto& b = in.beats[i];
        const bool barStart = in.barPhase >= 0 && static_cast<std::int32_t>(i % 4) == in.barPhase;
        const char* colour = barStart ? "#1b5e20" : "#43a047";
        const double h = beatH * std::clamp(static_cast<double>(b.weight), 0.0, 1.0);
        const std::string bx = Fmt("%.1f", x(b.position));
        s += "<line x1=\"" + bx + "\" y1=\"" + Fmt("%.0f", waveTop) + "\" x2=\"" + bx + "\" y2=\"" +
             Fmt("%.0f", waveTop + waveH) + "\" stroke=\"" + colour + "\" stroke-opacity=\"0.35\"/>\n";
        s += "<line x1=\"" + bx + "\" y1=\"" + Fmt("%.1f", beatTop + beatH) + "\" x2=\"" + bx + "\" y2=\"" +
             Fmt("%.1f", beatTop + beatH - h) + "\" stroke=\"" + colour + "\"/>\n";
    }
    s += "</g>\n";

    // Time axis.
    s += "<g class=\"axis\" stroke=\"black\">\n<line x1=\"" + Fmt("%.0f", left) + "\" y1=\"" + Fmt("%.0f", axisY) +
         "\" x2=\"" + Fmt("%.0f", left + plotW) + "\" y2=\"" + Fmt("%.0f", axisY) + "\"/>\n";
    const double step = TickStep(seconds);
    for (double t = 0; t <= seconds + 1e-9; t += step) {
        const std::string tx = Fmt("%.1f", x(t * rate));
        s += "<line x1=\"" + tx + "\" y1=\"" + Fmt("%.0f", axisY) + "\" x2=\"" + tx + "\" y2=\"" + Fmt("%.0f", axisY + 5) +
             "\"/>\n<text x=\"" + tx + "\" y=\"" + Fmt("%.0f", axisY + 18) + "\" stroke=\"none\" text-anchor=\"middle\">" +
             Fmt(step < 1 ? "%.1f" : "%.0f", t) + "</text>\n";
    }
    s += "<text x=\"" + Fmt("%.0f", left + plotW) + "\" y=\"" + Fmt("%.0f", axisY + 34) +
         "\" stroke=\"none\" text-anchor=\"end\">seconds</text>\n</g>\n</svg>\n";
    return s;
}

}  // namespace brevant_cli
