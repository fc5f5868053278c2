/*
 * Tests the TCustomSelector value rules through a subclass that logs its ValueChanged hook and its
 * paints. The rules cover clamping to the range, silent against notifying changes, default and
 * reset, and nested gestures. The base's ConstrainValue, ShowValue and NotifyChange hooks are
 * overridden to show how later selectors change those rules. Further tests draw each border style
 * on a 12x10 memory bitmap and read back pixels, check that canvas drawing routines call Changing
 * before they use the handle, and check how TQuickBorderedControl's border style shrinks its
 * client area and how its colours follow the parent's colour.
 */
#include "controls/CommonQuickControls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/test_surface.h"

namespace {

// The smallest real selector: the base owns the rule; this logs its hook and paints.
class Selector : public TCustomSelector {
public:
    Selector(int min, int max) { SetRange(min, max); }
    std::vector<std::string> log;
    // Logs paints instead of drawing, so tests can check when a repaint happens immediately.
    void Paint() override { log.push_back("paint"); }

protected:
    void ValueChanged(TValueNotify notify) override {
        log.push_back("change " + std::to_string(Value()) + (notify == TValueNotify::Notify ? " notify" : ""));
    }
};

TEST(Selector, ValueDefaultAndReset) {
    Selector s(0, 127);
    // A new selector starts at 0 with DefaultValue 0x7FFFFFFF.
    EXPECT_EQ(s.DefaultValue(), 0x7FFFFFFF);
    EXPECT_EQ(s.Value(), 0);
    std::vector<std::string> events;
    s.OnChange = [&](TObject*) { events.push_back("OnChange"); };
    s.OnRelease = [&](TObject*) { events.push_back("OnRelease"); };

    // SetValue stores silently, so neither OnChange nor OnRelease fires.
    s.SetValue(50);  // no notification
    EXPECT_EQ(s.Value(), 50);
    EXPECT_TRUE(events.empty());

    s.SetDefaultValue(64);
    s.ResetToDefault();
    EXPECT_EQ(s.Value(), 64);
    // A reset reports the change first and then the release.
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

    // A fraction of 65536 maps to Max (127) and 0 maps to Min.
    EXPECT_EQ(s.ValueFromFraction(65536), 127);
    EXPECT_EQ(s.ValueFromFraction(0), 0);
}

// A selector shown on a form, so that an immediate repaint really paints.
struct ShownSelector : ::testing::Test {
    TForm form;
    Selector* s = nullptr;
    void SetUp() override {
        // A popup form at fixed bounds gives the selector a real window to paint in.
        form.Popup = true;
        form.SetBounds(1040, 480, 120, 60);
        s = new Selector(0, 127);
        s->SetBounds(10, 10, 29, 29);
        s->SetParent(&form);
        form.Show();
        // Clears the form's pending paint, so later "paint" entries come from the selector's own
        // immediate repaint.
        ValidateRect(form.Handle(), nullptr);
        // Set before the handlers are attached, then the log is cleared, so each test starts at
        // value 10 with an empty log.
        s->SetValue(10);
        s->OnChange = [this](TObject* sender) {
            EXPECT_EQ(sender, s);
            s->log.push_back("OnChange");
        };
        s->OnRelease = [this](TObject*) { s->log.push_back("OnRelease"); };
        s->OnGestureBegin = [this](TObject*) { s->log.push_back("begin"); };
        s->OnGestureEnd = [this](TObject*) { s->log.push_back("end"); };
        s->log.clear();
    }
    // Returns the log and empties it, so each check sees only its own step.
    std::vector<std::string> Take() { return std::exchange(s->log, {}); }
};

using Log = std::vector<std::string>;

TEST_F(ShownSelector, ChangeValueStoresShowsAndReportsOncePerChange) {
    struct Case {
        int request;
        TValueNotify notify;
        int want;
        Log log;
    } cases[] = {
        {64, TValueNotify::Notify, 64, {"change 64 notify", "paint", "OnChange"}},
        {64, TValueNotify::Notify, 64, {}},  // unchanged: nothing at all
        {500, TValueNotify::Silent, 127, {"change 127", "paint"}},
        {300, TValueNotify::Notify, 127, {}},  // limited onto the value it holds
        {-5, TValueNotify::Notify, 0, {"change 0 notify", "paint", "OnChange"}},
    };
    for (const auto& c : cases) {
        s->ChangeValue(c.request, c.notify);
        EXPECT_EQ(s->Value(), c.want) << c.request;
        EXPECT_EQ(Take(), c.log) << c.request;
    }
    // The calls written with a flag take the same route.
    s->ChangeValue(3, true);
    EXPECT_EQ(Take(), (Log{"change 3 notify", "paint", "OnChange"}));
    s->ChangeValue(4, false);
    s->SetValue(5);
    EXPECT_EQ(Take(), (Log{"change 4", "paint", "change 5", "paint"}));
}

TEST_F(ShownSelector, RangeSettersLimitTheValueSilentlyAndRepaint) {
    // Value 10 is above the new Max 5, so it is clamped silently and then painted.
    s->SetMax(5);
    EXPECT_EQ(s->Value(), 5);
    EXPECT_EQ(Take(), (Log{"change 5", "paint"}));
    s->SetMin(-20);  // the value stays; the look may not
    EXPECT_EQ(s->Value(), 5);
    EXPECT_EQ(Take(), (Log{"paint"}));
    // The range is already (-20,5), so nothing happens.
    s->SetRange(-20, 5);
    EXPECT_EQ(Take(), Log{});
    // A Min above Max raises Max to it, and the value is clamped up to 30.
    s->SetMin(30);  // Max follows
    EXPECT_EQ(s->Max(), 30);
    EXPECT_EQ(s->Value(), 30);
    EXPECT_EQ(Take(), (Log{"change 30", "paint"}));
    // A Max below Min lowers Min to it, and the value follows to -1.
    s->SetMax(-1);  // Min follows
    EXPECT_EQ(s->Min(), -1);
    EXPECT_EQ(s->Value(), -1);
}

TEST_F(ShownSelector, AResetIsOneGestureAndNestsInsideAnother) {
    s->SetDefaultValue(64);
    s->ResetToDefault();
    // A reset on its own is wrapped in a begin/end pair.
    EXPECT_EQ(Take(), (Log{"begin", "change 64 notify", "paint", "OnChange", "OnRelease", "end"}));
    EXPECT_FALSE(s->InGesture());

    // A drag with a key held and a reset inside it: one pair, closed by the last end.
    s->BeginGesture();  // mouse
    s->BeginGesture();  // key
    s->SetDefaultValue(7);
    s->ResetToDefault();
    s->EndGesture();  // mouse
    EXPECT_TRUE(s->InGesture());
    s->EndGesture();  // key
    // Gestures nest by count: only the outermost begin and the last end are reported, and the
    // reset inside adds no pair of its own.
    EXPECT_EQ(Take(), (Log{"begin", "change 7 notify", "paint", "OnChange", "OnRelease", "end"}));
    s->EndGesture();  // stray
    s->BeginGesture();
    s->EndGesture();
    // A stray end does not upset the count, so the next begin/end still reports one pair.
    EXPECT_EQ(Take(), (Log{"begin", "end"}));
}

// The rules of later selectors that differ from the base's, through its hooks.
class ListSelector : public Selector {  // an index that may run past Max
public:
    using Selector::Selector;
    int requests = 0;

protected:
    int ConstrainValue(int v) override {
        // Counted on every request, including unchanged ones and those ChangeValue clamps.
        ++requests;  // a list refreshes its caption on every request
        return v < 0 ? 0 : v;
    }
};

class ToggleSelector : public Selector {  // shows itself later, reports as a click
public:
    using Selector::Selector;

protected:
    void ShowValue() override { Invalidate(); }
    void NotifyChange() override {
        if (OnClick) OnClick(this);
    }
};

TEST_F(ShownSelector, HooksCarryTheRulesOfListsAndToggles) {
    auto* list = new ListSelector(0, 1);
    list->SetParent(&form);
    list->ChangeValue(5, TValueNotify::Notify);
    EXPECT_EQ(list->Value(), 5);
    list->ChangeValue(5, TValueNotify::Notify);
    list->ChangeValue(-3, TValueNotify::Silent);
    EXPECT_EQ(list->Value(), 0);
    // Three requests reached ConstrainValue, even the repeat of 5.
    EXPECT_EQ(list->requests, 3);
    list->SetValue(2);
    // The range setters go through ConstrainValue too, so 2 stays above Max 0.
    list->SetRange(0, 0);  // the list's own limit decides, not the range
    EXPECT_EQ(list->Value(), 2);

    auto* toggle = new ToggleSelector(0, 1);
    toggle->SetBounds(50, 10, 20, 20);
    toggle->SetParent(&form);
    ValidateRect(form.Handle(), nullptr);
    toggle->log.clear();
    int clicks = 0, changes = 0;
    toggle->OnClick = [&](TObject*) { ++clicks; };
    toggle->OnChange = [&](TObject*) { ++changes; };
    toggle->ChangeValue(1, TValueNotify::Notify);
    // ShowValue only invalidates, so the log has no paint but the form has an update region.
    EXPECT_EQ(toggle->log, (Log{"change 1 notify"}));  // not painted yet
    EXPECT_NE(GetUpdateRect(form.Handle(), nullptr, FALSE), 0);
    EXPECT_EQ(clicks, 1);
    // NotifyChange is replaced, so OnClick fires instead of OnChange.
    EXPECT_EQ(changes, 0);
    // 7 is clamped to 1, the value already held, so nothing is reported.
    toggle->ChangeValue(7, TValueNotify::Notify);  // still 1
    EXPECT_EQ(clicks, 1);
}

// A background colour that none of the border colours use, so untouched pixels can be told apart.
constexpr TColor kBack = RGB(255, 0, 255);

TEST(Borders, EachStyleDrawsItsRing) {
    // The expected Dark and Light values below are the ones this colour set yields.
    const TColorSet set = MakeColorSet(RGB(128, 128, 128), 86);  // Dark 85, Light 171
    const TColor dark = RGB(85, 85, 85), light = RGB(171, 171, 171), corner = RGB(203, 203, 203);
    struct Case {
        TQuickBorderStyle style;
        TColor topLeft, bottomRight, second, inside;
    } cases[] = {
        {bsNone, kBack, kBack, kBack, kBack},       {bsBlack, 0, 0, kBack, kBack},
        {bsSingle, dark, corner, kBack, kBack},     {bsDouble, dark, corner, 0, kBack},
        {bsFlatSingle, light, light, kBack, kBack}, {bsFlatDouble, light, light, 0, kBack},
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
        // Derives the width from the table: a black second ring means 2, an untouched outer ring
        // means 0, anything else means 1.
        EXPECT_EQ(BorderWidth(c.style), c.second == 0 ? 2 : (c.topLeft == kBack ? 0 : 1)) << c.style;
    }
    // bsSingle: bottom and right in Light apart from the corner.
    FillSolid(dc, RECT{0, 0, 12, 10}, kBack);
    DrawBorder(bsSingle, dc, RECT{0, 0, 12, 10}, set);
    // With bsSingle, the other two outer corners are Light, so only the bottom-right corner pixel
    // differs.
    EXPECT_EQ(GetPixel(dc, 11, 0), light);
    EXPECT_EQ(GetPixel(dc, 0, 9), light);
    // The old bitmap is selected back before the bitmap is deleted, because GDI should not delete
    // a bitmap still selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

// A canvas's owner may share its pixels with another or replace its image; every
// routine that draws on the handle tells the canvas first, so the owner can rebind.
TEST(Borders, CanvasFormsAnnounceTheChangeBeforeDrawing) {
    const TColorSet set = MakeColorSet(RGB(128, 128, 128), 86);
    const RECT r{0, 0, 12, 10};
    const std::pair<const char*, std::function<void(TCanvas&)>> routines[] = {
        {"DrawBorder", [&](TCanvas& c) { DrawBorder(bsBlack, c, r, set); }},
        {"DrawFrameStyle", [&](TCanvas& c) { DrawFrameStyle(FS_Plain, c, r, 0, set); }},
        {"VerticalGradient", [&](TCanvas& c) { VerticalGradient(c, r, 0, 0); }},
    };
    for (const auto& [name, draw] : routines) {
        TTestSurface shared(12, 10, kBack), own(12, 10, kBack);
        TCanvas canvas(shared.dc);
        // If a routine calls Changing before it takes the handle, the canvas moves to own, and the
        // drawing lands there rather than on shared.
        canvas.OnChanging = [&] { canvas.SetHandle(own.dc); };
        draw(canvas);
        EXPECT_EQ(shared.At(0, 0), kBack) << name;
        // The routine drew on own and left shared untouched.
        EXPECT_NE(own.At(0, 0), kBack) << name;
        canvas.SetHandle(nullptr);
    }
}

class Host : public TForm {
public:
    // Grey 128 as parent colour gives the Dark value 85 checked below.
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
    // With bsNone the client area fills the whole 50-pixel width.
    EXPECT_EQ(clientWidth(), 50);
    c->SetBorderStyle(bsDouble);
    // bsDouble takes 2 pixels on each side: 50 - 4 = 46, and the client origin sits 2 pixels in.
    EXPECT_EQ(clientWidth(), 46);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    RECT wr;
    GetWindowRect(h, &wr);
    EXPECT_EQ(origin.x - wr.left, 2);
    EXPECT_EQ(origin.y - wr.top, 2);
    c->SetBorderStyle(bsFlatSingle);
    EXPECT_EQ(clientWidth(), 48);
    // Hit testing on the border still reports the client area.
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(wr.left, wr.top)), HTCLIENT);

    EXPECT_EQ(c->ColorSet().Dark, RGB(85, 85, 85));
    form.SetColor(RGB(255, 255, 255));
    // Dark and Light are recomputed from the parent's new colour: white gives Dark 169 and Light
    // 255.
    EXPECT_EQ(c->ColorSet().Dark, RGB(169, 169, 169));
    EXPECT_EQ(c->ColorSet().Light, RGB(255, 255, 255));
    c->SetBevelDepth(0);
    // A bevel depth of 0 makes Dark equal the parent colour.
    EXPECT_EQ(c->ColorSet().Dark, RGB(255, 255, 255));

    // The frame is painted on the window's own context.
    c->SetBevelDepth(86);
    c->SetBorderStyle(bsDouble);
    RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    HDC wdc = GetWindowDC(h);
    // The outer ring shows Dark and the second ring black, matching the bsDouble case drawn on a
    // bitmap.
    EXPECT_EQ(GetPixel(wdc, 0, 0), RGB(169, 169, 169));
    EXPECT_EQ(GetPixel(wdc, 1, 1), RGB(0, 0, 0));
    ReleaseDC(h, wdc);
}

}  // namespace
