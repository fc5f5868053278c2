// The track slider: a bitmap knob moving along an engraved groove with tick marks.
// Clicks beside the knob page toward the press, keys step, and a drag can report
// a release each time the user pauses.
//
// Releases and gestures: every press of the track or the knob ends with exactly one
// OnRelease (its button-up and the loss of the capture that follows are one end),
// plus one after each pause of UpdateFreq ms while dragging. Mouse and keys each
// open at most one gesture at a time, so OnGestureBegin and OnGestureEnd pair up
// whatever order the two end in.
#pragma once

#include "controls/BmpLists.h"
#include "controls/DragModel.h"
#include "controls/QuickControls.h"
#include "controls/QuickTimers.h"
#include "controls/SelectorModel.h"
#include "controls/SliderModel.h"

enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };

class TTrackSlider;

// The knob: frame ILIndex of the slider's strip, +1 while dragged, +2 disabled.
class TSliderKnob : public TQuickGraphicControl {
public:
    explicit TSliderKnob(TTrackSlider* slider);
    void Paint() override;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    void CaptureLost() override;
    // The frame the knob shows now.
    int FrameIndex() const;

private:
    TTrackSlider* FSlider;
};

class TTrackSlider : public TQuickCustomControl {
public:
    TTrackSlider();
    ~TTrackSlider() override;

    int Min() const { return FModel.Min(); }
    int Max() const { return FModel.Max(); }
    // Each keeps Min <= Max (the bound being set wins) and limits Position silently.
    void SetMin(int v) { SetRange(v, v > Max() ? v : Max()); }
    void SetMax(int v) { SetRange(v < Min() ? v : Min(), v); }
    void SetRange(int min, int max);
    int Position() const { return FModel.Value(); }
    void SetPosition(int v) { SetPositionEx(v, false); }
    // Stores the position; the knob stays until the next layout.
    void SetPosition_NoUpdate(int v) { FModel.SetValue(v); }
    // Limited to Min..Max; an unchanged position does nothing.
    void SetPositionEx(int v, bool notify);
    int DefaultPosition() const { return FModel.DefaultValue(); }
    void SetDefaultPosition(int v) { FModel.SetDefaultValue(v); }
    // Back to DefaultPosition (when there is one), then OnRelease; one gesture.
    void ResetToDefault();

    int LineSize = 10, PageSize = 100;
    int Frequency() const { return FFrequency; }
    void SetFrequency(int v);
    int nBigTicks() const { return FBigTicks; }
    void SetnBigTicks(int v);
    TTickMark TickMarks() const { return FTickMarks; }
    void SetTickMarks(TTickMark t);
    TTrackBarOrientation Orientation() const { return FOrientation; }
    // Detaches the bitmap list: a strip is drawn for one orientation.
    void SetOrientation(TTrackBarOrientation o);
    bool FocusOnClick = true;
    bool CanGetFocus = true;
    TDIBmpList* BmpList() const { return FBmpList; }
    // Not owned; the list must outlive the slider or be detached first.
    void SetBmpList(TDIBmpList* list);
    int ILIndex() const { return FILIndex; }
    void SetILIndex(int v);
    int SideGap() const { return FSideGap; }
    void SetSideGap(int v);
    // Milliseconds of drag pause after which OnRelease fires while dragging (0: only at the end).
    int UpdateFreq = 0;
    int RepeatFreq = 60;

    TNotifyEvent OnChange, OnRelease;
    TNotifyEvent OnGestureBegin, OnGestureEnd;

    TSliderKnob* Knob() const { return FKnob; }
    const TSliderTrack& Track() const { return FTrack; }
    bool Dragging() const { return FGrab != kNotDragging; }
    bool ReleasePending() const { return FReleasePending; }
    bool KeyUsed() const { return FKeyUsed; }
    // Along the track: the knob's length and the line it is centred on across.
    int KnobLength() const { return FTrack.KnobLength; }
    int TrackLine() const;

    void Paint() override;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    void CaptureLost() override;
    void KeyDown(WORD& key, TShiftState s) override;
    void KeyUp(WORD& key, TShiftState s) override;
    void SetEnabled(bool v) override;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void BoundsChanged() override { Layout(); }

private:
    friend class TSliderKnob;
    static constexpr int kNotDragging = 0x7FFFFFFF;

    void Layout();
    void PlaceKnob();
    int Along(int x, int y) const { return FOrientation == trVertical ? y : x; }
    RECT Span(int along0, int along1, int across0, int across1) const;
    void PageAt(int q);
    void PageTick(TQuickCustomTimer*);
    void ReleaseTick(TQuickCustomTimer*);
    void StopOwnRepeat();
    // A press of the track or the knob; PressEnded runs once for each.
    void PressBegan();
    void PressEnded();
    void Release();
    void KnobDown(TMouseButton b, TShiftState s, int x, int y);
    void KnobMove(int x, int y);
    void KnobUp(TMouseButton b, TShiftState s, int x, int y);
    void EndKnobDrag();

    TSelectorModel FModel{0, 1000};
    TSliderTrack FTrack;
    TSliderKnob* FKnob = nullptr;
    TDIBmpList* FBmpList = nullptr;
    int FILIndex = 0;
    int FSideGap = 5;
    int FFrequency = 50;
    int FBigTicks = 3;
    TTickMark FTickMarks = tmBoth;
    TTrackBarOrientation FOrientation = trVertical;
    int FGrab = kNotDragging;
    POINT FPressPoint{0, 0};
    bool FKeyUsed = false;
    bool FReleasePending = false;
    bool FPressing = false;
    bool FReleasedAtUp = false;
    TGestureBracket FGesture;
    void BeginGesture();
    void EndGesture();
};
