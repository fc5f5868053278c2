// The editor form in this process, over pictures the tests paint into the shared resource
// module before the form takes them: what the panel shows of the background and the backdrop.
#include <gtest/gtest.h>

#include <memory>

#include "companions/host/host_core.h"
#include "drum_plugin/SynthRes.h"
#include "drum_plugin/test_plug.h"
#include "drum_plugin/test_plugin_folder.h"
#include "platform/png_writer.h"

namespace {

// Holds the folder path that PluginFolder() returns; SetUp sets it at the start of every test, so
// it is empty before the first fixture runs.
std::string gFolder;

// The three colours differ in every channel, so a captured pixel matches only the colour it was
// painted with.
constexpr COLORREF kRed = RGB(220, 30, 40), kGreen = RGB(30, 200, 60), kBlue = RGB(40, 60, 210);

// Fills columns [x0, x1) of a 32-bit picture, opaque.
void Fill(TDIBmp& bmp, int x0, int x1, COLORREF c) {
    // x0 and x1 are not clamped, so the caller must keep them within 0..Width().
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* p = bmp.PixelPtr(x, y);
            // Byte 0 takes blue and byte 2 takes red, so reading a pixel back as RGB(b[2], b[1],
            // b[0]) returns c.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            p[3] = 255;
        }
}

class EditorForm : public ::testing::Test {
protected:
    void SetUp() override {
        // Copies stand_in_engine.dll under the name Boomforge_Eng.dll, which is the file
        // LoadEngineLibrary opens from the folder.
        Folder.Add("stand_in_engine.dll", "Boomforge_Eng.dll");
        Folder.Add("SIGPACK.dll", "SIGPACK.dll");
        gFolder = Folder.Path;
        Host.Folder = Folder.Path;
        // A fatal failure here skips the test body, so the tests run only where a main window can
        // be made.
        ASSERT_NE(Host.MainWindow(), nullptr) << "needs a display";
    }
    void TearDown() override {
        if (Plug) {
            // Repeats the call Make uses to embed the editor, with a zero window in place of the
            // main window, before the plug-in is destroyed.
            Plug->HandleMessage(0, 0, 0);
            Plug->Destroy();
        }
        // Hides the window so that nothing from this test is left on screen for the next test's
        // captures.
        ShowWindow(Host.MainWindow(), SW_HIDE);
    }
    // Made after the pictures: the form copies them.
    TSynthEditorForm& Make() {
        // Plug is a raw pointer that is released through Destroy in TearDown or in the test, never
        // deleted.
        Plug = new TTestPlug(Host.Host(), 1);
        Plug->HandleMessage(0, 0, reinterpret_cast<intptr_t>(Host.MainWindow()));
        // Places the 460 by 320 window at the screen origin and shows it; the panel is then put on
        // screen so its pixels can be captured.
        SetWindowPos(Host.MainWindow(), nullptr, 0, 0, 460, 320, SWP_NOZORDER | SWP_SHOWWINDOW);
        SetWindowPos(Plug->EditorHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        return *Plug->Editor;
    }
    // The colour the screen shows at a point of the panel.
    COLORREF At(int x, int y) {
        // Repaints the whole window tree before returning, so the capture shows the current state
        // and not the last paint.
        RedrawWindow(Host.MainWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        POINT p{x, y};
        ClientToScreen(Plug->EditorHandle, &p);
        int stride = 0;
        // Captures one pixel; the bytes come blue first, and CLR_INVALID is returned if the
        // capture is shorter than three bytes, which never equals a test colour.
        const std::vector<BYTE> px = CaptureScreen(RECT{p.x, p.y, p.x + 1, p.y + 1}, stride);
        return px.size() >= 3 ? RGB(px[2], px[1], px[0]) : CLR_INVALID;
    }

    TPluginFolder Folder;
    TVelvoHostProgram Host;
    TTestPlug* Plug = nullptr;
};

}  // namespace

const std::string& PluginFolder() { return gFolder; }

TEST_F(EditorForm, TheOsc1ModeShowsTheFirstOrTheSecondHalfOfTheWidthSlidersBackdrop) {
    TDIBmp& backdrop = SynthRes().SliderBackIL.Glyph();
    // Paints the 368-pixel backdrop red in its first 184 columns and green in the rest, so each of
    // the two halves is known by its colour.
    Fill(backdrop, 0, 184, kRed);
    Fill(backdrop, 184, 368, kGreen);
    TSynthEditorForm& form = Make();
    // Left of the slider's knob, which sits in the middle of its 184 pixels.
    const int x = 142 + 3, y = 30 + 6;
    EXPECT_EQ(At(x, y), kRed) << "swept tone";
    form.Osc1ModeBtn->SetDownAndNotify(true, TValueNotify::Notify);
    EXPECT_EQ(At(x, y), kGreen) << "noise band";
    // Note 48 maps to slot 0, so this index is the mode parameter of the first patch.
    EXPECT_EQ(Plug->ParamAccess(ParamIndex(kParamOsc1Mode, 48), 0, kParamGet), 1);
    form.Osc1ModeBtn->SetDownAndNotify(false, TValueNotify::Notify);
    EXPECT_EQ(At(x, y), kRed);
}

TEST_F(EditorForm, TheBackgroundPictureShowsAndAMissingOneLeavesAPlainPanel) {
    struct Case {
        bool picture;
        COLORREF seen;
    } cases[] = {{false, RGB(128, 0, 128)}, {true, kBlue}};
    for (const Case& c : cases) {
        if (c.picture) {
            SynthRes().Background = std::make_unique<TDIBmp>();
            SynthRes().Background->SetSize(kEditorWidth, kEditorHeight, 32);
            Fill(*SynthRes().Background, 0, kEditorWidth, kBlue);
        }
        // Make comes after the picture is in place, because the form copies the pictures when it
        // is created.
        Make();
        // Between the controls: under the level and pan wheels, above the send wheels.
        EXPECT_EQ(At(370, 60), c.seen) << (c.picture ? "picture" : "no picture");
        EXPECT_EQ(At(5, 5), c.seen);
        Plug->HandleMessage(0, 0, 0);
        Plug->Destroy();
        // Nulling Plug keeps TearDown from destroying the same instance a second time.
        Plug = nullptr;
    }
}

TEST_F(EditorForm, APressedWheelOnItsDetentDrawsItsLineInTheDetentColour) {
    TSynthEditorForm& form = Make();
    struct Case {
        TLineWheel* wheel;
        int value;
        COLORREF line;
    } cases[] = {
        {form.VelToToneWheel, 0, 33008}, {form.VelToToneWheel, 20, 16624}, {form.PanWheel, 0, 33008},
        {form.ToneWheel, 0, 2105472},    {form.ToneWheel, 20, 176},        {form.Osc2RingWheel, 64, 176},
    };
    for (const Case& c : cases) {
        c.wheel->SetValue(c.value);
        c.wheel->SetPressed(true);
        RedrawWindow(Host.MainWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        POINT p{c.wheel->Left(), c.wheel->Top()};
        ClientToScreen(Plug->EditorHandle, &p);
        int stride = 0;
        const std::vector<BYTE> px =
            CaptureScreen(RECT{p.x, p.y, p.x + c.wheel->Width(), p.y + c.wheel->Height()}, stride);
        int hits = 0;
        for (int y = 0; y < c.wheel->Height(); ++y)
            for (int x = 0; x < c.wheel->Width(); ++x) {
                // stride is the number of bytes per captured row, and each pixel takes 3 bytes,
                // stored blue first.
                const BYTE* b = &px[static_cast<size_t>(y * stride + x * 3)];
                hits += RGB(b[2], b[1], b[0]) == c.line;
            }
        EXPECT_GT(hits, 0) << "tag " << c.wheel->Tag << " at " << c.value;
        // Releases the wheel so that each case starts from an unpressed wheel.
        c.wheel->SetPressed(false);
    }
}
