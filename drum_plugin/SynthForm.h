#pragma once
// The plug-in's editor form as the rest of the plug-in sees it. The form is never shown
// itself: its panel SynthPanel is what a host embeds. Until the editor's own controls exist,
// each parameter has a plain placeholder in its place on the panel, carrying the parameter's
// hint and value, so that the host binding (embedding, hints, mouse tracking) works for real.
#include <array>
#include <string>

#include "drum_plugin/param_model.h"
#include "platform/controls.h"

class TTestPlug;

constexpr int kEditorWidth = 413, kEditorHeight = 246;
constexpr int kKeyboardShownMinHeight = 171;  // a shorter panel hides its test keyboard
// Posted by the audio side to the form's window: wParam a note, lParam 1 (on) or 0 (off).
constexpr unsigned kNoteDisplayMessage = 0x54D;

// Stands where a parameter's control will be.
class TParamPlaceholder : public TGraphicControl {
public:
    int Value = 0;
    int Min = 0, Max = 0;
};

class TSynthEditorForm : public TForm {
public:
    explicit TSynthEditorForm(TTestPlug* plug);
    ~TSynthEditorForm() override;

    TTestPlug* const Plug;
    TCustomControl* SynthPanel() const { return FPanel; }
    std::array<TParamPlaceholder*, kParamsPerPatch> ParamControls{};

    // The control of local shows value; no change event fires.
    void ShowParamValue(int local, int value);
    void SetSendTrackMax(int max);
    // Makes note the shown patch (the caller has set CurrentNote).
    void SelectPatch(int note);
    void RefreshPatchLists();
    void ShowOsc1Mode();
    // Item note of both patch combos shows text.
    void SetPatchItemText(int note, const std::string& text);
    // The value a reset of local's wheel, button or combo restores.
    void SetParamDefault(int local, int value);
    // Moves the panel into a host's window, or back into the form for nullptr; answers its window.
    HWND Embed(HWND parent);

private:
    TCustomControl* FPanel;
};
