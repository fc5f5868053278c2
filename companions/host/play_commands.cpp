/*
 * Turns the play-notes, play-pattern, play-midi and bench command lines into work on a loaded
 * plug-in. RunPlayCommand recognises the command at args[i] and consumes its arguments. For the
 * plays it parses a note sequence from text, a pattern file or MIDI bytes and hands it to Render,
 * which streams it through PlaySequence into a TWavSink and prints the report. For bench it runs
 * Bench, which times RenderVoices directly while restarting voices as they finish. Every failure
 * comes back as false with a one-line reason in error.
 */
#include "companions/host/play_commands.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

const char kPlayOptionsUsage[] =
    "  --rate HZ          sample rate of the renders, sent to the plug-in as message 10 (default 44100)\n"
    "  --block N          frames per render block, 1..4096 (default 512)\n"
    "  --tail SECONDS     how long voices may ring on after the piece's end (default 10)\n";

const char kPlayCommandsUsage[] =
    "  play-notes NOTES OUT.wav  plays NOTES: items NOTE[:VELOCITY][@SECONDS][+LENGTH] separated\n"
    "                            by commas, e.g. \"36,38:127@0.5,42@0.25+0.1\" (NOTE a number or a\n"
    "                            name: C4 is 48); a note without a time follows the previous by 0.5 s\n"
    "  play-pattern FILE OUT.wav plays a pattern file (format below)\n"
    "  play-midi FILE OUT.wav    plays a standard MIDI file (types 0 and 1, every channel)\n"
    "                            The plays write OUT.wav (stereo float32) and one file a send track,\n"
    "                            OUT.send1.wav, OUT.send2.wav, ...\n"
    "  bench [VOICES [SECONDS]]  render cost: VOICES voices (default 16) kept sounding on notes 48 up\n"
    "                            for SECONDS of audio (default 10), in --block blocks at --rate\n";

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Reads the whole stream into bytes; an empty file succeeds with no bytes.
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool Render(TVelvoHostProgram& program, TVelvoPlug* plug, const TNoteSequence& sequence, const std::string& out,
            const TPlaySettings& settings, std::string& error) {
    TWavSink sink;
    TPlayReport report;
    // An early return here leaves cleanup to the sink's destructor, which deletes every writer it
    // opened; only the normal path checks Close for write errors.
    if (!sink.Open(out, settings.Rate, program.SendTracks, error)) return false;
    if (!PlaySequence(program, plug, sequence, settings, sink, report, error)) return false;
    if (!sink.Close(error)) return false;
    std::printf("rendered %.3f s (%lld frames at %d Hz, blocks of %d): %d voices",
                double(report.Frames) / settings.Rate, static_cast<long long>(report.Frames), settings.Rate,
                settings.Block, report.Started);
    if (report.Refused) std::printf(", %d refused by the plug-in", report.Refused);
    if (report.OutOfRange) std::printf(", %d notes outside 0..119 skipped", report.OutOfRange);
    std::printf("\n");
    for (const std::string& p : sink.Paths) std::printf("wrote %s\n", p.c_str());
    return true;
}

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    // Counter ticks divided by ticks per second; the frequency is queried again on every call.
    return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

// Renders seconds of audio with voices kept sounding: a voice that finishes is ended and
// started again on its note. Answers the time spent inside RenderVoices.
double TimeRenders(TVelvoHostProgram& program, TVelvoPlug* plug, int voices, double seconds,
                   const TPlaySettings& settings, int64_t& frames) {
    std::vector<TVelvoVoiceParams> params(static_cast<size_t>(voices));
    std::vector<TVelvoVoice> handles(static_cast<size_t>(voices), 0);
    auto start = [&](int k) {
        params[k] = TVelvoVoiceParams{};
        // Pitch uses the same note*100 scale that NoteOn uses, with notes cycling through 48..119:
        // voice k=75 gets note 48+3=51, pitch 5100.
        params[k].Pitch = params[k].Pitch2 = (48 + k % 72) * 100;
        params[k].Velocity = 100;
        params[k].Volume = 1.0f;
        // The tag k+1 lets a finished report be traced back to slot k, since tags start at 1. A
        // handle of 0 or -1 means no voice, and such a slot is never restarted or ended.
        handles[k] = plug->Ops->StartVoice(plug, &params[k], k + 1);
    };
    for (int k = 0; k < voices; ++k) start(k);
    std::vector<float> out(2 * static_cast<size_t>(settings.Block));
    // Frames advance by whole blocks, so the run rounds up: 10 s at 44100 Hz is 441000 frames,
    // covered by 862 blocks of 512, which is 441344 frames, the count left in frames.
    const int64_t total = static_cast<int64_t>(seconds * settings.Rate);
    double spent = 0;
    frames = 0;
    while (frames < total) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int s = 0; s < program.SendTracks; ++s)
            std::fill(program.SendBuffer(s), program.SendBuffer(s) + out.size(), 0.0f);
        // FinishedVoices is cleared each block, so the loop below sees only this block's reports.
        program.FinishedVoices.clear();
        int32_t count = settings.Block;
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        plug->Ops->RenderVoices(plug, out.data(), &count);
        QueryPerformanceCounter(&b);
        spent += Seconds(a, b);
        frames += settings.Block;
        // Every reported voice, whatever its code, is ended and started again on the same note,
        // which keeps the number of sounding voices steady.
        for (auto [tag, code] : program.FinishedVoices) {
            const int k = tag - 1;
            if (k < 0 || k >= voices || !handles[k]) continue;
            plug->Ops->EndVoice(plug, handles[k]);
            start(k);
        }
    }
    for (int k = 0; k < voices; ++k)
        if (handles[k] && handles[k] != -1) plug->Ops->EndVoice(plug, handles[k]);
    return spent;
}

bool Bench(TVelvoHostProgram& program, TVelvoPlug* plug, int voices, double seconds, const TPlaySettings& settings,
           std::string& error) {
    if (voices < 1 || voices > 256 || seconds <= 0 || seconds > 3600) {
        error = "bench takes 1..256 voices and 0..3600 seconds";
        return false;
    }
    int64_t frames = 0;
    // One second at the full voice count before timing; its frame count is overwritten by the runs
    // below.
    TimeRenders(program, plug, voices, 1.0, settings, frames);  // warm-up
    // Timed once with one voice and once with all of them; with voices = 1 the same run is simply
    // measured twice.
    for (int n : {1, voices}) {
        const double spent = TimeRenders(program, plug, n, seconds, settings, frames);
        const double audio = double(frames) / settings.Rate;
        // Nanoseconds per voice per frame divide the time by frames*n: 0.5 s over 441344 frames
        // and 16 voices gives about 70.8 ns. The real-time ratio and the core percentage are the
        // same figure, the second times 100.
        std::printf(
            "%3d voice(s), blocks of %d at %d Hz: %.1f ns per voice per frame; %.4f x real time (%.2f%% of one core)\n",
            n, settings.Block, settings.Rate, spent * 1e9 / (double(frames) * n), spent / audio, 100.0 * spent / audio);
    }
    return true;
}

}  // namespace

bool RunPlayCommand(TVelvoHostProgram& program, TVelvoPlug* plug, const std::vector<std::string>& args, size_t& i,
                    const TPlaySettings& settings, bool& handled, std::string& error) {
    const std::string& c = args[i];
    // handled tells the caller whether the command belongs here; any other command returns true
    // with i unchanged, so the caller can try other handlers.
    handled = c == "play-notes" || c == "play-pattern" || c == "play-midi" || c == "bench";
    if (!handled) return true;
    if (c == "bench") {
        int voices = 16;
        double seconds = 10;
        size_t next = i + 1;
        char* end = nullptr;
        // Each optional number is taken only when the whole argument parses. With "bench 5.5",
        // strtol stops at the dot and voices stays 16; strtod then accepts the argument as 5.5
        // seconds. An empty argument passes the test and reads as 0, which Bench refuses.
        if (next < args.size() && (std::strtol(args[next].c_str(), &end, 10), *end == 0))
            voices = std::atoi(args[next++].c_str());
        if (next < args.size() && (std::strtod(args[next].c_str(), &end), *end == 0))
            seconds = std::atof(args[next++].c_str());
        i = next;
        return Bench(program, plug, voices, seconds, settings, error);
    }
    // Both arguments must exist: i+1 and i+2 must be below args.size().
    if (i + 2 >= args.size()) {
        error = "\"" + c + "\" needs 2 argument(s)";
        return false;
    }
    const std::string& source = args[i + 1];
    const std::string& out = args[i + 2];
    i += 3;
    TNoteSequence sequence;
    std::vector<uint8_t> bytes;
    if (c == "play-notes") {
        if (!ParseNoteList(source, sequence, error)) return false;
    } else if (c == "play-pattern") {
        if (!ReadFile(source, bytes, error)) return false;
        // Parser errors get the source name in front; read errors already name the path.
        if (!ParsePattern(std::string(bytes.begin(), bytes.end()), sequence, error)) {
            error = source + ": " + error;
            return false;
        }
    } else {
        if (!ReadFile(source, bytes, error)) return false;
        if (!ParseMidi(bytes, sequence, error)) {
            error = source + ": " + error;
            return false;
        }
    }
    return Render(program, plug, sequence, out, settings, error);
}
