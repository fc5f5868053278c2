// A test engine whose voices render known numbers, so that a test can check the front-end's
// gains, ramps and cuts exactly. Frame i of a voice is Osc1 level / 128 + i * Osc2 shape / 2^24;
// a voice lasts Osc1 decay * 64 frames (0: until ended) and, once released, at most
// release * 16 frames more; it reports its end with 1. Every start's parameter set, every voice
// call and every message are kept for the test to read through the exports below.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drum_plugin/velvo.h"

namespace {

constexpr int kParams = 64;
constexpr int kMaxVoices = 1024;

TVelvoPlugInfo gInfo = {1, "Constant engine", "Constant", 0, kParams, 78, {0, 0, 0, 0}};

struct TVoice {
    bool Used = false;
    float Amp = 0, Slope = 0;
    int64_t Frame = 0;
    int64_t Remaining = -1;  // -1: until ended
    int32_t ReleaseFrames = 0;
};

struct TEngine : TVelvoPlug {
    TVelvoHost* Host;
    int32_t Params[kParams] = {};
    TVoice Voices[kMaxVoices];
};

struct TStartRecord {
    int32_t Params[kParams];
    TVelvoVoiceParams Voice;
    int32_t Tag;
};

std::vector<TStartRecord> gStarts;
std::string gLog;

void Log(const std::string& line) { gLog += line + "\n"; }

TEngine* Self(TVelvoPlug* p) { return static_cast<TEngine*>(p); }

void VELVO_CALL Destroy(TVelvoPlug* self) { delete Self(self); }
int32_t VELVO_CALL HandleMessage(TVelvoPlug*, int32_t id, int32_t index, intptr_t value) {
    Log("message " + std::to_string(id) + " " + std::to_string(index) + " " + std::to_string(value));
    return 0;
}
void VELVO_CALL Idle(TVelvoPlug*) {}
void VELVO_CALL Transfer(TVelvoPlug*, IStream*, int32_t) {}
void VELVO_CALL QueryName(TVelvoPlug*, int32_t, int32_t, int32_t, char* buffer) {
    if (buffer) buffer[0] = 0;
}
int32_t VELVO_CALL HostEvent(TVelvoPlug*, int32_t, int32_t, int32_t) { return 0; }
int32_t VELVO_CALL ParamAccess(TVelvoPlug* self, int32_t index, int32_t value, int32_t flags) {
    if (index < 0 || index >= kParams) return value;
    if (flags & 1) Self(self)->Params[index] = value;
    return Self(self)->Params[index];
}
void VELVO_CALL Unused(TVelvoPlug*) {}
void VELVO_CALL RenderVoices(TVelvoPlug*, float*, int32_t* count) { *count = 0; }

TVelvoVoice VELVO_CALL StartVoice(TVelvoPlug* self, TVelvoVoiceParams* params, int32_t tag) {
    TEngine* e = Self(self);
    TStartRecord r{};
    std::memcpy(r.Params, e->Params, sizeof r.Params);
    r.Voice = *params;
    r.Tag = tag;
    gStarts.push_back(r);
    // Parameter 63 at -1 refuses the start, as an engine out of voices would.
    if (e->Params[63] == -1) return 0;
    for (int i = 0; i < kMaxVoices; ++i) {
        TVoice& v = e->Voices[i];
        if (v.Used) continue;
        v = TVoice{};
        v.Used = true;
        v.Amp = static_cast<float>(e->Params[8]) / 128.0f;
        v.Slope = static_cast<float>(e->Params[9]) / 16777216.0f;
        v.Remaining = e->Params[7] > 0 ? int64_t{e->Params[7]} * 64 : -1;
        v.ReleaseFrames = e->Params[21] * 16;
        Log("start " + std::to_string(i + 1));
        return i + 1;
    }
    return 0;
}

TVoice* VoiceOf(TVelvoPlug* self, TVelvoVoice h) {
    return h >= 1 && h <= kMaxVoices && Self(self)->Voices[h - 1].Used ? &Self(self)->Voices[h - 1] : nullptr;
}

int32_t VELVO_CALL ReleaseVoice(TVelvoPlug* self, TVelvoVoice h) {
    Log("release " + std::to_string(h));
    TVoice* v = VoiceOf(self, h);
    if (!v) return 0;
    if (v->Remaining < 0 || v->Remaining > v->ReleaseFrames) v->Remaining = v->ReleaseFrames;
    return 1;
}
void VELVO_CALL EndVoice(TVelvoPlug* self, TVelvoVoice h) {
    Log("end " + std::to_string(h));
    if (TVoice* v = VoiceOf(self, h)) v->Used = false;
}
int32_t VELVO_CALL VoiceEvent(TVelvoPlug*, intptr_t a, int32_t b, int32_t c, int32_t d) {
    Log("event " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d));
    return 9;
}
int32_t VELVO_CALL RenderVoice(TVelvoPlug* self, TVelvoVoice h, float* buffer, int32_t* count) {
    TVoice* v = VoiceOf(self, h);
    if (!v) {
        *count = 0;
        return 1;
    }
    int32_t n = *count;
    if (v->Remaining >= 0 && v->Remaining < n) n = static_cast<int32_t>(v->Remaining);
    // 32-bit frame numbers: an i686 build converts 64-bit integers to float slowly.
    const int32_t first = static_cast<int32_t>(v->Frame);
    for (int32_t i = 0; i < n; ++i) buffer[i] = v->Amp + static_cast<float>(first + i) * v->Slope;
    v->Frame += n;
    if (v->Remaining >= 0) v->Remaining -= n;
    *count = n;
    return v->Remaining == 0 ? 1 : 0;
}

const TVelvoPlugOps kOps = {Destroy,     HandleMessage, Idle,         Transfer,   QueryName,    HostEvent,
                            ParamAccess, Unused,        RenderVoices, StartVoice, ReleaseVoice, EndVoice,
                            VoiceEvent,  RenderVoice,   Unused,       Unused,     Unused,       Unused};

}  // namespace

extern "C" TVelvoPlug* VELVO_CALL CreatePlugInstance(TVelvoHost* host, int32_t tag) {
    auto* e = new TEngine{};
    e->Ops = &kOps;
    e->HostTag = tag;
    e->Info = &gInfo;
    e->Host = host;
    return e;
}

// How many voice starts the process's engines have seen.
extern "C" int32_t VELVO_CALL ConstantEngineStartCount() { return static_cast<int32_t>(gStarts.size()); }

// Start index's parameter set (64 values) and the host's voice record as the engine got it.
extern "C" int32_t VELVO_CALL ConstantEngineStart(int32_t index, int32_t* params, TVelvoVoiceParams* voice) {
    if (index < 0 || index >= static_cast<int32_t>(gStarts.size())) return 0;
    if (params) std::memcpy(params, gStarts[index].Params, sizeof gStarts[index].Params);
    if (voice) *voice = gStarts[index].Voice;
    return 1;
}

// The calls seen since the last reset, one a line ("start 1", "release 1", "message 10 0 44100").
extern "C" int32_t VELVO_CALL ConstantEngineLog(char* buffer, int32_t size) {
    if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "%s", gLog.c_str());
    return static_cast<int32_t>(gLog.size());
}

extern "C" void VELVO_CALL ConstantEngineReset() {
    gLog.clear();
    gStarts.clear();
}
