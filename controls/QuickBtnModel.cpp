/*
 * Turns a button's option bits, state and sizes into the values its drawing needs: the frame of
 * the glyph strip to show, where glyph and caption sit, how far a cross-fade has run, arrow size
 * and weight, caption colours, accelerator matches and the popup anchor. TBtnEffect alone keeps
 * state, its progress and direction, between Step calls. GlyphRect's result is what CaptionPlace
 * takes as g and what TrimmedGlyphRect cuts down.
 */
#include "controls/QuickBtnModel.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "controls/QuickControlsCore.h"

// Frames follow the normal one in the order down, disabled, mouse-over, each present only if its
// bit is set. All three bits give 1, 2, 3; disabled and over alone give Disabled 1, Over 2 and
// Down 2. No bits leave every offset 0, so each look shows ilIndex.
TGlyphFrames GlyphFramesOf(TTransBtnOptions options) {
    TGlyphFrames f;
    int n = 0;
    if (options & tbHasDownGlyph) {
        f.Down = 1;
        n = 1;
    }
    if (options & tbHasDisabledGlyph) f.Disabled = ++n;
    if (options & tbHasOnOverGlyph) {
        f.Over = n + 1;
        if (!(options & tbHasDownGlyph)) f.Down = n + 1;
    }
    return f;
}

int PlainFrameIndex(int ilIndex, const TGlyphFrames& f, bool enabled, bool down, bool hover) {
    if (!enabled) return ilIndex + f.Disabled;
    if (down) return ilIndex + f.Down;
    if (hover) return ilIndex + f.Over;
    return ilIndex;
}

int BlendFrameIndex(int ilIndex, const TGlyphFrames& f, bool enabled, int effectProgress) {
    // Without a disabled frame, a disabled button falls through to the progress test like an
    // enabled one.
    if (!enabled && f.Disabled != 0) return ilIndex + f.Disabled;
    if (effectProgress > 0) return ilIndex + f.Down;
    return ilIndex;
}

TBtnRect GlyphRect(TTextAlign align, const TBtnRect& r, int gw, int gh, int spacing) {
    // For example, with r {0, 0, 100, 40}, a 16 × 16 glyph, spacing 4 and ttaLeft, left is 100 −
    // 16 − 4 = 80 and top is (40 − 16) / 2 = 12.
    const int centredLeft = r.Left + (r.Width() - gw) / 2;
    const int centredTop = r.Top + (r.Height() - gh) / 2;
    int left = centredLeft, top = centredTop;
    switch (align) {
        case ttaTopLeft:
        case ttaTop:
        case ttaTopRight:
            top = r.Bottom - gh - spacing;
            break;
        case ttaBottomRight:
        case ttaBottom:
        case ttaBottomLeft:
            top = r.Top + spacing;
            break;
        case ttaRight:
        case ttaBitmapRight:
            left = r.Left + spacing;
            break;
        case ttaLeft:
            left = r.Right - gw - spacing;
            break;
        case ttaCenter:
            break;
    }
    return TBtnRect{left, top, left + gw, top + gh};
}

TCaptionPlace CaptionPlace(TTextAlign align, const TBtnRect& r, const TBtnRect& g, int tw, int th, int spacing) {
    const int s = spacing;
    // The + 1 rounds an odd leftover to the right: width 100 and tw 31 give left 35 here, where
    // GlyphRect gives 34 for gw 31.
    const int centredLeft = r.Left + (r.Width() - tw + 1) / 2;
    const int centredTop = r.Top + (r.Height() - th) / 2;
    const int aboveGlyph = g.Top - s - th;
    const int atBottom = r.Bottom - s - th;
    const int rightAligned = r.Right - s - tw;
    int left = r.Left + s, top = centredTop;
    TCaptionFlags flags = TCaptionFlags::Left;
    switch (align) {
        case ttaTopLeft:
            top = aboveGlyph;
            break;
        case ttaTop:
            left = centredLeft, top = aboveGlyph, flags = TCaptionFlags::Centre;
            break;
        case ttaTopRight:
            left = rightAligned, top = aboveGlyph, flags = TCaptionFlags::Right;
            break;
        case ttaRight:
            left = rightAligned, flags = TCaptionFlags::Right;
            break;
        case ttaBottomRight:
            left = rightAligned, top = atBottom, flags = TCaptionFlags::Right;
            break;
        case ttaBottom:
            left = centredLeft, top = atBottom, flags = TCaptionFlags::Centre;
            break;
        case ttaBottomLeft:
            top = atBottom;
            break;
        case ttaLeft:
            break;
        case ttaCenter:
            left = centredLeft, flags = TCaptionFlags::Centre;
            break;
        case ttaBitmapRight:
            left = g.Right + s;
            break;
    }
    TBtnRect rect{left, top, std::min(left + tw, r.Right - 2), top + th};
    return TCaptionPlace{rect, flags};
}

TBtnRect TrimmedGlyphRect(TTextAlign align, int width, int height, int gw, int gh, int spacing) {
    TBtnRect g = GlyphRect(align, TBtnRect{0, 0, width, height}, gw, gh, spacing);
    // Only the right and bottom edges are cut to the button; a result with no area becomes a
    // default TBtnRect.
    g.Right = std::min(g.Right, width);
    g.Bottom = std::min(g.Bottom, height);
    return g.Empty() ? TBtnRect{} : g;
}

bool TBtnEffect::Step(TFXSpeed attack, TFXSpeed release, int tickMs, bool blink) {
    if (FRising) {
        // For example, attack 64 at 40 ms adds 2560 a tick, so 0x3000 = 12288 is reached on the
        // fifth tick and clamped; Amount is then 256.
        FProgress += attack * tickMs;
        if (FProgress < kEffectFull) return true;
        FProgress = kEffectFull;
    } else {
        FProgress -= release * tickMs;
        if (FProgress > 0) return true;
        FProgress = 0;
    }
    if (!blink) return false;
    FRising = !FRising;
    return true;
}

// top 0 with bottom 17 gives 7; with bottom 16 it gives 5.
int DownArrowSize(int top, int bottom) { return top + 16 < bottom ? 7 : 5; }

int DownArrowWeight(bool down, bool hoverLook) { return down || hoverLook ? 48 : 176; }

TDisabledCaption DisabledCaptionColors(TColor c) {
    // The weights sum to 65536, so luma stays within 0..255; for white, Shift receives −86 and 60.
    const double luma = (19595.0 * Red(c) + 38470.0 * Green(c) + 7471.0 * Blue(c)) / 65536.0;
    return TDisabledCaption{Shift(c, -RoundHalfEven(86 * luma / 256)), Shift(c, RoundHalfEven(60 * luma / 256))};
}

TColor LighterCaption(TColor font) {
    // The same luma in integers, truncated: for white, 255 × 86 / 256 = 85.66 gives 85, not the
    // rounded 86.
    const std::int64_t lumaSum = 19595LL * Red(font) + 38470LL * Green(font) + 7471LL * Blue(font);
    return Shift(font, static_cast<int>(lumaSum * 86 / (1LL << 24)));
}

char CaptionAccel(const std::string& caption) {
    // The loop stops one short of the end, so a trailing '&' yields 0. In "a&&&b" the pair is
    // skipped and the third '&' gives 'b'.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] != '&') return caption[i + 1];
        ++i;  // "&&" shows one ampersand
    }
    return 0;
}

bool AccelMatches(char ch, const std::string& caption, unsigned char accelKey) {
    if (accelKey == 255 || ch == 0) return false;
    // accelKey is compared as given, case-sensitively; only the caption's accelerator ignores
    // case.
    if (static_cast<unsigned char>(ch) == accelKey) return true;
    const char accel = CaptionAccel(caption);
    auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
    return accel != 0 && upper(accel) == upper(ch);
}

std::optional<TBtnPoint> PopupPoint(TPopupAlign align, int width, int height) {
    switch (align) {
        // Right opens at the top-right corner and Bottom at the bottom-left; Left and Top both use
        // the origin.
        case Popup_Right:
            return TBtnPoint{width, 0};
        case Popup_Bottom:
            return TBtnPoint{0, height};
        case Popup_Left:
        case Popup_Top:
            return TBtnPoint{0, 0};
        case Popup_Normal:
            break;
    }
    return std::nullopt;
}
