// The piano keyboard: a strip of octave pictures that turns clicks and drags into
// notes with a velocity taken from how deep into the key the click was, shows the
// notes that are down (also those pressed from outside), and in its extended form
// labels octaves in a gutter where the user picks a key range and a middle note.
#pragma once

#include <cstdint>
#include <functional>

#include "controls/BmpLists.h"
#include "controls/KbLayout.h"
#include "controls/QuickControls.h"
#include "controls/QuickLists.h"

// A bitmap list whose glyph holds one octave twice, side by side: frame 0 with
// every key up, frame 1 with every key down; DefaultWidth x DefaultHeight is one
// octave picture.
class TCustomKbDIBmpList : public TDIBmpList {
public:
    virtual ~TCustomKbDIBmpList() = default;
    TTrackBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation o) { FOrientation = o; }

    // The pressed list holds TPressedNote entries.
    virtual void DrawKeyboard(TCanvas& canvas, int offset, int gutter, const TQuickList& pressed) = 0;
    virtual RECT KeyRect(int note, int offset, int gutter) = 0;
    virtual int HitTest(int x, int y, int& velocity) = 0;

protected:
    TTrackBarOrientation FOrientation = trHorizontal;
};

class TKbDIBmpList : public TCustomKbDIBmpList {
public:
    // Load the glyph first: a vertical layout is turned within the picture's size.
    void SetKeyRect(int semitone, const RECT& r);
    void BuildLayout(int whiteWidth, int blackWidth, const int blackPositions[5], int blackHeight);
    void BuildStandardLayout(int whiteWidth, int blackWidth, int shift, int blackHeight);

    void DrawKeyboard(TCanvas& canvas, int offset, int gutter, const TQuickList& pressed) override;
    RECT KeyRect(int note, int offset, int gutter) override;
    int HitTest(int x, int y, int& velocity) override;
    // Copies the key from the down picture; a white key leaves its black neighbours on top.
    void DrawKeyDown(HDC dc, int note, int gutter, int offset);

    const TKbLayout& Layout();

private:
    void SyncLayout();
    TKbLayout FLayout;
};

// An entry of the pressed list: the note and how many more presses it holds.
struct TPressedNote {
    std::uint16_t Note;
    std::uint16_t Extra;
    static void* Pack(int note, int extra) {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>((note & 0xFFFF) | ((extra & 0xFFFF) << 16)));
    }
    static TPressedNote Unpack(const void* p) {
        const auto v = reinterpret_cast<std::uintptr_t>(p);
        return TPressedNote{static_cast<std::uint16_t>(v & 0xFFFF), static_cast<std::uint16_t>((v >> 16) & 0xFFFF)};
    }
};

class TQuickMIDIKb_Visual : public TQuickGraphicControl {
public:
    TQuickMIDIKb_Visual();

    TCustomKbDIBmpList* KbBmpList() const { return FKbBmpList; }
    // Not owned; the list must outlive the control or be detached first.
    void SetKbBmpList(TCustomKbDIBmpList* list);
    int MinKey() const { return FMinKey; }
    void SetMinKey(int v);
    int MaxKey() const { return FMaxKey; }
    void SetMaxKey(int v);
    int Offset() const { return FOffset; }
    int GutterSize() const { return FGutterSize; }

    // Notes outside MinKey..MaxKey are ignored. A note pressed n times needs n releases.
    void PressNote(int note);
    void ReleaseNote(int note);
    void ReleaseAll();
    bool NoteDown(int note) const { return FindPressed(note) >= 0; }
    const TQuickList& Pressed() const { return FPressed; }
    // The note under (x, y), limited to MinKey..MaxKey; velocity is set when a key is hit.
    int NoteAt(int x, int y, int& velocity);
    // The note's key in control coordinates.
    RECT NoteRect(int note);

    void Paint() override;

protected:
    void BoundsChanged() override;
    void UpdateOffset();
    void InvalidateNote(int note);
    int FindPressed(int note) const;
    bool Vertical() const { return FKbBmpList && FKbBmpList->Orientation() == trVertical; }

    TCustomKbDIBmpList* FKbBmpList = nullptr;
    int FMinKey = 0, FMaxKey = 127;
    int FOffset = 0;
    int FGutterSize = 0;
    TQuickList FPressed;
    int FVelocityAtPress = -1;
};

using TKbNoteEvent = std::function<void(TObject* sender, int note, int velocity)>;

class TQuickMIDIKb : public TQuickMIDIKb_Visual {
public:
    TKbNoteEvent OnNoteOn, OnNoteOff;
    int CurrentNote() const { return FCurrentNote; }
    int VelocityAtPress() const { return FVelocityAtPress; }
    // The previous note goes off and the new one on, both with velocity; -1 is none.
    void SetCurrentNote(int note, int velocity);

    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    void CaptureLost() override;

protected:
    // One step of a press: the first fixes the velocity of the whole glissando.
    virtual void PressStep(int x, int y);
    void EndPress();

    int FCurrentNote = -1;
};

enum TMIDIKbOption : unsigned { kbUseLayer = 1, kbUseMiddleNote = 2 };
using TMIDIKbOptions = unsigned;
using TKbLayerEvent = std::function<void(TObject* sender)>;

class TQuickMIDIKbEx : public TQuickMIDIKb {
public:
    // A layer covering the whole range is kept as 0..256.
    static constexpr int kWholeLayerMin = 0, kWholeLayerMax = 256;
    static constexpr TColor kMarkColor = 0x3D98FF;  // orange

    int LayerMinKey() const { return FLayerMinKey; }
    int LayerMaxKey() const { return FLayerMaxKey; }
    void SetLayerMinKey(int v) { SetLayer(v, FLayerMaxKey); }
    void SetLayerMaxKey(int v) { SetLayer(FLayerMinKey, v); }
    // Both ends limited to MinKey..MaxKey, then a whole range normalised.
    void SetLayer(int minKey, int maxKey);
    bool LayerSet() const { return FMinKey < FLayerMinKey || FLayerMaxKey < FMaxKey; }
    void ClearLayer();
    int MiddleNote() const { return FMiddleNote; }
    void SetMiddleNote(int v);
    void SetGutterSize(int v);
    TMIDIKbOptions Options = kbUseLayer | kbUseMiddleNote;
    TKbLayerEvent OnLayerChange;
    int DragMode() const { return FDragMode; }

    void Paint() override;
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;

protected:
    void PressStep(int x, int y) override;

private:
    bool InGutter(int x, int y) const { return (Vertical() ? x : y) < FGutterSize; }
    // The key on the keys' first row level with the point.
    int GutterKey(int x, int y);
    void LayerStep(int x, int y);
    void LayerChanged();

    int FLayerMinKey = kWholeLayerMin, FLayerMaxKey = kWholeLayerMax;
    int FMiddleNote = 60;
    int FDragMode = 0;  // 0 notes, 1 layer
    int FLayerAnchor = 0;
    int FLastLayerNote = -1;
};
