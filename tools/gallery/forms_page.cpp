// Wallpaper forms: one with a tiled wallpaper border, an active caption bar and a
// wallpaper panel; a name dialog's plain one-pixel frame with an inactive caption;
// a bevelled border in the caption's colour.
#include "tools/gallery/forms_page.h"

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/NewCaption.h"
#include "controls/WPControl.h"
#include "tools/gallery/page_form.h"
#include "tools/gallery/render_png.h"

namespace {

constexpr TColor kBack = RGB(212, 208, 200);
// Where the page's forms sit on the screen while they are photographed.
constexpr POINT kScreenOrigin{40, 40};

// 48 x 48: an 8-pixel bevelled frame around a striped middle, so that the margins
// and the repeated middle show.
void MakeFrameBitmap(TDIBmp& b) {
    // `n` is the side of the bitmap and `m` the width of the bevelled margin.
    constexpr int n = 48, m = 8;
    b.SetSize(n, n, 24);
    TCanvas& c = b.Canvas();
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The distance to the nearest border. For example, pixel (3, 20) has edge 3 and lies
            // in the margin.
            const int edge = std::min(std::min(x, y), std::min(n - 1 - x, n - 1 - y));
            TColor col;
            if (edge < m) {
                // A pixel is lit only above the anti-diagonal, in the top or left margin, and
                // outside the bottom and right margins. This gives a light top-left bevel and a
                // dark bottom-right one.
                const bool lit = x + y < n - 1 && (x < m || y < m) && !(x >= n - m || y >= n - m);
                // The shade rises 12 per ring inward, from 90 at edge 0 to 174 at edge 7. The lit
                // and dark offsets keep every channel within 0..255: the extremes are 174 + 50 =
                // 224 and 102 − 70 = 32.
                const int shade = 90 + edge * 12;
                col = lit ? RGB(shade + 50, shade + 40, shade) : RGB(shade - 40, shade - 50, shade - 70);
                // The outermost ring is always a dark outline, whichever side it is on.
                if (edge == 0) col = RGB(20, 16, 10);
            } else {
                // Diagonal stripes 4 pixels wide alternate between two close blue-greys, so
                // repeats of the middle can be seen.
                const bool stripe = ((x + y) / 4) % 2 == 0;
                col = stripe ? RGB(64, 78, 96) : RGB(56, 68, 84);
            }
            c.SetPixel(x, y, col);
        }
    }
}

// 32 x 32 brushed metal for the panel.
void MakeMetalBitmap(TDIBmp& b) {
    b.SetSize(32, 32, 24);
    TCanvas& c = b.Canvas();
    // A fixed seed gives the same metal on every run, so rendered pictures can be compared.
    unsigned seed = 12345;
    for (int y = 0; y < 32; ++y) {
        // One generator step per row yields a row offset of 0..23. The brightness differs per row,
        // which gives the brushed streaks.
        seed = seed * 1103515245u + 12345u;
        const int row = static_cast<int>((seed >> 16) % 24);
        for (int x = 0; x < 32; ++x) {
            // `v` stays between 150 − 8 = 142 and 150 + 23 + 8 = 181, so `v + 6` never exceeds
            // 255.
            const int v = 150 + row + static_cast<int>(8 * std::sin((x + y * 3) * 0.4));
            c.SetPixel(x, y, RGB(v, v, v + 6));
        }
    }
}

using TFormsPageForm = TCaptionedPageForm;

// `x` and `y` are page coordinates. Adding `kScreenOrigin` places the form on screen over the spot
// where the page, also placed at `kScreenOrigin`, expects it.
TWPForm* MakeForm(int x, int y, int clientWidth, int clientHeight, const std::string& caption) {
    auto* f = new TWPForm;
    f->Popup = true;
    f->SetCaption(caption);
    f->SetBounds(kScreenOrigin.x + x, kScreenOrigin.y + y, clientWidth, clientHeight);
    return f;
}

struct TFormsPage {
    TFormsPageForm page;
    TDIBmp frame, metal;
    // The destructor deletes the forms. The bars are not deleted here; they are kept so
    // `ShowForms` can set each one's state.
    std::vector<TWPForm*> forms;
    // Same index as `forms`: 0 skinned, 1 dialog, 2 bevelled.
    std::vector<TNewCaption*> bars;

    ~TFormsPage() {
        for (TWPForm* f : forms) delete f;
    }

    TFormsPage() {
        MakeFrameBitmap(frame);
        MakeMetalBitmap(metal);
        page.SetBounds(kScreenOrigin.x, kScreenOrigin.y, kFormsPageWidth, kFormsPageHeight);
        page.Captions = {
            {10, 8, "TWPForm: wallpaper border, caption bar, two TWPControls", true},
            {400, 8, "name dialog: SetFrame(1, 1), no bitmap, inactive", true},
            {400, 178, "no bitmap, border 5: bevel in the caption's colour", true},
        };

        TWPForm* skinned = MakeForm(10, 28, 360, 280, "Patch settings (active caption bar)");
        skinned->SetBmp(&frame);
        skinned->Options = 0;  // the wallpaper shows in the client area too
        // The values equal the bitmap's 8-pixel margin `m`.
        skinned->SetFrame(8, 8);
        auto* bar = new TNewCaption(skinned);
        bar->SetActiveColor(RGB(40, 70, 120));
        bar->SetTextActiveColor(RGB(255, 255, 255));
        bar->Font().SetName("Tahoma");
        bar->Font().SetHeight(-11);
        bar->Font().SetStyle(fsBold);
        auto* panel = new TWPControl;
        panel->SetBounds(20, 40, 220, 120);
        // A 2-pixel non-client border on every side of the metal panel.
        panel->SetNonClientBorder(RECT{2, 2, 2, 2});
        panel->SetWallPaper(&metal);
        panel->SetParent(skinned);
        auto* plainPanel = new TWPControl;  // no bitmap: its colour
        plainPanel->SetBounds(260, 40, 80, 120);
        plainPanel->SetColor(RGB(30, 30, 30));
        plainPanel->SetParent(skinned);
        forms.push_back(skinned);
        bars.push_back(bar);

        TWPForm* dialog = MakeForm(400, 28, 300, 120, "Name of the patch");
        dialog->SetColor(RGB(236, 233, 216));
        dialog->SetFrame(1, 1);
        dialog->LockSize();
        auto* dialogBar = new TNewCaption(dialog);
        dialogBar->SetInactiveColor(RGB(128, 128, 128));
        dialogBar->SetTextInactiveColor(RGB(220, 220, 220));
        dialogBar->Font().SetName("Tahoma");
        dialogBar->Font().SetHeight(-11);
        forms.push_back(dialog);
        bars.push_back(dialogBar);

        TWPForm* bevelled = MakeForm(400, 198, 300, 110, "Bevelled border, a caption far too long to fit in the bar");
        bevelled->SetColor(RGB(236, 233, 216));
        bevelled->SetFrame(0, 5);
        auto* bevelBar = new TNewCaption(bevelled);
        bevelBar->SetActiveColor(RGB(90, 130, 80));
        // Active and inactive colours are the same, so the bar looks alike in both states.
        // `ShowForms` makes it inactive.
        bevelBar->SetInactiveColor(RGB(90, 130, 80));
        bevelBar->SetTextInactiveColor(RGB(255, 255, 255));
        bevelBar->Font().SetName("Tahoma");
        bevelBar->Font().SetHeight(-11);
        bevelBar->TextRightGap = 40;
        forms.push_back(bevelled);
        bars.push_back(bevelBar);
    }

    void ShowForms() {
        for (TWPForm* f : forms) f->Show();
        // The bars are indexed in the order they were pushed, so only the skinned form's bar shows
        // as active.
        bars[0]->SetActive(true);
        bars[1]->SetActive(false);
        bars[2]->SetActive(false);
    }
};

// Dispatches messages for at least `ms` milliseconds, sleeping 10 ms between passes. The unsigned
// subtraction stays correct when `GetTickCount` wraps.
void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    // A do-while, so queued messages are drained at least once even for `ms` 0.
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(10);
    } while (GetTickCount() - start < ms);
}

}  // namespace

int RenderFormsPage(const std::string& path) {
    TFormsPage page;
    page.ShowForms();
    for (TWPForm* f : page.forms)
        RedrawWindow(f->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Gives the windows time to settle on screen before they are copied.
    Pump(300);
    // The picture is copied from the screen, so whatever lies on top of a form at that moment is
    // copied too.
    return RenderToPng(page.page, kFormsPageWidth, kFormsPageHeight, path, [&page](HDC dc) {
        HDC screen = GetDC(nullptr);
        for (TWPForm* f : page.forms) {
            RECT r;
            GetWindowRect(f->Handle(), &r);
            // Subtracting `kScreenOrigin` maps each form's screen rectangle back into the page's
            // own coordinates.
            BitBlt(dc, r.left - kScreenOrigin.x, r.top - kScreenOrigin.y, r.right - r.left, r.bottom - r.top, screen,
                   r.left, r.top, SRCCOPY);
        }
        ReleaseDC(nullptr, screen);
    });
}

void ShowFormsPage() {
    TFormsPage page;
    page.page.Popup = false;
    page.page.SetCaption("Control gallery: forms");
    page.page.SetClientSize(kFormsPageWidth, kFormsPageHeight);
    page.page.Show();
    // Only the shown path links the forms to the page through `OwnerForm`, and it does so before
    // they are shown.
    for (TWPForm* f : page.forms) f->OwnerForm = &page.page;
    page.ShowForms();
    Application().Run();
}
