#include "controls/MusicControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/test_form.h"
#include "platform/test_surface.h"

namespace {

constexpr TColor kWhiteUp = RGB(255, 255, 255), kBlackUp = RGB(0, 0, 0);
constexpr TColor kWhiteDown = RGB(200, 200, 200), kBlackDown = RGB(80, 80, 80);

// The plug-in's octave geometry (white keys 17 x 66, black keys 7 x 40) in two
// frames, up and down, each key a flat colour so that pixels tell them apart.
void MakeOctaves(TKbDIBmpList& list, TTrackBarOrientation o) {
    const bool v = o == trVertical;
    const int w = v ? 66 : 119, h = v ? 119 : 66;
    list.SetOrientation(o);
    TDIBmp& g = list.Glyph();
    g.SetSize(2 * w, h, 24);
    g.SetILCount(2);
    list.BuildStandardLayout(17, 7, 1, 40);
    const TKbLayout& k = list.Layout();
    for (int f = 0; f < 2; ++f) {
        g.Canvas().FillSolid(RECT{f * w, 0, f * w + w, h}, f ? kWhiteDown : kWhiteUp);
        for (int s : {1, 3, 6, 8, 10}) {
            const TKeyBox b = k.Key(s);
            g.Canvas().FillSolid(RECT{f * w + b.left, b.top, f * w + b.right, b.bottom}, f ? kBlackDown : kBlackUp);
        }
    }
}

struct Note {
    std::string what;
    int note, velocity;
    bool operator==(const Note&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Note& n) { return o << n.what << " " << n.note << " " << n.velocity; }

template <class Kb>
struct KbFixture : ::testing::Test {
    TTestForm* form = nullptr;
    Kb* kb = nullptr;
    TKbDIBmpList keys;
    std::vector<Note> log;
    static constexpr int kLeft = 10, kTop = 20;

    void Make(TTrackBarOrientation o, int w, int h) {
        MakeOctaves(keys, o);
        form = new TTestForm(RECT{700, 500, 1100, 900}, RGB(0, 90, 0));
        kb = new Kb;
        kb->SetBounds(kLeft, kTop, w, h);
        kb->SetKbBmpList(&keys);
        kb->SetMinKey(48);
        kb->SetParent(form);
        kb->OnNoteOn = [this](TObject*, int n, int v) { log.push_back({"on", n, v}); };
        kb->OnNoteOff = [this](TObject*, int n, int v) { log.push_back({"off", n, v}); };
        form->Show();
    }
    void TearDown() override { delete form; }
    // Control coordinates, sent to the form's window as the system would.
    void Send(UINT msg, WPARAM wp, int x, int y) {
        SendMessageA(form->Handle(), msg, wp, MAKELPARAM(kLeft + x, kTop + y));
    }
    // The control as its form paints it, in control coordinates.
    TColor Pixel(int x, int y) {
        TTestSurface s(400, 400, RGB(255, 0, 255));
        form->PaintHandler(s.dc);
        return s.At(kLeft + x, kTop + y);
    }
};

using Keyboard = KbFixture<TQuickMIDIKb>;

TEST_F(Keyboard, ClickDepthGivesVelocityAndADragKeepsTheFirstOne) {
    Make(trHorizontal, 300, 66);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 15, 10);      // C sharp, 10 of 40 down
    Send(WM_MOUSEMOVE, MK_LBUTTON, 16, 30);        // same key: nothing
    Send(WM_MOUSEMOVE, MK_LBUTTON, 20, 50);        // D, 50 of 66 down: would be 96
    Send(WM_MOUSEMOVE, MK_LBUTTON, 17 + 119, 10);  // C sharp of the next octave
    Send(WM_LBUTTONUP, 0, 17 + 119, 10);
    const std::vector<Note> expected{{"on", 49, 32},  {"off", 49, 32}, {"on", 50, 32},
                                     {"off", 50, 32}, {"on", 61, 32},  {"off", 61, 0}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(kb->CurrentNote(), -1);
    EXPECT_EQ(kb->VelocityAtPress(), -1);
    EXPECT_EQ(kb->Pressed().Count(), 0);

    log.clear();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 50);
    Send(WM_LBUTTONUP, 0, 20, 50);
    EXPECT_EQ(log, (std::vector<Note>{{"on", 50, 50 * 128 / 66}, {"off", 50, 0}}));
}

TEST_F(Keyboard, DragBeyondTheRangeStaysOnItsEndsAndLosingTheMouseEndsTheNote) {
    Make(trHorizontal, 300, 66);
    kb->SetMaxKey(59);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 60);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 299, 60);  // octave 5 lies beyond MaxKey
    EXPECT_EQ(kb->CurrentNote(), 59);
    ReleaseCapture();
    EXPECT_EQ(kb->CurrentNote(), -1);
    EXPECT_EQ(log.back(), (Note{"off", 59, 0}));
}

TEST_F(Keyboard, PressedWhiteKeyLeavesItsBlackNeighboursOnTop) {
    Make(trHorizontal, 300, 66);
    kb->PressNote(50);  // D, between C sharp (12..18) and D sharp (31..37)
    EXPECT_EQ(Pixel(20, 50), kWhiteDown);
    EXPECT_EQ(Pixel(17, 10), kBlackUp);  // C sharp over D's left part
    EXPECT_EQ(Pixel(32, 10), kBlackUp);  // D sharp over its right part
    EXPECT_EQ(Pixel(25, 10), kWhiteDown);
    kb->PressNote(49);
    EXPECT_EQ(Pixel(17, 10), kBlackDown);
    EXPECT_EQ(Pixel(10, 50), kWhiteUp);  // C stays up
}

TEST_F(Keyboard, NotesFromOutsideCountTheirPressesAndIgnoreTheOutOfRange) {
    Make(trHorizontal, 300, 66);
    kb->PressNote(60);
    kb->PressNote(60);
    kb->PressNote(47);  // below MinKey
    kb->ReleaseNote(60);
    EXPECT_TRUE(kb->NoteDown(60));
    EXPECT_EQ(Pixel(119 + 5, 60), kWhiteDown);
    kb->ReleaseNote(60);
    EXPECT_FALSE(kb->NoteDown(60));
    EXPECT_FALSE(kb->NoteDown(47));
    EXPECT_EQ(Pixel(119 + 5, 60), kWhiteUp);
    kb->PressNote(50);
    kb->PressNote(52);
    kb->ReleaseAll();
    EXPECT_EQ(kb->Pressed().Count(), 0);
}

TEST_F(Keyboard, MinKeyFiftyPutsTheDAtTheLeftEdge) {
    Make(trHorizontal, 300, 66);
    kb->SetMinKey(50);
    EXPECT_EQ(kb->Offset(), 476 + 17);
    kb->PressNote(50);
    EXPECT_EQ(Pixel(0, 60), kWhiteDown);
    EXPECT_EQ(Pixel(17, 60), kWhiteUp);  // E
    EXPECT_EQ(Pixel(15, 10), kBlackUp);  // D sharp at 31 - 17
}

TEST_F(Keyboard, VerticalKeyboardRunsUpFromItsBottomEdge) {
    Make(trVertical, 66, 300);
    EXPECT_EQ(kb->Offset(), 300 + 476);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 10, 299);     // C4, 10 of 66 across
    Send(WM_MOUSEMOVE, MK_LBUTTON, 10, 300 - 15);  // C sharp
    Send(WM_LBUTTONUP, 0, 10, 300 - 15);
    EXPECT_EQ(log, (std::vector<Note>{{"on", 48, 10 * 128 / 66}, {"off", 48, 19}, {"on", 49, 19}, {"off", 49, 0}}));
    kb->PressNote(50);  // D: rows 300 - 34 .. 300 - 17
    EXPECT_EQ(Pixel(50, 300 - 20), kWhiteDown);
    EXPECT_EQ(Pixel(10, 300 - 18), kBlackUp);  // C sharp stays on top
    EXPECT_EQ(Pixel(50, 299), kWhiteUp);
    // Growing the control keeps C4 at the bottom.
    kb->SetBounds(kLeft, kTop, 66, 350);
    EXPECT_EQ(Pixel(50, 350 - 20), kWhiteDown);
}

using ExKeyboard = KbFixture<TQuickMIDIKbEx>;

TEST_F(ExKeyboard, GutterDragsALayerAndAltClickClearsIt) {
    Make(trHorizontal, 300, 80);
    kb->SetGutterSize(14);
    int changes = 0;
    kb->OnLayerChange = [&](TObject*) { ++changes; };
    EXPECT_FALSE(kb->LayerSet());
    // From C4's column to E4's: the layer follows, no note plays.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 4);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 40, 4);
    Send(WM_LBUTTONUP, 0, 40, 4);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(kb->LayerMinKey(), 48);
    EXPECT_EQ(kb->LayerMaxKey(), 52);
    EXPECT_EQ(changes, 2);
    // A press nearer the top end drags that end; the other one stays.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 75, 4);  // G4
    Send(WM_LBUTTONUP, 0, 75, 4);
    EXPECT_EQ(kb->LayerMinKey(), 48);
    EXPECT_EQ(kb->LayerMaxKey(), 55);
    kb->MouseDown(TMouseButton::mbLeft, ssLeft | ssAlt, 60, 4);
    EXPECT_EQ(kb->LayerMinKey(), 0);
    EXPECT_EQ(kb->LayerMaxKey(), 256);
    EXPECT_FALSE(kb->LayerSet());
    EXPECT_EQ(changes, 4);
    EXPECT_FALSE(kb->MouseCapture());
}

TEST_F(ExKeyboard, WholeRangeLayerIsStoredAsZeroTo256AndRightClickSetsTheMiddleNote) {
    Make(trHorizontal, 300, 80);
    kb->SetGutterSize(14);
    kb->SetLayerMinKey(60);
    EXPECT_TRUE(kb->LayerSet());
    kb->SetLayerMinKey(48);
    kb->SetLayerMaxKey(127);
    EXPECT_EQ(kb->LayerMinKey(), 0);
    EXPECT_EQ(kb->LayerMaxKey(), 256);
    EXPECT_FALSE(kb->LayerSet());
    kb->SetMiddleNote(20);
    EXPECT_EQ(kb->MiddleNote(), 48);
    int changes = 0;
    kb->OnLayerChange = [&](TObject*) { ++changes; };
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 20, 60);
    Send(WM_RBUTTONUP, 0, 20, 60);
    EXPECT_EQ(kb->MiddleNote(), 50);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(log.empty());
    // The middle note's mark shows in the gutter above D.
    EXPECT_EQ(Pixel(25, 5), TQuickMIDIKbEx::kMarkColor);
}

}  // namespace
