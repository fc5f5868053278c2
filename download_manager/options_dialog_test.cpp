/*
 * Checks the settings dialog against its design: placement and captions of every control, the rule
 * that enables the port field, the five-digit port limit, and how Execute's result depends on the
 * way the dialog closes. The fixture shows an owner form and builds a fresh dialog for each test.
 * Execute runs a modal loop, so ExecuteWith posts the test's input from the dialog's OnShow
 * handler and lets that loop deliver it, then dispatches whatever messages are left over.
 */
#include "download_manager/options_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        Owner.SetBounds(150, 120, 420, 360);
        // The owner is shown so that the dialog can centre on it and so that the tests can see it
        // disabled while the dialog is modal.
        Owner.Show();
        Dlg = std::make_unique<TOptionsDlg>(&Owner);
    }
    // Runs Execute with act called once the dialog shows. A click on OK queued behind what
    // act posts ends a dialog that act failed to close, and what is left is dropped after.
    bool ExecuteWith(const std::function<void(TOptionsDlg&)>& act) {
        Dlg->OnShow = [this, act](TObject*) {
            // Messages posted here are handled only once Execute's modal loop runs, and in the
            // order they were posted.
            act(*Dlg);
            Post(Dlg->OKBtn, BM_CLICK);
        };
        const bool ok = Dlg->Execute();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        return ok;
    }
    static void Post(TWinControl* to, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
        PostMessageA(to->Handle(), msg, wp, lp);
    }

    TForm Owner;
    std::unique_ptr<TOptionsDlg> Dlg;
};

TEST_F(OptionsDialog, LaidOutAsDesigned) {
    TOptionsDlg& d = *Dlg;
    EXPECT_EQ(d.Caption(), "Settings...");
    // A dialog border gives no sizing frame and neither a maximize nor a minimize box.
    const DWORD style = static_cast<DWORD>(GetWindowLongA(d.Handle(), GWL_STYLE));
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    RECT client;
    GetClientRect(d.Handle(), &client);
    EXPECT_EQ(client.right, 319);
    EXPECT_EQ(client.bottom, 185);
    LOGFONTA font{};
    // The edit's font shows that the form's font reached the form's children.
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(d.ProxyEdit->Handle(), WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, "Tahoma");
    EXPECT_EQ(font.lfHeight, -11);

    const struct {
        const char* name;
        TControl* control;
        TWinControl* parent;
        int left, top, width, height;  // height 0: the control's own
        std::string caption;
    } places[] = {
        {"GroupBox1", d.GroupBox1, &d, 5, 5, 306, 81, " Proxy Server "},
        {"Label1", d.Label1, d.GroupBox1, 10, 22, 0, 0, "HTTP"},
        {"ProxyEdit", d.ProxyEdit, d.GroupBox1, 55, 19, 241, 0, ""},
        {"Label2", d.Label2, d.GroupBox1, 10, 47, 0, 0, "Port"},
        {"ProxyPortSpin", d.ProxyPortSpin, d.GroupBox1, 55, 44, 91, 0, "80"},
        {"GroupBox2", d.GroupBox2, &d, 5, 90, 306, 55, " Downloads "},
        {"Label3", d.Label3, d.GroupBox2, 10, 23, 0, 0, "Time out"},
        {"DownloadTimeoutSpin", d.DownloadTimeoutSpin, d.GroupBox2, 55, 20, 91, 0, "1"},
        {"Label4", d.Label4, d.GroupBox2, 150, 23, 0, 0, "minutes"},
        {"OKBtn", d.OKBtn, &d, 156, 155, 75, 25, "OK"},
        {"CancelBtn", d.CancelBtn, &d, 235, 155, 75, 25, "Cancel"},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.control->Parent(), p.parent);
        EXPECT_EQ(p.control->Left(), p.left);
        EXPECT_EQ(p.control->Top(), p.top);
        // A width of 0 in the table means the width is checked elsewhere; labels are checked
        // against their text below.
        if (p.width) {
            EXPECT_EQ(p.control->Width(), p.width);
        }
        if (p.height) {
            EXPECT_EQ(p.control->Height(), p.height);
        }
        // Labels are read as windowed controls too, because every caption is checked through its
        // window text.
        auto* windowed = static_cast<TWinControl*>(p.control);
        char text[64] = "";
        GetWindowTextA(windowed->Handle(), text, sizeof text);
        EXPECT_EQ(std::string(text), p.caption);
    }
    // Labels are as wide as their text, so that one covers no more of the field beside it
    // than its text needs (with the designed font, none).
    for (TLabel* label : {d.Label1, d.Label2, d.Label3, d.Label4}) {
        SCOPED_TRACE(label->Caption());
        HDC dc = GetDC(label->Handle());
        // The label's own font is selected, so the measured width uses exactly the font the label
        // draws with.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label->Handle(), WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32A(dc, label->Caption().c_str(), static_cast<int>(label->Caption().size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(label->Handle(), dc);
        EXPECT_EQ(label->Width(), extent.cx);
    }
    EXPECT_EQ(d.ProxyPortSpin->Min(), 0);
    EXPECT_EQ(d.ProxyPortSpin->Max(), 65535);
    EXPECT_EQ(d.ProxyPortSpin->Value(), 80);
    // The five-character limit is checked on the native edit of the spin control.
    EXPECT_EQ(SendMessageA(d.ProxyPortSpin->Handle(), EM_GETLIMITTEXT, 0, 0), 5);
    EXPECT_EQ(d.DownloadTimeoutSpin->Min(), 1);
    EXPECT_EQ(d.DownloadTimeoutSpin->Max(), 60);
    EXPECT_EQ(d.DownloadTimeoutSpin->Value(), 1);
}

TEST_F(OptionsDialog, PortFieldIsEnabledExactlyWhenTheHostIsNotBlank) {
    const struct {
        const char* host;
        bool enabled;
    } cases[] = {
        {"", false}, {"   ", false}, {" \t ", false}, {"proxy.test", true}, {"  proxy.test  ", true}, {"x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("host \"") + c.host + "\"");
        // SetText raises OnChange, so the port field follows without any call to Execute.
        Dlg->ProxyEdit->SetText(c.host);
        EXPECT_EQ(Dlg->ProxyPortSpin->Enabled(), c.enabled);
        // Both the wrapper's flag and the native window are checked, so neither can drift from the
        // other.
        EXPECT_EQ(IsWindowEnabled(Dlg->ProxyPortSpin->Handle()) != 0, c.enabled);
    }

    // What a person types counts as well, and Execute starts from the text as it stands.
    Dlg->ProxyEdit->SetText("");
    // The port field is set enabled against the rule, so the check made when the dialog shows
    // proves Execute reapplied it.
    Dlg->ProxyPortSpin->SetEnabled(true);
    bool enabledWhenShown = true;
    EXPECT_TRUE(ExecuteWith([&](TOptionsDlg& d) {
        enabledWhenShown = d.ProxyPortSpin->Enabled();
        // A typed character arrives as WM_CHAR and must raise OnChange just as SetText does.
        Post(d.ProxyEdit, WM_CHAR, 'p');
        Post(d.OKBtn, BM_CLICK);
    }));
    EXPECT_FALSE(enabledWhenShown);
    EXPECT_EQ(Dlg->ProxyEdit->Text(), "p");
    EXPECT_TRUE(Dlg->ProxyPortSpin->Enabled());
}

TEST_F(OptionsDialog, PortTakesAtMostFiveDigits) {
    Dlg->ProxyEdit->SetText("proxy.test");
    EXPECT_TRUE(ExecuteWith([](TOptionsDlg& d) {
        // Selecting all lets the typed digits replace the starting 80; the sixth digit is refused
        // by the five-character limit.
        Post(d.ProxyPortSpin, EM_SETSEL, 0, -1);
        for (char c : std::string("123456")) Post(d.ProxyPortSpin, WM_CHAR, static_cast<WPARAM>(c));
        Post(d.OKBtn, BM_CLICK);
    }));
    EXPECT_EQ(Dlg->ProxyPortSpin->Text(), "12345");
    EXPECT_EQ(Dlg->ProxyPortSpin->Value(), 12345);
}

TEST_F(OptionsDialog, ExecuteIsTrueOnlyForOk) {
    const struct {
        const char* how;
        std::function<void(TOptionsDlg&)> close;
        bool result;
    } cases[] = {
        {"OK clicked", [](TOptionsDlg& d) { Post(d.OKBtn, BM_CLICK); }, true},
        {"Cancel clicked", [](TOptionsDlg& d) { Post(d.CancelBtn, BM_CLICK); }, false},
        {"Escape released in the host field",
         [](TOptionsDlg& d) { Post(d.ProxyEdit, WM_KEYUP, VK_ESCAPE, 0xC0010001); }, false},
        {"Escape released in the time-out field",
         [](TOptionsDlg& d) { Post(d.DownloadTimeoutSpin, WM_KEYUP, VK_ESCAPE, 0xC0010001); }, false},
        {"window closed", [](TOptionsDlg& d) { Post(&d, WM_CLOSE); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        bool ownerDisabled = false;
        // The same dialog is executed once per case, which also shows Execute can run again after
        // each kind of close.
        EXPECT_EQ(ExecuteWith([&](TOptionsDlg& d) {
                      // Checked from inside the modal loop, where the owner must be disabled.
                      ownerDisabled = !IsWindowEnabled(Owner.Handle());
                      c.close(d);
                  }),
                  c.result);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_FALSE(IsWindowVisible(Dlg->Handle()));
        EXPECT_TRUE(IsWindowEnabled(Owner.Handle()));
    }
    // Other keys leave it open: an Enter released in a field does not close it.
    EXPECT_TRUE(ExecuteWith([](TOptionsDlg& d) {
        // Enter is released but not handled, so the OK click posted after it is what closes the
        // dialog and the result is true.
        Post(d.ProxyEdit, WM_KEYUP, VK_RETURN, 0xC01C0001);
        Post(d.OKBtn, BM_CLICK);
    }));

    RECT o, r;
    GetWindowRect(Owner.Handle(), &o);
    GetWindowRect(Dlg->Handle(), &r);
    // Centres are compared within one pixel, because halving an odd sum drops a half.
    EXPECT_NEAR((r.left + r.right) / 2, (o.left + o.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (o.top + o.bottom) / 2, 1);
}

}  // namespace
