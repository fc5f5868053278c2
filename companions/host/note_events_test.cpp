// The readers of what velvo_host plays: note lists, pattern files and standard MIDI files
// written here byte by byte.
#include "companions/host/note_events.h"

#include <gtest/gtest.h>

namespace {

// One expected event, with the fields in TNoteEvent's order.
struct TOn {
    double time;
    int note, velocity, channel;
};

// Compares by position, so the expected list must follow Sort's order. Times must match within
// 1e-9 s, and the index is printed on a failure.
void ExpectEvents(const TNoteSequence& s, const std::vector<TOn>& want) {
    ASSERT_EQ(s.Events.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(s.Events[i].Time, want[i].time, 1e-9) << i;
        EXPECT_EQ(s.Events[i].Note, want[i].note) << i;
        EXPECT_EQ(s.Events[i].Velocity, want[i].velocity) << i;
        EXPECT_EQ(s.Events[i].Channel, want[i].channel) << i;
    }
}

}  // namespace

// Covers both paths of ParseNoteName: numbers in and out of range, lower-case letters, sharps,
// names lacking an octave, and letters outside C..B.
TEST(NoteNames, NumbersAndNames) {
    struct Case {
        const char* text;
        int note;
    } cases[] = {{"60", 60},  {"C4", 48}, {"c5", 60}, {"C#4", 49}, {"F#3", 42}, {"B9", 119}, {"C0", 0},
                 {"128", -1}, {"-1", -1}, {"H4", -1}, {"C", -1},   {"C#", -1},  {"Cx4", -1}, {"", -1}};
    for (auto c : cases) EXPECT_EQ(ParseNoteName(c.text), c.note) << c.text;
}

TEST(NoteList, TimesVelocitiesAndLengths) {
    TNoteSequence s;
    std::string error;
    // 36 gets the default time 0, and 38 sets its own time 0.2. C4 then follows 38 by half a
    // second at 0.7 and lasts 1 s. 42 sets time 0.1 and length 0.05.
    ASSERT_TRUE(ParseNoteList("36, 38:127@0.2, C4+1, 42@0.1+0.05", s, error)) << error;
    ExpectEvents(s, {{0, 36, 100, 0},
                     {0.1, 42, 100, 0},
                     {0.15, 42, 0, 0},
                     {0.2, 38, 127, 0},
                     {0.25, 36, 0, 0},
                     {0.45, 38, 0, 0},
                     {0.7, 48, 100, 0},
                     {1.7, 48, 0, 0}});
    EXPECT_NEAR(s.Length, 1.7, 1e-12);
    // Each bad input must fail with an error that contains the given reason text.
    struct Bad {
        const char* text;
        const char* reason;
    } bad[] = {{"", "no notes"},          {"X9", "does not start with a note"},
               {"36:0", "velocity"},      {"36:128", "velocity"},
               {"36@-1", "negative"},     {"36+0", "positive"},
               {"36@abc", "not a number"}};
    for (auto b : bad) {
        EXPECT_FALSE(ParseNoteList(b.text, s, error)) << b.text;
        EXPECT_NE(error.find(b.reason), std::string::npos) << b.text << ": " << error;
    }
}

TEST(Pattern, StepsBecomeTimedHitsThatLastOneStep) {
    TNoteSequence s;
    std::string error;
    // '|' only groups steps, so "x-|X." is four steps and "C4 .9" is two, and 9 means velocity
    // 127.
    ASSERT_TRUE(
        ParsePattern("# a bar of two\n"
                     "tempo 60\n"
                     "steps 2   # eighths\n"
                     "repeat 2\n"
                     "36 x-|X.\n"
                     "C4 .9\n",
                     s, error))
        << error;
    // A step is half a second; the pattern is four steps long (the longest line) and plays twice.
    ExpectEvents(s, {{0, 36, 100, 0},
                     {0.5, 36, 0, 0},
                     {0.5, 48, 127, 0},
                     {1.0, 48, 0, 0},
                     {1.0, 36, 127, 0},
                     {1.5, 36, 0, 0},
                     {2.0, 36, 100, 0},
                     {2.5, 36, 0, 0},
                     {2.5, 48, 127, 0},
                     {3.0, 48, 0, 0},
                     {3.0, 36, 127, 0},
                     {3.5, 36, 0, 0}});
    EXPECT_NEAR(s.Length, 4.0, 1e-12);
}

TEST(Pattern, OffsComeBeforeOnsAtOneTime) {
    TNoteSequence s;
    std::string error;
    // The '#' inside "F#3" follows a letter and stays, while the one after a space starts a
    // comment. Tempo 120 with the default 4 steps gives 0.125 s a step.
    ASSERT_TRUE(ParsePattern("tempo 120\nF#3 xx # a sharp is no comment\n", s, error)) << error;
    // At 0.125 the first hit's off comes before the second hit's on.
    ExpectEvents(s, {{0, 42, 100, 0}, {0.125, 42, 0, 0}, {0.125, 42, 100, 0}, {0.25, 42, 0, 0}});
    EXPECT_NEAR(s.Length, 0.25, 1e-12);
}

TEST(Pattern, ErrorsNameTheLine) {
    struct Bad {
        const char* text;
        const char* reason;
    } bad[] = {{"", "no note lines"},
               {"tempo 0\n36 x", "line 1: tempo"},
               {"steps 65\n36 x", "line 1: steps"},
               {"repeat two\n36 x", "line 1: repeat"},
               {"36 x\n\nbanana x", "line 3: \"banana\" is neither"},
               {"36 x..o", "line 1: \"o\" is not a step"},
               {"36", "line 1: note 36 has no steps"}};
    for (auto b : bad) {
        TNoteSequence s;
        std::string error;
        EXPECT_FALSE(ParsePattern(b.text, s, error)) << b.text;
        EXPECT_NE(error.find(b.reason), std::string::npos) << b.text << ": " << error;
    }
}

// ---- MIDI -----------------------------------------------------------------------------------

namespace {

// Builds standard MIDI file bytes: a header chunk of length 6, then track chunks with big-endian
// sizes.
class TMidiWriter {
public:
    std::vector<uint8_t> Bytes;
    void Header(int format, int tracks, int division) {
        Put("MThd");
        Big(6, 4);
        Big(format, 2);
        Big(tracks, 2);
        Big(division, 2);
    }
    // A track chunk around the given event bytes.
    void Track(const std::vector<uint8_t>& events) {
        Put("MTrk");
        Big(static_cast<uint32_t>(events.size()), 4);
        Bytes.insert(Bytes.end(), events.begin(), events.end());
    }

private:
    // Writes exactly four bytes, a chunk identifier.
    void Put(const char* s) { Bytes.insert(Bytes.end(), s, s + 4); }
    void Big(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
};

// A zero delta, then the end-of-track meta event with no data.
const std::vector<uint8_t> kEnd = {0x00, 0xFF, 0x2F, 0x00};

// Joins byte lists, so event bytes can be followed by kEnd.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(Midi, TypeZeroWithRunningStatusAndATempoChange) {
    TMidiWriter w;
    w.Header(0, 1, 96);
    // The delta 0x60 is 96 ticks, one quarter at division 96, and 0x81 0x40 is a two-byte delta of
    // 192. Statuses 0x99 and 0x89 give channel 9.
    w.Track(std::vector<uint8_t>{0x00, 0x99, 36,   100,  // note on, channel 10
                                 0x60, 38,   90,         // running status, a quarter later (96 ticks)
                                 0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // tempo: 1 s a quarter (60 BPM)
                                 0x00, 0xC9, 0x05,                          // program change: one data byte
                                 0x00, 0xF0, 0x02, 0x7E, 0xF7,              // system exclusive
                                 0x81, 0x40, 0x99, 36,   0x00,  // 192 ticks later: note on with velocity 0 ends 36
                                 0x00, 0x89, 38,   0x40}        // note off
            + kEnd);
    TNoteSequence s;
    std::string error;
    ASSERT_TRUE(ParseMidi(w.Bytes, s, error)) << error;
    // 96 ticks at 120 BPM are 0.5 s; 192 more at 60 BPM are 2 s.
    ExpectEvents(s, {{0, 36, 100, 9}, {0.5, 38, 90, 9}, {2.5, 36, 0, 9}, {2.5, 38, 0, 9}});
    EXPECT_NEAR(s.Length, 2.5, 1e-12);
}

TEST(Midi, TypeOneTakesTheTempoMapFromAnyTrack) {
    TMidiWriter w;
    w.Header(1, 2, 480);
    // 0x83 0x60 is a delta of 480 ticks, one quarter at division 480, where the tempo goes from
    // 120 to 240 BPM.
    w.Track(std::vector<uint8_t>{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // 120 BPM
                                 0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}  // at 480: 240 BPM
            + kEnd);
    // The second track's 960 ticks are 480 at 120 BPM (0.5 s) plus 480 at 240 BPM (0.25 s), timed
    // by the first track's tempos.
    w.Track(std::vector<uint8_t>{0x00, 0x90, 60, 64,       // channel 1
                                 0x87, 0x40, 0x80, 60, 0,  // 960 ticks: 0.5 s + 0.25 s
                                 0x00, 0x93, 61, 1} +
            std::vector<uint8_t>{0x83, 0x60, 0x83, 61, 0} + kEnd);
    TNoteSequence s;
    std::string error;
    ASSERT_TRUE(ParseMidi(w.Bytes, s, error)) << error;
    // The off of 60 and the on of 61 share 0.75 s with the off first; 61 ends 480 ticks later, at
    // 1.0 s on channel 3.
    ExpectEvents(s, {{0, 60, 64, 0}, {0.75, 60, 0, 0}, {0.75, 61, 1, 3}, {1.0, 61, 0, 3}});
}

TEST(Midi, DamagedFilesAreRefusedWithAReason) {
    TMidiWriter good;
    good.Header(0, 1, 96);
    good.Track(std::vector<uint8_t>{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0} + kEnd);
    // cut(n) keeps the first n bytes of the good file.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.Bytes.begin(), good.Bytes.begin() + n); };
    TMidiWriter type2;
    type2.Header(2, 1, 96);
    type2.Track(kEnd);
    TMidiWriter noStatus;
    noStatus.Header(0, 1, 96);
    // The track starts with a data byte while no running status is set.
    noStatus.Track(std::vector<uint8_t>{0x00, 60, 100} + kEnd);
    TMidiWriter longVlq;
    longVlq.Header(0, 1, 96);
    // Four bytes with the top bit set make a delta longer than Vlq accepts.
    longVlq.Track(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100});
    TMidiWriter zeroDivision;
    // Header only: the zero division is refused before any track is looked for.
    zeroDivision.Header(0, 1, 0);
    // cut(10) ends inside the 14-byte header, and cut(14) keeps the whole header but no track.
    // Dropping the last 3 bytes leaves the track chunk shorter than its declared size.
    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } bad[] = {{"empty", {}, "no MThd"},
               {"header cut", cut(10), "header is cut short"},
               {"track cut", cut(good.Bytes.size() - 3), "cut short in a chunk"},
               {"tracks missing", cut(14), "has 0 of its 1 tracks"},
               {"type 2", type2.Bytes, "type 2"},
               {"data without status", noStatus.Bytes, "without a status"},
               {"delta too long", longVlq.Bytes, "delta time"},
               {"division 0", zeroDivision.Bytes, "division"}};
    for (auto& b : bad) {
        TNoteSequence s;
        std::string error;
        EXPECT_FALSE(ParseMidi(b.bytes, s, error)) << b.what;
        EXPECT_NE(error.find(b.reason), std::string::npos) << b.what << ": " << error;
    }
}
