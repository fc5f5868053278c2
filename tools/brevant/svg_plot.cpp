/*
 * Builds a self-contained SVG picture of a beat-tracking result. Envelope is fed block by block
 * while audio streams in and reduces it to one min/max pair per column. RenderSvg then reads those
 * columns together with the onsets and beats in PlotInput and writes three stacked bands above a
 * seconds axis. Every horizontal position goes through one frame-to-pixel mapping, so envelope,
 * stems and ticks line up. Markup is appended through Put, which formats into a fixed buffer, and
 * the title passes through Escape first.
 */
#include "tools/brevant/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace brevant_cli {

// Frames per column are rounded up and kept at least 1: 100 frames over 30 columns gives 4, so
// only 25 columns fill and the last 5 stay at zero; a column count of zero or below is treated as
// 1.
Envelope::Envelope(std::int64_t totalFrames, std::int32_t columns)
    : perColumn_(std::max<std::int64_t>(1, (totalFrames + columns - 1) / std::max(columns, 1))),
      low_(static_cast<std::size_t>(std::max(columns, 1)), 0.0f),
      high_(static_cast<std::size_t>(std::max(columns, 1)), 0.0f) {}

void Envelope::Add(const float* mono, std::int32_t frames) {
    std::int32_t i = 0;
    while (i < frames) {
        // seen_ counts frames across calls, so blocks of any size land in the right column.
        const auto c = static_cast<std::size_t>(seen_ / perColumn_);
        // Frames past columns times perColumn_ are dropped.
        if (c >= low_.size()) return;  // the file was longer than announced
        // The rest of this column, at most the rest of the block.
        const std::int64_t left = perColumn_ - seen_ % perColumn_;
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(left, frames - i));
        float lo = low_[c], hi = high_[c];
        for (std::int32_t k = 0; k < n; ++k) {
            lo = std::min(lo, mono[i + k]);
            hi = std::max(hi, mono[i + k]);
        }
        low_[c] = lo;
        high_[c] = hi;
        i += n;
        seen_ += n;
    }
}

namespace {

std::string Escape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Control characters below 0x20, newlines and tabs included, are dropped; bytes of
                // 0x80 and up pass unchanged, so UTF-8 titles survive.
                if (static_cast<unsigned char>(ch) >= 0x20) out += ch;
        }
    }
    return out;
}

// printf-style append; keeps the markup readable.
__attribute__((format(printf, 2, 3))) void Put(std::string& s, const char* fmt, ...) {
    char b[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(b, sizeof b, fmt, ap);
    va_end(ap);
    // Output longer than 511 characters is cut to what fit, and an encoding error (negative n)
    // appends nothing.
    if (n > 0) s.append(b, static_cast<std::size_t>(std::min<int>(n, sizeof b - 1)));
}

// 1, 2 or 5 times a power of ten, giving about ten ticks.
double TickStep(double seconds) {
    // raw is a tenth of the span, floored at 1 ms; 37 s gives raw 3.7 and mag 1, and the first
    // multiple not below raw is 5, so ticks fall every 5 s.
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
    // A non-positive rate falls back to 1, so the divisions below stay finite.
    const double rate = in.sampleRate > 0 ? in.sampleRate : 1;
    std::int64_t frames = std::max<std::int64_t>(in.totalFrames, 1);
    // The axis stretches to cover any onset or beat past totalFrames, so no stem lands right of
    // the plot.
    for (const auto& o : in.onsets) frames = std::max<std::int64_t>(frames, o.position + 1);
    for (const auto& b : in.beats) frames = std::max<std::int64_t>(frames, b.position + 1);
    const double seconds = static_cast<double>(frames) / rate;
    // Maps a frame position to a pixel: frame 0 sits at x 50 and frame `frames` at x 1580.
    auto x = [&](double pos) { return left + plotW * pos / static_cast<double>(frames); };

    std::string s;
    Put(s,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
        "font-family=\"sans-serif\" font-size=\"12\">\n",
        W, H, W, H);
    s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    Put(s, "<text x=\"%.0f\" y=\"20\" font-size=\"14\">", left);
    s += Escape(in.title);
    Put(s, " — %.2f BPM, %zu beats, %zu onsets", in.tempo, in.beats.size(), in.onsets.size());
    // A negative barPhase, the default -1, leaves this part out.
    if (in.barPhase >= 0) Put(s, ", bar phase %d", in.barPhase);
    s += "</text>\n";

    Put(s, "<text x=\"4\" y=\"%.0f\">wave</text>\n", waveTop + waveH / 2);
    Put(s, "<text x=\"4\" y=\"%.0f\">onsets</text>\n", onsetTop + onsetH / 2);
    Put(s, "<text x=\"4\" y=\"%.0f\">beats</text>\n", beatTop + beatH / 2);

    // Envelope as one closed path: the maxima left to right, the minima back.
    if (in.envelope && !in.envelope->high().empty()) {
        const auto& hi = in.envelope->high();
        const auto& lo = in.envelope->low();
        // The tiny floor keeps scale finite for silent audio; otherwise the largest magnitude
        // reaches the edge of the wave band.
        float peak = 1e-9f;
        for (std::size_t i = 0; i < hi.size(); ++i) peak = std::max({peak, hi[i], -lo[i]});
        const double mid = waveTop + waveH / 2, scale = (waveH / 2) / peak;
        const double per = static_cast<double>(in.envelope->framesPerColumn());
        s += "<path class=\"envelope\" fill=\"#9db4d0\" stroke=\"#5a7ca8\" stroke-width=\"0.5\" d=\"";
        for (std::size_t i = 0; i < hi.size(); ++i)
            Put(s, "%c%.1f,%.1f", i ? 'L' : 'M', x(per * static_cast<double>(i)), mid - hi[i] * scale);
        for (std::size_t i = hi.size(); i-- > 0;)
            Put(s, "L%.1f,%.1f", x(per * static_cast<double>(i)), mid - lo[i] * scale);
        s += "Z\"/>\n";
    }

    // Onsets: a stem whose height is the strength (strengths lie in 0..0.95).
    s += "<g class=\"onsets\" stroke=\"#d0602a\" stroke-width=\"1\">\n";
    for (const auto& o : in.onsets) {
        // Clamping keeps an out-of-range strength inside its band.
        const double h = onsetH * std::clamp(static_cast<double>(o.value), 0.0, 1.0);
        Put(s, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", x(o.position), onsetTop + onsetH,
            x(o.position), onsetTop + onsetH - h);
    }
    s += "</g>\n";

    // Beats: a stem whose height is the weight, and a faint line through the waveform so the
    // grid can be read against the hits. Bar starts are darker.
    s += "<g class=\"beats\" stroke-width=\"1\">\n";
    for (std::size_t i = 0; i < in.beats.size(); ++i) {
        const auto& b = in.beats[i];
        // Bar starts are beat indices congruent to barPhase modulo 4: barPhase 1 darkens beats 1,
        // 5, 9 and so on.
        const bool barStart = in.barPhase >= 0 && static_cast<std::int32_t>(i % 4) == in.barPhase;
        const char* colour = barStart ? "#1b5e20" : "#43a047";
        const double h = beatH * std::clamp(static_cast<double>(b.weight), 0.0, 1.0);
        const double bx = x(b.position);
        Put(s, "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"%s\" stroke-opacity=\"0.35\"/>\n", bx,
            waveTop, bx, waveTop + waveH, colour);
        Put(s, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", bx, beatTop + beatH, bx,
            beatTop + beatH - h, colour);
    }
    s += "</g>\n";

    // Time axis.
    Put(s, "<g class=\"axis\" stroke=\"black\">\n<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\"/>\n", left,
        axisY, left + plotW, axisY);
    const double step = TickStep(seconds);
    // The 1e-9 slack lets a tick exactly at the end survive rounding from repeatedly adding step.
    for (double t = 0; t <= seconds + 1e-9; t += step) {
        const double tx = x(t * rate);
        Put(s, "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\"/>\n", tx, axisY, tx, axisY + 5);
        // Sub-second steps print one decimal, so labels such as 0.2 and 0.4 do not both read as 0.
        Put(s,
            step < 1 ? "<text x=\"%.1f\" y=\"%.0f\" stroke=\"none\" text-anchor=\"middle\">%.1f</text>\n"
                     : "<text x=\"%.1f\" y=\"%.0f\" stroke=\"none\" text-anchor=\"middle\">%.0f</text>\n",
            tx, axisY + 18, t);
    }
    Put(s, "<text x=\"%.0f\" y=\"%.0f\" stroke=\"none\" text-anchor=\"end\">seconds</text>\n</g>\n</svg>\n",
        left + plotW, axisY + 34);
    return s;
}

}  // namespace brevant_cli
