#pragma once
// Plays a note sequence through a plug-in instance as a real host would: voices start and end
// at their exact frames (blocks are split there), the output and the send tracks are rendered
// block by block, and voices the plug-in reports finished are ended.
#include <cstdint>
#include <string>
#include <vector>

#include "companions/host/host_core.h"
#include "companions/host/note_events.h"

class TWavWriter;

struct TPlaySettings {
    int32_t Rate = 44100;
    int32_t Block = 512;  // 1..TVelvoHostProgram::kBlockFrames
    double Tail = 10;     // seconds voices may ring on after the piece's end
};

struct TPlayReport {
    int64_t Frames = 0;
    int32_t Started = 0;
    int32_t Refused = 0;     // the plug-in made no voice
    int32_t OutOfRange = 0;  // notes the plug-in does not play
    int32_t Finished = 0;    // ended because the plug-in reported them finished
};

// Receives the rendered audio: main is interleaved stereo, sends[i] the stereo send track i.
class TRenderSink {
public:
    virtual ~TRenderSink() = default;
    virtual bool Write(const float* main, const float* const* sends, int32_t sendCount, int32_t frames) = 0;
};

// Keeps everything in memory (for tests).
class TMemorySink : public TRenderSink {
public:
    std::vector<float> Main;
    std::vector<std::vector<float>> Sends;
    bool Write(const float* main, const float* const* sends, int32_t sendCount, int32_t frames) override;
};

// Writes out.wav and out.send1.wav, out.send2.wav, ... beside it.
class TWavSink : public TRenderSink {
public:
    ~TWavSink() override;
    bool Open(const std::string& path, int32_t rate, int32_t sendCount, std::string& error);
    bool Write(const float* main, const float* const* sends, int32_t sendCount, int32_t frames) override;
    bool Close(std::string& error);
    std::vector<std::string> Paths;

private:
    std::vector<TWavWriter*> FFiles;
};

// "out.wav" -> "out.send2.wav" for send index 1.
std::string SendTrackPath(const std::string& path, int index);

// false with a one-line reason (bad settings, or the sink failed).
bool PlaySequence(TVelvoHostProgram& program, TVelvoPlug* plug, const TNoteSequence& sequence,
                  const TPlaySettings& settings, TRenderSink& sink, TPlayReport& report, std::string& error);
