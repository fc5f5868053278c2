// The value-carrying selector base and the window control with a thin beveled border.
#pragma once

#include "controls/BtnFrames.h"
#include "controls/QuickControls.h"
#include "controls/SelectorModel.h"

constexpr int kNoDefaultValue = 0x7FFFFFFF;

class TCustomSelector : public TQuickGraphicControl {
 public:
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Value() const { return FValue; }
  int DefaultValue() const { return FDefaultValue; }
  // Takes the value without notification.
  void SetValue(int v) { ChangeValue(v, false); }

  virtual void SetDefaultValue(int v) { FDefaultValue = v; }
  virtual void ChangeValue(int v, bool notify) = 0;
  // Back to the default (if there is one), then OnRelease.
  virtual void ResetToDefault();

  // 16.16 fraction (0..65536) to Min..Max.
  int ValueFromFraction(int f) const { return quick::ValueFromFraction(FMin, FMax, f); }

  TNotifyEvent OnChange, OnRelease;

 protected:
  int FMin = 0;
  int FMax = 0;
  int FValue = 0;
  int FDefaultValue = kNoDefaultValue;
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
