/*
 * Checks the portable parameter model with no host or editor involved: the note-to-slot mapping
 * and the flat index round trip, note names, the value text of each shape, the single-precision
 * level gains, fractions of a control range, host parameter names and the send-track limit. Each
 * test calls the free functions or a fresh TParamModel directly.
 */
#include "drum_plugin/param_model.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ParamModel, SlotsKeepTheShownOctavesFirstAndRoundTrip) {
    struct Case {
        int note, slot;
    } cases[] = {{48, 0}, {71, 23}, {0, 24}, {47, 71}, {72, 72}, {119, 119}, {120, kNoSlot}, {-1, 23}, {-25, kNoSlot}};
    for (auto c : cases) EXPECT_EQ(SlotOfNote(c.note), c.slot) << c.note;
    for (int note = 0; note < kNoteCount; ++note) EXPECT_EQ(NoteOfSlot(SlotOfNote(note)), note);
    // Every flat index 0..4559 must survive being split into local and note and joined again;
    // ASSERT stops at the first failure instead of reporting thousands.
    for (int i = 0; i < kParamCount; ++i) ASSERT_EQ(ParamIndex(LocalOf(i), NoteOf(i)), i);
    EXPECT_EQ(ParamIndex(0, 48), 0);
    // Note 0 lives in slot 24, so its last parameter sits at 24 * 38 + 37 = 949: the flat index is
    // slot * 38 + local.
    EXPECT_EQ(ParamIndex(37, 0), 24 * 38 + 37);
}

TEST(ParamModel, NoteNames) {
    // Octaves count from C0 at note 0, so note 48 is C4 and note 119, the last, is B9.
    EXPECT_EQ(NoteName(48), "C4");
    EXPECT_EQ(NoteName(60), "C5");
    EXPECT_EQ(NoteName(1), "C#0");
    EXPECT_EQ(NoteName(119), "B9");
}

TEST(ParamModel, ValueTextsOfEveryShape) {
    struct Case {
        int local, value;
        const char* text;
    } cases[] = {
        {0, 128, "100%"},    {0, 64, "50%"},        {2, -50, "-100%"},     {2, -25, "-50%"},      {1, 0, "Centered"},
        {1, 8, "12% right"}, {1, -64, "100% left"}, {1, 24, "38% right"},  {1, 40, "62% right"},  {4, 437, "437"},
        {6, 128, "Off"},     {6, 0, "    1.0"},     {7, 127, "10000.0"},   {12, 0, "    0.1"},    {12, 127, "  500.0"},
        {8, 0, "Off"},       {8, 127, "100%"},      {15, -1, "NO WAVE"},   {15, 0, "808 Cymbal"}, {15, 17, "Real 5"},
        {15, 18, "NO WAVE"}, {16, 50, "  12.00"},   {16, -25, "  -6.00"},  {18, 42, "     42"},   {21, 121, "Off"},
        {21, 120, "94%"},    {22, 0, "Normal"},     {22, 1, "Inverted"},   {23, 91, "Random"},    {23, 90, "90%"},
        {24, 0, "Mono"},     {24, 1, "Poly"},       {24, 2, "Group 1"},    {24, 5, "Group 4"},    {31, 0, "Off"},
        {31, 25, "50%"},     {32, 1, "Noise Band"}, {32, 0, "Swept Tone"}, {33, 127, "127%"},     {34, 60, "60%"},
        {35, 32, "25%"},     {36, 0, "None"},       {36, 3, "3"},          {37, 128, "100%"},
    };
    // Each case pins one text shape, often at its edges: pan rounds halves to even (8 gives 12.5,
    // shown as "12% right"; 24 gives 37.5, shown as "38% right"), and tuning 50 gives 50 * 0.02 *
    // 12 = 12.00.
    for (auto c : cases) {
        std::string text;
        ASSERT_TRUE(ParamValueText(c.local, c.value, text)) << c.local;
        EXPECT_EQ(text, c.text) << "local " << c.local << " value " << c.value;
    }
    std::string text = "unchanged";
    // Voice modes outside 0..5 have no text, so the call answers false; only that answer is
    // checked.
    EXPECT_FALSE(ParamValueText(24, 6, text));
    EXPECT_FALSE(ParamValueText(24, -1, text));
}

TEST(ParamModel, GainsInSinglePrecisionSteps) {
    // The ends must be exact, hence EXPECT_EQ; v = 64 gives f = 0.5, so (11^0.5 - 1) / 10 ≈
    // 0.2317, compared within 1e-6.
    EXPECT_EQ(LevelGain(128), 1.0f);
    EXPECT_EQ(LevelGain(0), 0.0f);
    EXPECT_NEAR(LevelGain(64), (std::sqrt(11.0) - 1) / 10, 1e-6);
    EXPECT_NEAR(LevelGain(75), 0.3076, 1e-4);
    TParamModel m;
    // SetParam updates the gains of the note it writes only, so note 59 keeps the zero of a fresh
    // model.
    m.SetParam(ParamIndex(kParamLevel, 60), 128);
    m.SetParam(ParamIndex(kParamSendLevel, 60), 64);
    EXPECT_EQ(m.Gains[60].Level, 1.0f);
    EXPECT_EQ(m.Gains[60].Send, LevelGain(64));
    EXPECT_EQ(m.Gains[59].Level, 0.0f);
}

TEST(ParamModel, FractionsOfTheControlRange) {
    // 32768 is half of 65536, and half of 0..127 rounds to 64; 65535 already rounds to 127, and
    // 65536 or the largest int never go past max.
    EXPECT_EQ(FractionToValue(32768, 0, 127), 64);
    EXPECT_EQ(FractionToValue(65535, 0, 127), 127);
    EXPECT_EQ(FractionToValue(65536, 0, 127), 127);
    EXPECT_EQ(FractionToValue(0, -64, 64), -64);
    EXPECT_EQ(FractionToValue(32768, -64, 64), 0);
    EXPECT_EQ(FractionToValue(0x7FFFFFFF, 0, 1000), 1000);
}

TEST(ParamModel, NamesPutTheNoteAfterTheHintCodes) {
    // Hint codes such as ^b^a stay in front of the note name; the send-track hint has none, so its
    // name starts with the note.
    EXPECT_EQ(ParamName(0), "^b^aC4 - Patch Level");
    EXPECT_EQ(ParamName(ParamIndex(2, 60)), "^b^aC5 - Tone Filter: Bass <> Trebble");
    EXPECT_EQ(ParamName(ParamIndex(kParamSendTrack, 0)), "C0 - Send track number");
}

TEST(ParamModel, LimitingSendTracksClearsOnlyThoseAbove) {
    TParamModel m;
    // Send tracks cycle through 0..7 across the notes; limiting to 3 zeroes 4..7, leaves 0..3 as
    // they were, and ControlMax follows the new limit.
    for (int note = 0; note < kNoteCount; ++note) m.SetParam(ParamIndex(kParamSendTrack, note), note % 8);
    m.LimitSendTracks(3);
    EXPECT_EQ(m.ControlMax(kParamSendTrack), 3);
    for (int note = 0; note < kNoteCount; ++note)
        EXPECT_EQ(m.Param(ParamIndex(kParamSendTrack, note)), note % 8 <= 3 ? note % 8 : 0) << note;
}
