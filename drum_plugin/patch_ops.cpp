/*
 * Copies a patch between notes, writes a slot's text for the patch lists and tells the slider
 * parameters apart, working on a TPatchSet alone.
 */
#include "drum_plugin/patch_ops.h"

#include <algorithm>

namespace {

// Only notes 0..119 have patches (the slot mapping alone would give note -1 a slot).
int SlotOfPatch(int note) { return note >= 0 && note < kNoteCount ? SlotOfNote(note) : kNoSlot; }

}  // namespace

bool CopyPatchToNote(TPatchSet& patches, int fromNote, int toNote, bool withName) {
    const int from = SlotOfPatch(fromNote), to = SlotOfPatch(toNote);
    // A copy onto its own slot is refused, as is any note outside 0..119.
    if (from == kNoSlot || to == kNoSlot || from == to) return false;
    // A slot's parameters are the 38 values that start at slot * 38.
    std::copy_n(&patches.Params[static_cast<size_t>(from) * kParamsPerPatch], kParamsPerPatch,
                &patches.Params[static_cast<size_t>(to) * kParamsPerPatch]);
    if (withName) patches.Names[to] = patches.Names[from];
    return true;
}

std::string PatchListText(const TPatchSet& patches, int slot, bool withNote) {
    if (slot < 0 || slot >= kNoteCount) return std::string();
    const std::string note = NoteName(NoteOfSlot(slot));
    const std::string& name = patches.Names[slot];
    // An unnamed patch shows only its note name, e.g. "C4" for slot 0, with or without withNote.
    if (name.empty()) return note;
    return withNote ? name + " (" + note + ")" : name;
}

bool IsSliderParam(int local) { return local == 4 || local == 5 || local == 10 || local == 11; }
