// The value-carrying selector base and the window control with a thin beveled border.
#pragma once

#include "controls/BtnFrames.h"
#include "controls/QuickControls.h"
#include "controls/SelectorModel.h"

// Whether a value change reports itself through the change event.
enum class TValueNotify { Silent, Notify };

// A value-carrying control: knobs and buttons. The value rule is one and the same
// for all of them (ChangeValue); subclasses draw, and answer through the
// protected operations below where their rule differs.
class TCustomSelector : public TQuickGraphicControl {
public:
    int Min() const { return FModel.Min(); }
    int Max() const { return FModel.Max(); }
    int Value() const { return FModel.Value(); }
    int DefaultValue() const { return FModel.DefaultValue(); }
    // Each keeps Min <= Max (the bound being set wins) and limits the value
    // again, silently; the control repaints, since its look depends on the range.
    void SetMin(int v) { SetRange(v, v > Max() ? v : Max()); }
    void SetMax(int v) { SetRange(v < Min() ? v : Min(), v); }
    void SetRange(int min, int max);
    // Takes the value without notification.
    void SetValue(int v) { ChangeValue(v, TValueNotify::Silent); }

    virtual void SetDefaultValue(int v) { FModel.SetDefaultValue(v); }
    // Limits v (ConstrainValue); an unchanged value ends here. Otherwise stores it,
    // runs ValueChanged, shows it (ShowValue) and, when notifying, reports it
    // (NotifyChange).
    void ChangeValue(int v, TValueNotify notify);
    void ChangeValue(int v, bool notify) { ChangeValue(v, notify ? TValueNotify::Notify : TValueNotify::Silent); }
    // Back to the default (if there is one), then OnRelease; one gesture.
    virtual void ResetToDefault();

    // 16.16 fraction (0..65536) to Min..Max.
    int ValueFromFraction(int f) const { return FModel.ValueFromFraction(f); }

    // A user gesture (drag, held key, reset) between which a host records
    // automation. Brackets nest, from mouse and keyboard alike; only the outermost
    // fire OnGestureBegin and OnGestureEnd. An end without a begin is ignored.
    void BeginGesture();
    void EndGesture();
    bool InGesture() const { return FGesture.Active(); }

    TNotifyEvent OnChange, OnRelease;
    TNotifyEvent OnGestureBegin, OnGestureEnd;

protected:
    // Maps a request onto a value this control can hold; runs on every request,
    // changed or not, and again when the range moves. Here: limited to Min..Max.
    virtual int ConstrainValue(int v) { return FModel.Clamp(v); }
    // Side effects of a stored change, once per change, before it is shown.
    virtual void ValueChanged(TValueNotify) {}
    // Shows a stored change: at once here. A control that shows it its own way
    // (invalidating, or an animation) replaces it.
    virtual void ShowValue() { QuickRepaint(); }
    // Reports a change made with notification: OnChange here.
    virtual void NotifyChange() {
        if (OnChange) OnChange(this);
    }
    // Stores v as it is, with none of the rule's other steps: for a control whose
    // value mirrors a state it has already shown (a button's Down).
    void StoreValue(int v) { FModel.StoreValue(v); }

private:
    void Commit(int v, TValueNotify notify);
    TSelectorModel FModel;
    TGestureBracket FGesture;
};

enum TQuickBorderStyle { bsNone, bsBlack, bsSingle, bsDouble, bsFlatSingle, bsFlatDouble };
int BorderWidth(TQuickBorderStyle s);
void DrawBorder(TQuickBorderStyle style, HDC dc, const RECT& r, const TColorSet& set);
void DrawBorder(TQuickBorderStyle style, TCanvas& canvas, const RECT& r, const TColorSet& set);

class TQuickBorderedControl : public TExtraQuickCustomControl {
public:
    TQuickBorderedControl();
    TQuickBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TQuickBorderStyle s);
    int BevelDepth() const { return FBevelDepth; }
    void SetBevelDepth(int d);
    const TColorSet& ColorSet() const { return FColorSet; }
    void ParentColorChanged() override;
    void SetParent(TWinControl* parent) override;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void MakeColors();
    TQuickBorderStyle FBorderStyle = bsNone;
    int FBevelDepth = 86;
    TColorSet FColorSet;
};
