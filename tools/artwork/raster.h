#pragma once
// A small straight-alpha RGBA image in doubles with anti-aliased shapes, gradients and
// "over" compositing: everything the editor's artwork is drawn with. Coordinates are in
// pixels; pixel (x, y) covers [x, x + 1) × [y, y + 1), so its centre is (x + 0.5, y + 0.5).
#include <cstdint>
#include <functional>
#include <vector>

struct TRgba {
    double R = 0, G = 0, B = 0, A = 1;
};

// 0xRRGGBB, opaque unless alpha is given.
TRgba Rgb(std::uint32_t rgb, double alpha = 1.0);
// Per channel a + (b - a) × t, alpha included.
TRgba Mix(const TRgba& a, const TRgba& b, double t);
// Multiplies the colour (not the alpha) by f, clamped to 0..1.
TRgba Shade(const TRgba& c, double f);

// Signed distance from a point to a shape's edge: negative inside.
using TSdf = std::function<double(double x, double y)>;
// The colour to paint at a point.
using TPaint = std::function<TRgba(double x, double y)>;

TSdf CircleSdf(double cx, double cy, double r);
TSdf RoundRectSdf(double left, double top, double right, double bottom, double radius);
// A line of the given width with round ends.
TSdf CapsuleSdf(double x1, double y1, double x2, double y2, double width);

class TRaster {
public:
    TRaster() = default;
    TRaster(int width, int height, TRgba fill = TRgba{0, 0, 0, 0});

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TRgba& At(int x, int y) { return FPixels[static_cast<std::size_t>(y) * FWidth + x]; }
    const TRgba& At(int x, int y) const { return FPixels[static_cast<std::size_t>(y) * FWidth + x]; }

    // Composites colour over pixel (x, y) with coverage; outside the image nothing happens.
    void Blend(int x, int y, const TRgba& colour, double coverage = 1.0);
    void FillRect(int left, int top, int right, int bottom, const TRgba& colour);
    // Vertical gradient from top colour to bottom colour over the rectangle.
    void FillGradient(int left, int top, int right, int bottom, const TRgba& topColour, const TRgba& bottomColour);
    // Paints every pixel of the box by the shape's coverage (edge anti-aliased over one pixel).
    void FillShape(const TSdf& shape, const TPaint& paint, int left, int top, int right, int bottom);
    void FillShape(const TSdf& shape, const TRgba& colour, int left, int top, int right, int bottom);
    // Pixels inside a polygon, 4 × 4 samples a pixel.
    void FillPolygon(const std::vector<std::pair<double, double>>& points, const TRgba& colour);
    // Composites the whole of source over this image at (x, y).
    void Draw(const TRaster& source, int x, int y);
    // Copies a part of this image.
    TRaster Crop(int left, int top, int width, int height) const;

    // 8-bit rows top-down: 3 bytes a pixel (R, G, B) or 4 (R, G, B, A); colour is not
    // premultiplied.
    std::vector<std::uint8_t> Rgb8() const;
    std::vector<std::uint8_t> Rgba8() const;

private:
    int FWidth = 0, FHeight = 0;
    std::vector<TRgba> FPixels;
};

// A strip of equally sized frames side by side, as the controls cut it.
class TStrip {
public:
    TStrip(int frames, int width, int height) : FFrames(frames), FWidth(width), FHeight(height) {
        FImage = TRaster(frames * width, height);
    }
    int Frames() const { return FFrames; }
    int FrameWidth() const { return FWidth; }
    int FrameHeight() const { return FHeight; }
    TRaster& Image() { return FImage; }
    const TRaster& Image() const { return FImage; }
    // Draws frame n into the strip.
    void Put(int n, const TRaster& frame) { FImage.Draw(frame, n * FWidth, 0); }
    TRaster Frame(int n) const { return FImage.Crop(n * FWidth, 0, FWidth, FHeight); }

private:
    int FFrames, FWidth, FHeight;
    TRaster FImage;
};
