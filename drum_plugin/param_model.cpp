/*
 * Lays out each drum patch's parameters as flat indices, describes their ranges and display text,
 * and keeps level gains derived from them. Notes map to slots with 48..71 first, lower notes after
 * them, and higher notes on their own number; ParamIndex puts each slot's kParamsPerPatch
 * parameters in one block. TParamModel keeps values in Patches.Params and, when SetParam writes a
 * level or send level, refreshes the matching gain through LevelGain; RecomputeGains redoes this
 * for every note.
 */
#include "drum_plugin/param_model.h"

#include <cmath>
#include <cstdio>

namespace {

using enum TValueText;

// Ranges and defaults are the editor's; the send track's maximum is the host's.
const TParamInfo kParams[kParamsPerPatch] = {
    {"^b^aPatch Level", 0, 128, 75, Percent, 128},
    {"^b^aPatch Pan", -64, 64, 0, Pan, 1},
    {"^b^aTone Filter: Bass <> Trebble", -50, 50, 0, Percent, 50},
    {"^b^aOsc1 Harmonics: Odd <> Even", -50, 50, 0, Percent, 50},
    {"^b^aOsc1 Frequency", 0, 1000, 500, Number, 1},
    {"^b^aOsc1 Bandwidth", 0, 127, 64, Percent, 127},
    {"^b^aOsc1 Sweep Time", 0, 127, 64, TimeT1Off127, 1},
    {"^b^aOsc1 Envelope Decay Time", 0, 127, 64, TimeT1, 1},
    {"^b^aOsc1 Output Level", 0, 127, 64, PercentOff0, 127},
    {"^b^aOsc2 Envelope Shape: Exp <> Lin", 0, 127, 64, Percent, 127},
    {"^b^aOsc2 Frequency", 0, 1000, 500, Number, 1},
    {"^b^aOsc2 Bandwidth", 0, 127, 64, Percent, 127},
    {"^b^aOsc2 Envelope Attack Time", 0, 127, 64, TimeT2, 1},
    {"^b^aOsc2 Decay Time", 0, 127, 64, TimeT1, 1},
    {"^b^aOsc2 Output Level", 0, 127, 64, PercentOff0, 127},
    {"^b^aWaveform Select", -1, 17, 8, Waveform, 1},
    {"^b^aWave Tuning", -50, 50, 0, Tuning, 1},
    {"^b^aWaveform Mix: Noise <> Wave", 0, 127, 64, Percent, 127},
    {"^b^aEnvelope Re-Trigger Count", 0, 100, 0, Count, 1},
    {"^b^aEnvelope Re-Trigger Rate", 0, 127, 64, TimeT2, 1},
    {"^b^aEnvelope Re-Trigger Decay", 0, 127, 64, TimeT1, 1},
    {"^b^aEnvelope Release Time", 0, 127, 64, Release, 127},
    {"^b^aOsc1 Phase Invert", 0, 1, 0, Phase, 1},
    {"^b^aDC Click At Note-On", 0, 100, 0, Click, 100},
    {"^b^aVoice Mode: Mono/Poly/Group", 0, 5, 0, VoiceMode, 1},
    {"^b^aVel. > Osc1 Frequency", -50, 50, 0, Percent, 50},
    {"^b^aVel. > Osc1 Output Level", -50, 50, 0, Percent, 50},
    {"^b^aVel. > Osc2 Frequency", -50, 50, 0, Percent, 50},
    {"^b^aVel. > Osc2 Output Level", -50, 50, 0, Percent, 50},
    {"^b^aVel. > Waveform Tuning", -50, 50, 0, Percent, 50},
    {"^b^aVel. > Tone Filter", -50, 50, 0, Percent, 50},
    {"^b^aVel. > Osc1 Harmonics", -50, 50, 0, PercentOff0, 50},
    {"^b^aOsc1 Mode: Swept Tone / Noise Band", 0, 1, 0, Osc1Mode, 1},
    {"^b^aOsc1 > Osc2 Ring Modulation", 0, 127, 64, Percent, 100},
    {"^b^aMorph To", 0, 119, 0, Percent, 100},
    {"^b^aSend level", 0, 128, 50, Percent, 128},
    {"Send track number", 0, 0, 0, SendTrack, 1},
    {"^b^aMorph To Modulation", 0, 128, 64, Percent, 128},
};

const char* const kWaveNames[] = {"808 Cymbal",      "808 Cowbell",   "606 Cymbal", "909 Closed Hi-Hat",
                                  "909 Open Hi-Hat", "909 Crash",     "909 Ride",   "Linn Kick",
                                  "Linn Snare",      "Linn Rim Shot", "Linn Hat",   "Linn Tamb",
                                  "Linn Conga",      "Real 1",        "Real 2",     "Real 3",
                                  "Real 4",          "Real 5"};

const char* const kPitchClasses[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

std::string Printf(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::string PercentText(int value, int divisor) {
    return std::to_string(static_cast<int>(static_cast<int64_t>(value) * 100 / divisor)) + "%";
}

}  // namespace

int SlotOfNote(int note) {
    // Worked values: 48 gives slot 0, 71 gives 23, 0 gives 24, 47 gives 71 and 72 gives 72; any
    // result outside 0..kNoteCount-1, such as -6 for note -30, gives kNoSlot.
    int slot = note >= 48 && note <= 71 ? note - 48 : note < 48 ? note + 24 : note;
    return slot >= 0 && slot < kNoteCount ? slot : kNoSlot;
}

// Inverse of SlotOfNote over valid slots: slot 0 gives 48, slot 24 gives 0 and slot 72 gives 72;
// the slot is not range-checked.
int NoteOfSlot(int slot) { return slot < 24 ? slot + 48 : slot < 72 ? slot - 24 : slot; }

int ParamIndex(int local, int note) { return SlotOfNote(note) * kParamsPerPatch + local; }

int LocalOf(int index) { return index % kParamsPerPatch; }

int NoteOf(int index) { return NoteOfSlot(index / kParamsPerPatch); }

std::string NoteName(int note) {
    // Adding 12 before the second modulo keeps the pitch class in 0..11 for negative notes; note
    // 61 gives "C#5".
    int pc = ((note % 12) + 12) % 12;
    return kPitchClasses[pc] + std::to_string(note / 12);
}

const TParamInfo& ParamInfo(int local) { return kParams[local]; }

bool ParamValueText(int local, int value, std::string& text) {
    const TParamInfo& p = kParams[local];
    switch (p.Text) {
        case Number:
        case SendTrack:
            // A send track of 0 reads "None", while every other value of either kind shows as a
            // plain number.
            text = p.Text == SendTrack && value == 0 ? "None" : std::to_string(value);
            break;
        case Percent:
            // The product is formed in 64 bits and truncated: with divisor 128, 64 shows as "50%";
            // with divisor 50, -25 shows as "-50%".
            text = PercentText(value, p.Divisor);
            break;
        case PercentOff0:
            text = value == 0 ? "Off" : PercentText(value, p.Divisor);
            break;
        case Pan: {
            // Halves go to the even neighbour (8 gives 12.5, shown as 12).
            int pan = static_cast<int>(std::nearbyint(value * 1.5625));
            text = pan == 0 ? "Centered" : std::to_string(std::abs(pan)) + (pan < 0 ? "% left" : "% right");
            break;
        }
        case TimeT1Off127:
            if (value > 127) {
                text = "Off";
                break;
            }
            [[fallthrough]];
        case TimeT1:
            // The curve runs from exp(0) = 1.0 at 0 to about 10000.0 at 127, printed 7 wide with
            // one decimal.
            text = Printf("%7.1f", std::exp(value * 9.210341 / 127));
            break;
        case TimeT2:
            // Runs from about 0.1 at 0 to about 500.0 at 127.
            text = Printf("%7.1f", std::exp(value * 8.5169 / 127 - 2.3022));
            break;
        case Release:
            // Values from 121 up show as "Off".
            text = value > 120 ? "Off" : PercentText(value, p.Divisor);
            break;
        case Waveform:
            // The table minimum of -1 falls outside the names and reads "NO WAVE".
            text = value >= 0 && value <= 17 ? kWaveNames[value] : "NO WAVE";
            break;
        case Tuning:
            // Each step is 0.24, so 50 shows as "12.00".
            text = Printf("%7.2f", value * 0.02 * 12);
            break;
        case Count: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%7d", value);
            text = buf;
            break;
        }
        case Phase:
            text = value == 0 ? "Normal" : "Inverted";
            break;
        case Click:
            text = value > 90 ? "Random" : PercentText(value, p.Divisor);
            break;
        case VoiceMode:
            // This is the only case that returns false, and it leaves text unchanged; 2 reads
            // "Group 1".
            if (value < 0 || value > 5) return false;
            text = value == 0 ? "Mono" : value == 1 ? "Poly" : "Group " + std::to_string(value - 1);
            break;
        case Osc1Mode:
            // Every value but 1 reads "Swept Tone".
            text = value == 1 ? "Noise Band" : "Swept Tone";
            break;
    }
    return true;
}

float LevelGain(int value) {
    // f is value / 128. Value 128 returns exactly 1, which the formula (exp(f * ln 11) - 1) / 10
    // would otherwise only approach; value 0 gives 0, and 64 gives about 0.2317.
    const float f = static_cast<float>(value) * 0.0078125f;
    if (f == 1.0f) return 1.0f;
    const float ln11 = 2.39789527f;
    const float tenth = 0.1f;
    return static_cast<float>((std::exp(static_cast<double>(f * ln11)) - 1.0) * static_cast<double>(tenth));
}

int FractionToValue(int fraction, int min, int max) {
    // fraction is a 16-bit fixed-point share of the range: 32768 over 0..127 gives (32768 * 128)
    // >> 16 = 64, and 65536 gives 128, which is capped to 127.
    int64_t v = min + ((static_cast<int64_t>(fraction) * (static_cast<int64_t>(max) - min + 1)) >> 16);
    return static_cast<int>(v > max ? max : v);
}

std::string ParamName(int index) {
    const std::string hint = kParams[LocalOf(index)].Hint;
    size_t codes = 0;
    while (codes + 1 < hint.size() && hint[codes] == '^') codes += 2;
    return hint.substr(0, codes) + NoteName(NoteOf(index)) + " - " + hint.substr(codes);
}

int32_t TParamModel::CurrentBank() const {
    // Each bank spans 24 notes, capped to 0..4: note 50 is bank 2 and note 119 is bank 4.
    int bank = Patches.CurrentNote / 24;
    return bank < 0 ? 0 : bank > 4 ? 4 : bank;
}

void TParamModel::SetParam(int index, int32_t value) {
    // The index is not range-checked; only level and send level have derived gains to refresh.
    Patches.Params[index] = value;
    int local = LocalOf(index);
    if (local == kParamLevel)
        Gains[NoteOf(index)].Level = LevelGain(value);
    else if (local == kParamSendLevel)
        Gains[NoteOf(index)].Send = LevelGain(value);
}

int TParamModel::ControlMin(int local) const { return kParams[local].Min; }

// The send track's upper bound comes from LimitSendTracks, not from the table's maximum of 0.
int TParamModel::ControlMax(int local) const { return local == kParamSendTrack ? SendTrackMax : kParams[local].Max; }

void TParamModel::LimitSendTracks(int max) {
    // A negative max is stored as 0, and any patch whose track is above max falls back to 0
    // ("None").
    SendTrackMax = max < 0 ? 0 : max;
    for (int slot = 0; slot < kNoteCount; ++slot) {
        int32_t& track = Patches.Params[slot * kParamsPerPatch + kParamSendTrack];
        if (track > max) track = 0;
    }
}

std::string TParamModel::PatchNameOfNote(int note) const {
    int slot = SlotOfNote(note);
    // Notes that have no slot give an empty name.
    return slot == kNoSlot ? std::string() : Patches.Names[slot];
}

void TParamModel::RecomputeGains() {
    for (int note = 0; note < kNoteCount; ++note) {
        Gains[note].Level = LevelGain(Patches.Params[ParamIndex(kParamLevel, note)]);
        Gains[note].Send = LevelGain(Patches.Params[ParamIndex(kParamSendLevel, note)]);
    }
}
