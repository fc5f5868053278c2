// The knobs of the library: windowless controls that hold a value between Min
// and Max and change it while the user drags vertically with the cursor hidden.
// One model of movement (DragModel's TWheelMotion) for all of them; they differ in
// how they show the value: a pointer line, a frame of a bitmap strip, digits from
// a digit strip, or text.
#pragma once

#include "controls/BmpLists.h"
#include "controls/CommonQuickControls.h"
#include "controls/DragModel.h"
#include "controls/QuickTimers.h"

enum TWheelOption : unsigned {
    wwAutoSize = 1,             // a wave wheel takes the size of one frame of its strip
    wwShadow = 2,               // no effect
    wwBorder = 4,               // number wheels draw a border
    wwBigLine = 8,              // the line wheel draws a three-stroke pointer
    wwPause = 16,               // a detent at DefaultValue
    wwNoPress = 32,             // a digit wheel shows no pressed look
    wwIncMode = 64,             // the top and bottom 4 pixels step the value
    wwNoMouseRelocation = 128,  // no effect
    wwNeedRelease = 256,        // OnRelease also when the value did not change
    wwNoVisSmoothing = 512,     // a wave wheel shows whole frames only
    wwCentered = 1024,          // no effect
};
using TWheelOptions = unsigned;

// Drag: the mouse is hidden and captured, vertical movement (and horizontal, on the
// linked wheel) moves the value. Increment run: a press on a top or bottom zone
// steps the value with the shared repeat timer while held. Alt or the middle
// button resets to the default. Events of one drag come in the order OnMouseDown,
// OnChange for each change, OnRelease, OnMouseUp; the drag is one gesture.
class TCustomWheel : public TCustomSelector {
public:
    TCustomWheel();
    // A wheel destroyed while held lets go first (mouse shown, timer stopped).
    ~TCustomWheel() override;

    TWheelOptions Options() const { return FOptions; }
    virtual void SetOptions(TWheelOptions o);
    int MoveSpeed() const { return FMotion.MoveSpeed(); }
    void SetMoveSpeed(int v) { FMotion.SetMoveSpeed(v); }
    int SlowMotionDiv() const { return FMotion.SlowMotionDiv(); }
    void SetSlowMotionDiv(int v) { FMotion.SetSlowMotionDiv(v); }
    // Moved by horizontal movement during this wheel's drags; not owned.
    TCustomWheel* LinkedWheel = nullptr;
    // Picks the slow-motion keys: Ctrl or the other of left and right.
    TMouseButton MouseButton = TMouseButton::mbLeft;
    int HotSideX() const { return FHotSideX; }
    void SetHotSideX(int v);
    int HotSideY() const { return FHotSideY; }
    void SetHotSideY(int v);

    void SetDefaultValue(int v) override;
    // Value sits on a detent.
    bool IsAtDetent() const { return FMotion.IsAtDetent(Value()); }
    bool Pressed() const { return FPressed; }
    int IncDirection() const { return FIncDirection; }
    // Movement units of the drag so far (for tests and the linked wheel).
    const TWheelMotion& Motion() const { return FMotion; }

    // delta pixels of mouse travel (positive raises), with the keys held.
    virtual void MoveBy(int delta, TShiftState shift);
    virtual void SetPressed(bool on);
    // Milliseconds before the first increment step (first) and between the following ones.
    virtual int RepeatInterval(bool /*first*/) const { return 25; }

    void UpdateClientRect() override;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseLeave() override;
    void CaptureLost() override;

protected:
    // The cursor shown away from the increment zones.
    TCursor FIdleCursor = crDefault;

private:
    void RebuildDetents();
    void Sync(TDetents detents);
    void ReleaseSteps();
    void RepeatTick(TQuickCustomTimer* timer);
    void StopOwnRepeat();
    bool SlowKeys(TShiftState s) const;

    TWheelMotion FMotion;
    TWheelOptions FOptions = wwAutoSize;
    int FHotSideX = 0, FHotSideY = 0;
    bool FPressed = false;
    bool FHeld = false;  // a drag or increment run is under way, bracketed as a gesture
    TMouseButton FHeldButton = TMouseButton::mbLeft;
    int FIncDirection = 0;
};

// A pointer line from StartOffset of the radius to the rim, 225° at Min through
// the top to −45° at Max, drawn anti-aliased over the background.
class TLineWheel : public TCustomWheel {
public:
    double StartOffset = 0;
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor c);
    TColor LinePressedColor() const { return FLinePressedColor; }
    void SetLinePressedColor(TColor c);
    // 2 draws the wide line, any other value the thin one.
    int LineThickness = 2;
    std::function<void(TObject* sender, TColor& color)> OnAdjustColor;

    void SetPressed(bool on) override;
    void Paint() override;

private:
    TColor FLineColor = clBlack;
    TColor FLinePressedColor = clBlack;
};

// One frame of a strip per value, cross-faded between neighbours.
class TWAVWheel : public TCustomWheel {
public:
    TDIBmpList* BmpList() const { return FBmpList; }
    // Not owned; with wwAutoSize a non-empty strip sizes the wheel to one frame.
    void SetBmpList(TDIBmpList* list);
    void Paint() override;

private:
    TDIBmpList* FBmpList = nullptr;
};

// The value written as text in a flat frame.
class TCustomNumWheel : public TCustomWheel {
public:
    TCustomNumWheel();
    const TColorSet& ColorSet() const { return FColorSet; }
    void Paint() override;
    void ParentColorChanged() override;

protected:
    void ColorChanged() override;
    void PaintText(HDC dc);

    TColorSet FColorSet;
};

// The value as digits from a digit strip (frame 0 blank, 1..10 digits, 11 minus);
// the top and bottom edges step it.
class TDigiWheel : public TCustomNumWheel {
public:
    TDigiWheel();
    TDIBmpList* BmpList() const { return FBmpList; }
    void SetBmpList(TDIBmpList* list);
    int NumDigits = 3;
    // Shown as a row of minus signs.
    int NullValue = -1;

    void SetPressed(bool on) override;
    int RepeatInterval(bool first) const override { return first ? 250 : 50; }
    void Paint() override;

private:
    TDIBmpList* FBmpList = nullptr;
    TColor FDigitBack = clNone;
    TColorSet FDigitSet;
};
