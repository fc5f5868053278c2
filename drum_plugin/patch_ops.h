#pragma once
// Operations on the stored patches that need neither the host nor the editor.
#include <string>

#include "drum_plugin/param_model.h"

// The 38 parameters of fromNote's patch replace toNote's, and with withName its name too.
// False (nothing done) when the notes are the same or either has no slot.
bool CopyPatchToNote(TPatchSet& patches, int fromNote, int toNote, bool withName);

// A patch as the patch lists show it: the name, "name (C4)" withNote, or "C4" when unnamed;
// empty for a slot outside 0..119.
std::string PatchListText(const TPatchSet& patches, int slot, bool withNote);

// The editor's sliders, which keep their layout defaults whatever the banks hold.
bool IsSliderParam(int local);
