// Buttons: skinned ones in each state and half-way through a cross-fade, styled ones
// with glyph, caption and drop-down arrow in every frame style, the caption sides,
// and a few states. Hover comes from the mouse-enter notification, down from SetDown,
// the cross-fade from real smoothing steps held at a chosen point.
#include "tools/gallery/button_page.h"

#include <windows.h>

#include <string>
#include <vector>

#include "controls/BtnFrames.h"
#include "controls/MyTransBtn.h"
#include "controls/QuickTimers.h"
#include "tools/gallery/page_form.h"
#include "tools/gallery/render_png.h"

namespace {

constexpr TColor kBack = RGB(212, 208, 200);
constexpr TColor kGrey = RGB(192, 192, 192);
constexpr TColor kBlue = RGB(70, 110, 170);

// Four 40 × 28 frames: normal, down, disabled, mouse-over; a play sign on a shaded key.
void MakeSkinStrip(TDIBmp& strip) {
    const int w = 40, h = 28;
    TDIBmp s;
    s.SetSize(4 * w, h, 24);
    s.SetILCount(4);
    TCanvas& c = s.Canvas();
    const TColor faces[] = {RGB(180, 186, 200), RGB(180, 186, 200), RGB(176, 176, 176), RGB(214, 220, 236)};
    const TColor signs[] = {RGB(20, 40, 90), RGB(10, 120, 40), RGB(130, 130, 130), RGB(30, 60, 140)};
    for (int i = 0; i < 4; ++i) {
        const RECT r{i * w, 0, i * w + w, h};
        c.FillSolid(r, kBack);
        const TBtnFrameStyle style = i == 2 ? FS_Raised : FS_GolGradient;
        DrawFrameStyle(style, c, r, i == 1 ? 1 : 0, MakeColorSet(faces[i], 86));
        const int shift = i == 1 ? 1 : 0;
        // The arrow sits at x 21 and y 13 inside each 40 × 28 key. On the down frame, `shift`
        // moves it one pixel right and down, so pressing seems to push the key in. For example,
        // frame 1's sign is centred at x 40 + 21 + 1 = 62, y 14. Direction 1 is "right" in the
        // order that gallery.cpp's arrow row uses, which makes the play sign.
        c.Changing();
        DrawArrow(c.Handle(), r.left + 21 + shift, 13 + shift, false, signs[i], 1, 11);
    }
    // All painting goes into the local bitmap `s`; the caller's strip receives the result only
    // through this `Assign` at the end.
    strip.Assign(&s);
}

// Two 12 × 12 frames: an unlit and a lit lamp.
void MakeLampStrip(TDIBmp& strip) {
    TDIBmp s;
    s.SetSize(24, 12, 24);
    s.SetILCount(2);
    HDC dc = s.Canvas().Handle();
    // Frame 0, the unlit lamp, is a dark green frame and fill with a small 3-pixel highlight at
    // 3..6.
    FrameFill(dc, RECT{0, 0, 12, 12}, RGB(20, 40, 20), RGB(40, 90, 40));
    FillSolid(dc, RECT{3, 3, 6, 6}, RGB(70, 130, 70));
    // Frame 1, the lit lamp, starts at x 12, the second 12-pixel slot of the 24-wide strip, with
    // brighter colours.
    FrameFill(dc, RECT{12, 0, 24, 12}, RGB(20, 60, 20), RGB(60, 230, 60));
    FillSolid(dc, RECT{15, 3, 18, 6}, RGB(200, 255, 200));
    strip.Assign(&s);
}

// One 16 × 16 frame: a note on a card.
void MakeNoteStrip(TDIBmp& strip) {
    TDIBmp s;
    // This strip has a single frame, so it sets no frame count, unlike the skin and lamp strips.
    s.SetSize(16, 16, 24);
    HDC dc = s.Canvas().Handle();
    FrameFill(dc, RECT{0, 0, 16, 16}, RGB(40, 40, 60), RGB(250, 246, 220));
    // Three dark rectangles draw the note: the head at 5..9 × 10..13, the stem in column 8 from
    // row 3 to 11, and the flag at 9..12 along the top.
    FillSolid(dc, RECT{5, 10, 9, 13}, RGB(30, 30, 30));
    FillSolid(dc, RECT{8, 3, 9, 11}, RGB(30, 30, 30));
    FillSolid(dc, RECT{9, 3, 12, 5}, RGB(30, 30, 30));
    strip.Assign(&s);
}

using TButtonPageForm = TCaptionedPageForm;

// Owns the form and the three bitmap lists. Buttons keep pointers to these lists through
// `SetBmpList`, so the lists must outlive the buttons. Each button is created with `new` and
// parented to `form`.
struct TButtonGalleryPage {
    TButtonPageForm form;
    TDIBmpList skin, lamp, note;
    // The two fade buttons, in creation order. `HoldCrossFades` reads entries 0 and 1, so the
    // constructor must have pushed both before it runs.
    std::vector<TQuickBtn*> halfway;

    void Caption(int x, int y, const std::string& text, bool bold = false) {
        // This only appends to `form.Captions`; nothing is drawn at this point.
        form.Captions.push_back({x, y, text, bold});
    }

    TQuickBtn* Skinned(int x, const std::string& caption) {
        auto* b = new TQuickBtn;
        // The options ask for the disabled and mouse-over glyphs, which the four-frame skin strip
        // provides.
        b->SetOptions(kCreatedBtnOptions | tbHasDisabledGlyph | tbHasOnOverGlyph | tbOnOver);
        // y 28 puts every skinned button just under the bold heading at y 8. Its caption at y 60
        // sits just below the button's bottom edge at 28 + 28 = 56.
        b->SetBounds(x, 28, 40, 28);
        b->SetParent(&form);
        b->SetBmpList(&skin);
        Caption(x, 60, caption);
        return b;
    }

    TQuickBtn* Styled(int x, int y, int w, int h, TBtnFrameStyle style, const std::string& caption) {
        auto* b = new TQuickBtn;
        b->SetStyle(style);
        b->SetBounds(x, y, w, h);
        // Glass styles get the blue face with white text; every other style gets the grey face and
        // keeps its font colour.
        b->SetColor(style == FS_Glass || style == FS_Glass2 ? kBlue : kGrey);
        if (style == FS_Glass || style == FS_Glass2) b->Font().SetColor(RGB(255, 255, 255));
        b->SetCaption(caption);
        b->SetParent(&form);
        return b;
    }

    // After the form is shown: the cross-fade needs a visible parent to animate.
    void HoldCrossFades() {
        // The tick is set before any fade starts, so the steps held below have the sizes given in
        // the comments that follow.
        SetSmoothingTick(24);
        halfway[0]->SetDown(true);  // the first step at once: 3072 of 12288
        // If no smoothing timer exists, nothing is dispatched, and button 0 keeps only its first
        // step, like button 1.
        if (TQuickSharedTimer* t = SmoothingTimer()) {
            t->Stop();      // no further ticks from the system
            t->Dispatch();  // 6144: half-way
        }
        // This button is pressed only after the timer was stopped. It therefore keeps just the
        // immediate first step, while button 0 got one dispatched step more.
        halfway[1]->SetDown(true);  // a quarter
    }

    // The strips are built first because every button created below points at one of the lists.
    TButtonGalleryPage() {
        MakeSkinStrip(skin.Glyph());
        MakeLampStrip(lamp.Glyph());
        MakeNoteStrip(note.Glyph());
        form.SetBounds(0, 0, kButtonPageWidth, kButtonPageHeight);

        Caption(10, 8, "Skinned: one strip of four frames (normal, down, disabled, mouse-over)", true);
        Skinned(10, "normal");
        Skinned(80, "hover")->MouseEnter();
        Skinned(150, "down")->SetDown(true);
        Skinned(220, "disabled")->SetEnabled(false);
        for (int i = 0; i < 2; ++i) {
            TQuickBtn* b = Skinned(290 + i * 90, i == 0 ? "fade: half-way" : "fade: a quarter");
            // The blend effect and attack are only configured here; the fade itself starts when
            // `HoldCrossFades` presses these buttons.
            b->SetFXType(FX_Blend);
            b->FXAttack = 128;
            halfway.push_back(b);
        }

        Caption(10, 84, "Styled: glyph, caption and drop-down arrow; normal, down, hovered", true);
        // The loop starts at `FS_Gol3D`, so styles that come before it in the enumeration get no
        // row.
        for (int s = FS_Gol3D; s < kBtnFrameStyleCount; ++s) {
            // Rows are 30 pixels apart, for example the second style's row is at y 104 + 30 = 134.
            const int y = 104 + (s - FS_Gol3D) * 30;
            const auto style = static_cast<TBtnFrameStyle>(s);
            Caption(10, y + 6, BtnFrameStyleName(style));
            for (int state = 0; state < 3; ++state) {
                // Three columns per style at x 110, 214 and 318, each 96 wide. Column 1 is the
                // pressed one that `Zoom` enlarges.
                TQuickBtn* b = Styled(110 + state * 104, y, 96, 24, style, "&Play");
                b->SetOptions(kCreatedBtnOptions | tbDownArrow | tbShowPressed | tbOnOver | tbHighlight);
                b->SetTextAlign(ttaBitmapRight);
                b->SetSpacing(5);
                b->SetBmpList(&lamp);
                if (state == 1) b->SetDown(true);
                if (state == 2) b->MouseEnter();
            }
        }

        Caption(450, 84, "Caption sides (TextAlign) around a 16 x 16 glyph, spacing 3", true);
        // The names follow the `TTextAlign` order, because index `i` is cast straight to the
        // alignment at the `SetTextAlign` call below.
        static const char* const aligns[] = {"TopLeft", "Top",        "TopRight", "Right",  "BottomRight",
                                             "Bottom",  "BottomLeft", "Left",     "Center", "BitmapRight"};
        for (int i = 0; i < 10; ++i) {
            // Two rows of five buttons. For example, i = 7 gives x 450 + 2 × 80 = 610 and y 104 +
            // 74 = 178.
            const int x = 450 + (i % 5) * 80, y = 104 + (i / 5) * 74;
            TQuickBtn* b = Styled(x, y, 72, 52, FS_GolFlat, "Note");
            b->SetTextAlign(static_cast<TTextAlign>(i));
            b->SetSpacing(3);
            b->SetBmpList(&note);
            Caption(x, y + 55, aligns[i]);
        }

        Caption(450, 256, "States", true);
        TQuickBtn* toggle = Styled(450, 276, 120, 24, FS_GolGradient, "Loop (toggle down)");
        toggle->SetOptions(kCreatedBtnOptions | tbShowPressed | tbHighlight);
        toggle->SetDown(true);
        Styled(580, 276, 120, 24, FS_Gol3D, "Stop (disabled)")->SetEnabled(false);
        Styled(710, 276, 130, 24, FS_GolFlat2, "tbShowDisabled")->SetOptions(kCreatedBtnOptions | tbShowDisabled);
        TQuickBtn* bordered = Styled(450, 310, 120, 28, FS_Raised, "bsDouble border");
        bordered->SetOptions(kCreatedBtnOptions | tbBorder);
        TQuickBtn* glass = Styled(580, 310, 120, 28, FS_Glass2, "&Record");
        glass->SetOptions(kCreatedBtnOptions | tbDownArrow);
        glass->SetDown(true);
        // The caption is wider than the 130-pixel button and left-aligned, to show how text that
        // overflows is drawn.
        TQuickBtn* ellipsis = Styled(710, 310, 130, 28, FS_Engraved, "A caption that does not fit");
        ellipsis->SetTextAlign(ttaLeft);

        Caption(450, 356, "x3: a styled button pressed; x2: the half-way fade", true);
    }

    // Magnified copies, once everything is painted.
    void Zoom(HDC dc) {
        // Enlarges three times the pressed button of the first styled row, the source at x 110 +
        // 104 = 214, y 104, 96 × 24, into the space under the "x3" heading.
        StretchBlt(dc, 450, 376, 96 * 3, 24 * 3, dc, 110 + 104, 104, 96, 24, SRCCOPY);
        // Doubles the half-way fade button at 290, 28. It is placed 12 pixels right of the first
        // copy, at 450 + 288 + 12.
        StretchBlt(dc, 450 + 96 * 3 + 12, 376, 40 * 2, 28 * 2, dc, 290, 28, 40, 28, SRCCOPY);
    }
};

}  // namespace

int RenderButtonPage(const std::string& path) {
    TButtonGalleryPage page;
    page.form.Show();
    // Pending messages are drained after `Show` so the form is up before `HoldCrossFades`, which
    // needs a visible parent to animate.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    page.HoldCrossFades();
    return RenderToPng(page.form, kButtonPageWidth, kButtonPageHeight, path, [&page](HDC dc) { page.Zoom(dc); });
}

// This path never calls `HoldCrossFades`, so the two fade buttons stay unpressed and show their
// normal frame.
void ShowButtonPage() {
    TButtonGalleryPage page;
    page.form.Popup = false;
    page.form.SetCaption("Control gallery: buttons");
    page.form.SetClientSize(kButtonPageWidth, kButtonPageHeight);
    page.form.Show();
    Application().Run();
}
