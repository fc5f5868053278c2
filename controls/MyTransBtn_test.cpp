/*
 * Drives a TQuickBtn placed on a shown test form by sending window messages to the form, and
 * checks the result through Down, Value, a log of OnClick calls and pixels of the form painted
 * into a test surface. The smoothing timer is held and stepped by hand, at a 24 ms tick, so effect
 * progress can be checked step by step. The cases cover which strip frame each state shows,
 * trimming and autosizing, presses of momentary and toggle buttons, accelerators, hover, the blend
 * effect, styled drawing, caption colours, and popup menus, including one whose loop outlives the
 * button. Fake menus record what the button lends them while Popup runs.
 */
#include "controls/MyTransBtn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/QuickTimers.h"
#include "platform/test_form.h"
#include "platform/test_messages.h"
#include "platform/test_surface.h"

namespace {

using Log = std::vector<std::string>;

// kShotFill marks pixels no paint reached; kFrames[k] is the colour of frame k.
constexpr TColor kBack = RGB(40, 90, 40);
constexpr TColor kShotFill = RGB(1, 2, 3);
constexpr TColor kFrames[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0), RGB(0, 200, 200)};
constexpr int kFormW = 200, kFormH = 120;

TBtnRect Box(const TControl& c) {
    const RECT r = c.BoundsRect();
    return TBtnRect{r.left, r.top, r.right, r.bottom};
}

// A strip of n frames of w × h, frame k filled with kFrames[k].
void MakeStrip(TDIBmp& strip, int n, int w, int h) {
    // Built in a temporary and assigned once, so the target's change handler sees a complete
    // strip.
    TDIBmp s;
    s.SetSize(n * w, h, 24);
    s.SetILCount(n);
    for (int i = 0; i < n; ++i) s.Canvas().FillSolid(RECT{i * w, 0, i * w + w, h}, kFrames[i]);
    strip.Assign(&s);
}

// A button on a shown form, driven by the messages the form's window gets.
struct BtnTest : ::testing::Test {
    TTestForm form{RECT{300, 640, 300 + kFormW, 640 + kFormH}, kBack};
    TQuickBtn* btn = nullptr;
    Log log;

    void SetUp() override {
        // The effect figures below assume 24 ms ticks; TearDown sets it back.
        SetSmoothingTick(24);
        btn = new TQuickBtn;
        btn->SetBounds(40, 30, 32, 32);
        btn->SetParent(&form);
        btn->OnClick = [this](TObject*) { log.push_back(btn->Down() ? "click down" : "click up"); };
        form.Show();
    }
    void TearDown() override {
        delete btn;
        SetSmoothingTick(24);
    }

    // Button coordinates.
    LPARAM At(int x, int y) { return MAKELPARAM(btn->Left() + x, btn->Top() + y); }
    // Messages go to the form's window; At turns button coordinates into form ones.
    void Send(UINT msg, WPARAM keys, int x, int y) { SendMessageA(form.Handle(), msg, keys, At(x, y)); }
    void Press(int x = 5, int y = 5) {
        // Moving first lets the button see the mouse enter before the press.
        Send(WM_MOUSEMOVE, 0, x, y);
        Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    }
    void Drag(int x, int y) { Send(WM_MOUSEMOVE, MK_LBUTTON, x, y); }
    void Release(int x = 5, int y = 5) { Send(WM_LBUTTONUP, 0, x, y); }
    Log Take() { return std::exchange(log, {}); }

    // The form as its window paints it.
    std::unique_ptr<TTestSurface> Shot() {
        // Filled with kShotFill so that whatever the paint skips stays recognisable.
        auto s = std::make_unique<TTestSurface>(kFormW, kFormH, kShotFill);
        form.PaintHandler(s->dc);
        return s;
    }
    COLORREF PixelOfButton(int x, int y) { return Shot()->At(btn->Left() + x, btn->Top() + y); }

    // Holds the system timer so that only Tick() steps the effect, at the tick set.
    static void HoldTimer() {
        if (TQuickSharedTimer* t = SmoothingTimer()) t->Stop();
    }
    static void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) SmoothingTimer()->Dispatch();
    }
    // Zero when there is no timer at all.
    static int Entries() { return SmoothingTimer() ? SmoothingTimer()->EntryCount() : 0; }
};

TEST_F(BtnTest, EachLookShowsItsFrameOfTheStrip) {
    struct Case {
        const char* what;
        TTransBtnOptions has;
        int ilIndex;
        int normal, hover, down, disabled;  // frame shown
    } cases[] = {
        {"down, disabled, over", tbHasDownGlyph | tbHasDisabledGlyph | tbHasOnOverGlyph, 0, 0, 3, 1, 2},
        {"the over frame doubles as down", tbHasOnOverGlyph, 0, 0, 1, 1, 0},
        {"disabled and over", tbHasDisabledGlyph | tbHasOnOverGlyph, 0, 0, 2, 2, 1},
        {"offsets count from ILIndex", tbHasDownGlyph, 2, 2, 2, 3, 2},
    };
    // In the first case the strip holds normal 0, down 1, disabled 2, over 3; without a down frame
    // the over frame stands in for down; offsets add ILIndex, so ILIndex 2 shows frame 2 normally
    // and 3 down.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // tbAutoSize sizes the button to one 10 × 8 frame once the strip is assigned after the
        // options.
        btn->SetOptions(c.has | tbAutoSize | tbOnOver);
        MakeStrip(btn->Glyph(), 5, 10, 8);
        btn->SetILIndex(c.ilIndex);
        ASSERT_EQ(btn->Width(), 10);
        ASSERT_EQ(btn->Height(), 8);
        EXPECT_EQ(PixelOfButton(4, 4), kFrames[c.normal]);
        Send(WM_MOUSEMOVE, 0, 4, 4);
        ASSERT_TRUE(btn->Hover());
        EXPECT_EQ(PixelOfButton(4, 4), kFrames[c.hover]);
        btn->SetDown(true);
        EXPECT_EQ(PixelOfButton(4, 4), kFrames[c.down]);
        btn->SetEnabled(false);  // also lets go of Down, at once
        EXPECT_FALSE(btn->Down());
        EXPECT_EQ(PixelOfButton(4, 4), kFrames[c.disabled]);
        btn->SetEnabled(true);
        // (100, 60) lies outside the button, ending the hover before the next case.
        Send(WM_MOUSEMOVE, 0, 100, 60);
        EXPECT_FALSE(btn->Hover());
    }
}

TEST_F(BtnTest, ACaptionlessTransparentButtonIsTrimmedToItsGlyphOnce) {
    btn->SetBounds(50, 60, 21, 17);
    btn->SetStyle(FS_Transparent);
    btn->SetOptions(kCreatedBtnOptions | tbTransparent);
    btn->SetTextAlign(ttaLeft);
    btn->SetSpacing(0);
    MakeStrip(btn->Glyph(), 2, 21, 13);
    // The 21 × 13 glyph, left-aligned without spacing, sits 2 pixels down, giving (50, 62)–(71,
    // 75).
    EXPECT_EQ(Box(*btn), (TBtnRect{50, 62, 71, 75}));
    EXPECT_EQ(btn->Style(), FS_Bitmap);
    EXPECT_FALSE(btn->Options() & tbTransparent);
    // The glyph stays where the untrimmed button drew it: 2 pixels below the old top.
    auto s = Shot();
    EXPECT_EQ(s->At(50, 62), kFrames[0]);
    EXPECT_EQ(s->At(70, 74), kFrames[0]);
    EXPECT_EQ(s->At(50, 61), kBack);
    EXPECT_EQ(s->At(50, 75), kBack);
    // Loaded changes nothing more: the button is no longer transparent.
    btn->Loaded();
    EXPECT_EQ(Box(*btn), (TBtnRect{50, 62, 71, 75}));

    // A caption, a border or the pressed shift keep the button whole.
    const TTransBtnOptions keep[] = {tbBorder, tbShowPressed, 0};
    for (TTransBtnOptions extra : keep) {
        auto* other = new TQuickBtn;
        other->SetBounds(100, 10, 21, 17);
        other->SetStyle(FS_Transparent);
        other->SetOptions(kCreatedBtnOptions | tbTransparent | extra);
        // The third case, with no extra option, is kept whole by its caption alone.
        if (extra == 0) other->SetCaption("x");
        other->SetParent(&form);
        MakeStrip(other->Glyph(), 1, 21, 13);
        EXPECT_EQ(Box(*other), (TBtnRect{100, 10, 121, 27})) << extra;
        delete other;
    }
}

TEST_F(BtnTest, AnEmptyStripDrawsSizesAndTrimsNothing) {
    btn->SetOptions(kCreatedBtnOptions | tbTransparent);
    btn->Loaded();
    // With no strip there is nothing to size or trim from, so 32 × 32 stays.
    EXPECT_EQ(Box(*btn), (TBtnRect{40, 30, 72, 62}));
    // Opaque and empty: the form leaves the place to the button, which paints nothing.
    EXPECT_EQ(PixelOfButton(10, 10), kShotFill);

    // A strip that goes away leaves the size it gave, and trims nothing after.
    btn->SetOptions(kCreatedBtnOptions);
    MakeStrip(btn->Glyph(), 2, 20, 10);
    // kCreatedBtnOptions autosizes the button to one 20 × 10 frame.
    EXPECT_EQ(Box(*btn), (TBtnRect{40, 30, 60, 40}));
    // Emptying the strip keeps the size, and later trimming finds no glyph.
    btn->Glyph().Assign(nullptr);
    btn->SetOptions(kCreatedBtnOptions | tbTransparent);
    btn->SetBounds(40, 30, 30, 30);
    btn->Loaded();
    EXPECT_EQ(Box(*btn), (TBtnRect{40, 30, 70, 60}));
    EXPECT_TRUE(btn->Options() & tbTransparent);
    btn->SetDown(true);
    EXPECT_EQ(PixelOfButton(10, 10), kShotFill);
}

TEST_F(BtnTest, PressesOfMomentaryAndToggleButtons) {
    struct Case {
        const char* what;
        bool stayDown;
        TTransBtnOptions options;
        bool startDown;
        const char* script;  // p press, o out, i in, r release (inside or where the mouse is)
        Log log;
        bool down;
    } cases[] = {
        {"momentary: the click comes while still down", false, 0, false, "pr", {"click down"}, false},
        {"momentary dragged out and released outside", false, 0, false, "poior", {}, false},
        {"toggle goes down", true, 0, false, "pr", {"click down"}, true},
        {"toggle comes up", true, 0, true, "pr", {"click up"}, false},
        {"toggle: out and in restore and repeat the press", true, 0, true, "poir", {"click up"}, false},
        {"toggle: released outside stays as it was", true, 0, true, "por", {}, true},
        {"down toggle with tbNoRelease stays down", true, tbNoRelease, true, "pr", {}, true},
        {"up toggle with tbNoRelease goes down", true, tbNoRelease, false, "pr", {"click down"}, true},
        {"direct toggle clicks at the press", true, tbDirectClick, false, "p", {"click down"}, true},
        {"direct toggle ignores leaving", true, tbDirectClick, false, "por", {"click down"}, true},
        {"direct momentary clicks once", false, tbDirectClick, false, "pr", {"click down"}, false},
        {"tbNoLostFocus keeps it down outside", false, tbNoLostFocus, false, "po", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        btn->StayDown = c.stayDown;
        btn->SetOptions(kCreatedBtnOptions | c.options);
        btn->SetDown(c.startDown);
        Take();
        POINT at{5, 5};
        for (const char* p = c.script; *p; ++p) {
            switch (*p) {
                case 'p':
                    Press();
                    at = {5, 5};
                    break;
                case 'o':
                    at = {btn->Width() + 20, 5};
                    Drag(at.x, at.y);
                    // Outside the button the press is undone, unless tbNoLostFocus ignores moves
                    // or tbDirectClick already decided the press.
                    EXPECT_EQ(btn->Down(), (c.options & (tbNoLostFocus | tbDirectClick)) ? !c.startDown : c.startDown);
                    break;
                case 'i':
                    at = {6, 6};
                    Drag(at.x, at.y);
                    // Back inside, the press's change comes back.
                    EXPECT_EQ(btn->Down(), !c.startDown);
                    break;
                case 'r':
                    Release(at.x, at.y);
                    break;
            }
        }
        EXPECT_EQ(Take(), c.log);
        EXPECT_EQ(btn->Down(), c.down);
        EXPECT_EQ(btn->Value(), c.down ? 1 : 0);
        // Cases that end mid-press let go of the mouse so the next one starts clean.
        if (btn->MouseCapture()) Release(at.x, at.y);
    }
}

TEST_F(BtnTest, APressCutShortLeavesTheButtonAsThePressFoundIt) {
    btn->StayDown = false;
    Press();
    ASSERT_TRUE(btn->Down());
    ASSERT_TRUE(btn->MouseCapture());
    // Another control takes the mouse: no click and no button left down.
    TQuickBtn other;
    other.SetBounds(100, 10, 20, 20);
    other.SetParent(&form);
    // Losing the capture to another control restores what the press found: up.
    other.SetMouseCapture(true);
    EXPECT_FALSE(btn->Down());
    other.SetMouseCapture(false);
    Release();
    EXPECT_EQ(Take(), Log{});
}

TEST_F(BtnTest, ValueChangesClickAndTheDefaultReleases) {
    int releases = 0;
    btn->OnRelease = [&](TObject*) { ++releases; };
    // 5 is constrained to 1, and notifying clicks.
    btn->ChangeValue(5, TValueNotify::Notify);
    EXPECT_TRUE(btn->Down());
    EXPECT_EQ(btn->Value(), 1);
    btn->ChangeValue(1, TValueNotify::Notify);  // already down: nothing
    btn->SetValue(0);                           // silent
    EXPECT_FALSE(btn->Down());
    btn->Toggle();
    // One click from ChangeValue and one from Toggle; the repeated ChangeValue and the silent
    // SetValue add none.
    EXPECT_EQ(Take(), (Log{"click down", "click down"}));
    // The default, 0, clicks up and fires OnRelease once.
    btn->ResetToDefault();
    EXPECT_FALSE(btn->Down());
    EXPECT_EQ(Take(), (Log{"click up"}));
    EXPECT_EQ(releases, 1);
}

TEST_F(BtnTest, AcceleratorsPressTheButtonFromTheForm) {
    btn->SetCaption("&Play");
    struct Case {
        const char* what;
        unsigned char accelKey;
        bool stayDown, enabled, captured;
        UINT msg;
        char ch;
        Log log;
        bool down;
    } cases[] = {
        {"the caption's letter toggles", 0, true, true, false, WM_CHAR, 'p', {"click down"}, true},
        {"in either case, with Alt too", 0, true, true, false, WM_SYSCHAR, 'P', {"click down"}, true},
        {"a momentary button clicks", 0, false, true, false, WM_CHAR, 'p', {"click up"}, false},
        {"the key", 'k', true, true, false, WM_CHAR, 'k', {"click down"}, true},
        {"another letter", 'k', true, true, false, WM_CHAR, 'x', {}, false},
        {"255 turns the key off", 255, true, true, false, WM_CHAR, static_cast<char>(255), {}, false},
        {"255 turns the caption off", 255, true, true, false, WM_CHAR, 'p', {}, false},
        {"disabled", 0, true, false, false, WM_CHAR, 'p', {}, false},
        {"while a window holds the mouse", 0, true, true, true, WM_CHAR, 'p', {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        btn->SetDown(false);
        btn->AccelKey = c.accelKey;
        btn->StayDown = c.stayDown;
        btn->SetEnabled(c.enabled);
        // With the form holding the mouse, GetCapture is not null and the key is refused.
        if (c.captured) SetCapture(form.Handle());
        // Characters sent to the form reach the button's DialogChar.
        SendMessageA(form.Handle(), c.msg, static_cast<unsigned char>(c.ch), 0);
        if (c.captured) ReleaseCapture();
        EXPECT_EQ(Take(), c.log);
        EXPECT_EQ(btn->Down(), c.down);
        btn->SetEnabled(true);
    }
}

TEST_F(BtnTest, EnteringAndLeavingRepaintOnlyWithTbOnOver) {
    int paints = 0;
    btn->OnPaint = [&](TObject*) { ++paints; };
    Send(WM_MOUSEMOVE, 0, 5, 5);
    EXPECT_TRUE(btn->Hover());
    Send(WM_MOUSEMOVE, 0, 100, 60);
    EXPECT_FALSE(btn->Hover());
    // Without tbOnOver, entering and leaving repaint nothing.
    EXPECT_EQ(paints, 0);

    btn->SetOptions(btn->Options() | tbOnOver);
    Send(WM_MOUSEMOVE, 0, 5, 5);
    // With tbOnOver each change of hover repaints once.
    EXPECT_EQ(paints, 1);
    Send(WM_MOUSEMOVE, 0, 100, 60);
    EXPECT_EQ(paints, 2);

    // A disabled button is not hovered; a context-menu request ends the hover.
    btn->SetEnabled(false);
    // Called directly: an enter reaching a disabled button still leaves Hover false.
    btn->MouseEnter();
    EXPECT_FALSE(btn->Hover());
    btn->SetEnabled(true);
}

TEST_F(BtnTest, ABlinkingHoverRisesInFourTicksFallsInSixteenAndStopsAfterLeaving) {
    btn->SetFXType(FX_Blend);
    btn->FXWhen = FX_OnOver;
    btn->FXBlink = FX_BlinkOnOver;
    btn->FXAttack = 128;  // 3072 a 24 ms tick
    btn->FXRelease = 32;  // 768 a tick
    MakeStrip(btn->Glyph(), 2, 16, 16);
    Send(WM_MOUSEMOVE, 0, 4, 4);  // entering runs the first step at once
    HoldTimer();
    EXPECT_EQ(btn->EffectProgress(), 3072);
    Tick();
    // Half-way: each byte half of the normal frame and half of the down frame.
    EXPECT_EQ(PixelOfButton(8, 8), RGB(100, 100, 0));
    // seen[i] holds progress after i + 1 steps: four steps of 3072 reach full at seen[3], sixteen
    // of 768 fall to 0 at seen[19], and the blink rises again to full at seen[23] and falls to 0
    // at seen[39].
    std::vector<int> seen{3072, 6144};
    for (int i = 0; i < 38; ++i) {
        Tick();
        seen.push_back(btn->EffectProgress());
    }
    EXPECT_EQ(seen[3], kEffectFull);
    EXPECT_EQ(seen[4], kEffectFull - 768);
    EXPECT_EQ(seen[19], 0);
    EXPECT_EQ(seen[23], kEffectFull);
    EXPECT_EQ(seen[39], 0);
    // The blink keeps the button on the timer, its only entry.
    EXPECT_EQ(Entries(), 1);
    EXPECT_EQ(PixelOfButton(8, 8), kFrames[0]);

    // Two ticks from 0 take the rise to 6144.
    Tick(2);
    Send(WM_MOUSEMOVE, 0, 100, 60);  // leaving: falls from 6144 and stops at the normal frame
    EXPECT_FALSE(btn->EffectRising());
    int ticks = 0;
    while (Entries() > 0 && ticks < 40) {
        Tick();
        ++ticks;
    }
    // Leaving takes one step at once, 6144 to 5376; seven ticks of 768 then reach 0 and the button
    // leaves the timer.
    EXPECT_EQ(ticks, 7);
    EXPECT_EQ(btn->EffectProgress(), 0);
}

TEST_F(BtnTest, APressFadesInWholeTicksAndAHiddenButtonJumpsUnlessAskedToAnimate) {
    btn->SetFXType(FX_Blend);  // attack 85: 2040 a tick; release 64: 1536
    MakeStrip(btn->Glyph(), 2, 16, 16);
    auto runOut = [this] {
        HoldTimer();
        int ticks = 0;
        while (Entries() > 0 && ticks < 40) {
            Tick();
            ++ticks;
        }
        return ticks;
    };
    btn->SetDown(true);
    EXPECT_EQ(btn->EffectProgress(), 2040);
    // The press takes the first step at once; six more ticks reach full.
    EXPECT_EQ(runOut(), 6);
    EXPECT_EQ(btn->EffectProgress(), kEffectFull);
    EXPECT_EQ(PixelOfButton(8, 8), kFrames[1]);
    // Letting go starts the fall from the full down frame.
    btn->SetDown(false);
    // Again one step at once, then seven ticks of 1536 bring the fall to 0.
    EXPECT_EQ(btn->EffectProgress(), kEffectFull - 1536);
    EXPECT_EQ(runOut(), 7);
    EXPECT_EQ(btn->EffectProgress(), 0);

    // Disabling mid-way lets go without a click; at rest it jumps.
    btn->SetDown(true);
    HoldTimer();
    // Half-way, disabling lets the running effect fall rather than jump, and clicks nothing.
    btn->SetEnabled(false);
    EXPECT_FALSE(btn->Down());
    EXPECT_EQ(runOut(), 7);
    btn->SetEnabled(true);
    btn->SetDown(true);
    runOut();
    // At rest, disabling jumps to 0 without the timer.
    btn->SetEnabled(false);
    EXPECT_EQ(btn->EffectProgress(), 0);
    EXPECT_EQ(Entries(), 0);
    btn->SetEnabled(true);
    EXPECT_EQ(Take(), Log{});

    form.Hide();
    btn->SetDown(true);
    // With the form hidden nothing would show the steps, so the effect jumps to its end.
    EXPECT_EQ(btn->EffectProgress(), kEffectFull);
    EXPECT_EQ(Entries(), 0);
    btn->SetDown(false);
    EXPECT_EQ(btn->EffectProgress(), 0);
    btn->SetOptions(btn->Options() | tbHiddenAnim);
    btn->SetDown(true);
    HoldTimer();
    // tbHiddenAnim runs the effect on the timer even while hidden.
    EXPECT_EQ(btn->EffectProgress(), 2040);
    EXPECT_EQ(Entries(), 1);
}

TEST_F(BtnTest, AStyledButtonShiftsGlyphAndArrowWhilePressed) {
    const TColor face = RGB(160, 160, 160);
    btn->SetColor(face);
    btn->SetStyle(FS_Plain);
    btn->SetOptions(tbHasDownGlyph | tbDownArrow | tbShowPressed);
    MakeStrip(btn->Glyph(), 2, 8, 8);
    btn->SetBounds(20, 20, 60, 24);
    // Glyph centred at (26, 8); arrow of size 7 with its tip at (52, 13), faint.
    auto s = Shot();
    EXPECT_EQ(s->At(20 + 26, 20 + 8), kFrames[0]);
    // DrawStyled puts the arrow at x = 60 − 7 / 2 − 5 = 52 with integer halving and y = 12 − 1 =
    // 11; the tip pixel checked is (52, 13), one pixel below it the face.
    EXPECT_EQ(s->At(20 + 52, 20 + 13), Blend(face, 0, 176));
    EXPECT_EQ(s->At(20 + 52, 20 + 14), face);
    EXPECT_EQ(s->At(20 + 49, 20 + 10), Blend(face, 0, 176));
    // Pressed: everything one pixel right and down, the arrow nearly the font colour.
    btn->SetDown(true);
    s = Shot();
    // The glyph's old place now shows the face.
    EXPECT_EQ(s->At(20 + 26, 20 + 8), face);
    EXPECT_EQ(s->At(20 + 27, 20 + 9), kFrames[1]);
    // Pressed, the area moves by one pixel and the arrow sits lower, at x = 53 and y = 13, checked
    // at (53, 15).
    EXPECT_EQ(s->At(20 + 53, 20 + 15), Blend(face, 0, 48));
    // A disabled button has no arrow.
    btn->SetEnabled(false);
    s = Shot();
    // No arrow is drawn for a disabled button.
    EXPECT_EQ(s->At(20 + 52, 20 + 13), face);
}

TEST_F(BtnTest, CaptionColoursFollowTheState) {
    const TColor face = RGB(160, 160, 160);
    btn->SetColor(face);
    btn->SetStyle(FS_Plain);
    btn->SetBounds(20, 20, 80, 24);
    btn->SetCaption("HHHH");
    btn->Font().SetColor(RGB(100, 100, 100));
    // Counts the pixels of one colour inside the button's bounds.
    auto count = [this](TColor c) {
        auto s = Shot();
        int n = 0;
        for (int y = 20; y < 44; ++y)
            for (int x = 20; x < 100; ++x) n += s->At(x, y) == c;
        return n;
    };
    const TDisabledCaption grey = DisabledCaptionColors(face);  // Dark 106, Light 198
    const TColor lighter = LighterCaption(RGB(100, 100, 100));
    EXPECT_GT(count(RGB(100, 100, 100)), 10);
    btn->SetOptions(btn->Options() | tbHighlight);
    btn->SetDown(true);
    EXPECT_GT(count(lighter), 10);
    // tbHighlight with Down replaces the font colour entirely.
    EXPECT_EQ(count(RGB(100, 100, 100)), 0);
    btn->SetEnabled(false);
    EXPECT_GT(count(grey.Dark), 10);
    EXPECT_GT(count(grey.Light), 10);
    // The glass look writes the light colour only: the dark one is the frame's own.
    btn->SetStyle(FS_Glass);
    EXPECT_GT(count(grey.Light), 10);
    const int darkWith = count(grey.Dark);
    btn->SetCaption("");
    // The dark pixels stay when the caption goes, so they belong to the glass frame.
    EXPECT_EQ(count(grey.Dark), darkWith);
}

// A quick menu that records what the button gave it while it is open.
struct TFakeWindow : TQuickPopupWindowBase {
    TColor tint = 0;
    void Recolor(TColor t) override { tint = t; }
};

// Popup records the settings as they are during the call, since the button restores its own once
// the call returns.
struct TFakeQuickMenu : TQuickPopupBase {
    int calls = 0;
    POINT at{};
    TPopupAlign align = Popup_Normal;
    TTrackButton track = TTrackButton::tbRightButton;
    TControl* component = nullptr;
    std::function<void()> during;
    void Popup(int x, int y) override {
        ++calls;
        at = POINT{x, y};
        align = PopupAlign;
        track = TrackButton;
        component = PopupComponent;
        if (during) during();
    }
};

// A plain menu, which the button lends only the tracking button and the point.
struct TFakeMenu : TPopupMenu {
    int calls = 0;
    POINT at{};
    TTrackButton track = TTrackButton::tbRightButton;
    void Popup(int x, int y) override {
        ++calls;
        at = POINT{x, y};
        track = TrackButton;
    }
};

TEST_F(BtnTest, APopupPressOpensTheMenuAtTheEdgeTheAlignmentNames) {
    TFakeQuickMenu menu;
    btn->PopupMenu = &menu;
    bool downMeanwhile = false;
    menu.during = [&] { downMeanwhile = btn->Down(); };
    struct Case {
        TPopupAlign align;
        POINT p;
    } cases[] = {{Popup_Right, {32, 0}}, {Popup_Bottom, {0, 32}}, {Popup_Left, {0, 0}}, {Popup_Top, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        btn->PopupAlign = c.align;
        menu.calls = 0;
        // A right press opens the menu, and the release after it clicks nothing.
        Send(WM_RBUTTONDOWN, MK_RBUTTON, 5, 5);
        Send(WM_RBUTTONUP, 0, 5, 5);
        ASSERT_EQ(menu.calls, 1);
        const POINT want = btn->ClientToScreen(c.p);
        EXPECT_EQ(menu.at.x, want.x);
        EXPECT_EQ(menu.at.y, want.y);
        EXPECT_EQ(menu.align, c.align);
        EXPECT_EQ(menu.component, btn);
        // Down while the menu ran, up again after.
        EXPECT_TRUE(downMeanwhile);
        EXPECT_FALSE(btn->Down());
    }
    // BeforePopup may move the point.
    btn->PopupAlign = Popup_Bottom;
    btn->BeforePopup = [](TObject*, POINT& p) { p.x += 5, p.y -= 7; };
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 5, 5);
    // Popup_Bottom's (0, 32) moved by BeforePopup to (5, 25).
    EXPECT_EQ(menu.at.x, btn->ClientToScreen(POINT{5, 25}).x);
    EXPECT_EQ(menu.at.y, btn->ClientToScreen(POINT{5, 25}).y);
    Send(WM_RBUTTONUP, 0, 5, 5);

    // Popup_Normal leaves the press alone; the context-menu request shows the menu.
    btn->PopupAlign = Popup_Normal;
    menu.calls = 0;
    Send(WM_MOUSEMOVE, 0, 5, 5);
    ASSERT_TRUE(btn->Hover());
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 5, 5);
    // With Popup_Normal the press neither opens the menu nor presses the button.
    EXPECT_EQ(menu.calls, 0);
    EXPECT_FALSE(btn->Down());
    const POINT screen = btn->ClientToScreen(POINT{5, 5});
    // The context-menu request shows the menu through GetPopupMenu and ends the hover.
    SendMessageA(form.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form.Handle()),
                 MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(menu.calls, 1);
    EXPECT_EQ(menu.at.x, screen.x);
    EXPECT_FALSE(btn->Hover());
    EXPECT_EQ(menu.component, btn);
    EXPECT_EQ(Take(), Log{});
}

TEST_F(BtnTest, APopupPressLendsItsSettingsToTheMenuAndTakesThemBack) {
    TFakeQuickMenu menu;
    btn->PopupMenu = &menu;
    btn->SetColor(RGB(10, 20, 30));
    btn->SetFXType(FX_Blend);
    btn->FXWhen = FX_OnOver;
    btn->FXBlink = FX_BlinkOnOver;
    btn->SetOptions(btn->Options() | tbOwnPopupProp);
    btn->SetDown(true);  // stays down: FX_OnOver runs no effect for Down
    // The menu's own tracking button, which must come back after the popup.
    menu.TrackButton = TTrackButton::tbLeftButton;
    Log formHandler;
    menu.OnOpenWindow = [&](TObject*, TQuickPopupWindowBase&) { formHandler.push_back("form's"); };
    TFakeWindow window;
    TFXWhen when{};
    TFXBlink blink{};
    bool rising = false, pending = false;
    menu.during = [&] {
        when = btn->FXWhen;
        blink = btn->FXBlink;
        rising = btn->EffectRising();
        HoldTimer();
        if (menu.OnOpenWindow) menu.OnOpenWindow(&menu, window);
        // The click that closes a menu arrives as a mouse message of the form.
        PostMessageA(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(45, 35));
        pending = true;
    };
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 5, 5);
    ASSERT_TRUE(pending);
    // During the popup the menu tracks the right button, the button's PopupButton.
    EXPECT_EQ(menu.track, TTrackButton::tbRightButton);
    EXPECT_EQ(when, FX_OnPress);
    EXPECT_EQ(blink, FX_NoBlink);
    EXPECT_TRUE(rising);
    // The lent handler recoloured the menu's window to the button's face.
    EXPECT_EQ(window.tint, RGB(10, 20, 30));
    // The form's own handler was not called while the menu was open.
    EXPECT_EQ(formHandler, Log{});
    // Afterwards: all back as it was, and the closing click gone from the queue.
    EXPECT_EQ(btn->FXWhen, FX_OnOver);
    EXPECT_EQ(btn->FXBlink, FX_BlinkOnOver);
    EXPECT_FALSE(btn->EffectRising());
    EXPECT_EQ(menu.TrackButton, TTrackButton::tbLeftButton);
    ASSERT_TRUE(menu.OnOpenWindow);
    menu.OnOpenWindow(&menu, window);
    EXPECT_EQ(formHandler, Log{"form's"});
    // Still down: the press found it down, and PopupPress restores that.
    EXPECT_TRUE(btn->Down());
    MSG m;
    // PopupPress took the posted closing click off the queue.
    EXPECT_FALSE(PeekMessageA(&m, form.Handle(), WM_MOUSEFIRST, 0x20A, PM_NOREMOVE));
    Send(WM_RBUTTONUP, 0, 5, 5);
    EXPECT_EQ(Take(), Log{});
}

// Memory of a deleted button stays mapped and poisoned, so that any use after its menu's
// loop ended with it fails loudly instead of reading what happens to be there.
struct TPoisonedBtn : TQuickBtn {
    static void* operator new(std::size_t n) { return ::operator new(n); }
    static void operator delete(void* p, std::size_t n) { std::memset(p, 0xCC, n); }
};

TEST_F(BtnTest, AButtonGoneWhileItsMenuRunsIsNotTouchedAfter) {
    delete btn;
    btn = new TPoisonedBtn;
    btn->SetBounds(40, 30, 32, 32);
    btn->SetParent(&form);
    btn->FXWhen = FX_OnOver;
    TFakeQuickMenu menu;
    btn->PopupMenu = &menu;
    btn->PopupButton = TMouseButton::mbLeft;
    btn->PopupAlign = Popup_Bottom;
    btn->SetOptions(btn->Options() | tbOwnPopupProp);
    // The button is deleted inside Popup; PopupPress must learn it through FAlive and touch
    // nothing after.
    menu.during = [&] {
        delete btn;
        btn = nullptr;
    };
    const LPARAM where = At(5, 5);
    Press();
    EXPECT_EQ(menu.calls, 1);
    EXPECT_EQ(btn, nullptr);
    SendMessageA(form.Handle(), WM_LBUTTONUP, 0, where);  // reaches the form, whose button is gone
}

TEST_F(BtnTest, APlainMenuOpensFromTheLeftButtonAndTracksIt) {
    TFakeMenu menu;
    btn->PopupMenu = &menu;
    btn->PopupButton = TMouseButton::mbLeft;
    btn->PopupAlign = Popup_Bottom;
    Press();
    Release();
    EXPECT_EQ(menu.calls, 1);
    EXPECT_EQ(menu.track, TTrackButton::tbLeftButton);
    // The plain menu's own tracking button comes back after the popup.
    EXPECT_EQ(menu.TrackButton, TTrackButton::tbRightButton);
    EXPECT_EQ(menu.at.y, btn->ClientToScreen(POINT{0, 32}).y);
    // The press opened the menu and nothing else.
    EXPECT_FALSE(btn->Down());
    EXPECT_EQ(Take(), Log{});
}

}  // namespace
