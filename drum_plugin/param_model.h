#pragma once
// The plug-in's parameter model: 120 patches (one per note) of 38 integer parameters, the
// host's flat index over them, value texts, names and the per-note gains. Portable: no window
// or host call happens here; the plug-in object wires the results to the host and editor.
#include <array>
#include <cstdint>
#include <string>

constexpr int kNoteCount = 120;
constexpr int kParamsPerPatch = 38;
constexpr int kParamCount = kNoteCount * kParamsPerPatch;  // 4560
constexpr int kNoSlot = -1;

// Locals with a role in the front-end.
enum : int {
    kParamLevel = 0,
    kParamPan = 1,
    kParamWaveform = 15,
    kParamVoiceMode = 24,
    kParamOsc1Mode = 32,
    kParamMorphTo = 34,
    kParamSendLevel = 35,
    kParamSendTrack = 36,
    kParamMorphAmount = 37,
};

// Notes 48..71, the two octaves the editor shows first, live in slots 0..23.
int SlotOfNote(int note);
int NoteOfSlot(int slot);
int ParamIndex(int local, int note);
int LocalOf(int index);
int NoteOf(int index);

// "C4" for note 48.
std::string NoteName(int note);

// How a parameter's value is written for the host's hint area.
enum class TValueText {
    Number,       // the value itself
    Percent,      // value * 100 / Divisor, truncated, then "%"
    PercentOff0,  // 0 "Off", else Percent
    Pan,
    TimeT1,
    TimeT1Off127,  // above 127 "Off", else TimeT1
    TimeT2,
    Release,   // above 120 "Off", else Percent
    Waveform,  // waveform name
    Tuning,    // value * 0.02 * 12, "%7.2f"
    Count,     // "%7d"
    Phase,     // 0 "Normal", else "Inverted"
    Click,     // above 90 "Random", else Percent
    VoiceMode,
    Osc1Mode,   // 1 "Noise Band", else "Swept Tone"
    SendTrack,  // 0 "None", else the number
};

struct TParamInfo {
    const char* Hint;  // the editor control's long hint: leading "^x" codes, then the name
    int Min, Max;      // Max of the send track is the host's send-track count (see TParamModel)
    int LayoutDefault;
    TValueText Text;
    int Divisor;  // for the percent shapes
};

const TParamInfo& ParamInfo(int local);

// The text of value for local parameter k; false when the value has no text (a voice mode
// outside 0..5).
bool ParamValueText(int local, int value, std::string& text);

// (11^f - 1) / 10 with f = v / 128, computed in the exact single-precision steps whose results
// banks were tuned against; 1.0 exactly at v = 128.
float LevelGain(int value);

// A 16-bit fraction of min..max turned into a value of that range.
int FractionToValue(int fraction, int min, int max);

// QueryName section 0 for a parameter index below kParamCount: the hint's codes, the note's
// name and " - ", then the hint's text.
std::string ParamName(int index);

struct TPatchGains {
    float Level = 0;
    float Send = 0;
};

// The stored values. Everything a state or a bank carries, and what derives from it.
struct TPatchSet {
    int32_t CurrentNote = 0;
    std::array<int32_t, kParamCount> Params{};
    std::array<std::string, kNoteCount> Names{};  // by slot
};

class TParamModel {
public:
    TPatchSet Patches;
    std::array<TPatchGains, kNoteCount> Gains{};  // by note
    int SendTrackMax = 0;                         // highest send track the host offers

    int32_t CurrentNote() const { return Patches.CurrentNote; }
    int32_t CurrentBank() const;
    int32_t Param(int index) const { return Patches.Params[index]; }
    // Stores a value and keeps the note's gains in step. index < kParamCount.
    void SetParam(int index, int32_t value);
    int ControlMin(int local) const;
    int ControlMax(int local) const;
    // Every patch whose send track lies above max loses it; the control's range shrinks.
    void LimitSendTracks(int max);
    // Patch name of a note's slot; empty when the note has none.
    std::string PatchNameOfNote(int note) const;
    void RecomputeGains();
};
