/*
 * Builds the drum plug-in's editor: a panel holding wheels, sliders, buttons, combos and a test
 * keyboard, each parameter control tagged with its local parameter number and listed in
 * ParamControls by that tag. User changes flow through WheelChange or Osc1FreqSliderChange into
 * ReportChange, which tells the host and the plug-in; the plug-in in turn pushes values and the
 * current patch back through ShowParamValue and SelectPatch. Popup menus live in the shared
 * resource module, so every live form is kept in gForms and the form and control a menu was opened
 * for are held in two globals. Note-display messages reach the form through WndProc.
 */
#include "drum_plugin/SynthForm.h"

#include <algorithm>
#include <vector>

#include "controls/NameEdit.h"
#include "drum_plugin/SynthRes.h"
#include "drum_plugin/patch_ops.h"
#include "drum_plugin/test_plug.h"

namespace {

constexpr TColor kPanelColor = 0x800080;  // purple, seen only where the picture is missing
constexpr TColor kLightLine = 12961206, kLightLinePressed = 16624;
constexpr TColor kDarkLine = 2105472, kDarkLinePressed = 176;
constexpr TColor kVelDetentLine = 33008, kToneDetentLine = 2105472;
constexpr TColor kComboColor = 6776408, kComboText = 14408396;
constexpr TColor kKeyboardColor = 11577761;
// Passed to every wheel as its slow-motion divisor.
constexpr int kSlowMotionDiv = 4;
// The most entries taken from a host for one wheel menu: a host that never answers 0 stops here.
constexpr int kMaxHostMenuEntries = 256;

enum TLineLook : unsigned { kBig = 1, kPause = 2, kLight = 4 };

// Every live form, for the menus the resource module shares between them.
std::vector<TSynthEditorForm*> gForms;
// The form and control a shared menu was last opened for; cleared when either goes.
TSynthEditorForm* gMenuForm = nullptr;
TControl* gMenuControl = nullptr;

TSynthEditorForm* FormOf(TControl* c) {
    // Climbs the parent chain until it reaches some live form's panel; a control outside every
    // panel gives nullptr.
    for (; c; c = c->Parent())
        for (TSynthEditorForm* f : gForms)
            if (c == f->SynthPanel()) return f;
    return nullptr;
}

void ResetMenuControl(TObject*) {
    // Buttons have no default to reset to, which is why the reset items are hidden for them in
    // WheelMenuPopup.
    if (auto* slider = dynamic_cast<TTrackSlider*>(gMenuControl))
        slider->ResetToDefault();
    else if (auto* selector = dynamic_cast<TCustomSelector*>(gMenuControl))
        selector->ResetToDefault();
}

void WheelMenuPopup(TObject*) {
    TQuickPopupMenu& menu = SynthRes().WheelMenu;
    gMenuControl = menu.PopupComponent;
    gMenuForm = FormOf(gMenuControl);
    TMenuItem& root = menu.Items();
    while (root.Count() > 2) root.Delete(root.Count() - 1);
    if (!gMenuForm || !gMenuControl) return;
    const bool button = dynamic_cast<TQuickBtn*>(gMenuControl) != nullptr;
    // A button under the menu hides both fixed items.
    root.Items(0)->Visible = !button;
    root.Items(1)->Visible = !button;
    root.Items(0)->OnClick = ResetMenuControl;
    root.Tag = gMenuControl->Tag;
    TTestPlug& plug = *gMenuForm->Plug;
    // Host entries are asked for by the global parameter index of this control's tag for the
    // current note.
    const int index = ParamIndex(gMenuControl->Tag, plug.Model.CurrentNote());
    for (int n = 0; n < kMaxHostMenuEntries; ++n) {
        const auto* entry = reinterpret_cast<const TVelvoMenuEntry*>(plug.HostMessage(kHostMenuEntry, index, n));
        // A null entry ends the list; the host is never asked for more than kMaxHostMenuEntries.
        if (!entry) break;
        auto* item = new TQuickMenuItem(entry->Text ? entry->Text : "");
        // The item's Tag keeps the entry number that is sent back to the host when it is chosen.
        item->Tag = n;
        item->Checked = (entry->Flags & kMenuChecked) != 0;
        item->Enabled = (entry->Flags & kMenuDisabled) == 0;
        item->OnClick = [index](TObject* sender) {
            // Reads gMenuForm at click time, so nothing is sent if that form has been destroyed
            // since the popup.
            if (gMenuForm) gMenuForm->Plug->HostMessage(kHostMenuChosen, index, static_cast<TMenuItem*>(sender)->Tag);
        };
        root.Add(item);
    }
}

void KeyboardMenuPopup(TObject*) {
    gMenuControl = SynthRes().PianoKbMenu.PopupComponent;
    gMenuForm = FormOf(gMenuControl);
    if (gMenuForm) FillDefaultPatchMenu(*gMenuForm->Plug);
}

// Each form's constructor calls this; assigning the same handlers again changes nothing, since
// they act only through the globals.
void InstallMenuHandlers() {
    TSynthResModule& res = SynthRes();
    res.WheelMenu.OnPopup = WheelMenuPopup;
    res.PianoKbMenu.OnPopup = KeyboardMenuPopup;
    res.CopyItem->OnClick = [](TObject*) {
        if (gMenuForm) CopyPatch(*gMenuForm->Plug);
    };
    res.PasteItem->OnClick = [](TObject*) {
        if (gMenuForm) PastePatch(*gMenuForm->Plug);
    };
}

void SetFont(TControl* c, const char* name, int pixels, TColor color) {
    c->Font().SetName(name);
    c->Font().SetHeight(-pixels);
    c->Font().SetColor(color);
}

}  // namespace

// Order matters: the panel is filled before ParamControls is built from its children, and the form
// joins gForms only once it is complete.
TSynthEditorForm::TSynthEditorForm(TTestPlug* plug) : Plug(plug), FPanel(new TWPControl) {
    Popup = true;
    SetClientSize(kEditorWidth, kEditorHeight);
    InstallMenuHandlers();

    FPanel->SetBounds(0, 0, kEditorWidth, kEditorHeight);
    FPanel->SetColor(kPanelColor);
    // Without its picture the panel is plain purple: the controls still work on it.
    if (SynthRes().Background) FPanel->SetWallPaper(SynthRes().Background.get());
    FPanel->SetParent(this);
    CreateControls();

    // Wheels, buttons, combos and sliders with a parameter; the width slider sits one level down.
    ParamControls.fill(nullptr);
    // Only direct children of the panel are visited, and negative tags (the backdrop, keyboard,
    // patch combo and bank buttons) are left out.
    for (int i = 0; i < FPanel->ControlCount(); ++i) {
        TControl* c = FPanel->Controls(i);
        const bool kind = dynamic_cast<TCustomSelector*>(c) || dynamic_cast<TTrackSlider*>(c);
        if (kind && c->Tag >= 0 && c->Tag < kParamsPerPatch) ParamControls[c->Tag] = c;
    }
    // Osc1WidthSlider's parent is SliderBackWP, so the loop above cannot reach it; it is filed
    // under its tag 5 by hand.
    ParamControls[5] = Osc1WidthSlider;

    // The combos start out listing plain note numbers with note names as hints; RefreshPatchLists
    // later replaces the items with patch texts.
    for (int note = 0; note < kNoteCount; ++note) {
        PatchCombo->Items.Add(std::to_string(note));
        PatchCombo->Hints.Add(NoteName(note));
    }
    MorphToCombo->Items.Assign(PatchCombo->Items.Strings());
    MorphToCombo->Hints = PatchCombo->Hints;
    // The audio side posts note displays here from its own thread: the window must exist first.
    HandleNeeded();
    gForms.push_back(this);
}

TSynthEditorForm::~TSynthEditorForm() {
    // Leaving gForms first means FormOf can no longer find this form for a menu opened from here
    // on.
    gForms.erase(std::remove(gForms.begin(), gForms.end(), this), gForms.end());
    if (gMenuForm == this) {
        gMenuForm = nullptr;
        gMenuControl = nullptr;
    }
    // An embedded panel is nobody's child.
    if (!FPanel->Parent()) delete FPanel;
}

// Control coordinates are relative to whatever parent the control already has.
void TSynthEditorForm::Place(TControl* c, int tag, int x, int y, int w, int h, const std::string& hint) {
    c->SetBounds(x, y, w, h);
    c->Tag = tag;
    c->Hint = "|" + hint;
    // Only controls with a parameter (tag 0 or above) get the shared wheel menu.
    if (tag >= 0) c->PopupMenu = &SynthRes().WheelMenu;
    // A parent chosen before Place, as AddSlider does, is kept; the rest go on the panel.
    if (!c->Parent()) c->SetParent(FPanel);
}

TLineWheel* TSynthEditorForm::AddLine(int tag, int x, int y, int size, unsigned look) {
    const TParamInfo& info = ParamInfo(tag);
    auto* w = new TLineWheel;
    // The look bits map one to one: kBig to wwBigLine, kPause to wwPause, and kLight picks the
    // light line colours below.
    w->SetOptions((look & kBig ? unsigned{wwBigLine} : 0u) | (look & kPause ? unsigned{wwPause} : 0u));
    w->SetRange(info.Min, info.Max);
    // The layout default is both the reset value and the starting value.
    w->SetDefaultValue(info.LayoutDefault);
    w->SetValue(info.LayoutDefault);
    w->SetLineColor(look & kLight ? kLightLine : kDarkLine);
    w->SetLinePressedColor(look & kLight ? kLightLinePressed : kDarkLinePressed);
    // The 13-pixel wheels move at speed 8, every other size at 4.
    w->SetMoveSpeed(size == 13 ? 8 : 4);
    w->SetSlowMotionDiv(kSlowMotionDiv);
    w->OnChange = [this](TObject* s) { WheelChange(s); };
    Place(w, tag, x, y, size, size, info.Hint);
    return w;
}

TTrackSlider* TSynthEditorForm::AddSlider(int tag, TWinControl* parent, int x, int y) {
    const TParamInfo& info = ParamInfo(tag);
    auto* s = new TTrackSlider;
    s->SetOrientation(trHorizontal);
    s->SetBmpList(&SynthRes().HSliderIL);
    s->SetRange(info.Min, info.Max);
    s->SetDefaultPosition(info.LayoutDefault);
    s->SetPosition(info.LayoutDefault);
    s->SetTickMarks(tmBoth);
    // See-through: the picture behind shows where the slider would paint its groove.
    s->PaintOptions |= qwParentBackground | qwNoPaint;
    // Every slider reports through Osc1FreqSliderChange, which works for any of them since it
    // reads the sender's own Tag.
    s->OnChange = [this](TObject* sender) { Osc1FreqSliderChange(sender); };
    // The parent is set before Place so that Place keeps it instead of putting the slider on the
    // panel.
    s->SetParent(parent);
    // Every slider is 184 by 12, the same size as the backdrop that holds the Osc1 width slider.
    Place(s, tag, x, y, 184, 12, info.Hint);
    return s;
}

TQuickBtn* TSynthEditorForm::AddButton(int tag, int x, int y, int w, int h, TDIBmpList& list, int frame, bool stayDown,
                                       const std::string& hint) {
    auto* b = new TQuickBtn;
    b->SetOptions(tbHasDownGlyph);
    b->SetBmpList(&list);
    b->SetILIndex(frame);
    b->StayDown = stayDown;
    Place(b, tag, x, y, w, h, hint);
    return b;
}

TQuickCombo* TSynthEditorForm::AddCombo(int tag, int x, int y, const std::string& caption, const std::string& hint) {
    auto* c = new TQuickCombo;
    c->SetCaption(caption);
    c->SetColor(kComboColor);
    SetFont(c, "Velvo fonts", 9, kComboText);
    Place(c, tag, x, y, 70, 14, hint);
    return c;
}

void TSynthEditorForm::CreateControls() {
    TSynthResModule& res = SynthRes();
    // The first argument of each Add call is the local parameter number; the tags run from 0 to 37
    // through this function.
    LevelWheel = AddLine(0, 384, 23, 13, kBig | kLight);
    PanWheel = AddLine(1, 347, 23, 13, kBig | kPause | kLight);
    ToneWheel = AddLine(2, 42, 136, 17, kPause);
    Osc1DistortWheel = AddLine(3, 147, 50, 17, kPause);
    Osc1FreqSlider = AddSlider(4, FPanel, 142, 15);

    // The backdrop has to exist before the width slider, which sits at 0,0 inside it and covers it
    // exactly.
    SliderBackWP = new TWPControl;
    SliderBackWP->SetBounds(142, 30, 184, 12);
    SliderBackWP->SetWallPaper(&res.SliderBackIL.Glyph());
    SliderBackWP->SetParent(FPanel);
    // A negative tag keeps the backdrop out of ParamControls and off the wheel menu.
    SliderBackWP->Tag = -1;
    Osc1WidthSlider = AddSlider(5, SliderBackWP, 0, 0);

    Osc1SweepWheel = AddLine(6, 209, 50, 17, 0);
    Osc1DecayWheel = AddLine(7, 178, 50, 17, 0);
    Osc1MixWheel = AddLine(8, 302, 50, 17, 0);
    Osc2ShapeWheel = AddLine(9, 209, 136, 17, 0);
    Osc2FreqSlider = AddSlider(10, FPanel, 142, 101);
    Osc2WidthSlider = AddSlider(11, FPanel, 142, 116);
    Osc2AttackWheel = AddLine(12, 147, 136, 17, 0);
    Osc2DecayWheel = AddLine(13, 178, 136, 17, 0);
    Osc2MixWheel = AddLine(14, 302, 136, 17, 0);

    // Builds a picture wheel whose look comes from the bitmap frames; unlike AddLine it sets no
    // default from the parameter info.
    auto picture = [this](int tag, int x, int y, int w, int h, TDIBmpList& list, int speed) {
        const TParamInfo& info = ParamInfo(tag);
        auto* p = new TWAVWheel;
        p->SetOptions(0);
        p->SetBmpList(&list);
        p->SetRange(info.Min, info.Max);
        p->SetMoveSpeed(speed);
        p->SetSlowMotionDiv(kSlowMotionDiv);
        p->OnChange = [this](TObject* s) { WheelChange(s); };
        Place(p, tag, x, y, w, h, info.Hint);
        return p;
    };
    WaveFormWheel = picture(15, 36, 6, 66, 9, res.WaveformIL, 1);
    WaveFormWheel->SetValue(8);  // no default: a reset leaves the waveform alone
    WaveTuneWheel = AddLine(16, 42, 27, 17, kPause);
    WaveMixWheel = AddLine(17, 75, 27, 17, 0);
    RetriggerWheel = AddLine(18, 9, 91, 17, 0);
    TrigDelayWheel = AddLine(19, 42, 91, 17, 0);
    TrigDecayWheel = AddLine(20, 75, 91, 17, 0);
    Osc2ReleaseWheel = AddLine(21, 240, 136, 17, 0);
    // The phase switch and the Osc1 mode button share one bitmap list at frames 2 and 0.
    PhaseSwitchBtn = AddButton(22, 240, 64, 21, 17, res.SweepPhaseIL, 2, true, ParamInfo(22).Hint);
    ClickWheel = AddLine(23, 75, 136, 17, 0);
    MuteWheel = picture(24, 36, 70, 66, 9, res.MuteBtnIL, 1);
    MuteWheel->SetDefaultValue(0);
    const unsigned vel = kBig | kPause | kLight;
    VelToOsc1FreqWheel = AddLine(25, 116, 11, 17, vel);
    VelToOsc1MixWheel = AddLine(26, 271, 50, 17, vel);
    VelToOsc2FreqWheel = AddLine(27, 116, 97, 17, vel);
    VelToOsc2MixWheel = AddLine(28, 271, 136, 17, vel);
    VelToWaveTuneWheel = AddLine(29, 9, 27, 17, vel);
    VelToToneWheel = AddLine(30, 9, 136, 17, vel);
    VelToOsc1DistWheel = AddLine(31, 116, 50, 17, vel);
    Osc1ModeBtn = AddButton(32, 240, 47, 21, 17, res.SweepPhaseIL, 0, true, ParamInfo(32).Hint);
    Osc2RingWheel = AddLine(33, 116, 136, 17, 0);
    // The morph combo's default is set per patch in SelectPatch.
    MorphToCombo = AddCombo(34, 83, 187, "Morph", ParamInfo(34).Hint);
    SendLevelWheel = AddLine(35, 384, 79, 13, kBig | kLight);

    SendWheel = new TDigiWheel;
    SendWheel->SetOptions(wwIncMode);
    SendWheel->SetBmpList(&res.Digits11IL);
    SendWheel->NumDigits = 2;
    // The range stays 0 to 0 until SetSendTrackMax gives a maximum.
    SendWheel->SetRange(0, 0);
    SendWheel->SetDefaultValue(0);
    SendWheel->SetMoveSpeed(2);
    SendWheel->SetSlowMotionDiv(kSlowMotionDiv);
    SendWheel->OnChange = [this](TObject* s) { WheelChange(s); };
    Place(SendWheel, 36, 348, 79, 14, 11, ParamInfo(36).Hint);

    ModWheel = picture(37, 162, 178, 8, 62, res.ModWheelIL, 16);
    ModWheel->SetDefaultValue(64);
    ModWheel->SetValue(64);

    for (TLineWheel* w : {VelToOsc1FreqWheel, VelToOsc1MixWheel, VelToOsc2FreqWheel, VelToOsc2MixWheel,
                          VelToWaveTuneWheel, VelToToneWheel, VelToOsc1DistWheel, PanWheel})
        w->OnAdjustColor = [w](TObject*, TColor& color) {
            // Only while the wheel is held at its detent does the line take the detent colour;
            // otherwise the colour passed in stays.
            if (w->Pressed() && w->IsAtDetent()) color = kVelDetentLine;
        };
    for (TLineWheel* w : {WaveTuneWheel, Osc1DistortWheel, ToneWheel})
        w->OnAdjustColor = [w](TObject*, TColor& color) {
            if (w->Pressed() && w->IsAtDetent()) color = kToneDetentLine;
        };
    // Buttons and the morph combo report through WheelChange as well, which reads them as
    // selectors.
    for (TQuickBtn* b : {PhaseSwitchBtn, Osc1ModeBtn}) b->OnClick = [this](TObject* s) { WheelChange(s); };
    MorphToCombo->OnChange = [this](TObject* s) { WheelChange(s); };

    // No editing at the right press: the release opens the name dialog, and both would open two
    // dialogs in a row. The in-place edit stays for callers of EditCurrent.
    PatchCombo = AddCombo(-1, 338, 129, "Name", "^d");
    // Tag -1 keeps the patch combo out of ParamControls and off the wheel menu.
    PatchCombo->OnChange = [this](TObject* s) { PatchComboChange(s); };
    PatchCombo->OnAcceptEdit = [this](TObject*, std::string& text) {
        // The text that ends up in the combo is whatever RenamePatch returns for the current
        // value.
        text = RenamePatch(*Plug, PatchCombo->Value(), text);
    };
    PatchCombo->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState st, int x, int y) {
        PatchComboMouseUp(s, b, st, x, y);
    };

    KbBtn = AddButton(-1, 335, 155, 20, 13, res.KbBtnIL, 0, false, "Show / hide testing keyboard");
    KbBtn->OnClick = [this](TObject* s) { KbBtnClick(s); };
    // BankBtnClick tells the two bank buttons apart by tag: -1 steps down, anything else steps up.
    DecBankBtn = AddButton(-1, 363, 157, 13, 11, res.KbBtnIL, 2, false, "Previous patch bank");
    IncBankBtn = AddButton(-2, 376, 157, 13, 11, res.KbBtnIL, 4, false, "Next patch bank");
    for (TQuickBtn* b : {DecBankBtn, IncBankBtn}) b->OnClick = [this](TObject* s) { BankBtnClick(s); };
    // Its tag -2 only keeps it off the parameter table; its click copies the button's down state
    // into the plug-in.
    AutoPatchBtn = AddButton(-2, 389, 157, 21, 11, res.KbBtnIL, 6, true, "Auto-select patch");
    AutoPatchBtn->OnClick = [this](TObject*) { Plug->AutoSelectPatch = AutoPatchBtn->Down(); };

    MIDIKb = new TQuickMIDIKbEx;
    MIDIKb->Options = 0;
    MIDIKb->SetKbBmpList(&res.TestKbIL);
    MIDIKb->SetColor(kKeyboardColor);
    SetFont(MIDIKb, "Velvo microfont", 8, clBlack);
    MIDIKb->SetGutterSize(8);
    MIDIKb->SetMinKey(48);
    // Keys 48 to 71 make one bank of 24; SelectPatch moves this window with the bank.
    MIDIKb->SetMaxKey(71);
    MIDIKb->OnNoteOn = [this](TObject*, int note, int velocity) { KbNoteOn(note, velocity); };
    MIDIKb->OnNoteOff = [this](TObject*, int note, int) { KbNoteOff(note); };
    MIDIKb->OnClick = [this](TObject*) {
        // Keys pressed by a note display must not undo the layer the user sees.
        if (NoteDisplayDepth == 0) CollapseLayer();
    };
    Place(MIDIKb, -1, 176, 172, 237, 74, "^dPatch selection/Testing keyboard");
    MIDIKb->PopupMenu = &res.PianoKbMenu;
}

std::string TSynthEditorForm::PatchListText(int slot, bool withNote) const {
    return ::PatchListText(Plug->Model.Patches, slot, withNote);
}

void TSynthEditorForm::ShowParamValue(int local, int value) {
    TControl* c = local >= 0 && local < kParamsPerPatch ? ParamControls[local] : nullptr;
    // Combos are tried first so that they take ChangeValue rather than the generic SetValue; a
    // local outside the table does nothing.
    if (auto* combo = dynamic_cast<TQuickCombo*>(c))
        combo->ChangeValue(value, false);
    else if (auto* selector = dynamic_cast<TCustomSelector*>(c))
        selector->SetValue(value);
    else if (auto* slider = dynamic_cast<TTrackSlider*>(c))
        slider->SetPosition(value);
}

void TSynthEditorForm::SetParamDefault(int local, int value) {
    TControl* c = local >= 0 && local < kParamsPerPatch ? ParamControls[local] : nullptr;
    if (auto* selector = dynamic_cast<TCustomSelector*>(c))
        selector->SetDefaultValue(value);
    else if (auto* slider = dynamic_cast<TTrackSlider*>(c))
        slider->SetDefaultPosition(value);
}

void TSynthEditorForm::SetSendTrackMax(int max) { SendWheel->SetRange(0, max); }

void TSynthEditorForm::SelectPatch(int note) {
    PatchCombo->ChangeValue(note, false);
    // Each bank spans 24 notes, so bank 2 starts the keyboard at 48.
    const int first = Plug->Model.CurrentBank() * 24;
    if (MIDIKb->MinKey() != first) {
        // Held keys are released before the keyboard window moves.
        MIDIKb->ReleaseAll();
        // Widen before narrowing, so that neither end ever passes the other.
        if (first > MIDIKb->MaxKey()) {
            MIDIKb->SetMaxKey(first + 23);
            MIDIKb->SetMinKey(first);
        } else {
            MIDIKb->SetMinKey(first);
            MIDIKb->SetMaxKey(first + 23);
        }
    }
    MIDIKb->SetMiddleNote(note);
    if (note >= 0 && note < kNoteCount) {
        // The morph combo shows the stored morph target of the newly selected patch.
        MorphToCombo->ChangeValue(Plug->Model.Param(ParamIndex(kParamMorphTo, note)), false);
        // A reset of the morph combo means morphing to itself: no morph.
        MorphToCombo->SetDefaultValue(note);
    }
    ShowOsc1Mode();
    CollapseLayer();
}

void TSynthEditorForm::CollapseLayer() {
    const int middle = MIDIKb->MiddleNote();
    // Both ends of the layer go to the middle note, leaving a layer of that one key.
    MIDIKb->SetLayerMinKey(middle);
    MIDIKb->SetLayerMaxKey(middle);
    MIDIKb->SetLayerMinKey(middle);
}

void TSynthEditorForm::RefreshPatchLists() {
    std::vector<std::string> items(kNoteCount);
    // Both combos list the same text per note, taken from the slot that SlotOfNote gives for it.
    for (int note = 0; note < kNoteCount; ++note) items[note] = PatchListText(SlotOfNote(note), true);
    PatchCombo->Items.Assign(items);
    MorphToCombo->Items.Assign(items);
}

void TSynthEditorForm::SetPatchItemText(int note, const std::string& text) {
    // Notes outside 0..kNoteCount-1 are ignored.
    if (note < 0 || note >= kNoteCount) return;
    PatchCombo->Items.Put(note, text);
    MorphToCombo->Items.Put(note, text);
}

void TSynthEditorForm::ShowOsc1Mode() {
    const bool noiseBand = Osc1ModeBtn->Down();
    Osc1WidthSlider->SetVisible(false);
    Osc1WidthSlider->Hint = noiseBand ? "|^b^aOsc1 Bandwidth" : "|^b^aOsc1 Sweep Start";
    // The backdrop holds both looks side by side: the second half is the noise band's.
    SliderBackWP->Paper().Origin = POINT{noiseBand ? -Osc1WidthSlider->Width() : 0, 0};
    SliderBackWP->Invalidate();
    Osc1WidthSlider->SetVisible(true);
}

void TSynthEditorForm::ReportChange(int tag, int value) {
    // Controls without a parameter, such as the bank buttons with negative tags, stop here.
    if (tag < 0 || tag >= kParamsPerPatch) return;
    const int index = ParamIndex(tag, Plug->Model.CurrentNote());
    const TVelvoHostOps* ops = Plug->Host->Ops;
    // The host's report callback is optional and is called only when set; the plug-in is updated
    // either way.
    if (ops->ReportParamChange) ops->ReportParamChange(Plug->Host, Plug->HostTag, index, value);
    Plug->ParamAccess(index, value, kParamSet | kParamShowText);
    // A change of the Osc1 mode button also swaps the width slider's hint and backdrop.
    if (tag == kParamOsc1Mode) ShowOsc1Mode();
}

void TSynthEditorForm::WheelChange(TObject* sender) {
    // Any sender is taken as a selector: wheels, the two parameter buttons and the morph combo all
    // arrive here.
    auto* c = static_cast<TCustomSelector*>(sender);
    ReportChange(c->Tag, c->Value());
}

void TSynthEditorForm::Osc1FreqSliderChange(TObject* sender) {
    auto* s = static_cast<TTrackSlider*>(sender);
    ReportChange(s->Tag, s->Position());
}

void TSynthEditorForm::BankBtnClick(TObject* sender) {
    const int step = static_cast<TControl*>(sender)->Tag == -1 ? -1 : 1;
    const int bank = Plug->Model.CurrentBank() + step;
    // Banks run from 0 to 4; a step past either end does nothing. Example: note 30 stepping up
    // gives 30 % 24 + 2 * 24 = 54.
    if (bank < 0 || bank > 4) return;
    Plug->SelectPatch(Plug->Model.CurrentNote() % 24 + bank * 24);
}

void TSynthEditorForm::KbBtnClick(TObject*) {
    // Toggles between the full height of 246 and 171; a panel of exactly 171 counts as having its
    // keyboard hidden.
    const int height = FPanel->Height() > kKeyboardShownMinHeight ? kKeyboardShownMinHeight : kEditorHeight;
    FPanel->SetHeight(height);
    SetClientSize(kEditorWidth, height);
    PanelResize(FPanel);
    Plug->HostMessage(kHostEditorResized, 0, 0);
}

void TSynthEditorForm::PanelResize(TObject*) {
    // The keyboard also counts as hidden while the plug-in reports the editor hidden.
    Plug->KeyboardShown = FPanel->Height() > kKeyboardShownMinHeight && !Plug->EditorHidden;
}

void TSynthEditorForm::PatchComboChange(TObject*) {
    const int note = PatchCombo->Value();
    if (note >= 0 && note < kNoteCount) Plug->SelectPatch(note);
}

void TSynthEditorForm::PatchComboMouseUp(TObject*, TMouseButton b, TShiftState, int x, int y) {
    // Only the right button opens the name editor, and only on release.
    if (b != TMouseButton::mbRight) return;
    const POINT at = PatchCombo->ClientToScreen(POINT{x, y});
    const int note = Plug->Model.CurrentNote();
    // The editor starts from the bare patch name, without the note, and renames the current note's
    // patch only when confirmed.
    std::string text = PatchListText(SlotOfNote(note), false);
    if (ShowNameEditor(at.x, at.y, "Edit name", text)) RenamePatch(*Plug, note, text);
}

void TSynthEditorForm::KbNoteOn(int note, int velocity) {
    // Every key is previewed through the host; only notes in 0..kNoteCount-1 also select a patch.
    Plug->HostMessage(kHostPreviewNote, note, velocity);
    if (note >= 0 && note < kNoteCount) Plug->SelectPatch(note);
}

void TSynthEditorForm::KbNoteOff(int note) { Plug->HostMessage(kHostPreviewOff, note, 0); }

void TSynthEditorForm::NoteDisplay(int note, bool on) {
    struct TDepth {
        int& Depth;
        // The counter rises for the whole call and drops again on every way out, so the keyboard's
        // OnClick can see that a note display is in progress.
        explicit TDepth(int& d) : Depth(d) { ++Depth; }
        ~TDepth() { --Depth; }
    } depth(NoteDisplayDepth);
    if (on) {
        MIDIKb->PressNote(note);
        // Passes true, unlike the false used elsewhere to show a value quietly, so the patch
        // combo's change handling follows.
        if (Plug->AutoSelectPatch && note >= 0 && note < kNoteCount) PatchCombo->ChangeValue(note, true);
    } else {
        MIDIKb->ReleaseNote(note);
    }
}

LRESULT TSynthEditorForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kNoteDisplayMessage) {
        // wParam carries the note, and any nonzero lParam means on.
        NoteDisplay(static_cast<int>(wp), lp != 0);
        return 0;
    }
    return TForm::WndProc(msg, wp, lp);
}

HWND TSynthEditorForm::Embed(HWND parent) {
    if (parent) {
        // The panel leaves the form before it is attached to the host window; going back reverses
        // the order.
        FPanel->SetParent(nullptr);
        FPanel->SetParentWindow(parent);
    } else {
        FPanel->SetParentWindow(nullptr);
        FPanel->SetParent(this);
    }
    return FPanel->Handle();
}
