#pragma once
// Where the editor's controls sit on the 413 × 246 panel, for the pictures that must
// line up with them: knob caps and scales, slots, bezels and labels.
#include <array>

constexpr int kPanelWidth = 413, kPanelHeight = 246;
// The panel's height without the test keyboard.
constexpr int kCollapsedHeight = 171;

enum class TKnobKind {
    kkMain,      // dark pointer on a light cap
    kkVelocity,  // light pointer on a dark cap, bipolar
    kkOutput,    // light pointer on a dark cap: level, pan, send
};

struct TKnobPlace {
    const char* Name;  // the control's name, for the preview
    int X, Y, Size;
    TKnobKind Kind;
    bool Bipolar;
    const char* Label;
    int Min, Max, Default;
};

inline constexpr std::array<TKnobPlace, 27> kKnobs{{
    {"LevelWheel", 384, 23, 13, TKnobKind::kkOutput, false, "LEVEL", 0, 128, 75},
    {"PanWheel", 347, 23, 13, TKnobKind::kkOutput, true, "PAN", -64, 64, 0},
    {"ToneWheel", 42, 136, 17, TKnobKind::kkMain, true, "FILTER", -50, 50, 0},
    {"Osc1DistortWheel", 147, 50, 17, TKnobKind::kkMain, true, "HARM", -50, 50, 0},
    {"Osc1SweepWheel", 209, 50, 17, TKnobKind::kkMain, false, "SWEEP", 0, 127, 64},
    {"Osc1DecayWheel", 178, 50, 17, TKnobKind::kkMain, false, "DECAY", 0, 127, 64},
    {"Osc1MixWheel", 302, 50, 17, TKnobKind::kkMain, false, "LEVEL", 0, 127, 64},
    {"Osc2ShapeWheel", 209, 136, 17, TKnobKind::kkMain, false, "SHAPE", 0, 127, 64},
    {"Osc2AttackWheel", 147, 136, 17, TKnobKind::kkMain, false, "ATTACK", 0, 127, 64},
    {"Osc2DecayWheel", 178, 136, 17, TKnobKind::kkMain, false, "DECAY", 0, 127, 64},
    {"Osc2MixWheel", 302, 136, 17, TKnobKind::kkMain, false, "LEVEL", 0, 127, 64},
    {"WaveTuneWheel", 42, 27, 17, TKnobKind::kkMain, true, "TUNE", -50, 50, 0},
    {"WaveMixWheel", 75, 27, 17, TKnobKind::kkMain, false, "MIX", 0, 127, 64},
    {"RetriggerWheel", 9, 91, 17, TKnobKind::kkMain, false, "COUNT", 0, 100, 0},
    {"TrigDelayWheel", 42, 91, 17, TKnobKind::kkMain, false, "RATE", 0, 127, 64},
    {"TrigDecayWheel", 75, 91, 17, TKnobKind::kkMain, false, "DECAY", 0, 127, 64},
    {"Osc2ReleaseWheel", 240, 136, 17, TKnobKind::kkMain, false, "RELEASE", 0, 127, 64},
    {"ClickWheel", 75, 136, 17, TKnobKind::kkMain, false, "CLICK", 0, 100, 0},
    {"VelToOsc1FreqWheel", 116, 11, 17, TKnobKind::kkVelocity, true, "VEL", -50, 50, 0},
    {"VelToOsc1MixWheel", 271, 50, 17, TKnobKind::kkVelocity, true, "VEL", -50, 50, 0},
    {"VelToOsc2FreqWheel", 116, 97, 17, TKnobKind::kkVelocity, true, "VEL", -50, 50, 0},
    {"VelToOsc2MixWheel", 271, 136, 17, TKnobKind::kkVelocity, true, "VEL", -50, 50, 0},
    {"VelToWaveTuneWheel", 9, 27, 17, TKnobKind::kkVelocity, true, "VEL", -50, 50, 0},
    {"VelToToneWheel", 9, 136, 17, TKnobKind::kkVelocity, true, "VEL", -50, 50, 0},
    {"VelToOsc1DistWheel", 116, 50, 17, TKnobKind::kkVelocity, true, "VEL", -50, 50, 0},
    {"Osc2RingWheel", 116, 136, 17, TKnobKind::kkMain, false, "RING", 0, 127, 64},
    {"SendLevelWheel", 384, 79, 13, TKnobKind::kkOutput, false, "LEVEL", 0, 128, 50},
}};

struct TRectPlace {
    int X, Y, W, H;
};

// Track sliders (184 × 12), with the name written in their slot.
struct TSliderPlace {
    TRectPlace At;
    const char* Label;
};
inline constexpr std::array<TSliderPlace, 4> kSliders{{
    {{142, 15, 184, 12}, "FREQUENCY"},
    {{142, 30, 184, 12}, "SWEEP START"},  // the backdrop panel shows its own picture here
    {{142, 101, 184, 12}, "FREQUENCY"},
    {{142, 116, 184, 12}, "BANDWIDTH"},
}};

inline constexpr TRectPlace kWaveDisplay{36, 6, 66, 9};
inline constexpr TRectPlace kVoiceDisplay{36, 70, 66, 9};
inline constexpr TRectPlace kSendDigits{348, 79, 14, 11};
inline constexpr TRectPlace kModWheel{162, 178, 8, 62};
inline constexpr TRectPlace kOsc1ModeBtn{240, 47, 21, 13};
inline constexpr TRectPlace kPhaseBtn{240, 64, 21, 13};
inline constexpr TRectPlace kPatchCombo{338, 129, 70, 14};
inline constexpr TRectPlace kMorphCombo{83, 187, 70, 14};
inline constexpr TRectPlace kKbBtn{335, 155, 20, 13};
inline constexpr TRectPlace kDecBankBtn{363, 157, 13, 11};
inline constexpr TRectPlace kIncBankBtn{376, 157, 13, 11};
inline constexpr TRectPlace kAutoPatchBtn{389, 157, 21, 11};
inline constexpr TRectPlace kKeyboard{176, 172, 237, 74};
constexpr int kKeyboardGutter = 8;

// The octave picture's key layout: white keys 17 wide, black keys 7 × 40 from these
// left edges (the standard layout the keyboard control builds for white 17, black 7,
// shift 1).
constexpr int kWhiteKeyWidth = 17, kBlackKeyWidth = 7, kBlackKeyHeight = 40;
inline constexpr std::array<int, 5> kBlackKeyLeft{12, 31, 63, 81, 99};
