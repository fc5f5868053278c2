// Popup menus: a cascade of three levels with a titled separator, checks and radio
// items, a shortcut, a disabled and a default item, the lower levels fading under
// the active one; a long menu wrapped into columns with its number bar; two combo
// boxes and the name dialog.
#include "tools/gallery/menus_page.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/CommonQuickControls2.h"
#include "controls/NameEdit.h"
#include "controls/QuickPopup.h"
#include "tools/gallery/render_png.h"

namespace {

constexpr POINT kScreenOrigin{40, 40};
constexpr TColor kBack = RGB(70, 76, 84);

struct TCaption {
    int x, y;
    std::string text;
};

// Diagonal stripes, so that what shows through a translucent menu can be seen.
class TMenusPageForm : public TForm {
public:
    std::vector<TCaption> Captions;
    TMenusPageForm() {
        Popup = true;
        SetColor(kBack);
        OnClose = [](TObject*, TCloseAction&) { PostQuitMessage(0); };
    }
    void PaintWindow(HDC dc) override {
        TForm::PaintWindow(dc);
        HPEN pen = CreatePen(PS_SOLID, 3, RGB(150, 160, 172));
        HGDIOBJ old = SelectObject(dc, pen);
        for (int x = -kMenusPageHeight; x < kMenusPageWidth; x += 24) {
            MoveToEx(dc, x, kMenusPageHeight, nullptr);
            LineTo(dc, x + kMenusPageHeight, 0);
        }
        SelectObject(dc, old);
        DeleteObject(pen);
        TCanvas c(dc);
        c.Font().SetName("Tahoma");
        c.Font().SetHeight(-11);
        c.Font().SetStyle(fsBold);
        c.Font().SetColor(clWhite);
        c.Brush().SetColor(kBack);
        for (const auto& t : Captions) c.TextOut(t.x, t.y, t.text);
        c.SetHandle(nullptr);
    }
};

TQuickMenuItem* Add(TMenuItem& parent, const std::string& caption) {
    auto* it = new TQuickMenuItem(caption);
    parent.Add(it);
    return it;
}

struct TMenusPage {
    TMenusPageForm page;
    TQuickPopupMenu cascade, patches;
    std::unique_ptr<TNameEditForm> dialog;
    TQuickCombo* combo = new TQuickCombo;
    TQuickCombo* target = new TQuickCombo;

    TMenusPage() {
        page.SetBounds(kScreenOrigin.x, kScreenOrigin.y, kMenusPageWidth, kMenusPageHeight);
        page.Captions = {
            {10, 8, "cascade: the active third level 251, the levels below 229 and 207"},
            {470, 8, "60 patches in columns, the number bar pages through them"},
            {10, 352, "combo boxes"},
            {320, 352, "name dialog"},
        };
        combo->SetBounds(10, 372, 130, 20);
        combo->Items.Assign({"Kick 909", "-", "Snare & Rim", "Closed hat"});
        combo->ChangeValue(2, false);
        combo->SetParent(&page);
        target->SetBounds(160, 372, 130, 20);
        target->Items.Assign({"no morph target", "Deep tom"});
        target->ChangeValue(1, false);
        target->SetParent(&page);

        Add(cascade.Items(), "-Patch");
        Add(cascade.Items(), "&Reset")->ShortCut = "Ctrl+R";
        Add(cascade.Items(), "-");
        auto* velocity = Add(cascade.Items(), "Velocity");
        velocity->Checked = true;
        Add(cascade.Items(), "Choke group")->AutoCheck = true;
        auto* mono = Add(cascade.Items(), "Mono");
        mono->RadioItem = true;
        mono->Checked = true;
        Add(cascade.Items(), "Poly")->RadioItem = true;
        Add(cascade.Items(), "-Clipboard");
        Add(cascade.Items(), "Copy")->ShortCut = "Ctrl+C";
        Add(cascade.Items(), "Paste")->Enabled = false;
        TMenuItem* layers = Add(cascade.Items(), "Layers");
        Add(*layers, "Layer 1");
        TMenuItem* layer2 = Add(*layers, "Layer 2");
        Add(*layers, "-");
        Add(*layers, "Swap layers");
        Add(*layer2, "Sample")->Default = true;
        Add(*layer2, "Oscillator");
        Add(*layer2, "Noise");
        Add(cascade.Items(), "Set to default patch");

        const char* kinds[] = {"Kick", "Snare", "Tom", "Hat", "Clap", "Rim"};
        for (int i = 0; i < 60; ++i) Add(patches.Items(), "Patch " + std::to_string(i + 1) + " " + kinds[i % 6]);
        // A small work area, so that the columns outgrow it.
        patches.WorkAreaAt = [](POINT) {
            return RECT{kScreenOrigin.x + 469, kScreenOrigin.y + 27, kScreenOrigin.x + 851, kScreenOrigin.y + 340};
        };
    }

    void Open() {
        TQuickPopupMenuWindow* first =
            cascade.OpenWindow(&cascade.Items(), kScreenOrigin.x + 10, 0, kScreenOrigin.y + 28);
        cascade.Activate(cascade.Items().Items(10), false, false);
        TQuickPopupMenuWindow* second = cascade.Window(1);
        cascade.Activate(second->Item(1), false, false);
        first->Select(10, false, false);
        second->Select(1, false, false);
        cascade.Window(2)->Select(1, false, true);

        TQuickPopupMenuWindow* list =
            patches.OpenWindow(&patches.Items(), kScreenOrigin.x + 470, 0, kScreenOrigin.y + 28);
        list->Select(33, true, false);

        dialog = std::make_unique<TNameEditForm>();
        dialog->SetBounds(kScreenOrigin.x + 320, kScreenOrigin.y + 372, dialog->Width(), dialog->Height());
        dialog->NewCaption->SetCaption("Name");
        dialog->NameEdit->SetText("Snare & Rim");
        dialog->Show();
    }
};

void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(10);
    } while (GetTickCount() - start < ms);
}

// Paints a menu window (and its number bar) off the screen and lays it over dc at its
// own opacity: the test display has no compositor to show translucency.
void BlendWindow(HDC dc, TQuickPopupMenuWindow* w) {
    const int width = w->Width(), height = w->Height();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    w->PaintHandler(mem);
    if (TNumBar* bar = w->ScrollBar(); bar->Visible()) {
        const int saved = SaveDC(mem);
        SetViewportOrgEx(mem, bar->Left(), bar->Top(), nullptr);
        IntersectClipRect(mem, 0, 0, bar->Width(), bar->Height());
        bar->PaintHandler(mem);
        RestoreDC(mem, saved);
    }
    GdiFlush();
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(w->Alpha()), 0};
    GdiAlphaBlend(dc, w->Left() - kScreenOrigin.x, w->Top() - kScreenOrigin.y, width, height, mem, 0, 0, width, height,
                  blend);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

}  // namespace

int RenderMenusPage(const std::string& path) {
    TMenusPage page;
    page.page.Show();
    page.Open();
    RedrawWindow(page.dialog->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(300);
    return RenderToPng(page.page, kMenusPageWidth, kMenusPageHeight, path, [&page](HDC dc) {
        HDC screen = GetDC(nullptr);
        RECT r;
        GetWindowRect(page.dialog->Handle(), &r);
        BitBlt(dc, r.left - kScreenOrigin.x, r.top - kScreenOrigin.y, r.right - r.left, r.bottom - r.top, screen,
               r.left, r.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
        for (int i = 0; i < page.cascade.WindowCount(); ++i) BlendWindow(dc, page.cascade.Window(i));
        BlendWindow(dc, page.patches.Window(0));
    });
}

void ShowMenusPage() {
    TMenusPage page;
    page.page.Popup = false;
    page.page.SetCaption("Control gallery: menus");
    page.page.SetClientSize(kMenusPageWidth, kMenusPageHeight);
    page.page.Show();
    page.Open();
    page.dialog->OwnerForm = &page.page;
    Application().Run();
}
