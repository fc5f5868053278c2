/*
 * Draws a piano keyboard control and turns mouse input on it into notes. TKbDIBmpList adapts a
 * TKbLayout of one octave to its bitmap's picture size and orientation, tiles the up frame across
 * the clip and copies pressed keys from the down frame. TQuickMIDIKb_Visual keeps pressed notes as
 * packed note/count entries and maps control coordinates to layout coordinates through FOffset and
 * FGutterSize. TQuickMIDIKb sends note-on and note-off events for presses and drags, and
 * TQuickMIDIKbEx adds a gutter for a key-range layer, a middle note and octave labels. FOffset
 * must be recomputed after the list, MinKey or a vertical control's height changes, which the
 * setters and BoundsChanged do.
 */
#include "controls/MusicControls.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "controls/BtnFrames.h"

namespace {

RECT ToRect(const TKeyBox& b) { return RECT{b.left, b.top, b.right, b.bottom}; }

// Rounds toward minus infinity for positive b, where C++ division truncates: FloorDiv(-5, 119) =
// -((5 + 118) / 119) = -1, but -5 / 119 = 0.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// ---- TKbDIBmpList ----

void TKbDIBmpList::SyncLayout() {
    // Copied before every use, so a glyph loaded or an orientation set after the layout was built
    // is seen at the next call.
    FLayout.DefaultWidth = DefaultWidth();
    FLayout.DefaultHeight = DefaultHeight();
    FLayout.Orientation = FOrientation;
}

const TKbLayout& TKbDIBmpList::Layout() {
    SyncLayout();
    return FLayout;
}

void TKbDIBmpList::SetKeyRect(int semitone, const RECT& r) {
    SyncLayout();
    FLayout.SetKeyRect(semitone, TKeyBox{r.left, r.top, r.right, r.bottom});
}

void TKbDIBmpList::BuildLayout(int whiteWidth, int blackWidth, const int blackPositions[5], int blackHeight) {
    // Synced first because a vertical layout is built within the picture's size.
    SyncLayout();
    FLayout.BuildLayout(whiteWidth, blackWidth, blackPositions, blackHeight);
}

void TKbDIBmpList::BuildStandardLayout(int whiteWidth, int blackWidth, int shift, int blackHeight) {
    SyncLayout();
    FLayout.BuildStandardLayout(whiteWidth, blackWidth, shift, blackHeight);
}

RECT TKbDIBmpList::KeyRect(int note, int offset, int gutter) { return ToRect(Layout().KeyRect(note, offset, gutter)); }

int TKbDIBmpList::HitTest(int x, int y, int& velocity) { return Layout().HitTest(x, y, velocity); }

void TKbDIBmpList::DrawKeyboard(TCanvas& canvas, int offset, int gutter, const TQuickList& pressed) {
    const TKbLayout& k = Layout();
    TDIBmp& glyph = Glyph();
    HDC dc = canvas.Handle();
    if (!dc || glyph.Empty() || k.DefaultWidth <= 0 || k.DefaultHeight <= 0) return;
    canvas.Changing();
    const RECT clip = canvas.ClipRect();
    const bool horizontal = FOrientation == trHorizontal;
    int first, last;
    // Picks the octave indices whose pictures meet the clip along the keyboard's axis; with offset
    // 493 and a clip of 0..300 that is 4..6, the first at -17.
    k.PicturesFor(horizontal ? clip.left : clip.top, horizontal ? clip.right : clip.bottom, offset, first, last);
    const TFrameRect up{glyph.FrameRect(0).Left, 0, k.DefaultWidth, k.DefaultHeight};
    for (int i = first; i <= last; ++i) {
        const int pos = k.PicturePos(i, offset);
        // Horizontal pictures sit below the gutter, vertical ones to its right.
        if (horizontal)
            glyph.DrawRect(dc, pos, gutter, up);
        else
            glyph.DrawRect(dc, gutter, pos, up);
    }
    // Pressed keys go after all the pictures so they overwrite the up images.
    for (int i = 0; i < pressed.Count(); ++i)
        DrawKeyDown(dc, TPressedNote::Unpack(pressed.Get(i)).Note, gutter, offset);
}

void TKbDIBmpList::DrawKeyDown(HDC dc, int note, int gutter, int offset) {
    const TKbLayout& k = Layout();
    TDIBmp& glyph = Glyph();
    if (!dc || glyph.Empty()) return;
    // key is the box inside one octave picture; at is the same key in control coordinates.
    const TKeyBox key = k.Key(SemitoneOf(note));
    const TKeyBox at = k.KeyRect(note, offset, gutter);
    // Saved and restored so the excluded areas do not clip later drawing.
    const int saved = SaveDC(dc);
    // A white key's down image would cover the black keys overlapping it, so notes one below and
    // above that are black are cut from the clip: D excludes 49 and 51, E only 51 because 53 is
    // white.
    if (!IsBlackKey(SemitoneOf(note))) {
        for (int n : {note - 1, note + 1}) {
            if (!IsBlackKey(SemitoneOf(n))) continue;
            const TKeyBox b = k.KeyRect(n, offset, gutter);
            ExcludeClipRect(dc, b.left, b.top, b.right, b.bottom);
        }
    }
    // The source is frame 1 shifted by the key's box within the octave.
    glyph.DrawRect(dc, at.left, at.top,
                   TFrameRect{glyph.FrameRect(1).Left + key.left, key.top, key.right - key.left, key.bottom - key.top});
    RestoreDC(dc, saved);
}

// ---- TQuickMIDIKb_Visual ----

TQuickMIDIKb_Visual::TQuickMIDIKb_Visual() { PaintOptions = qpDoubleBuffered; }

void TQuickMIDIKb_Visual::SetKbBmpList(TCustomKbDIBmpList* list) {
    FKbBmpList = list;
    UpdateOffset();
    Invalidate();
}

void TQuickMIDIKb_Visual::SetMinKey(int v) {
    FMinKey = v;
    UpdateOffset();
    Invalidate();
}

void TQuickMIDIKb_Visual::SetMaxKey(int v) {
    FMaxKey = v;
    Invalidate();
}

// Without a list the old offset stays.
void TQuickMIDIKb_Visual::UpdateOffset() {
    if (!FKbBmpList) return;
    const RECT r = FKbBmpList->KeyRect(FMinKey, 0, 0);
    // Horizontal: offset is MinKey's left, so layout x = control x + offset (MinKey 48 gives 476).
    // Vertical: offset puts MinKey's bottom on the control's bottom, and layout y = control y -
    // offset (300 high, MinKey 48 gives 776).
    FOffset = Vertical() ? FHeight - r.bottom : r.left;
}

void TQuickMIDIKb_Visual::BoundsChanged() {
    TQuickGraphicControl::BoundsChanged();
    // A vertical keyboard keeps MinKey at its bottom edge.
    if (Vertical()) UpdateOffset();
}

int TQuickMIDIKb_Visual::FindPressed(int note) const {
    for (int i = 0; i < FPressed.Count(); ++i)
        if (TPressedNote::Unpack(FPressed.Get(i)).Note == note) return i;
    return -1;
}

RECT TQuickMIDIKb_Visual::NoteRect(int note) {
    // An empty rect when no list is attached.
    if (!FKbBmpList) return RECT{0, 0, 0, 0};
    return FKbBmpList->KeyRect(note, FOffset, FGutterSize);
}

void TQuickMIDIKb_Visual::InvalidateNote(int note) { InvalidateArea(NoteRect(note)); }

void TQuickMIDIKb_Visual::PressNote(int note) {
    if (note < FMinKey || note > FMaxKey) return;
    const int i = FindPressed(note);
    // A note already down is deleted and added again with one more press, moving it to the list's
    // end; it is already drawn down, so nothing is invalidated.
    if (i >= 0) {
        const TPressedNote p = TPressedNote::Unpack(FPressed.Get(i));
        FPressed.Delete(i);
        FPressed.Add(TPressedNote::Pack(note, p.Extra + 1));
        return;
    }
    FPressed.Add(TPressedNote::Pack(note, 0));
    InvalidateNote(note);
}

void TQuickMIDIKb_Visual::ReleaseNote(int note) {
    if (note < FMinKey || note > FMaxKey) return;
    const int i = FindPressed(note);
    if (i < 0) return;
    const TPressedNote p = TPressedNote::Unpack(FPressed.Get(i));
    FPressed.Delete(i);
    // Presses remain: the count drops and the key stays down; only the last release repaints it.
    if (p.Extra > 0) {
        FPressed.Add(TPressedNote::Pack(note, p.Extra - 1));
        return;
    }
    InvalidateNote(note);
}

void TQuickMIDIKb_Visual::ReleaseAll() {
    // Each key is invalidated before the list is emptied so its area repaints up.
    for (int i = 0; i < FPressed.Count(); ++i) InvalidateNote(TPressedNote::Unpack(FPressed.Get(i)).Note);
    FPressed.Reset();
}

int TQuickMIDIKb_Visual::NoteAt(int x, int y, int& velocity) {
    if (!FKbBmpList) return -1;
    const int note = Vertical() ? FKbBmpList->HitTest(x - FGutterSize, y - FOffset, velocity)
                                : FKbBmpList->HitTest(x + FOffset, y - FGutterSize, velocity);
    // A miss returns -1 from HitTest and becomes MinKey; the max keeps the upper bound not below
    // the lower one when MaxKey < MinKey. Velocity is left as it was on a miss.
    return std::clamp(note, FMinKey, std::max(FMinKey, FMaxKey));
}

void TQuickMIDIKb_Visual::Paint() {
    if (FKbBmpList) FKbBmpList->DrawKeyboard(Canvas(), FOffset, FGutterSize, FPressed);
}

// ---- TQuickMIDIKb ----

void TQuickMIDIKb::SetCurrentNote(int note, int velocity) {
    // A note out of range counts as none, and the same note again sends no events, so moving
    // within one key does nothing.
    if (note < FMinKey || note > FMaxKey) note = -1;
    if (note == FCurrentNote) return;
    const int old = FCurrentNote;
    // The old note ends before the new one starts, both with the press's velocity: a drag from C
    // sharp to D gives off 49 then on 50, both at 32.
    if (old >= 0) {
        ReleaseNote(old);
        if (OnNoteOff) OnNoteOff(this, old, velocity);
    }
    FCurrentNote = note;
    if (note >= 0) {
        PressNote(note);
        if (OnNoteOn) OnNoteOn(this, note, velocity);
    }
}

void TQuickMIDIKb::PressStep(int x, int y) {
    int velocity = 0;
    const int note = NoteAt(x, y, velocity);
    // The first step of a press fixes the velocity: C sharp hit 10 of 40 down gives 32, kept on D
    // where 50 of 66 would give 96.
    if (FVelocityAtPress < 0)
        FVelocityAtPress = velocity;
    else
        velocity = FVelocityAtPress;
    SetCurrentNote(note, velocity);
}

void TQuickMIDIKb::EndPress() {
    SetCurrentNote(-1, 0);
    // Reset to -1 so the next press takes its own velocity.
    FVelocityAtPress = -1;
}

void TQuickMIDIKb::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    TQuickMIDIKb_Visual::MouseDown(b, s, x, y);
    PressStep(x, y);
}

void TQuickMIDIKb::MouseMove(TShiftState s, int x, int y) {
    TQuickMIDIKb_Visual::MouseMove(s, x, y);
    // Moves without capture are ignored.
    if (MouseCapture()) PressStep(x, y);
}

void TQuickMIDIKb::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    TQuickMIDIKb_Visual::MouseUp(b, s, x, y);
    EndPress();
}

// A note left sounding when another window takes the mouse would never end.
void TQuickMIDIKb::CaptureLost() {
    TQuickMIDIKb_Visual::CaptureLost();
    EndPress();
}

// ---- TQuickMIDIKbEx ----

void TQuickMIDIKbEx::SetLayer(int minKey, int maxKey) {
    // hi keeps the clamp bounds ordered if MaxKey < MinKey. Once both ends cover MinKey..MaxKey
    // the layer is stored as 0..256, so with MinKey 48 and MaxKey 127, 48..127 becomes 0..256 and
    // LayerSet is false.
    const int hi = std::max(FMinKey, FMaxKey);
    minKey = std::clamp(minKey, FMinKey, hi);
    maxKey = std::clamp(maxKey, FMinKey, hi);
    if (minKey <= FMinKey && maxKey >= FMaxKey) {
        minKey = kWholeLayerMin;
        maxKey = kWholeLayerMax;
    }
    FLayerMinKey = minKey;
    FLayerMaxKey = maxKey;
    Invalidate();
}

void TQuickMIDIKbEx::ClearLayer() {
    SetLayer(kWholeLayerMin, kWholeLayerMax);
    // SetLayer alone does not fire OnLayerChange; clearing does.
    LayerChanged();
}

void TQuickMIDIKbEx::SetMiddleNote(int v) {
    // With MinKey 48, 20 becomes 48.
    FMiddleNote = std::clamp(v, FMinKey, std::max(FMinKey, FMaxKey));
    Invalidate();
}

void TQuickMIDIKbEx::SetGutterSize(int v) {
    FGutterSize = v;
    Invalidate();
}

void TQuickMIDIKbEx::LayerChanged() {
    if (OnLayerChange) OnLayerChange(this);
}

int TQuickMIDIKbEx::GutterKey(int x, int y) {
    int velocity = 0;
    if (!FKbBmpList) return -1;
    // Hits the keys' first row, where black keys also lie; the velocity is thrown away.
    return Vertical() ? FKbBmpList->HitTest(0, y - FOffset, velocity) : FKbBmpList->HitTest(x + FOffset, 0, velocity);
}

void TQuickMIDIKbEx::LayerStep(int x, int y) {
    if (!FKbBmpList) return;
    const int key = GutterKey(x, y);
    // The same key again changes nothing, so OnLayerChange fires once per key change.
    if (key == FLastLayerNote) return;
    FLastLayerNote = key;
    SetLayer(std::min(FLayerAnchor, key), std::max(FLayerAnchor, key));
    LayerChanged();
}

void TQuickMIDIKbEx::PressStep(int x, int y) {
    if (FDragMode == 1)
        LayerStep(x, y);
    else
        TQuickMIDIKb::PressStep(x, y);
}

void TQuickMIDIKbEx::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    // A right click picks the middle note when that option is on; otherwise it plays or drags like
    // the left button.
    const bool middleNoteButton = b == TMouseButton::mbRight && (Options & kbUseMiddleNote);
    if ((b == TMouseButton::mbLeft || (b == TMouseButton::mbRight && !middleNoteButton))) {
        if (!InGutter(x, y)) {
            FDragMode = 0;
            TQuickMIDIKb::MouseDown(b, s, x, y);
            return;
        }
        if (Options & kbUseLayer) {
            if (s & ssAlt) {
                ClearLayer();
                SetMouseCapture(false);
                return;
            }
            const int key = GutterKey(x, y);
            // A new anchor at the clicked key when there is no layer, with Ctrl, a double click or
            // the right button. Else the far end anchors: layer 48..52 and a click on 55 gives |7|
            // not < |3|, anchor 48, layer 48..55; on a tie the top end moves.
            if (!LayerSet() || (s & ssCtrl) || (s & ssDouble) || b == TMouseButton::mbRight)
                FLayerAnchor = key;
            else  // the nearer end follows the mouse
                FLayerAnchor =
                    std::abs(key - FLayerMinKey) < std::abs(key - FLayerMaxKey) ? FLayerMaxKey : FLayerMinKey;
            // -1 makes the first LayerStep apply even on the anchor key.
            FLastLayerNote = -1;
            FDragMode = 1;
            LayerStep(x, y);
            // The base call's PressStep reaches LayerStep, which returns because the key has not
            // changed.
            TQuickMIDIKb::MouseDown(b, s, x, y);
            return;
        }
    }
    // Reached by a right click with the middle-note option, or a gutter click without the layer
    // option.
    if (Options & kbUseMiddleNote) {
        int velocity = 0;
        SetMiddleNote(NoteAt(x, y, velocity));
        LayerChanged();
        SetMouseCapture(false);
        return;
    }
    FDragMode = 0;
    TQuickMIDIKb::MouseDown(b, s, x, y);
}

void TQuickMIDIKbEx::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    TQuickMIDIKb::MouseUp(b, s, x, y);
    // Drops capture and returns later mouse steps to notes.
    SetMouseCapture(false);
    FDragMode = 0;
}

void TQuickMIDIKbEx::Paint() {
    if (!FKbBmpList) return;
    TCanvas& c = Canvas();
    c.Changing();
    HDC dc = c.Handle();
    const bool vertical = Vertical();
    const int g = FGutterSize;
    const TColor face = Color();
    // The strip before the keys, the layer bar and the middle note across it.
    FillSolid(dc, vertical ? RECT{0, 0, g - 1, FHeight} : RECT{0, 0, FWidth, g - 1}, face);
    auto across = [&](RECT low, RECT high) {
        // Spans the gutter over the keys low..high, one pixel beyond each side; a vertical
        // keyboard has high at the top.
        return vertical ? RECT{-1, high.top, g, low.bottom + 1} : RECT{low.left - 1, -1, high.right, g};
    };
    if (LayerSet())
        FrameFill(dc, across(NoteRect(FLayerMinKey), NoteRect(FLayerMaxKey)), clBlack, Blend(face, kMarkColor, 128));
    if (Options & kbUseMiddleNote) {
        const RECT m = NoteRect(FMiddleNote);
        FrameFill(dc, across(m, m), clBlack, kMarkColor);
    }
    // Octave labels at each C.
    c.Brush().SetStyle(TBrushStyle::bsClear);
    const int size = vertical ? FKbBmpList->DefaultHeight() : FKbBmpList->DefaultWidth();
    if (size > 0) {
        // Starts at the octave whose C is at or before the near edge, never below octave 0: offset
        // 493 and size 119 give 4, lines at -17, 102 and 221, stopping at 340.
        for (int k = std::max(0, FloorDiv(vertical ? -FOffset : FOffset, size));; ++k) {
            const std::string label = "C" + std::to_string(k);
            if (vertical) {
                const int y = FOffset - k * size;
                // The loop ends once a C's line reaches the top; its label sits just above the
                // line.
                if (y <= 0) break;
                FillSolid(dc, RECT{0, y, g, y + 1}, clBlack);
                c.TextOut(0, y - c.TextHeight(label), label);
            } else {
                const int x = -FOffset + k * size;
                if (x >= FWidth) break;
                FillSolid(dc, RECT{x - 1, 0, x, g}, clBlack);
                c.TextOut(x + 1, 0, label);
            }
        }
    }
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    // The line between gutter and keys.
    FillSolid(dc, vertical ? RECT{g - 1, 0, g, FHeight} : RECT{0, g - 1, FWidth, g}, clBlack);
    FKbBmpList->DrawKeyboard(c, FOffset, g, FPressed);
}
