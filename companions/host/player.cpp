/*
 * Drives a plug-in through a note sequence frame by frame and hands each rendered block to a sink.
 * PlaySequence turns event times into frame numbers and then loops. Each pass applies the events
 * due at the current frame through a TPlayback, renders up to the next block boundary, event or
 * end, lets TPlayback end the voices the plug-in reported finished, and writes the block.
 * TPlayback owns the started voices keyed by tag, plus a queue per channel and note for note-offs.
 * The sinks either keep the audio in memory or write a main WAV plus one file per send track,
 * named by SendTrackPath.
 */
#include "companions/host/player.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>

#include "companions/host/wav_file.h"

bool TMemorySink::Write(const float* main, const float* const* sends, int32_t sendCount, int32_t frames) {
    Main.insert(Main.end(), main, main + 2 * frames);
    // Sends is resized to this call's sendCount, so a smaller count than before drops the later
    // send tracks.
    Sends.resize(static_cast<size_t>(sendCount));
    for (int32_t i = 0; i < sendCount; ++i) Sends[i].insert(Sends[i].end(), sends[i], sends[i] + 2 * frames);
    return true;
}

std::string SendTrackPath(const std::string& path, int index) {
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.find_last_of('.');
    // An extension counts only after the last separator: "out.wav" with index 1 gives
    // "out.send2.wav", while "a.b\out" gives "a.b\out.send1.wav" with .wav added.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? path.substr(0, dot) : path;
    return stem + ".send" + std::to_string(index + 1) + (hasExt ? path.substr(dot) : std::string(".wav"));
}

TWavSink::~TWavSink() {
    for (TWavWriter* f : FFiles) delete f;
}

bool TWavSink::Open(const std::string& path, int32_t rate, int32_t sendCount, std::string& error) {
    // Index -1 is the main file, so FFiles[0] is the main track and FFiles[i+1] is send i, the
    // layout Write and Close rely on. A failed Open returns with the writers made so far still
    // owned, and the destructor deletes them.
    for (int i = -1; i < sendCount; ++i) {
        const std::string p = i < 0 ? path : SendTrackPath(path, i);
        FFiles.push_back(new TWavWriter);
        if (!FFiles.back()->Open(p, rate, 2, error)) return false;
        Paths.push_back(p);
    }
    return true;
}

bool TWavSink::Write(const float* main, const float* const* sends, int32_t sendCount, int32_t frames) {
    bool ok = FFiles[0]->Write(main, frames);
    for (int32_t i = 0; i < sendCount && i + 1 < static_cast<int32_t>(FFiles.size()); ++i)
        ok = FFiles[i + 1]->Write(sends[i], frames) && ok;
    return ok;
}

bool TWavSink::Close(std::string& error) {
    bool ok = true;
    // Every file is closed even after a failure; error keeps the last failing path.
    for (size_t i = 0; i < FFiles.size(); ++i)
        if (!FFiles[i]->Close()) {
            error = "could not write all of " + Paths[i];
            ok = false;
        }
    return ok;
}

namespace {

struct TVoice {
    TVelvoVoice Handle;
    std::unique_ptr<TVelvoVoiceParams> Params;  // lent to the plug-in for the voice's life
    int32_t Channel, Note;
};

class TPlayback {
public:
    TPlayback(TVelvoHostProgram& program, TVelvoPlug* plug, TPlayReport& report)
        : FProgram(program), FPlug(plug), FReport(report), FSeen(program.FinishedVoices.size()) {}
    ~TPlayback() {
        // Whatever still sounds at the end is ended here.
        for (auto& [tag, v] : FVoices) {
            // Each plug-in call is bracketed by setting program.CallingSlot to a number and back
            // to -1 afterwards.
            FProgram.CallingSlot = 11;
            FPlug->Ops->EndVoice(FPlug, v.Handle);
        }
        FProgram.CallingSlot = -1;
    }

    void NoteOn(const TNoteEvent& e) {
        // The params live on the heap so their address stays fixed while the TVoice moves into the
        // map.
        auto params = std::make_unique<TVelvoVoiceParams>();
        params->Pitch = params->Pitch2 = e.Note * 100;
        params->Velocity = e.Velocity;
        params->Volume = 1.0f;
        // Tags start at 1 and advance even when the plug-in makes no voice, so each tag names one
        // attempt.
        const int32_t tag = FNextTag++;
        FProgram.CallingSlot = 9;
        const TVelvoVoice h = FPlug->Ops->StartVoice(FPlug, params.get(), tag);
        FProgram.CallingSlot = -1;
        // -1 is counted as out of range and 0 as refused. Neither leaves a voice behind, and
        // params is freed on return.
        if (h == -1) {
            ++FReport.OutOfRange;
            return;
        }
        if (h == 0) {
            ++FReport.Refused;
            return;
        }
        ++FReport.Started;
        FVoices[tag] = TVoice{h, std::move(params), e.Channel, e.Note};
        // Several voices can share a key; they queue in start order.
        FByKey[Key(e)].push_back(tag);
    }

    void NoteOff(const TNoteEvent& e) {
        // A note-off releases the oldest voice on its key that is still live, dropping queued tags
        // whose voices already finished. A released voice stays in FVoices, so it keeps playback
        // going until the plug-in reports it finished. A note-off with no live voice does nothing.
        auto& tags = FByKey[Key(e)];
        while (!tags.empty()) {
            const int32_t tag = tags.front();
            tags.pop_front();
            auto v = FVoices.find(tag);
            if (v == FVoices.end()) continue;  // already finished
            FProgram.CallingSlot = 10;
            FPlug->Ops->ReleaseVoice(FPlug, v->second.Handle);
            FProgram.CallingSlot = -1;
            return;
        }
    }

    // Ends the voices the plug-in reported finished since the last look.
    void EndFinished() {
        auto& finished = FProgram.FinishedVoices;
        // FinishedVoices is read as an append-only list; FSeen marks how far it has been handled,
        // so each report is acted on once.
        for (; FSeen < finished.size(); ++FSeen) {
            auto v = FVoices.find(finished[FSeen].first);
            if (v == FVoices.end()) continue;
            // Code 0: the plug-in ended the voice itself.
            if (finished[FSeen].second != 0) {
                FProgram.CallingSlot = 11;
                FPlug->Ops->EndVoice(FPlug, v->second.Handle);
                FProgram.CallingSlot = -1;
                ++FReport.Finished;
            }
            FVoices.erase(v);
        }
    }

    bool Sounding() const { return !FVoices.empty(); }

private:
    // Channel goes in the upper bits and note in the low 8: channel 2, note 60 gives 2*256+60 =
    // 572.
    static int64_t Key(const TNoteEvent& e) { return int64_t{e.Channel} << 8 | e.Note; }

    TVelvoHostProgram& FProgram;
    TVelvoPlug* FPlug;
    TPlayReport& FReport;
    size_t FSeen;
    int32_t FNextTag = 1;
    std::map<int32_t, TVoice> FVoices;
    std::map<int64_t, std::deque<int32_t>> FByKey;
};

}  // namespace

bool PlaySequence(TVelvoHostProgram& program, TVelvoPlug* plug, const TNoteSequence& sequence,
                  const TPlaySettings& settings, TRenderSink& sink, TPlayReport& report, std::string& error) {
    if (settings.Rate < 8000 || settings.Rate > 768000) {
        error = "the rate must lie in 8000..768000 Hz";
        return false;
    }
    if (settings.Block < 1 || settings.Block > TVelvoHostProgram::kBlockFrames) {
        error = "the block size must lie in 1.." + std::to_string(TVelvoHostProgram::kBlockFrames) + " frames";
        return false;
    }
    const double rate = settings.Rate;
    // Seconds round to the nearest frame: 0.5 s at 44100 Hz is frame 22050.
    auto frameOf = [rate](double seconds) { return static_cast<int64_t>(std::llround(seconds * rate)); };
    std::vector<std::pair<int64_t, const TNoteEvent*>> events;
    for (const TNoteEvent& e : sequence.Events) events.emplace_back(frameOf(e.Time), &e);
    int64_t end = frameOf(sequence.Length);
    // The end is the later of the stated length and the last event, so a short Length never cuts
    // events off.
    for (auto& e : events) end = std::max(end, e.first);
    // limit caps the render at end plus the tail; a negative tail counts as none.
    const int64_t limit = end + frameOf(std::max(0.0, settings.Tail));

    report = TPlayReport{};
    // playback is destroyed on every return, including after a write error, and ends whatever
    // still sounds.
    TPlayback playback(program, plug, report);
    const int32_t sendCount = program.SendTracks;
    std::vector<float> main(2 * static_cast<size_t>(settings.Block));
    std::vector<const float*> sends(static_cast<size_t>(sendCount));
    size_t next = 0;
    int64_t at = 0;
    while (true) {
        // Events are applied in sequence order, each once its frame is reached, and velocity 0
        // means note-off. They are applied before the stop test, so events on the final frame
        // still take effect.
        for (; next < events.size() && events[next].first <= at; ++next) {
            const TNoteEvent& e = *events[next].second;
            if (e.Velocity > 0)
                playback.NoteOn(e);
            else
                playback.NoteOff(e);
        }
        // Playback stops at limit, or earlier once every event is applied, end is reached and no
        // voice is sounding.
        if (at >= limit || (next == events.size() && at >= end && !playback.Sounding())) break;
        // Blocks keep to their grid and split where an event falls inside one.
        int64_t frames = settings.Block - at % settings.Block;
        if (next < events.size()) frames = std::min(frames, events[next].first - at);
        if (at < end) frames = std::min(frames, end - at);  // a piece left silent ends on its frame
        frames = std::min(frames, limit - at);
        const int32_t n = static_cast<int32_t>(frames);
        // Only the first n frames are cleared and rendered, so main and each send buffer start
        // every block from silence.
        std::fill(main.begin(), main.begin() + 2 * n, 0.0f);
        for (int32_t i = 0; i < sendCount; ++i) {
            float* s = program.SendBuffer(i);
            std::fill(s, s + 2 * n, 0.0f);
            sends[i] = s;
        }
        int32_t count = n;
        program.CallingSlot = 8;
        plug->Ops->RenderVoices(plug, main.data(), &count);
        program.CallingSlot = -1;
        // Finished voices are ended right after the render that reported them, before the next
        // events are applied.
        playback.EndFinished();
        if (!sink.Write(main.data(), sends.data(), sendCount, n)) {
            error = "the output could not be written";
            return false;
        }
        at += n;
        // Frames holds the frames written so far, so it stays correct after a failed write.
        report.Frames = at;
    }
    return true;
}
