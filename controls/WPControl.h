// Skinned windows that paint their own background and frame: a wallpaper that
// tiles a bitmap keeping its margins at the edges, a windowed panel with such a
// wallpaper, and forms without the system's frame that size from a border of
// their own, keep on the desktop and maximise without the system's animation.
#pragma once

#include <windows.h>

#include <functional>

#include "controls/DIBmp.h"
#include "controls/QuickControls.h"
#include "controls/WPGeometry.h"

class TNewCaption;

// Tiles a bitmap over a device context. The bitmap is referenced, not owned; without
// one (or with an empty one) the owner's colour fills the area.
class TWallPaper {
public:
    TDIBmp* Bitmap = nullptr;
    TEdges EdgeMargins;
    POINT Origin{0, 0};  // the bitmap's origin relative to the target's, 0 or negative
    TWinControl* Owner = nullptr;

    void SetMargins(const RECT& r) { EdgeMargins = TEdges{r.left, r.top, r.right, r.bottom}; }
    // Fills the context's clip box within width x height.
    void PaintTiled(HDC dc, int width, int height);
};

enum TWPControlOption : unsigned { wpPlainBackground = 1, wpNoFlickerSizing = 2 };
using TWPControlOptions = unsigned;

// Paints the frame around a TWPControl's or TWPForm's client area: its wallpaper
// when it has a bitmap, else a black line and, on a border of 2 pixels or more, a
// bevel in the caption bar's (or the control's) colour.
void PaintNonClient(TWinControl* control, TWallPaper& wallpaper);

class TWPControl : public TExtraQuickCustomControl {
public:
    TWPControl();

    RECT NonClientBorder() const { return FNonClientBorder; }
    void SetNonClientBorder(const RECT& r);
    // The control's own bitmap; setting it copies the given one.
    TDIBmp& WallPaper() { return FWallPaperBmp; }
    void SetWallPaper(const TDIBmp* bmp) { FWallPaperBmp.Assign(bmp); }
    TWallPaper& Paper() { return FPaper; }
    // Stored for the owning program; the control itself reads none of them.
    TWPControlOptions Options = 0;
    TNotifyEvent OnMove;
    // Does all the painting when assigned, on Canvas().
    TNotifyEvent OnPaint;

    void PaintWindow(HDC dc) override;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    RECT FNonClientBorder{0, 0, 0, 0};
    TDIBmp FWallPaperBmp;
    TWallPaper FPaper;
};

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
using TOnCalcBorderEvent = std::function<void(TObject* sender, UINT showCmd, RECT& borderRect)>;

// The desktop's union grown for placement (see ClampPosition), computed once.
TBox DesktopLimits();

class TCustomWPForm : public TForm {
public:
    TCustomWPForm();

    // Sizes and steps; the getters of the client limits in TFormSizing terms.
    const TFormSizing& Sizing() const { return FSizing; }
    TEdges Border() const { return FSizing.Border; }
    int MinClientWidth() const { return FSizing.MinClientWidth; }
    int MinClientHeight() const { return FSizing.MinClientHeight; }
    int MaxClientWidth() const { return FSizing.MaxClientWidth; }
    int MaxClientHeight() const { return FSizing.MaxClientHeight; }
    void SetClientLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
    void SetSizeSteps(int x, int y);
    void SetCollapsedSize(int width, int height);
    int RestoreWidth() const { return FRestoreWidth; }
    int RestoreHeight() const { return FRestoreHeight; }
    bool CanSize() const { return FCanSize; }

    // The client area keeps its size and stays centred (or, maximised, the border
    // stays outside the screen).
    virtual void SetBorderRect(const RECT& r);
    // The current client size becomes both the minimum and the maximum.
    void LockSize();
    void SetClientBounds(int left, int top, int clientWidth, int clientHeight);
    void ClampPosition(int& x, int& y, int width);
    bool Captionized() const;
    void SetCaptionized(bool on);
    bool Maximized() const { return WindowState() == TWindowState::wsMaximized; }
    void SetMaximized(bool on);

    TWPControlOptions Options = wpPlainBackground;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TOnCalcBorderEvent OnCalcBorder;
    // Paints after the background, on Canvas().
    TNotifyEvent OnPaint;
    TCanvas& Canvas() { return FCanvas; }

    // Posted to unlock the parent's updates after a sizing step.
    static constexpr UINT kUnlockParent = 0x56C;

protected:
    void CreateParams(TCreateParams& p) override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

    TFormSizing FSizing;
    TCanvas FCanvas;

private:
    void PositionChanging(WINDOWPOS& pos);
    SIZE ClientSizeNow();

    bool FCanSize = true;
    int FRestoreWidth = 0, FRestoreHeight = 0;
};

class TWPForm : public TCustomWPForm {
public:
    TWPForm();
    ~TWPForm() override;
    // Referenced, not owned.
    TDIBmp* Bmp() const { return FPaper.Bitmap; }
    void SetBmp(TDIBmp* bmp);
    TWallPaper& Paper() { return FPaper; }
    TNewCaption* CaptionBar() const { return FCaptionBar; }
    void SetCaptionBar(TNewCaption* bar) { FCaptionBar = bar; }
    // margin on all four sides of the wallpaper, border on all four sides of the form.
    void SetFrame(int margin, int border);

    void SetBorderRect(const RECT& r) override;
    void PaintWindow(HDC dc) override;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    TWallPaper FPaper;
    TNewCaption* FCaptionBar = nullptr;
};
