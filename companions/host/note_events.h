#pragma once
// What velvo_host plays: timed note-ons and note-offs read from a note list given on the command
// line, a text pattern file or a standard MIDI file. Portable; every reader refuses bad input
// with a one-line reason and reads nothing past its end.
#include <cstdint>
#include <string>
#include <vector>

struct TNoteEvent {
    double Time;       // seconds from the start
    int32_t Note;      // 0..127; the plug-in plays 0..119
    int32_t Velocity;  // 1..127 for a note-on, 0 for a note-off
    int32_t Channel;   // a note-off ends the oldest sounding note of its channel and note
};

struct TNoteSequence {
    std::vector<TNoteEvent> Events;  // in time order; at equal times note-offs first
    double Length = 0;               // seconds the piece lasts (a pattern's last step ends there)
};

// "NOTE[:VELOCITY][@SECONDS][+LENGTH]" items separated by commas; NOTE is a number or a name
// such as "C4" (note 48) or "F#3". A note without a time follows the previous by half a second;
// velocity defaults to 100, length to a quarter of a second.
bool ParseNoteList(const std::string& text, TNoteSequence& out, std::string& error);

// The pattern file text (see kPatternFormat).
bool ParsePattern(const std::string& text, TNoteSequence& out, std::string& error);
extern const char kPatternFormat[];

// A standard MIDI file of type 0 or 1: note-ons and note-offs of every channel, timed through
// the tempo map (tempo changes of any track apply to all, as type 1 files keep them).
bool ParseMidi(const std::vector<uint8_t>& bytes, TNoteSequence& out, std::string& error);

// A note number from "60" or a name ("C5" is 60, "C#4" 49); -1 when neither.
int ParseNoteName(const std::string& text);
