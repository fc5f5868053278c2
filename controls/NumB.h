// The number bar: a scroll bar whose knob can show the position, with optional
// arrow buttons that repeat, absolute dragging with the left button, relative
// dragging with the hidden mouse (right or middle button, optionally moving a
// linked second bar with the other axis), wrap-around, and a smoothed position
// for animated scrolling.
#pragma once

#include <functional>
#include <string>

#include "controls/CommonQuickControls.h"
#include "controls/DragModel.h"
#include "controls/QuickTimers.h"
#include "controls/SliderModel.h"

enum TNumBarOption : unsigned {
    nbShowNumber = 1,       // the knob shows Position and is wide enough for the widest number
    nbSlideKnob = 2,        // grabbing the knob does not make it jump
    nbHideArrows = 4,       // no arrow buttons
    nbNotPressed = 8,       // the knob never looks pressed
    nbEndless = 16,         // key and arrow steps wrap around
    nbUpdateOnChange = 32,  // repaint at once after every change
    nbOnBackPaint = 64,     // OnPaintKnob paints the track too
    nbCanSelect = 128,      // no effect
};
using TNumBarOptions = unsigned;

using TSetKnobWidth = std::function<void(TObject* sender, int& knobWidth)>;
// DrawWhat: -1 the track (State = focused), -2 the knob, 0..3 an arrow button by
// direction (State = pressed).
using TOnPaintEvent = std::function<void(TObject* sender, TCanvas& canvas, const RECT& rect, int drawWhat, bool state)>;

class TNumBar;

class TKnob : public TQuickGraphicControl {
public:
    explicit TKnob(TNumBar* bar);
    void Paint() override;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    bool Pressed() const;

private:
    TNumBar* FBar;
};

// An arrow button at one end; ILIndex is its direction: 0 left, 1 right, 2 up, 3 down.
class TNumBarButton : public TQuickGraphicControl {
public:
    TNumBarButton(TNumBar* bar, int ilIndex);
    ~TNumBarButton() override;
    int ILIndex() const { return FILIndex; }
    void SetILIndex(int v) { FILIndex = v; }
    bool Down() const { return FDown; }
    void Paint() override;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    void CaptureLost() override;

private:
    void Step();
    void RepeatTick(TQuickCustomTimer* timer);
    void Let();
    TNumBar* FBar;
    int FILIndex;
    bool FDown = false;
};

class TNumBar : public TQuickBorderedControl {
public:
    TNumBar();
    ~TNumBar() override;

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    // Each keeps Max >= Min, resets MoveMin/MoveMax to the range and enables the
    // bar only when Min < Max.
    void SetMin(int v) { SetRange(v, v > FMax ? v : FMax); }
    void SetMax(int v) { SetRange(v < FMin ? v : FMin, v); }
    void SetRange(int min, int max);
    int MoveMin() const { return FMoveMin; }
    int MoveMax() const { return FMoveMax; }
    void SetMoveMin(int v);
    void SetMoveMax(int v);
    int Position() const { return FPosition; }
    // Wraps or limits, stores and places the knob; no notification, no smoothing.
    void SetPosition(int v);
    void SetPositionEx(int v, bool notify, bool smooth) { SetPositionEx(v, notify, smooth, Ends()); }
    // Position, or while smoothing the smoothed value limited to the range.
    int SmoothedPosition() const;
    bool Smoothing() const { return FSmoothing.Running(); }

    int LineSize = 1, PageSize = 10;
    // Relative drag: sixteenths of a unit per pixel.
    int MoveSpeed = 16;
    TTrackBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation o);
    TNumBarOptions Options() const { return FOptions; }
    void SetOptions(TNumBarOptions o);
    // Ms for the smoothed position to come within 1 % of the target (0: none).
    int SmoothingTime = 0;
    int ArrowsWidth() const { return FArrowsWidth; }
    void SetArrowsWidth(int v);
    // Moved by the other mouse axis in relative drags; not owned.
    TNumBar* LinkedNumBar = nullptr;
    const std::string& Text() const { return FText; }
    void SetText(const std::string& t);
    TBtnFrameStyle FrameStyle = FS_Gol3D;

    TNotifyEvent OnChange, OnRelease;
    TSetKnobWidth OnSetKnobWidth;
    TOnPaintEvent OnPaintKnob;

    TKnob* Knob() const { return FKnob; }
    TNumBarButton* Button(int i) const { return FButtons[i]; }
    int TrackStart() const { return FTrackStart; }
    int TrackLength() const { return FTrackLength; }
    int KnobSize() const { return FKnobSize; }
    int DragState() const { return FDragState; }
    bool KeyUsed() const { return FKeyUsed; }
    // The bar's own colours (from Color at depth 86); the border's follow the parent.
    const TColorSet& BarColors() const { return FBarColors; }

    void Paint() override;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    void CaptureLost() override;
    void KeyDown(WORD& key, TShiftState s) override;
    void KeyUp(WORD& key, TShiftState s) override;
    void SetEnabled(bool v) override;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void BoundsChanged() override { Layout(); }
    void ColorChanged() override;

private:
    friend class TKnob;
    friend class TNumBarButton;

    TEnds Ends() const { return (FOptions & nbEndless) ? TEnds::Wrap : TEnds::Stop; }
    void SetPositionEx(int64_t v, bool notify, bool smooth, TEnds ends);
    void Layout();
    void PlaceKnob();
    TBarTrack Track() const;
    int Along(int x, int y) const { return FOrientation == trVertical ? y : x; }
    int ClientLength() const;
    int ClientThickness() const;
    int NumberWidth();
    void StartDrag(TMouseButton b, int x, int y, int grab);
    void DragTo(int x, int y);
    void EndDrag();
    void LinkedDragStarted();
    void LinkedDragStep(int delta);
    void LinkedDragEnded();
    static void SmoothStep(void* bar);

    int FMin = 0, FMax = 100, FMoveMin = 0, FMoveMax = 100;
    int FPosition = 0;
    TTrackBarOrientation FOrientation = trHorizontal;
    TNumBarOptions FOptions = nbSlideKnob | nbHideArrows;
    int FArrowsWidth = 23;
    std::string FText;
    TKnob* FKnob = nullptr;
    TNumBarButton* FButtons[2] = {nullptr, nullptr};
    int FTrackStart = 1, FTrackLength = 0, FKnobSize = 22;
    int FDragState = -1;
    int FGrab = 0;  // absolute drags: pixels
    TRelativeDrag FRelative;
    bool FKeyUsed = false;
    TSmoothing FSmoothing;
    int FSmoothedShown = 0;
    bool FSmoothingFirstStep = false;
    TColorSet FBarColors;
};
