/*
 * Implements the straight-alpha raster. Shapes are signed-distance functions, and FillShape turns
 * them into per-pixel coverage. FillRect, FillGradient, FillShape, FillPolygon and Draw all end in
 * Blend, the one place a pixel is composited. Pixels are stored row by row as doubles, so repeated
 * blending keeps its precision until Rgb8 or Rgba8 rounds each channel to 8 bits. Crop and At read
 * or copy pixels directly, with no compositing.
 */
#include "tools/artwork/raster.h"

#include <algorithm>
#include <cmath>

namespace {

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Clamps before rounding, so out-of-range doubles map to 0 or 255; 0.5 becomes 127.5 and rounds to
// 128.
std::uint8_t To8(double v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0)); }

}  // namespace

// Each byte is divided by 255, so 0x80 gives about 0.502 in its channel.
TRgba Rgb(std::uint32_t rgb, double alpha) {
    return TRgba{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

TRgba Mix(const TRgba& a, const TRgba& b, double t) {
    return TRgba{a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
}

TRgba Shade(const TRgba& c, double f) { return TRgba{Clamp01(c.R * f), Clamp01(c.G * f), Clamp01(c.B * f), c.A}; }

TSdf CircleSdf(double cx, double cy, double r) {
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}

// Rounded-box distance: hx and hy are the half-sizes shrunk by the radius, and q is how far the
// point lies beyond that inner box on each axis. Subtracting the radius rounds the corners. Inside
// the inner box the min term gives the negative distance to the nearest side.
TSdf RoundRectSdf(double left, double top, double right, double bottom, double radius) {
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
    return [=](double x, double y) {
        const double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    };
}

TSdf CapsuleSdf(double x1, double y1, double x2, double y2, double width) {
    return [=](double x, double y) {
        const double dx = x2 - x1, dy = y2 - y1;
        const double len2 = dx * dx + dy * dy;
        // Projects the point onto the segment and clamps it to the ends. With both ends equal,
        // len2 is zero and the shape becomes a circle of width / 2 around the first point.
        const double t = len2 > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / len2, 0.0, 1.0) : 0.0;
        return std::hypot(x - (x1 + t * dx), y - (y1 + t * dy)) - width / 2;
    };
}

TRaster::TRaster(int width, int height, TRgba fill)
    : FWidth(width), FHeight(height), FPixels(static_cast<std::size_t>(width) * height, fill) {}

void TRaster::Blend(int x, int y, const TRgba& c, double coverage) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    const double a = Clamp01(c.A * coverage);
    if (a <= 0) return;
    TRgba& d = At(x, y);
    // Straight-alpha over: the result alpha is a + dA(1 − a), and each channel is the
    // alpha-weighted mix divided by it. White at 0.5 over opaque black gives alpha 1 and 0.5 grey.
    // Over a fully clear pixel the alpha becomes 0.5 and the colour is the source's own, untouched
    // by whatever colour the clear pixel held.
    const double out = a + d.A * (1 - a);
    if (out <= 0) return;
    d.R = (c.R * a + d.R * d.A * (1 - a)) / out;
    d.G = (c.G * a + d.G * d.A * (1 - a)) / out;
    d.B = (c.B * a + d.B * d.A * (1 - a)) / out;
    d.A = out;
}

void TRaster::FillRect(int left, int top, int right, int bottom, const TRgba& colour) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) Blend(x, y, colour);
}

void TRaster::FillGradient(int left, int top, int right, int bottom, const TRgba& a, const TRgba& b) {
    // Divides by the row count less one so the last row gets exactly the bottom colour: rows 10 to
    // 14 give h = 4 and t = 0, 0.25 … 1. A single row uses 1 to avoid dividing by zero and paints
    // the top colour.
    const int h = std::max(bottom - top - 1, 1);
    for (int y = top; y < bottom; ++y) {
        const TRgba c = Mix(a, b, static_cast<double>(y - top) / h);
        for (int x = left; x < right; ++x) Blend(x, y, c);
    }
}

void TRaster::FillShape(const TSdf& shape, const TPaint& paint, int left, int top, int right, int bottom) {
    // Clipping the box to the image keeps the loops from evaluating the shape where no pixel
    // exists.
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, FWidth), bottom = std::min(bottom, FHeight);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Distance is sampled at the pixel centre and mapped linearly. A centre on the edge
            // gets half coverage, a centre half a pixel or more inside gets full coverage, and one
            // half a pixel or more outside gets none.
            const double coverage = Clamp01(0.5 - shape(px, py));
            if (coverage > 0) Blend(x, y, paint(px, py), coverage);
        }
}

void TRaster::FillShape(const TSdf& shape, const TRgba& colour, int left, int top, int right, int bottom) {
    FillShape(
        shape, [&](double, double) { return colour; }, left, top, right, bottom);
}

void TRaster::FillPolygon(const std::vector<std::pair<double, double>>& pts, const TRgba& colour) {
    if (pts.size() < 3) return;
    double minX = pts[0].first, maxX = minX, minY = pts[0].second, maxY = minY;
    for (const auto& p : pts) {
        minX = std::min(minX, p.first), maxX = std::max(maxX, p.first);
        minY = std::min(minY, p.second), maxY = std::max(maxY, p.second);
    }
    // Even-odd crossing test: inside flips for each edge a rightward ray crosses. The strict
    // comparisons skip horizontal edges, so the division never has a zero denominator.
    auto inside = [&](double x, double y) {
        bool in = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const auto& a = pts[i];
            const auto& b = pts[j];
            if ((a.second > y) != (b.second > y) &&
                x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
                in = !in;
        }
        return in;
    };
    for (int y = static_cast<int>(std::floor(minY)); y < static_cast<int>(std::ceil(maxY)); ++y)
        for (int x = static_cast<int>(std::floor(minX)); x < static_cast<int>(std::ceil(maxX)); ++x) {
            // Sixteen samples on a 4 × 4 grid; the fraction inside becomes coverage, so a pixel
            // half covered by an edge gets about 8/16.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            if (hits) Blend(x, y, colour, hits / 16.0);
        }
}

void TRaster::Draw(const TRaster& source, int x, int y) {
    for (int sy = 0; sy < source.FHeight; ++sy)
        for (int sx = 0; sx < source.FWidth; ++sx) {
            const TRgba& s = source.At(sx, sy);
            // The source is straight alpha, so its colour is passed opaque and its alpha as
            // coverage; Blend multiplies them back into one alpha.
            Blend(x + sx, y + sy, TRgba{s.R, s.G, s.B, 1}, s.A);
        }
}

// Copies pixels as they are, alpha included, without compositing.
TRaster TRaster::Crop(int left, int top, int width, int height) const {
    TRaster r(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) r.At(x, y) = At(left + x, top + y);
    return r;
}

std::vector<std::uint8_t> TRaster::Rgb8() const {
    std::vector<std::uint8_t> out;
    out.reserve(FPixels.size() * 3);
    for (const TRgba& p : FPixels) {
        // Whatever is not covered shows black, as it would on the panel's own colour.
        out.push_back(To8(p.R * p.A));
        out.push_back(To8(p.G * p.A));
        out.push_back(To8(p.B * p.A));
    }
    return out;
}

std::vector<std::uint8_t> TRaster::Rgba8() const {
    std::vector<std::uint8_t> out;
    out.reserve(FPixels.size() * 4);
    for (const TRgba& p : FPixels) {
        // A pixel whose alpha rounds to zero is written as all zeros, so transparent pixels carry
        // no leftover colour.
        const bool clear = To8(p.A) == 0;
        out.push_back(clear ? 0 : To8(p.R));
        out.push_back(clear ? 0 : To8(p.G));
        out.push_back(clear ? 0 : To8(p.B));
        out.push_back(To8(p.A));
    }
    return out;
}
