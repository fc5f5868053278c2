#pragma once
// The plug-in's editor form. The form is never shown itself: its panel SynthPanel is what a
// host embeds (Embed), and the form's own window only receives the note-display messages that
// the audio side posts. One form per plug-in instance, made and freed on the window thread.
#include <array>
#include <string>

#include "controls/CommonQuickControls2.h"
#include "controls/MusicControls.h"
#include "controls/MyTransBtn.h"
#include "controls/Slider.h"
#include "controls/WPControl.h"
#include "controls/Wheels.h"
#include "drum_plugin/param_model.h"
#include "platform/controls.h"

class TTestPlug;

constexpr int kEditorWidth = 413, kEditorHeight = 246;
constexpr int kKeyboardShownMinHeight = 171;  // a shorter panel hides its test keyboard
// Posted by the audio side to the form's window: wParam a note, lParam 1 (on) or 0 (off).
constexpr unsigned kNoteDisplayMessage = 0x54D;

class TSynthEditorForm : public TForm {
public:
    explicit TSynthEditorForm(TTestPlug* plug);
    ~TSynthEditorForm() override;

    TTestPlug* const Plug;
    TWPControl* SynthPanel() const { return FPanel; }
    // By local parameter: wheels, buttons and combos are selectors, the four sliders track sliders.
    std::array<TControl*, kParamsPerPatch> ParamControls{};
    // Above 0 while a note-display message is being handled.
    int NoteDisplayDepth = 0;

    TLineWheel *LevelWheel, *PanWheel, *ToneWheel, *Osc1DistortWheel, *Osc1SweepWheel, *Osc1DecayWheel, *Osc1MixWheel,
        *Osc2ShapeWheel, *Osc2AttackWheel, *Osc2DecayWheel, *Osc2MixWheel, *WaveTuneWheel, *WaveMixWheel,
        *RetriggerWheel, *TrigDelayWheel, *TrigDecayWheel, *Osc2ReleaseWheel, *ClickWheel, *VelToOsc1FreqWheel,
        *VelToOsc1MixWheel, *VelToOsc2FreqWheel, *VelToOsc2MixWheel, *VelToWaveTuneWheel, *VelToToneWheel,
        *VelToOsc1DistWheel, *Osc2RingWheel, *SendLevelWheel;
    TWAVWheel *WaveFormWheel, *MuteWheel, *ModWheel;
    TDigiWheel* SendWheel;
    TTrackSlider *Osc1FreqSlider, *Osc1WidthSlider, *Osc2FreqSlider, *Osc2WidthSlider;
    TWPControl* SliderBackWP;
    TQuickBtn *PhaseSwitchBtn, *Osc1ModeBtn, *KbBtn, *DecBankBtn, *IncBankBtn, *AutoPatchBtn;
    TQuickCombo *MorphToCombo, *PatchCombo;
    TQuickMIDIKbEx* MIDIKb;

    // The control of local shows value; no change event fires.
    void ShowParamValue(int local, int value);
    void SetSendTrackMax(int max);
    // Shows note as the current patch: combos, bank and keyboard; the plug-in's SelectPatch
    // sets CurrentNote first and republishes the parameters after.
    void SelectPatch(int note);
    void RefreshPatchLists();
    void ShowOsc1Mode();
    // Item note of both patch combos shows text.
    void SetPatchItemText(int note, const std::string& text);
    // The value a reset of local's control restores.
    void SetParamDefault(int local, int value);
    // Moves the panel into a host's window, or back into the form for nullptr; answers its window.
    HWND Embed(HWND parent);

    // Empty for a slot outside 0..119; the note name alone for an unnamed patch.
    std::string PatchListText(int slot, bool withNote) const;

    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void CreateControls();
    TLineWheel* AddLine(int tag, int x, int y, int size, unsigned look);
    TTrackSlider* AddSlider(int tag, TWinControl* parent, int x, int y);
    TQuickBtn* AddButton(int tag, int x, int y, int w, int h, TDIBmpList& list, int frame, bool stayDown,
                         const std::string& hint);
    TQuickCombo* AddCombo(int tag, int x, int y, const std::string& caption, const std::string& hint);
    void Place(TControl* c, int tag, int x, int y, int w, int h, const std::string& hint);

    void WheelChange(TObject* sender);
    void Osc1FreqSliderChange(TObject* sender);
    void ReportChange(int tag, int value);
    void BankBtnClick(TObject* sender);
    void KbBtnClick(TObject*);
    void PanelResize(TObject*);
    void PatchComboChange(TObject*);
    void PatchComboMouseUp(TObject*, TMouseButton b, TShiftState, int x, int y);
    void KbNoteOn(int note, int velocity);
    void KbNoteOff(int note);
    void CollapseLayer();
    void NoteDisplay(int note, bool on);

    TWPControl* FPanel;
};
