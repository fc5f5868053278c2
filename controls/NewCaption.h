// The caption bar that replaces the system's title bar on a form without the
// system's frame: it shows the caption in active and inactive colours, moves the
// form when dragged (after the mouse has gone 2 pixels) and maximises it on a
// double click.
#pragma once

#include <string>

#include "controls/QuickControls.h"
#include "controls/WPControl.h"

enum TNewCaptionStyle { CS_Normal, CS_OwnerDraw };

class TNewCaption : public TQuickCustomControl {
public:
    // Sits at the top of owner, takes its caption and removes the system's.
    explicit TNewCaption(TForm* owner);
    ~TNewCaption() override;

    TForm* OwnerForm() const { return FOwner; }
    // The owner form tells its caption bar that it goes first.
    void FormDestroying() { FRegistered = nullptr; }
    TColor ActiveColor() const { return FActiveColor; }
    void SetActiveColor(TColor c);
    TColor InactiveColor() const { return FInactiveColor; }
    void SetInactiveColor(TColor c);
    TColor TextActiveColor() const { return FTextActiveColor; }
    void SetTextActiveColor(TColor c);
    TColor TextInactiveColor() const { return FTextInactiveColor; }
    void SetTextInactiveColor(TColor c);
    void SetActive(bool active);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& s);

    bool EasyMove = true;
    TNewCaptionStyle Style = CS_Normal;
    int TextLeft = 20;
    int TextRightGap = 0;
    TNotifyEvent OnPaint;

    // The drag state is one for the process: one caption is dragged at a time.
    static POINT DragOrigin();
    static bool DragStarted();

    void Paint() override;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void DblClick() override;
    void ParentResized() override;

private:
    void RemoveSystemCaption();
    RECT TextArea() const { return RECT{TextLeft, 0, FWidth - TextRightGap, FHeight}; }

    TForm* FOwner;
    TWPForm* FRegistered = nullptr;
    TColor FActiveColor, FInactiveColor, FTextActiveColor, FTextInactiveColor;
    std::string FCaption;
};
