// A stand-in for the synthesis engine library in tests: a Velvo plug-in that answers every
// call plainly and tells its host, through hint texts starting with "engine ", what reached it.
#include <cstdio>
#include <cstring>
#include <string>

#include "drum_plugin/velvo.h"

namespace {

// The front-end copies EngineValue (77 here) into its own info after creating the engine, so a
// test can see that the value came from this object.
TVelvoPlugInfo gInfo = {1, "Stand-in engine", "Engine", 0, 40, 77, {0, 0, 0, 0}};

// The host is kept so that Tell can reach the host's operations. Params holds the 64 parameter
// values, all zero at creation.
struct TEngine : TVelvoPlug {
    TVelvoHost* Host;
    int32_t Params[64] = {};
};

// Every text goes through the host's ShowHintText with this instance's HostTag, so "created"
// reaches the host as "engine created".
void Tell(TVelvoPlug* self, const std::string& text) {
    auto* e = static_cast<TEngine*>(self);
    e->Host->Ops->ShowHintText(e->Host, e->HostTag, ("engine " + text).c_str());
}

// Tell runs before the delete because it reads Host and HostTag from the object.
void VELVO_CALL Destroy(TVelvoPlug* self) {
    Tell(self, "destroyed");
    delete static_cast<TEngine*>(self);
}
// Message kCrashMessage faults, as a broken engine would.
constexpr int32_t kCrashMessage = 666;

// The answer 1000 + id shows a caller that the engine's reply was passed through. For example, id
// 10 with value 48000 gives 1010 and the hint "engine message 10 0 48000".
int32_t VELVO_CALL HandleMessage(TVelvoPlug* self, int32_t id, int32_t index, intptr_t value) {
    if (id == kCrashMessage) *static_cast<volatile int*>(nullptr) = 0;
    Tell(self, "message " + std::to_string(id) + " " + std::to_string(index) + " " + std::to_string(value));
    return 1000 + id;
}
void VELVO_CALL Idle(TVelvoPlug*) {}
void VELVO_CALL Transfer(TVelvoPlug*, IStream*, int32_t) {}
void VELVO_CALL QueryName(TVelvoPlug*, int32_t section, int32_t index, int32_t, char* buffer) {
    std::snprintf(buffer, 64, "engine name %d %d", section, index);
}
int32_t VELVO_CALL HostEvent(TVelvoPlug*, int32_t, int32_t, int32_t) { return 0; }
// Indexes outside 0..63 return value unchanged. Flag bit 1 stores the value first, and the stored
// value is always returned. So (3, 9, 1) stores 9 and returns 9, and a later (3, 0, 0) returns 9.
int32_t VELVO_CALL ParamAccess(TVelvoPlug* self, int32_t index, int32_t value, int32_t flags) {
    auto* e = static_cast<TEngine*>(self);
    if (index < 0 || index >= 64) return value;
    if (flags & 1) e->Params[index] = value;
    return e->Params[index];
}
void VELVO_CALL Unused(TVelvoPlug*) {}
void VELVO_CALL RenderVoices(TVelvoPlug*, float*, int32_t* count) { *count = 0; }
// 1 is neither -1 nor 0, so the host takes it as a started voice.
TVelvoVoice VELVO_CALL StartVoice(TVelvoPlug*, TVelvoVoiceParams*, int32_t) { return 1; }
int32_t VELVO_CALL ReleaseVoice(TVelvoPlug*, TVelvoVoice) { return 0; }
void VELVO_CALL EndVoice(TVelvoPlug*, TVelvoVoice) {}
int32_t VELVO_CALL VoiceEvent(TVelvoPlug* self, intptr_t a, int32_t b, int32_t c, int32_t d) {
    Tell(self, "voice event " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                   std::to_string(d));
    return 5;
}
// Fills *count floats with silence and reports the voice finished.
int32_t VELVO_CALL RenderVoice(TVelvoPlug*, TVelvoVoice, float* buffer, int32_t* count) {
    std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(*count));
    return 1;
}

// Functions are placed by TVelvoPlugOps position; Unused fills slot 7 and slots 14 to 17.
const TVelvoPlugOps kOps = {Destroy,     HandleMessage, Idle,         Transfer,   QueryName,    HostEvent,
                            ParamAccess, Unused,        RenderVoices, StartVoice, ReleaseVoice, EndVoice,
                            VoiceEvent,  RenderVoice,   Unused,       Unused,     Unused,       Unused};

}  // namespace

// extern "C" keeps the name unmangled so that LoadEngineLibrary can find it. Host and HostTag are
// set before Tell, which needs them.
extern "C" TVelvoPlug* VELVO_CALL CreatePlugInstance(TVelvoHost* host, int32_t tag) {
    auto* e = new TEngine{};
    e->Ops = &kOps;
    e->HostTag = tag;
    e->Info = &gInfo;
    e->Host = host;
    Tell(e, "created");
    return e;
}
