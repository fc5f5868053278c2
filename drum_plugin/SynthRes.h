#pragma once
// TSynthResModule: what every instance of the plug-in in one process shares: the editor's
// pictures and menus, the factory patch banks and the patch clipboard. The first instance makes
// it (that is when the banks are read); it lives until the plug-in library is unloaded, so a
// test that loads a fresh copy of the library gets a fresh module.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/BmpLists.h"
#include "controls/MusicControls.h"
#include "controls/QuickPopup.h"
#include "drum_plugin/bank_file.h"
#include "drum_plugin/param_model.h"

class TSynthResModule : public TBankArrays {
public:
    // Reads the banks in the plug-in library's folder.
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

    // The banks (BankParams, BankNames, BankList) are those of TBankArrays.
    // One line per bank file that could not be read and was left out.
    std::vector<std::string> BankErrors;
    // "<folder>data\*.bfl", "default.bfl" first; a file that does not read whole is skipped.
    void LoadBanks(const std::string& pluginFolder);

    std::array<int32_t, kParamsPerPatch> PatchClip{};
    bool HasClip = false;
    bool ClipMorphsToSelf = false;
};

// The process's module, made on first use.
TSynthResModule& SynthRes();
class TVelvoPlugBase;
// Makes the module if there is none yet and tells the host, through creator, of every bank
// file it skipped.
void MakeSynthRes(TVelvoPlugBase& creator);
// At library unload.
void FreeSynthRes();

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
