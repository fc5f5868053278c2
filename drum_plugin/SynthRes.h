#pragma once
// TSynthResModule: what every instance of the plug-in in one process shares: the editor's
// pictures and menus, the factory patch banks and the patch clipboard.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/BmpLists.h"
#include "controls/MusicControls.h"
#include "controls/QuickPopup.h"
#include "drum_plugin/param_model.h"

class TSynthResModule {
public:
    TSynthResModule();
    ~TSynthResModule();
    TSynthResModule(const TSynthResModule&) = delete;
    TSynthResModule& operator=(const TSynthResModule&) = delete;

    // The editor's backdrop, or nullptr when "Artwork\Back.bmp" could not be read.
    std::unique_ptr<TDIBmp> Background;

    TDIBmpList KbBtnIL, HSliderIL, SweepPhaseIL, MuteBtnIL, WaveformIL, Digits11IL, SliderBackIL, ModWheelIL;
    TKbDIBmpList TestKbIL;

    TQuickPopupMenu WheelMenu;    // "&Reset", a separator, then the host's entries
    TQuickPopupMenu PianoKbMenu;  // "Set to default patch", "Copy", "Paste"
    TQuickMenuItem* DefaultPatchItem = nullptr;
    TQuickMenuItem* CopyItem = nullptr;
    TQuickMenuItem* PasteItem = nullptr;

    // Entry 0 is the empty patch; kParamsPerPatch values per entry.
    std::vector<int32_t> BankParams;
    std::vector<std::string> BankNames;
    std::vector<std::pair<std::string, int>> BankList;  // (bank name, first entry)
    std::array<int32_t, kParamsPerPatch> PatchClip{};
    bool HasClip = false;
    bool ClipMorphsToSelf = false;
};

// The process's module, made on first use.
TSynthResModule& SynthRes();

class TTestPlug;

// The patch operations on one instance; the banks and the clipboard are the module's.
void InitialFill(TTestPlug& plug);
void LoadBankPatch(TTestPlug& plug, int note, int entry, bool notify);
void CopyPatch(TTestPlug& plug);
void PastePatch(TTestPlug& plug);
// Answers the stored name.
std::string RenamePatch(TTestPlug& plug, int note, const std::string& text);
void CopyPatchToNote(TTestPlug& plug, int fromNote, int toNote, bool withName);
// Rebuilds "Set to default patch" and enables "Paste"; run each time the keyboard menu opens.
void FillDefaultPatchMenu(TTestPlug& plug);
