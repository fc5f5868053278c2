#include "drum_plugin/SynthForm.h"

namespace {

// Left, top, width, height of each parameter's control on the panel.
const RECT kPlaces[kParamsPerPatch] = {
    {384, 23, 13, 13},   {347, 23, 13, 13},   {42, 136, 17, 17},  {147, 50, 17, 17},  {142, 15, 184, 12},
    {142, 30, 184, 12},  {209, 50, 17, 17},   {178, 50, 17, 17},  {302, 50, 17, 17},  {209, 136, 17, 17},
    {142, 101, 184, 12}, {142, 116, 184, 12}, {147, 136, 17, 17}, {178, 136, 17, 17}, {302, 136, 17, 17},
    {36, 6, 66, 9},      {42, 27, 17, 17},    {75, 27, 17, 17},   {9, 91, 17, 17},    {42, 91, 17, 17},
    {75, 91, 17, 17},    {240, 136, 17, 17},  {240, 64, 21, 17},  {75, 136, 17, 17},  {36, 70, 66, 9},
    {116, 11, 17, 17},   {271, 50, 17, 17},   {116, 97, 17, 17},  {271, 136, 17, 17}, {9, 27, 17, 17},
    {9, 136, 17, 17},    {116, 50, 17, 17},   {240, 47, 21, 17},  {116, 136, 17, 17}, {83, 187, 70, 14},
    {384, 79, 13, 13},   {348, 79, 14, 11},   {162, 178, 8, 62},
};

}  // namespace

TSynthEditorForm::TSynthEditorForm(TTestPlug* plug) : Plug(plug), FPanel(new TCustomControl) {
    Popup = true;
    SetClientSize(kEditorWidth, kEditorHeight);
    FPanel->SetBounds(0, 0, kEditorWidth, kEditorHeight);
    FPanel->SetParent(this);
    for (int k = 0; k < kParamsPerPatch; ++k) {
        const TParamInfo& info = ParamInfo(k);
        auto* c = new TParamPlaceholder;
        const RECT& r = kPlaces[k];
        c->SetBounds(r.left, r.top, r.right, r.bottom);
        c->Tag = k;
        c->Hint = std::string("|") + info.Hint;
        c->Min = info.Min;
        c->Max = info.Max;
        c->SetParent(FPanel);
        ParamControls[k] = c;
    }
}

TSynthEditorForm::~TSynthEditorForm() {
    // An embedded panel is nobody's child.
    if (!FPanel->Parent()) delete FPanel;
}

void TSynthEditorForm::ShowParamValue(int local, int value) { ParamControls[local]->Value = value; }

void TSynthEditorForm::SetSendTrackMax(int max) { ParamControls[kParamSendTrack]->Max = max; }

void TSynthEditorForm::SelectPatch(int) {}

void TSynthEditorForm::RefreshPatchLists() {}

void TSynthEditorForm::ShowOsc1Mode() {}

void TSynthEditorForm::SetPatchItemText(int, const std::string&) {}

void TSynthEditorForm::SetParamDefault(int, int) {}

HWND TSynthEditorForm::Embed(HWND parent) {
    if (parent) {
        FPanel->SetParent(nullptr);
        FPanel->SetParentWindow(parent);
    } else {
        FPanel->SetParentWindow(nullptr);
        FPanel->SetParent(this);
    }
    return FPanel->Handle();
}
