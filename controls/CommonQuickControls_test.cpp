#include "controls/CommonQuickControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The smallest real selector: clamps and reports changes.
class Selector : public TCustomSelector {
 public:
  Selector(int min, int max) {
    FMin = min;
    FMax = max;
  }
  std::vector<std::string> log;
  void ChangeValue(int v, bool notify) override {
    v = std::max(FMin, std::min(FMax, v));
    log.push_back("change " + std::to_string(v) + (notify ? " notify" : ""));
    if (v == FValue) return;
    FValue = v;
    if (notify && OnChange) OnChange(this);
  }
};

TEST(Selector, ValueDefaultAndReset) {
  Selector s(0, 127);
  EXPECT_EQ(s.DefaultValue(), 0x7FFFFFFF);
  EXPECT_EQ(s.Value(), 0);
  std::vector<std::string> events;
  s.OnChange = [&](TObject*) { events.push_back("OnChange"); };
  s.OnRelease = [&](TObject*) { events.push_back("OnRelease"); };

  s.SetValue(50);  // no notification
  EXPECT_EQ(s.Value(), 50);
  EXPECT_TRUE(events.empty());

  s.SetDefaultValue(64);
  s.ResetToDefault();
  EXPECT_EQ(s.Value(), 64);
  EXPECT_EQ(events, (std::vector<std::string>{"OnChange", "OnRelease"}));
  EXPECT_EQ(s.log.back(), "change 64 notify");

  // Without a default the value stays; the release is still reported.
  events.clear();
  s.log.clear();
  s.SetDefaultValue(kNoDefaultValue);
  s.ResetToDefault();
  EXPECT_EQ(s.Value(), 64);
  EXPECT_TRUE(s.log.empty());
  EXPECT_EQ(events, (std::vector<std::string>{"OnRelease"}));

  EXPECT_EQ(s.ValueFromFraction(65536), 127);
  EXPECT_EQ(s.ValueFromFraction(0), 0);
}

constexpr TColor kBack = RGB(255, 0, 255);

TEST(Borders, EachStyleDrawsItsRing) {
  const TColorSet set = quick::MakeColorSet(RGB(128, 128, 128), 86);  // Dark 85, Light 171
  const TColor dark = RGB(85, 85, 85), light = RGB(171, 171, 171), corner = RGB(203, 203, 203);
  struct Case {
    TQuickBorderStyle style;
    TColor topLeft, bottomRight, second, inside;
  } cases[] = {
      {bsNone, kBack, kBack, kBack, kBack},
      {bsBlack, 0, 0, kBack, kBack},
      {bsSingle, dark, corner, kBack, kBack},
      {bsDouble, dark, corner, 0, kBack},
      {bsFlatSingle, light, light, kBack, kBack},
      {bsFlatDouble, light, light, 0, kBack},
  };
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 12, 10);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (const auto& c : cases) {
    FillSolid(dc, RECT{0, 0, 12, 10}, kBack);
    DrawBorder(c.style, dc, RECT{0, 0, 12, 10}, set);
    EXPECT_EQ(GetPixel(dc, 0, 0), c.topLeft) << c.style;
    EXPECT_EQ(GetPixel(dc, 11, 9), c.bottomRight) << c.style;
    EXPECT_EQ(GetPixel(dc, 1, 1), c.second) << c.style;
    EXPECT_EQ(GetPixel(dc, 10, 8), c.second) << c.style;
    EXPECT_EQ(GetPixel(dc, 5, 5), c.inside) << c.style;
    EXPECT_EQ(BorderWidth(c.style), c.second == 0 ? 2 : (c.topLeft == kBack ? 0 : 1)) << c.style;
  }
  // bsSingle: bottom and right in Light apart from the corner.
  FillSolid(dc, RECT{0, 0, 12, 10}, kBack);
  DrawBorder(bsSingle, dc, RECT{0, 0, 12, 10}, set);
  EXPECT_EQ(GetPixel(dc, 11, 0), light);
  EXPECT_EQ(GetPixel(dc, 0, 9), light);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

class Host : public TForm {
 public:
  Host() {
    Popup = true;
    SetBounds(1040, 620, 200, 120);
    SetColor(RGB(128, 128, 128));
  }
};

TEST(BorderedControl, BorderWidthShapesTheClientAreaAndColoursFollowTheParent) {
  Host form;
  form.Show();
  auto* c = new TQuickBorderedControl;
  c->SetBounds(10, 10, 50, 40);
  c->SetParent(&form);
  HWND h = c->Handle();
  auto clientWidth = [&] {
    RECT r;
    GetClientRect(h, &r);
    return r.right;
  };
  EXPECT_EQ(c->BorderStyle(), bsNone);
  EXPECT_EQ(c->BevelDepth(), 86);
  EXPECT_EQ(clientWidth(), 50);
  c->SetBorderStyle(bsDouble);
  EXPECT_EQ(clientWidth(), 46);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  RECT wr;
  GetWindowRect(h, &wr);
  EXPECT_EQ(origin.x - wr.left, 2);
  EXPECT_EQ(origin.y - wr.top, 2);
  c->SetBorderStyle(bsFlatSingle);
  EXPECT_EQ(clientWidth(), 48);
  EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(wr.left, wr.top)), HTCLIENT);

  EXPECT_EQ(c->ColorSet().Dark, RGB(85, 85, 85));
  form.SetColor(RGB(255, 255, 255));
  EXPECT_EQ(c->ColorSet().Dark, RGB(169, 169, 169));
  EXPECT_EQ(c->ColorSet().Light, RGB(255, 255, 255));
  c->SetBevelDepth(0);
  EXPECT_EQ(c->ColorSet().Dark, RGB(255, 255, 255));

  // The frame is painted on the window's own context.
  c->SetBevelDepth(86);
  c->SetBorderStyle(bsDouble);
  RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  HDC wdc = GetWindowDC(h);
  EXPECT_EQ(GetPixel(wdc, 0, 0), RGB(169, 169, 169));
  EXPECT_EQ(GetPixel(wdc, 1, 1), RGB(0, 0, 0));
  ReleaseDC(h, wdc);
}

}  // namespace
