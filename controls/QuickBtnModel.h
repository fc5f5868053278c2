// The button's rules without drawing: which frame of the strip shows which look,
// where glyph and caption go, the effect's progress, the drop-down arrow's place
// and colour weights, the accelerators and where a popup opens. Portable.
#pragma once

#include <optional>
#include <string>

#include "platform/color.h"

enum TTransBtnOption : unsigned {
    tbDirectClick = 1u << 0,        // the click fires at the press
    tbNoRelease = 1u << 1,          // a press on a down button leaves it down
    tbNoLostFocus = 1u << 2,        // leaving the button with the mouse held keeps Down
    tbShowPressed = 1u << 3,        // styled: glyph, caption and arrow move by (1, 1) while down
    tbTransparentBitmap = 1u << 4,  // stored, no effect
    tbAutoDisabledGlyph = 1u << 5,  // stored, no effect
    tbOnOver = 1u << 6,             // entering and leaving repaint; hover look of arrow and caption
    tbAutoOnOverGlyph = 1u << 7,    // stored, no effect
    tbShowDisabled = 1u << 8,       // the caption looks disabled even when enabled
    tbHasDownGlyph = 1u << 9,       // the strip holds a down frame
    tbHasDisabledGlyph = 1u << 10,  // ... a disabled frame
    tbHasOnOverGlyph = 1u << 11,    // ... a mouse-over frame
    tbTrashGlyph = 1u << 12,        // stored, no effect
    tbAutoSize = 1u << 13,          // a bitmap button takes the size of one frame
    tbBorder = 1u << 14,            // a BorderStyle border around the button
    tbFocusParent = 1u << 15,       // a left press focuses the parent window
    tbTransparent = 1u << 16,       // styled: the parent shows beneath; bitmap: trim to the glyph
    tbOwnPopupProp = 1u << 17,      // menus opened by the button take its colour
    tbInvalidate = 1u << 18,        // a change of Down invalidates instead of repainting at once
    tbHiddenAnim = 1u << 19,        // the effect runs while the parent window is hidden
    tbDownArrow = 1u << 20,         // a drop-down arrow; the caption lightens while down
    tbHighlight = 1u << 21,         // the caption lightens while down (or hovered with tbOnOver)
    tbCanEdit = 1u << 22,           // combo box: a right press edits the item
    tbSplitList = 1u << 23,         // stored, no effect
};
using TTransBtnOptions = unsigned;

// What a new button holds, and what a stored form leaves out (so a form without
// Options reads back with tbAutoSize).
constexpr TTransBtnOptions kCreatedBtnOptions = tbHasDownGlyph | tbTrashGlyph | tbAutoSize;
constexpr TTransBtnOptions kStoredDefaultBtnOptions = tbHasDownGlyph | tbTrashGlyph;

// Where the caption goes; the glyph goes to the opposite side.
enum TTextAlign {
    ttaTopLeft,
    ttaTop,
    ttaTopRight,
    ttaRight,
    ttaBottomRight,
    ttaBottom,
    ttaBottomLeft,
    ttaLeft,
    ttaCenter,
    ttaBitmapRight,
};

enum TFXType { FX_None, FX_Blend, FX_Color };
enum TFXWhen { FX_OnPress, FX_OnOver, FX_OnDemand };
enum TFXBlink { FX_NoBlink, FX_BlinkOnPress, FX_BlinkOnOver };
enum TPopupAlign { Popup_Right, Popup_Bottom, Popup_Normal, Popup_Left, Popup_Top };

// Speed of the effect's rise or fall, 1..256.
using TFXSpeed = int;

struct TBtnRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // right and bottom exclusive
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TBtnRect&) const = default;
};

// Offsets from ILIndex of the frames of the down, disabled and mouse-over looks.
struct TGlyphFrames {
    int Down = 0, Disabled = 0, Over = 0;
    bool operator==(const TGlyphFrames&) const = default;
};
// A strip without a down frame but with a mouse-over one shows that for down too.
TGlyphFrames GlyphFramesOf(TTransBtnOptions options);

// The frame shown without a cross-fade: disabled first, then down, then hover.
int PlainFrameIndex(int ilIndex, const TGlyphFrames& f, bool enabled, bool down, bool hover);
// The frame a cross-fade blends toward, over the frame at ilIndex.
int BlendFrameIndex(int ilIndex, const TGlyphFrames& f, bool enabled, int effectProgress);

// One frame of gw × gh placed in r by the caption's side.
TBtnRect GlyphRect(TTextAlign align, const TBtnRect& r, int gw, int gh, int spacing);

enum class TCaptionFlags { Left, Centre, Right };
struct TCaptionPlace {
    TBtnRect Rect;  // right edge already limited to R − 2
    TCaptionFlags Flags = TCaptionFlags::Left;
};
// The caption of tw × th in r, beside the glyph's rectangle g.
TCaptionPlace CaptionPlace(TTextAlign align, const TBtnRect& r, const TBtnRect& g, int tw, int th, int spacing);

// The rectangle a caption-less transparent button is trimmed to, in its own
// coordinates; empty when there is nothing to trim to.
TBtnRect TrimmedGlyphRect(TTextAlign align, int width, int height, int gw, int gh, int spacing);

// The cross-fade: 0 shows the normal frame, kEffectFull the down frame.
constexpr int kEffectFull = 0x3000;

class TBtnEffect {
public:
    int Progress() const { return FProgress; }
    bool Rising() const { return FRising; }
    void SetProgress(int p) { FProgress = p; }
    void SetRising(bool r) { FRising = r; }
    // 0..256, the weight of the down frame.
    int Amount() const { return FProgress / 48; }
    bool Between() const { return FProgress > 0 && FProgress < kEffectFull; }
    // One tick of tickMs: true while the run goes on. At an end the run turns
    // round when blinking holds, else it stops there.
    bool Step(TFXSpeed attack, TFXSpeed release, int tickMs, bool blink);

private:
    int FProgress = 0;
    bool FRising = false;
};

// Drop-down arrow of a styled button whose rectangle runs from top to bottom.
int DownArrowSize(int top, int bottom);
// Weight of the button colour against the font colour: 48 nearly the font colour.
int DownArrowWeight(bool down, bool hoverLook);

// Caption colours of a disabled look, from the button colour.
struct TDisabledCaption {
    TColor Dark = 0, Light = 0;
};
TDisabledCaption DisabledCaptionColors(TColor buttonRgb);
// The font colour lightened by 86/256 of its luma.
TColor LighterCaption(TColor fontRgb);

// The character after a single "&" of the caption ("&&" is a literal ampersand), or 0.
char CaptionAccel(const std::string& caption);
// Whether ch presses the button: the caption's accelerator (either case) or accelKey
// itself; accelKey 255 turns both off.
bool AccelMatches(char ch, const std::string& caption, unsigned char accelKey);

// The client point where the menu opens, by the alignment; none for Popup_Normal,
// which leaves the menu to the context-menu request.
struct TBtnPoint {
    int x = 0, y = 0;
    bool operator==(const TBtnPoint&) const = default;
};
std::optional<TBtnPoint> PopupPoint(TPopupAlign align, int width, int height);
