// Base classes of the owner-drawn controls: flicker-free painting, composing
// over whatever lies beneath, mouse enter/leave notifications and dropped files;
// plus the relative-mouse service and the selection cursors.
#pragma once

#include <windows.h>

#include <functional>

#include "controls/DragModel.h"
#include "controls/QuickControlsCore.h"
#include "platform/canvas.h"
#include "platform/controls.h"
#include "platform/string_list.h"

class TDIB;

enum TQuickPaintOption : unsigned {
    qpDoubleBuffered = 1,       // paint off-screen, copy to the parent
    qpParentBackground = 2,     // the parent paints its content first
    qpInvalidateToRepaint = 4,  // QuickRepaint only invalidates
    qpCopyBackground = 8,       // composing takes the background from the painted context
    qpDesignHit = 16,
};

class TQuickGraphicControl : public TGraphicControl {
public:
    TQuickGraphicControl();

    unsigned PaintOptions = 0;
    TNotifyEvent OnMouseEnter, OnMouseLeave;

    RECT GetClientRect() const override { return FClientRect; }
    virtual void UpdateClientRect();

    // Redraws now, outside the paint cycle.
    void QuickRepaint();
    // rect in control coordinates; invalidated in the parent without erasing.
    void InvalidateArea(const RECT& rect);
    void SetTransparent(bool on);

    // Borrows the scratch image (at least Width x Height) holding the background under rect.
    TDIB* BeginCompose(const RECT& rect);
    void PaintBackgroundTo(const RECT& rect, TDIB* dib);
    // Copies the composed image to the control and gives the image back.
    void EndCompose(const RECT& rect, TDIB* dib);

    void PaintMessage(HDC dc) override;
    void MouseEnter() override;
    void MouseLeave() override;

protected:
    void BoundsChanged() override { UpdateClientRect(); }
    RECT FClientRect{0, 0, 0, 0};

private:
    // Paints part (control coordinates) off-screen and copies it to target, where
    // the control's origin lies at offset.
    void PaintOffscreen(HDC target, const RECT& part, POINT offset);
    void PaintOn(HDC dc);
};

enum TQuickWinPaintOption : unsigned {
    qwDoubleBuffered = 1,
    qwParentBackground = 2,
    qwNoPaint = 4,          // skip the control's own Paint
    qwEraseBackground = 8,  // let the platform erase
    qwUpdateOnErase = 16,   // update at once when asked to erase
};

class TQuickWinControl : public TWinControl {
public:
    TQuickWinControl();
    unsigned PaintOptions = 0;
    TNotifyEvent OnMouseEnter, OnMouseLeave;
    void InvalidateArea(const RECT& rect);
    void MouseEnter() override;
    void MouseLeave() override;

protected:
    LRESULT WMPaint(HDC dc) override;
    LRESULT WMEraseBkgnd(HDC dc) override;
};

class TQuickCustomControl : public TQuickWinControl {
public:
    TCanvas& Canvas() { return FCanvas; }
    virtual void Paint() {}
    void PaintWindow(HDC dc) override;

protected:
    TCanvas FCanvas;
};

using TOnDropFilesEvent = std::function<void(TObject* sender, TStringList& fileList, POINT dropPoint)>;

class TExtraQuickCustomControl : public TQuickCustomControl {
public:
    const TOnDropFilesEvent& OnDropFiles() const { return FOnDropFiles; }
    void SetOnDropFiles(TOnDropFilesEvent handler);

protected:
    void HandleCreated() override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    TOnDropFilesEvent FOnDropFiles;
};

// Relative mouse service: drag with a hidden cursor that wraps inside the screen.
// The "UseStylus" setting is read from the registry on first use (never while a
// library is being loaded); setting it overrides the stored value.
bool UseStylus();
void SetUseStylus(bool on);
void HideMouse(POINT p);
POINT MouseDelta();
bool RestoreMouse();
bool MouseHidden();
// The wrap rectangle (the start-up cursor clip rectangle shrunk by 32 pixels).
void SetMouseWrapRect(const RECT& r);
// Reads "UseStylus" below HKCU\path; a missing or non-numeric value is off.
bool ReadUseStylus(const char* path);

// Cursor ids installed from the module's resources.
constexpr TCursor crSelDown = 128, crSelUpDown = 129, crSelUp = 130;
// Loads "SELDOWN", "SELUPDOWN" and "SELUP" as crSelDown, crSelUpDown, crSelUp;
// runs when the first quick control is made, callable again after the screen's
// table was reset.
void InstallQuickCursors();

// Which step a navigation key asks of a slider or number bar; false for any other key.
// Up and down count as left and right when upDownArrows is set.
bool StepKeyOf(WORD key, bool upDownArrows, TStepKey& step);
