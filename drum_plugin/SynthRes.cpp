#include "drum_plugin/SynthRes.h"

namespace {

// Until the artwork exists every list holds blank frames of its final size.
void MakeBlank(TDIBmpList& list, int frames, int width, int height) {
    list.Glyph().SetSize(frames * width, height, 32);
    list.Glyph().SetILCount(frames);
    list.SetDefaultWidth(width);
    list.SetDefaultHeight(height);
}

}  // namespace

TSynthResModule::TSynthResModule() {
    MakeBlank(KbBtnIL, 8, 21, 13);
    MakeBlank(TestKbIL, 2, 119, 66);
    MakeBlank(HSliderIL, 2, 19, 12);
    MakeBlank(SweepPhaseIL, 4, 21, 13);
    MakeBlank(MuteBtnIL, 6, 66, 9);
    MakeBlank(WaveformIL, 19, 66, 9);
    MakeBlank(Digits11IL, 12, 7, 11);
    MakeBlank(SliderBackIL, 2, 184, 12);
    MakeBlank(ModWheelIL, 62, 8, 62);
    TestKbIL.BuildStandardLayout(17, 7, 1, 40);

    auto* reset = new TQuickMenuItem("&Reset");
    WheelMenu.Items().Add(reset);
    WheelMenu.Items().Add(new TQuickMenuItem("-"));
    DefaultPatchItem = new TQuickMenuItem("Set to default patch");
    CopyItem = new TQuickMenuItem("Copy");
    PasteItem = new TQuickMenuItem("Paste");
    PianoKbMenu.Items().Add(DefaultPatchItem);
    PianoKbMenu.Items().Add(CopyItem);
    PianoKbMenu.Items().Add(PasteItem);

    BankList.emplace_back(std::string(), 0);
    BankParams.assign(kParamsPerPatch, 0);
    BankNames.assign(1, std::string());
}

TSynthResModule::~TSynthResModule() = default;

TSynthResModule& SynthRes() {
    static TSynthResModule module;
    return module;
}

void InitialFill(TTestPlug&) {}
void LoadBankPatch(TTestPlug&, int, int, bool) {}
void CopyPatch(TTestPlug&) {}
void PastePatch(TTestPlug&) {}
std::string RenamePatch(TTestPlug&, int, const std::string& text) { return text; }
void CopyPatchToNote(TTestPlug&, int, int, bool) {}
void FillDefaultPatchMenu(TTestPlug&) {}
