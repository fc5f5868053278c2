// The library's windowless button. It shows one frame of a skin strip chosen by its
// state (normal, down, disabled, mouse-over), or draws a frame style with a glyph, a
// caption and an optional drop-down arrow. It is momentary or a toggle, may click at
// the press, may cross-fade between its normal and down frames on the shared
// smoothing timer, and may open a popup menu at one of its edges.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/BmpLists.h"
#include "controls/CommonQuickControls.h"
#include "controls/QuickBtnModel.h"
#include "controls/QuickPopupBase.h"

// Value is Down as 0 or 1 (TQuickBtn keeps the two together); ChangeValue(v, notify)
// puts the button down for v > 0 and, when notifying, fires OnClick.
//
// The strip drawn (Glyph) is the button's own, or borrowed from a bitmap list or a
// source button; a borrowed strip is never freed here, and its owner must outlive
// the button. Properties set in code take effect for the strip at Loaded(), as a
// stored form's do when its loading ends; a change of the strip itself applies them
// at once.
class TCustomQuickBtn : public TCustomSelector {
public:
    TCustomQuickBtn();
    // Leaves the smoothing timer and frees the own strip.
    ~TCustomQuickBtn() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    TTransBtnOptions Options() const { return FOptions; }
    // Also re-reads which looks the strip holds.
    void SetOptions(TTransBtnOptions options);
    TBtnFrameStyle Style() const { return FStyle; }
    void SetStyle(TBtnFrameStyle style);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int spacing);
    TTextAlign TextAlign() const { return FTextAlign; }
    void SetTextAlign(TTextAlign align);
    TQuickBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TQuickBorderStyle style);
    // 255 turns the caption's accelerator off too.
    unsigned char AccelKey = 0;

    TFXType FXType() const { return FFXType; }
    void SetFXType(TFXType type);
    TFXWhen FXWhen = FX_OnPress;
    TFXBlink FXBlink = FX_NoBlink;
    // 1..256; a full rise takes about 12288 / FXAttack ms, a full fall 12288 / FXRelease.
    TFXSpeed FXAttack = 85;
    TFXSpeed FXRelease = 64;

    TDIBmp& Glyph() { return *FGlyph; }
    // Copies the strip in; a borrowed strip is given back first, so its owner keeps its pixels.
    void SetGlyph(const TDIBmp* glyph);
    TDIBmpList* BmpList() const { return FBmpList; }
    // Borrows the list's strip (nullptr: an own, empty strip again).
    void SetBmpList(TDIBmpList* list);
    int NumGlyphs() const { return FGlyph->FrameCount(); }
    // Sets the own strip's frame count; a borrowed strip is left alone.
    void SetNumGlyphs(int n);
    int ILIndex() const { return FILIndex; }
    void SetILIndex(int index);
    // Its strip is borrowed at Loaded.
    TCustomQuickBtn* SourceButton = nullptr;
    int GlyphWidth() const { return FGlyphWidth; }
    int GlyphHeight() const { return FGlyphHeight; }
    const TGlyphFrames& Frames() const { return FFrames; }

    bool Down() const { return FDown; }
    virtual void SetDown(bool down);
    // Nothing when down equals Down; else SetDown and, when notifying, OnClick.
    void SetDownAndNotify(bool down, TValueNotify notify);
    void Toggle() { SetDownAndNotify(!FDown, TValueNotify::Notify); }
    // Without animation, unless an effect is already half-way.
    void SetDownImmediate(bool down);
    // True: a press toggles; false: the button springs back at the release.
    bool StayDown = true;
    // The mouse is over the button and the button is enabled.
    bool Hover() const { return FHover; }

    TPopupAlign PopupAlign = Popup_Right;
    TMouseButton PopupButton = TMouseButton::mbRight;
    // May move the point (client coordinates) where the menu opens.
    std::function<void(TObject* sender, POINT& p)> BeforePopup;
    // After each paint.
    TNotifyEvent OnPaint;

    const TColorSet& ColorSet() const { return FColorSet; }
    int EffectProgress() const { return FEffect.Progress(); }
    bool EffectRising() const { return FEffect.Rising(); }
    // Runs the effect toward the down frame (rising) or back, on the smoothing timer
    // while the button can be seen (or with tbHiddenAnim), else jumps to the end.
    void StartEffect(bool rising);

    // Applies what was set: a source button's strip, frame offsets, size and trimming.
    virtual void Loaded();

    void SetEnabled(bool enabled) override;
    TPopupMenu* GetPopupMenu() override;
    void Paint() override;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void CaptureLost() override;
    bool DialogChar(char ch) override;
    void ContextMenuRequested() override;

protected:
    // Cleared when the button goes, so that a press whose menu outlived it touches nothing.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

    void ColorChanged() override;
    int ConstrainValue(int v) override { return v > 0 ? 1 : 0; }
    void ValueChanged(TValueNotify) override { SetDown(Value() > 0); }
    // SetDown has shown it.
    void ShowValue() override {}
    void NotifyChange() override {
        if (OnClick) OnClick(this);
    }

private:
    static void EffectStep(void* self);
    void UpdateGlyphInfo();
    void TrimToGlyph();
    void Borrow(TDIBmp* strip);
    void OwnStrip();
    void HoverLeft();
    void PopupPress();
    void DrawGlyph(const RECT& r);
    void DrawFrame(const RECT& r, int frame);
    void BlendFrames(const RECT& r, int frame);
    void DrawStyled(RECT r);
    // Returns the caption's right edge.
    int DrawCaption(const RECT& r, const RECT& glyph);

    std::string FCaption;
    // 2: no press; 0: the press began with the button up; 1: with it down.
    int FPressState = 2;
    std::unique_ptr<TDIBmp> FOwnGlyph;
    TDIBmp* FGlyph = nullptr;
    TDIBmp* FSharedGlyph = nullptr;
    int FGlyphWidth = 0, FGlyphHeight = 0;
    TDIBmpList* FBmpList = nullptr;
    int FILIndex = 0;
    TGlyphFrames FFrames;
    TBtnEffect FEffect;
    TFXType FFXType = FX_None;
    int FSpacing = 2;
    TBtnFrameStyle FStyle = FS_Bitmap;
    TTextAlign FTextAlign = ttaCenter;
    TTransBtnOptions FOptions = kCreatedBtnOptions;
    TQuickBorderStyle FBorderStyle = bsDouble;
    bool FDown = false;
    bool FHover = false;
    bool FUpdatingGlyph = false;
    TColorSet FColorSet;
};

// The published button; Value follows Down.
class TQuickBtn : public TCustomQuickBtn {
public:
    void SetDown(bool down) override;
};
