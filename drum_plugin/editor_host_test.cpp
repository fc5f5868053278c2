// The editor as a user meets it in a host's window: the plug-in loaded by the host core, its
// panel embedded in the host's window and driven by presses on its controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "companions/host/editor_driver.h"
#include "companions/host/host_core.h"
#include "drum_plugin/param_model.h"
#include "drum_plugin/test_plugin_folder.h"
#include "platform/png_writer.h"

namespace {

// When these flags are passed with SetParam, the value moves the control but is not reported back,
// as the knob test checks through ParamChanges.
constexpr int32_t kFlagsSetAndShow = 0x11;
// The test posts this message to the form's window with the note in wParam, first with 1 and then
// with 0 in lParam.
constexpr UINT kNoteDisplay = 0x54D;

class EditorHost : public ::testing::Test {
protected:
    void SetUp() override {
        // Adds the plug-in library and, under its expected name Boomforge_Eng.dll, the engine that
        // the plug-in loads from the same folder.
        Folder.Add("BoomforgeLive.dll", "BoomforgeLive.dll");
        Folder.Add("stand_in_engine.dll", "Boomforge_Eng.dll");
        Folder.Add("SIGPACK.dll", "SIGPACK.dll");
        Host.Folder = Folder.Path;
        std::string error;
        ASSERT_TRUE(Host.LoadPlugin(Folder.Path + "BoomforgeLive.dll", error)) << error;
        ASSERT_NE(Host.MainWindow(), nullptr) << "needs a display";
        Plug = Host.CreateInstance(1, error);
        ASSERT_NE(Plug, nullptr) << error;
        // Parks the cursor at the same fixed point that HintAt and DragUp return it to, away from
        // the panel's controls.
        SetCursorPos(1270, 1010);
        Driver.Show(Plug);
    }
    void TearDown() override {
        if (Plug) {
            Driver.Hide(Plug);
            Host.DestroyInstance(Plug);
        }
        Host.UnloadPlugin();
        // gtest evaluates the streamed message only when the check fails, so front() is called
        // only on a non-empty list.
        EXPECT_TRUE(Host.Errors.empty()) << Host.Errors.front();
    }

    // The patch the editor shows, as the plug-in's state records it.
    int32_t CurrentNote() {
        // The plug-in's saved state holds the current note as an int32 in bytes 4 to 7; a state
        // shorter than 8 bytes gives -1.
        const std::vector<uint8_t> state = Host.SaveState(Plug);
        int32_t note = -1;
        if (state.size() >= 8) std::memcpy(&note, state.data() + 4, 4);
        return note;
    }
    // Makes note the current patch the way a restored state does.
    void Select(int32_t note) {
        // Rewrites only those four bytes and loads the state back, which relies on the saved state
        // being at least 8 bytes long.
        std::vector<uint8_t> state = Host.SaveState(Plug);
        std::memcpy(state.data() + 4, &note, 4);
        TByteStream stream(state);
        Host.LoadState(Plug, stream);
        // An ASSERT in a void helper only returns from the helper, so the test goes on after a
        // failure here.
        ASSERT_EQ(CurrentNote(), note);
    }
    std::vector<THostMessage> MessagesWithId(int32_t id) const {
        std::vector<THostMessage> found;
        // Host.Messages gathers messages across calls, which is why the tests clear it before the
        // action they check.
        for (const THostMessage& m : Host.Messages)
            if (m.Id == id) found.push_back(m);
        return found;
    }
    // The hint the host is shown with the mouse resting on target.
    std::string HintAt(const std::string& target) {
        POINT at = Driver.TargetPoint(target);
        ClientToScreen(Plug->EditorHandle, &at);
        SetCursorPos(at.x, at.y);
        // Clears the hints so that only a hint raised by this hover is returned.
        Host.Hints.clear();
        Host.IdleTick(Plug);
        // Moves the cursor off the control and lets one more idle tick pass, so the next HintAt
        // starts with no hover.
        SetCursorPos(1270, 1010);
        Host.IdleTick(Plug);
        return Host.Hints.empty() ? std::string() : Host.Hints.front();
    }
    // The pixels the screen shows of a control.
    std::vector<BYTE> Pixels(const std::string& target, int w, int h) {
        // Waits 50 ms and then forces any pending paint, so the capture shows the new value.
        Driver.Wait(50);
        UpdateWindow(Host.MainWindow());
        POINT c = Driver.TargetPoint(target);
        ClientToScreen(Plug->EditorHandle, &c);
        int stride = 0;
        // For w = 13 the rectangle runs from c - 6 to c + 7 exclusive, which is 13 pixels centred
        // on the target.
        return CaptureScreen(RECT{c.x - w / 2, c.y - h / 2, c.x + w / 2 + 1, c.y + h / 2 + 1}, stride);
    }
    // A vertical drag on the panel from target, up by dy pixels in steps of 4.
    void DragUp(const std::string& target, int dy) {
        const HWND panel = Plug->EditorHandle;
        POINT at = Driver.TargetPoint(target);
        // Every message carries this start point while only the system cursor moves, so any
        // movement the panel sees comes from the cursor position.
        const LPARAM start = MAKELPARAM(at.x, at.y);
        ClientToScreen(panel, &at);
        SetCursorPos(at.x, at.y);
        SendMessageA(panel, WM_MOUSEMOVE, 0, start);
        SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, start);
        // For dy = 24 this makes six moves of 4 pixels each.
        for (int moved = 0; moved < dy; moved += 4) {
            POINT now;
            GetCursorPos(&now);
            SetCursorPos(now.x, now.y - 4);
            SendMessageA(panel, WM_MOUSEMOVE, MK_LBUTTON, start);
        }
        SendMessageA(panel, WM_LBUTTONUP, 0, start);
        Driver.Wait(20);
    }

    TPluginFolder Folder;
    TVelvoHostProgram Host;
    TEditorDriver Driver{Host};
    TVelvoPlug* Plug = nullptr;
};

BOOL CALLBACK TakeEdit(HWND w, LPARAM data) {
    // Class names longer than 31 characters are cut off, which does not matter for the comparison
    // with "Edit".
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    // The comparison ignores case, and returning FALSE after the first match stops the
    // enumeration.
    if (_stricmp(cls, "Edit") != 0) return TRUE;
    *reinterpret_cast<HWND*>(data) = w;
    return FALSE;
}

HWND FindEdit(HWND top) {
    HWND found = nullptr;
    // found stays null when no child window is an Edit control.
    EnumChildWindows(top, TakeEdit, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string TextOf(HWND w) {
    char text[512] = {};
    // Copies at most 511 characters of the window's text.
    GetWindowTextA(w, text, sizeof text);
    return text;
}

}  // namespace

TEST_F(EditorHost, BankButtonsStepTwoOctavesKeepingTheNoteAndDoNothingAtTheEnds) {
    struct Case {
        int32_t from;
        const char* button;
        int32_t to;
    } cases[] = {
        {50, "IncBankBtn", 74},   {74, "DecBankBtn", 50}, {119, "IncBankBtn", 119},
        {101, "IncBankBtn", 101}, {5, "DecBankBtn", 5},   {23, "IncBankBtn", 47},
    };
    for (const Case& c : cases) {
        Select(c.from);
        Driver.Click(Plug, c.button);
        EXPECT_EQ(CurrentNote(), c.to) << c.button << " from " << c.from;
    }
}

TEST_F(EditorHost, TheTestKeyboardPlaysThroughTheHostAndSelectsInTheShownBank) {
    // The first white key's lower half; the keys of bank 2 first, of bank 3 after the bank step.
    for (int32_t expected : {48, 72}) {
        Host.Messages.clear();
        // A panel point given as coordinates, not a control name.
        Driver.Click(Plug, "185,235");
        // Each click must give exactly one message with id 20 and one with id 21, both naming the
        // same note; the first carries a velocity from 1 to 127 and the second carries zero.
        const std::vector<THostMessage> on = MessagesWithId(20), off = MessagesWithId(21);
        ASSERT_EQ(on.size(), 1u);
        ASSERT_EQ(off.size(), 1u);
        EXPECT_EQ(on[0].Index, expected);
        EXPECT_GT(on[0].Value, 0) << "a velocity";
        EXPECT_LE(on[0].Value, 127);
        EXPECT_EQ(off[0].Index, expected);
        EXPECT_EQ(off[0].Value, 0);
        EXPECT_EQ(CurrentNote(), expected);
        // Steps the shown bank, so the same key plays 48 + 24 = 72 on the second pass.
        Driver.Click(Plug, "IncBankBtn");
    }
}

TEST_F(EditorHost, TurningAKnobIsWhatTheHostReadsAndTheHostsValueMovesTheKnob) {
    const int32_t level = ParamIndex(kParamLevel, 48);
    // Patch values start at 0 here, not at the table default of 75 that Reset uses.
    ASSERT_EQ(Host.GetParam(Plug, level), 0) << "no bank: every patch starts at zero";
    const std::vector<BYTE> atZero = Pixels("LevelWheel", 13, 13);
    Host.SetParam(Plug, level, 100, kFlagsSetAndShow);
    EXPECT_NE(Pixels("LevelWheel", 13, 13), atZero) << "the host's value shows on the knob";
    EXPECT_TRUE(Host.ParamChanges.empty()) << "shown, not reported back";

    // A 24-pixel drag from 100 must raise the value while staying within Level's maximum of 128.
    DragUp("LevelWheel", 24);
    const int32_t turned = Host.GetParam(Plug, level);
    EXPECT_GT(turned, 100) << "the drag starts where the host put the knob";
    EXPECT_LE(turned, 128);
    ASSERT_FALSE(Host.ParamChanges.empty());
    EXPECT_EQ(Host.ParamChanges.back(), std::make_pair(level, turned));

    Host.SetParam(Plug, level, 0, kFlagsSetAndShow);
    EXPECT_EQ(Pixels("LevelWheel", 13, 13), atZero);

    // A press on the slider's track left of its knob pages the position down by 100.
    const int32_t freq = ParamIndex(4, 48);
    Host.SetParam(Plug, freq, 500, kFlagsSetAndShow);
    Host.ParamChanges.clear();
    Driver.Click(Plug, "150,21");
    EXPECT_EQ(Host.GetParam(Plug, freq), 400);
    EXPECT_EQ(Host.ParamChanges, (std::vector<std::pair<int32_t, int32_t>>{{freq, 400}}));
}

TEST_F(EditorHost, TheOsc1ModeButtonSetsTheModeAndTheWidthSlidersHint) {
    const int32_t mode = ParamIndex(kParamOsc1Mode, 48);
    EXPECT_EQ(HintAt("Osc1WidthSlider"), "^b^aOsc1 Sweep Start");
    EXPECT_EQ(HintAt("Osc1ModeBtn"), "^b^aOsc1 Mode: Swept Tone / Noise Band");
    // Clears the hints so that a hint raised by the click itself does not carry into the next
    // check.
    Host.Hints.clear();
    Driver.Click(Plug, "Osc1ModeBtn");
    EXPECT_EQ(Host.GetParam(Plug, mode), 1);
    EXPECT_EQ(Host.ParamChanges.back(), std::make_pair(mode, 1));
    EXPECT_EQ(HintAt("Osc1WidthSlider"), "^b^aOsc1 Bandwidth");
    Driver.Click(Plug, "Osc1ModeBtn");
    EXPECT_EQ(Host.GetParam(Plug, mode), 0);
    EXPECT_EQ(HintAt("Osc1WidthSlider"), "^b^aOsc1 Sweep Start");
    // The host's value reaches the button and the slider alike.
    Host.SetParam(Plug, mode, 1, kFlagsSetAndShow);
    EXPECT_EQ(HintAt("Osc1WidthSlider"), "^b^aOsc1 Bandwidth");
}

TEST_F(EditorHost, NotesShownByTheHostSelectTheirPatchOnlyWithAutoSelectEvenWithTheKeyboardHidden) {
    // Hiding the keyboard shrinks the panel to 171 pixels high and tells the host once through
    // kHostEditorResized.
    Driver.Click(Plug, "KbBtn");
    RECT panel;
    GetClientRect(Plug->EditorHandle, &panel);
    EXPECT_EQ(panel.bottom, 171);
    EXPECT_EQ(MessagesWithId(kHostEditorResized).size(), 1u);
    // The form's own window is the panel's parent while the editor is hidden.
    Driver.Hide(Plug);
    // The form's window is read while the editor is hidden, and the notes are posted to it after
    // the editor is shown again.
    const HWND form = GetParent(Plug->EditorHandle);
    ASSERT_NE(form, nullptr);
    Driver.Show(Plug);

    auto showNote = [&](WPARAM note) {
        PostMessageA(form, kNoteDisplay, note, 1);
        PostMessageA(form, kNoteDisplay, note, 0);
        // PostMessage returns before the message is handled, so the test waits before reading the
        // state.
        Driver.Wait(30);
    };
    showNote(62);
    // The patch stays at 48, the patch current when the test starts.
    EXPECT_EQ(CurrentNote(), 48) << "auto-select is off";
    Driver.Click(Plug, "AutoPatchBtn");
    showNote(62);
    EXPECT_EQ(CurrentNote(), 62);
    showNote(7);
    EXPECT_EQ(CurrentNote(), 7) << "a note of another bank";
    showNote(125);
    // Note 125 has no patch, so the previous selection is kept.
    EXPECT_EQ(CurrentNote(), 7) << "no patch above note 119";
    Driver.Click(Plug, "AutoPatchBtn");
    showNote(30);
    EXPECT_EQ(CurrentNote(), 7);
}

TEST_F(EditorHost, RightClickingThePatchComboOpensTheNameDialogWithTheNoteOfAnUnnamedPatch) {
    // The caption bar draws "Edit name" itself (dist/demo/editor-name.png shows it).
    std::string text;
    bool sawDialog = false;
    // The callback runs while the dialog is modal and reads the text of its first Edit control.
    Driver.DuringNextModal([&](HWND top) {
        sawDialog = true;
        text = TextOf(FindEdit(top));
    });
    Driver.Click(Plug, "PatchCombo", TPressButton::Right);
    ASSERT_TRUE(sawDialog);
    // An unnamed patch shows its note name, and note 48 gives pitch class 0 ("C") in octave 48 /
    // 12 = 4.
    EXPECT_EQ(text, "C4");
    EXPECT_TRUE(TEditorDriver::OpenPopups(Host.MainWindow()).empty()) << "Escape closed it";
    EXPECT_EQ(CurrentNote(), 48) << "cancelled: nothing else changed";
}

TEST_F(EditorHost, TheWheelMenuOffersResetOnKnobsAndOnlyTheHostsEntriesOnButtons) {
    // The first item the Down key reaches, chosen with Return.
    auto chooseFirst = [&](const char* target) {
        LONG height = 0;
        Driver.DuringNextModal([&](HWND menu) {
            RECT r;
            GetWindowRect(menu, &r);
            height = r.bottom - r.top;
            PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
        });
        Host.Messages.clear();
        // Clearing both lists first means only this menu's messages and changes are counted.
        Host.ParamChanges.clear();
        Driver.Click(Plug, target, TPressButton::Right);
        Driver.Wait(50);
        return height;
    };
    const int32_t mode = ParamIndex(kParamOsc1Mode, 48), level = ParamIndex(kParamLevel, 48);

    const LONG onButton = chooseFirst("Osc1ModeBtn");
    ASSERT_GT(onButton, 0) << "no menu opened";
    const std::vector<THostMessage> asked = MessagesWithId(kHostMenuEntry);
    // The host is asked four times, with Value running from 0 to 3 and always naming the mode
    // parameter.
    ASSERT_EQ(asked.size(), 4u) << "three entries and the end";
    for (int32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(asked[n].Index, mode);
        EXPECT_EQ(asked[n].Value, n);
    }
    const std::vector<THostMessage> chosen = MessagesWithId(kHostMenuChosen);
    ASSERT_EQ(chosen.size(), 1u) << "the first item is the host's first entry";
    EXPECT_EQ(chosen[0].Index, mode);
    EXPECT_EQ(chosen[0].Value, 0);
    EXPECT_EQ(Host.GetParam(Plug, mode), 0);

    Host.SetParam(Plug, level, 100, kFlagsSetAndShow);
    const LONG onKnob = chooseFirst("LevelWheel");
    // The knob's menu is taller than the button's, and the choice is Reset, so the host is told of
    // no chosen entry.
    EXPECT_GT(onKnob, onButton) << "Reset and its separator";
    EXPECT_TRUE(MessagesWithId(kHostMenuChosen).empty());
    // Reset moves Level to 75, its default in the parameter table.
    EXPECT_EQ(Host.GetParam(Plug, level), 75) << "Reset: the layout default";
    EXPECT_EQ(Host.ParamChanges, (std::vector<std::pair<int32_t, int32_t>>{{level, 75}}));

    // The morph combo's reset is the patch's own note: no morph.
    const int32_t morph = ParamIndex(kParamMorphTo, 48);
    Host.SetParam(Plug, morph, 60, kFlagsSetAndShow);
    EXPECT_GT(chooseFirst("MorphToCombo"), onButton);
    // The morph combo resets to the note of the patch being edited (48), not to the table default
    // of 0.
    EXPECT_EQ(Host.GetParam(Plug, morph), 48);
}

TEST_F(EditorHost, TheSendTrackWheelStepsWithinTheTracksTheHostOffers) {
    const int32_t send = ParamIndex(kParamSendTrack, 48);
    // This message, carrying 2, bounds the steps below so that the wheel stops at 2.
    Host.HandleMessage(Plug, 17, 0, 2);
    // The wheel's top edge steps it up, its bottom edge down.
    for (int32_t expected : {1, 2, 2}) {
        Driver.Click(Plug, "355,80");
        EXPECT_EQ(Host.GetParam(Plug, send), expected);
    }
    Driver.Click(Plug, "355,89");
    EXPECT_EQ(Host.GetParam(Plug, send), 1);
}

TEST_F(EditorHost, ShownHiddenAndShownAgainTheEditorStillWorks) {
    const HWND window = Host.MainWindow();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(GetParent(Plug->EditorHandle), window);
        EXPECT_TRUE(IsWindowVisible(Plug->EditorHandle));
        Driver.Click(Plug, "IncBankBtn");
        // Note 48 plus one bank step of 24 gives 72, and the DecBankBtn click restores 48 so that
        // each round starts alike.
        EXPECT_EQ(CurrentNote(), 72) << "round " << round;
        Driver.Click(Plug, "DecBankBtn");
        Driver.Hide(Plug);
        ASSERT_NE(Plug->EditorHandle, nullptr) << "the panel, back in its form";
        EXPECT_NE(GetParent(Plug->EditorHandle), window);
        EXPECT_FALSE(IsWindowVisible(Plug->EditorHandle));
        Driver.Show(Plug);
    }
}
