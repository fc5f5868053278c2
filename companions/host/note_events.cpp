/*
 * Turns three kinds of input into one TNoteSequence of timed note-ons and note-offs:
 * comma-separated note lists, text step patterns and standard MIDI files. Each parser builds its
 * sequence in a local. On failure it writes a one-line reason to error and leaves out untouched.
 * Only on success does it order the events with Sort and move them into out. The note-list and
 * pattern readers share ParseNoteName, ParseNumber, ParseWhole and Trim. The MIDI reader walks the
 * bytes with bounded TReader cursors, gathers ticks and tempo changes, and then turns ticks into
 * seconds through the tempo map.
 */
#include "companions/host/note_events.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

// Help text for the syntax ParsePattern accepts; its defaults (tempo 120, steps 4, repeat 1) are
// the values ParsePattern starts from.
const char kPatternFormat[] =
    "A pattern file is text, one statement a line; \"#\" at a line's start or after a space\n"
    "starts a comment:\n"
    "  tempo BPM        beats per minute (default 120)\n"
    "  steps N          steps per beat (default 4: sixteenth notes)\n"
    "  repeat N         times the pattern plays (default 1)\n"
    "  NOTE HITS        a note (a number, or a name: C4 is 48, F#3 is 42; the plug-in plays\n"
    "                   0..119) and one character a step: \".\" or \"-\" rest, \"x\" velocity\n"
    "                   100, \"X\" 127, \"1\"..\"9\" velocity 14..127; spaces and \"|\" only group\n"
    "                   the steps. Each hit lasts one step; shorter lines rest to the longest's end.\n"
    "Example:\n"
    "  tempo 96\n"
    "  36  x... .... x.x. ....\n"
    "  38  .... X... .... X..5\n"
    "  42  x5x5 x5x5 x5x5 x5x5\n";

namespace {

// Orders events by time; at equal times a note-off (velocity 0) goes before a note-on, so a note
// struck again at the instant it ends is released first and then struck. stable_sort keeps
// insertion order among otherwise equal events.
void Sort(TNoteSequence& s) {
    std::stable_sort(s.Events.begin(), s.Events.end(), [](const TNoteEvent& a, const TNoteEvent& b) {
        if (a.Time != b.Time) return a.Time < b.Time;
        // True only when a is an off and b an on, since true > false.
        return (a.Velocity == 0) > (b.Velocity == 0);
    });
}

// Succeeds only if strtod used the whole string and the result is finite, so "1.5x", "inf" and
// "nan" are refused; an empty string is refused before strtod runs.
bool ParseNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return *end == 0 && std::isfinite(v);
}

// A base-10 whole number that must span the whole string; "12a" and "1.0" fail.
bool ParseWhole(const std::string& s, long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return *end == 0;
}

// Strips spaces, tabs and line ends from both ends; an all-blank string gives an empty one.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

}  // namespace

// Digits come first: "60" is read as a number and must lie in 0..127. Otherwise the text is a
// letter, an optional '#' and an octave 0..10, giving octave*12 + pitch class.
int ParseNoteName(const std::string& text) {
    long number;
    if (ParseWhole(text, number)) return number >= 0 && number <= 127 ? static_cast<int>(number) : -1;
    // A letter's index in this string is its pitch class; spaces sit where no natural note falls,
    // so C=0, D=2, E=4, F=5 and B=11.
    static const char kClasses[] = "C D EF G A B";
    if (text.size() < 2) return -1;
    // strchr also matches the terminating NUL, hence the *at == 0 test; a space match or an
    // unlisted letter such as H is refused.
    const char* at = std::strchr(kClasses, std::toupper(static_cast<unsigned char>(text[0])));
    if (!at || *at == ' ' || *at == 0) return -1;
    int pitchClass = static_cast<int>(at - kClasses);
    size_t i = 1;
    // A sharp raises the class by one: "F#3" is 5+1 + 3*12 = 42.
    if (text[i] == '#') ++pitchClass, ++i;
    long octave;
    if (i >= text.size() || !ParseWhole(text.substr(i), octave) || octave < 0 || octave > 10) return -1;
    const long note = octave * 12 + pitchClass;
    // Octave 10 reaches only up to G10, which is 127; higher names give -1.
    return note <= 127 ? static_cast<int>(note) : -1;
}

// Splits on commas. Each item is a note followed by any of :velocity, @time and +length in any
// order, and a later mark overrides an earlier one of the same kind. Blank items are skipped.
bool ParseNoteList(const std::string& text, TNoteSequence& out, std::string& error) {
    TNoteSequence s;
    std::stringstream items(text);
    std::string item;
    double next = 0;
    while (std::getline(items, item, ',')) {
        item = Trim(item);
        if (item.empty()) continue;
        // cut is npos for a bare note, so the whole item is the name and the option loop below
        // does not run.
        const size_t cut = item.find_first_of(":@+");
        const int note = ParseNoteName(item.substr(0, cut));
        if (note < 0) {
            error = "\"" + item + "\" does not start with a note (a number 0..127 or a name such as C4)";
            return false;
        }
        double velocity = 100, time = next, length = 0.25;
        for (size_t at = cut; at != std::string::npos;) {
            const size_t end = item.find_first_of(":@+", at + 1);
            const std::string value = item.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
            double v;
            if (!ParseNumber(value, v)) {
                error = "\"" + item + "\": \"" + value + "\" is not a number";
                return false;
            }
            const char mark = item[at];
            // The velocity must be whole so the int32 cast below loses nothing; 0 is kept out
            // because velocity 0 means note-off.
            if (mark == ':' && (v < 1 || v > 127 || v != std::floor(v))) {
                error = "\"" + item + "\": the velocity must be a whole number 1..127";
                return false;
            }
            // A time of 0 is allowed. A length of 0 would put the off at the on's own time, where
            // Sort would place it first.
            if ((mark == '@' && v < 0) || (mark == '+' && v <= 0)) {
                error = "\"" + item + "\": times must not be negative, lengths must be positive";
                return false;
            }
            (mark == ':' ? velocity : mark == '@' ? time : length) = v;
            at = end;
        }
        // Each item yields an on and its matching off, both on channel 0.
        s.Events.push_back({time, note, static_cast<int32_t>(velocity), 0});
        s.Events.push_back({time + length, note, 0, 0});
        s.Length = std::max(s.Length, time + length);
        next = time + 0.5;
    }
    // Reached when the text holds only blanks or commas.
    if (s.Events.empty()) {
        error = "no notes given";
        return false;
    }
    Sort(s);
    out = std::move(s);
    return true;
}

// Reads all statements and note lines before building any events, so tempo, steps and repeat apply
// to the whole pattern wherever they appear, and the last one given wins.
bool ParsePattern(const std::string& text, TNoteSequence& out, std::string& error) {
    double tempo = 120;
    long stepsPerBeat = 4, repeat = 1;
    struct TLine {
        int Note;
        std::vector<int> Hits;  // velocity per step, 0 = rest
    };
    std::vector<TLine> lines;
    std::stringstream in(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        size_t comment = 0;
        // Skips each '#' that directly follows a non-space character, so note names keep their
        // sharps. A '#' at the line's start or after whitespace cuts the line; with no '#',
        // comment is npos and the whole line stays.
        while ((comment = raw.find('#', comment)) != std::string::npos && comment > 0 &&
               !std::isspace(static_cast<unsigned char>(raw[comment - 1])))
            ++comment;  // a sharp, as in "F#3"
        const std::string line = Trim(raw.substr(0, comment));
        if (line.empty()) continue;
        const size_t space = line.find_first_of(" \t");
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
        if (word == "tempo") {
            if (!ParseNumber(rest, tempo) || tempo < 1 || tempo > 1000) return fail("tempo must be 1..1000 BPM");
        } else if (word == "steps") {
            if (!ParseWhole(rest, stepsPerBeat) || stepsPerBeat < 1 || stepsPerBeat > 64)
                return fail("steps must be 1..64 a beat");
        } else if (word == "repeat") {
            if (!ParseWhole(rest, repeat) || repeat < 1 || repeat > 10000) return fail("repeat must be 1..10000");
        } else {
            const int note = ParseNoteName(word);
            if (note < 0) return fail("\"" + word + "\" is neither a statement nor a note");
            TLine l{note, {}};
            // Every other character is one step, and its index in Hits is the step number.
            for (char c : rest) {
                if (c == ' ' || c == '\t' || c == '|') continue;
                if (c == '.' || c == '-')
                    l.Hits.push_back(0);
                else if (c == 'x')
                    l.Hits.push_back(100);
                else if (c == 'X')
                    l.Hits.push_back(127);
                else if (c >= '1' && c <= '9')
                    l.Hits.push_back(static_cast<int>(std::lround((c - '0') * 127.0 / 9)));
                else
                    return fail(std::string("\"") + c + "\" is not a step (. - x X 1..9)");
            }
            // A note line made only of separators would add nothing, so it is refused.
            if (l.Hits.empty()) return fail("note " + word + " has no steps");
            lines.push_back(std::move(l));
        }
    }
    if (lines.empty()) {
        error = "the pattern has no note lines";
        return false;
    }
    size_t steps = 0;
    // The longest line sets the pattern's step count; shorter lines just have no hits past their
    // end.
    for (const TLine& l : lines) steps = std::max(steps, l.Hits.size());
    // Seconds per step are 60 / BPM / steps a beat; for example, tempo 60 with steps 2 gives 0.5
    // s.
    const double step = 60.0 / tempo / static_cast<double>(stepsPerBeat);
    TNoteSequence s;
    for (long r = 0; r < repeat; ++r)
        for (const TLine& l : lines)
            for (size_t k = 0; k < l.Hits.size(); ++k)
                if (l.Hits[k] > 0) {
                    // Repeat r starts at step r*steps. For example, step k=2 of repeat 1 in a
                    // 4-step pattern at 0.5 s a step falls at (4+2)*0.5 = 3.0 s.
                    const double at = static_cast<double>(r * static_cast<long>(steps) + static_cast<long>(k)) * step;
                    s.Events.push_back({at, l.Note, l.Hits[k], 0});
                    // Each hit lasts exactly one step. When the same note also hits on the next
                    // step, an off and an on share one time, and Sort puts the off first.
                    s.Events.push_back({at + step, l.Note, 0, 0});
                }
    // The length counts whole repeats, trailing rests included, rather than ending at the last
    // off.
    s.Length = static_cast<double>(repeat) * static_cast<double>(steps) * step;
    Sort(s);
    out = std::move(s);
    return true;
}

// ---- Standard MIDI files --------------------------------------------------------------------

namespace {

// A bounded cursor over a byte range. Every read checks the remaining count, returns false at the
// end and never moves past it, so callers can chain reads with ||.
class TReader {
public:
    TReader(const uint8_t* p, size_t n) : FP(p), FN(n) {}
    bool Done() const { return FAt >= FN; }
    size_t At() const { return FAt; }
    bool Byte(uint8_t& b) {
        if (FAt >= FN) return false;
        b = FP[FAt++];
        return true;
    }
    bool Peek(uint8_t& b) const {
        if (FAt >= FN) return false;
        b = FP[FAt];
        return true;
    }
    // Reads bytes most significant first into v; 00 00 00 06 gives 6.
    bool Big(int bytes, uint32_t& v) {
        v = 0;
        for (int i = 0; i < bytes; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            v = v << 8 | b;
        }
        return true;
    }
    // A variable-length quantity of at most four bytes.
    bool Vlq(uint32_t& v) {
        // Each byte adds seven bits, and a set high bit means more bytes follow. If the fourth
        // byte still has its high bit set, the read fails. For example, 0x81 0x40 gives 1*128 + 64
        // = 192.
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(b)) return false;
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Skip(size_t n) {
        // Comparing n with the remaining count keeps FAt + n from overflowing.
        if (n > FN - FAt) return false;
        FAt += n;
        return true;
    }
    // Points at the next unread byte; it is used to hand a sub-range to a nested reader.
    const uint8_t* Here() const { return FP + FAt; }

private:
    const uint8_t* FP;
    size_t FN, FAt = 0;
};

// A note-on or note-off still measured in ticks; velocity 0 marks an off.
struct TRawEvent {
    uint64_t Tick;
    int32_t Note, Velocity, Channel;
};

// A tempo change at a tick, in microseconds per quarter note.
struct TTempo {
    uint64_t Tick;
    uint32_t MicrosPerQuarter;
};

}  // namespace

// Collects note events and tempo changes from every track in ticks, then converts all ticks to
// seconds at the end, because in type 1 files a tempo change in one track moves the times of notes
// in the others.
bool ParseMidi(const std::vector<uint8_t>& bytes, TNoteSequence& out, std::string& error) {
    TReader r(bytes.data(), bytes.size());
    uint32_t id, length, format, tracks, division;
    if (!r.Big(4, id) || id != 0x4D546864 /* MThd */) {
        error = "not a standard MIDI file (no MThd header)";
        return false;
    }
    // length is checked to be at least 6 before length - 6 is formed, and any header bytes beyond
    // the six read here are skipped.
    if (!r.Big(4, length) || length < 6 || !r.Big(2, format) || !r.Big(2, tracks) || !r.Big(2, division) ||
        !r.Skip(length - 6)) {
        error = "the MIDI file's header is cut short";
        return false;
    }
    if (format > 1) {
        error = "MIDI file type " + std::to_string(format) + " is not played (types 0 and 1 are)";
        return false;
    }
    // Ticks per quarter note, or (SMPTE) ticks per second with a fixed tempo.
    double ticksPerSecond = 0;
    // With the top bit set, the high byte is a negative frames-per-second count and the low byte
    // is ticks per frame. For example, -25 and 40 give 1000 ticks a second, and seconds() then
    // ignores tempo events.
    if (division & 0x8000) {
        const int fps = -static_cast<int8_t>(division >> 8);
        const int perFrame = static_cast<int>(division & 0xFF);
        if (fps <= 0 || perFrame == 0) {
            error = "the MIDI file's time division is invalid";
            return false;
        }
        // 29 is taken as 29.97 frames a second.
        ticksPerSecond = (fps == 29 ? 29.97 : fps) * perFrame;
    } else if (division == 0) {
        error = "the MIDI file's time division is 0";
        return false;
    }

    std::vector<TRawEvent> notes;
    std::vector<TTempo> tempos;
    uint64_t lastTick = 0;
    uint32_t found = 0;
    // Stops after the declared number of track chunks; chunks of other types are skipped and not
    // counted.
    while (!r.Done() && found < tracks) {
        uint32_t chunk, size;
        // size is checked against the bytes left before the nested reader is made, so the r.Skip
        // below cannot fail.
        if (!r.Big(4, chunk) || !r.Big(4, size) || size > bytes.size() - r.At()) {
            error = "the MIDI file is cut short in a chunk";
            return false;
        }
        TReader t(r.Here(), size);
        r.Skip(size);
        if (chunk != 0x4D54726B /* MTrk */) continue;
        ++found;
        uint64_t tick = 0;
        // Running status starts empty in each track.
        uint8_t running = 0;
        auto bad = [&](const char* why) {
            error = "track " + std::to_string(found) + " at byte " + std::to_string(t.At()) + ": " + why;
            return false;
        };
        while (!t.Done()) {
            uint32_t delta;
            if (!t.Vlq(delta)) return bad("a delta time is cut short or too long");
            tick += delta;
            uint8_t status;
            if (!t.Peek(status)) return bad("an event is missing");
            // A byte with the top bit clear is data: the previous channel status repeats, and the
            // byte stays unread for the data loop.
            if (status & 0x80)
                t.Byte(status);
            else if (running)
                status = running;
            else
                return bad("a data byte comes without a status");
            if (status == 0xFF) {
                running = 0;
                uint8_t type;
                uint32_t len;
                // Checking len against what the track has left keeps the Skip and the three tempo
                // bytes read from data inside the chunk.
                if (!t.Byte(type) || !t.Vlq(len) || len > size - t.At()) return bad("a meta event is cut short");
                const uint8_t* data = t.Here();
                t.Skip(len);
                // A set-tempo meta event; a tempo of zero would stop time, so it is refused.
                if (type == 0x51 && len == 3) {
                    const uint32_t us = uint32_t{data[0]} << 16 | uint32_t{data[1]} << 8 | data[2];
                    if (us == 0) return bad("a tempo of 0");
                    tempos.push_back({tick, us});
                }
                // End of track stops this chunk even if bytes remain in it.
                if (type == 0x2F) break;
            } else if (status == 0xF0 || status == 0xF7) {
                running = 0;
                uint32_t len;
                if (!t.Vlq(len) || !t.Skip(len)) return bad("a system-exclusive event is cut short");
            } else if (status >= 0xF0) {
                return bad("a system message that has no place in a file");
            } else {
                running = status;
                const int kind = status & 0xF0;
                // Program change and channel pressure carry one data byte; the other channel
                // messages carry two.
                const int count = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
                uint8_t d[2] = {0, 0};
                for (int i = 0; i < count; ++i)
                    if (!t.Byte(d[i]) || (d[i] & 0x80)) return bad("a channel message is cut short");
                // A note-on with velocity 0 counts as a note-off. The channel is the status's low
                // four bits, 0..15.
                if (kind == 0x90 && d[1] > 0)
                    notes.push_back({tick, d[0], d[1], status & 0x0F});
                else if (kind == 0x80 || kind == 0x90)
                    notes.push_back({tick, d[0], 0, status & 0x0F});
            }
        }
        // The last track's final tick, end-of-track delta included, sets the length, so trailing
        // silence counts.
        lastTick = std::max(lastTick, tick);
    }
    // Reached when the bytes run out before the declared number of track chunks.
    if (found < tracks) {
        error = "the MIDI file has " + std::to_string(found) + " of its " + std::to_string(tracks) + " tracks";
        return false;
    }

    // The stable sort keeps read order at equal ticks, so among changes at one tick the one read
    // last applies to later ticks.
    std::stable_sort(tempos.begin(), tempos.end(), [](const TTempo& a, const TTempo& b) { return a.Tick < b.Tick; });
    // Adds up each tempo segment before the tick at its own rate, starting from 500000 us a
    // quarter (120 BPM). At 96 ticks a quarter with a change to 1000000 at tick 96, tick 288 is
    // 0.5 s + 192 * 1 / 96 s = 2.5 s. Each call scans the tempo list from its start.
    auto seconds = [&](uint64_t tick) {
        if (ticksPerSecond > 0) return static_cast<double>(tick) / ticksPerSecond;
        double s = 0;
        uint64_t at = 0;
        uint32_t us = 500000;
        for (const TTempo& c : tempos) {
            // A change at or after the tick cannot affect it.
            if (c.Tick >= tick) break;
            s += static_cast<double>(c.Tick - at) * us / (1e6 * division);
            at = c.Tick;
            us = c.MicrosPerQuarter;
        }
        return s + static_cast<double>(tick - at) * us / (1e6 * division);
    };
    TNoteSequence s;
    s.Events.reserve(notes.size());
    // The channel carries through, and events from all tracks are interleaved by the Sort below.
    for (const TRawEvent& e : notes) s.Events.push_back({seconds(e.Tick), e.Note, e.Velocity, e.Channel});
    s.Length = seconds(lastTick);
    Sort(s);
    out = std::move(s);
    return true;
}
