// Boomforge_Eng.dll: the drum-synthesis core behind the Velvo plug-in table, the way the
// front-end drives it: one parameter set (ParamAccess with flag 1) loaded before each start,
// voices started from the host's voice record, rendered mono into the host's buffer.
#include <windows.h>

#include <new>
#include <string>

#include "companions/drum_engine/drum_engine.h"
#include "drum_plugin/velvo.h"

namespace {

// ---- The vector library, bound once for all instances from the host's folder ----------------

using TSpZero = int(VELVO_CALL*)(float* dst, int len);
using TSpAdd = int(VELVO_CALL*)(const float* src1, const float* src2, float* dst, int len);

HMODULE gSigpack = nullptr;
int gSigpackUsers = 0;
TSpZero gSpZero = nullptr;
TSpAdd gSpAdd = nullptr;

void SigpackZero(float* dst, int count) { gSpZero(dst, count); }
// Element by element, so the sum may land on one of its sources.
void SigpackAdd(const float* src, float* srcDst, int count) { gSpAdd(src, srcDst, srcDst, count); }
const TVectorOps kSigpackOps = {SigpackZero, SigpackAdd};

// The plain loops stand in when the library or one of its names is missing.
const TVectorOps& BindSigpack(TVelvoHost* host, int32_t tag) {
    ++gSigpackUsers;
    if (!gSigpack && host && host->Ops && host->Ops->HostMessage) {
        const auto* folder = reinterpret_cast<const char*>(host->Ops->HostMessage(host, tag, kHostFolder, 0, 0));
        if (folder && *folder) {
            const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
            HMODULE lib = LoadLibraryA((std::string(folder) + "SIGPACK.dll").c_str());
            SetErrorMode(oldMode);
            if (lib) {
                auto zero = reinterpret_cast<TSpZero>(reinterpret_cast<void*>(GetProcAddress(lib, "ippsZero_32f")));
                auto add = reinterpret_cast<TSpAdd>(reinterpret_cast<void*>(GetProcAddress(lib, "ippsAdd_32f")));
                if (zero && add) {
                    gSigpack = lib;
                    gSpZero = zero;
                    gSpAdd = add;
                } else {
                    FreeLibrary(lib);
                }
            }
        }
    }
    return gSigpack ? kSigpackOps : PlainVectorOps();
}

void UnbindSigpack() {
    if (--gSigpackUsers > 0 || !gSigpack) return;
    FreeLibrary(gSigpack);
    gSigpack = nullptr;
    gSpZero = nullptr;
    gSpAdd = nullptr;
}

// ---- The plug-in object ---------------------------------------------------------------------

const TVelvoPlugInfo kInfo = {1,           "Boomforge drum synthesis engine", "Boomforge_Eng", 0, kEngParamCount, 0,
                              {0, 0, 0, 0}};

struct TEnginePlug : TVelvoPlug {
    TVelvoHost* Host = nullptr;
    TDrumEngine Engine;
};

TDrumEngine& EngineOf(TVelvoPlug* self) { return static_cast<TEnginePlug*>(self)->Engine; }

// Voice handles are the engine's positive handles; anything else finds no voice.
int32_t HandleOf(TVelvoVoice voice) { return voice > 0 && voice <= INT32_MAX ? static_cast<int32_t>(voice) : 0; }

void VELVO_CALL DestroyInstance(TVelvoPlug* self) {
    delete static_cast<TEnginePlug*>(self);
    UnbindSigpack();
}

int32_t VELVO_CALL HandleMessage(TVelvoPlug* self, int32_t id, int32_t, intptr_t value) {
    if (id == kMsgSampleRate) return EngineOf(self).SetSampleRate(static_cast<double>(value)) ? 1 : 0;
    return 0;
}

void VELVO_CALL IdleTick(TVelvoPlug*) {}
void VELVO_CALL TransferState(TVelvoPlug*, IStream*, int32_t) {}
void VELVO_CALL QueryName(TVelvoPlug*, int32_t, int32_t, int32_t, char* buffer) {
    if (buffer) buffer[0] = 0;
}
int32_t VELVO_CALL HostEvent(TVelvoPlug*, int32_t, int32_t, int32_t) { return 0; }

int32_t VELVO_CALL ParamAccess(TVelvoPlug* self, int32_t index, int32_t value, int32_t flags) {
    if (index < 0 || index >= kEngParamCount) return value;
    if (flags & 1) EngineOf(self).SetParam(index, value);
    return EngineOf(self).Param(index);
}

void VELVO_CALL Unused(TVelvoPlug*) {}
void VELVO_CALL RenderVoices(TVelvoPlug*, float*, int32_t* count) {
    if (count) *count = 0;
}

TVelvoVoice VELVO_CALL StartVoice(TVelvoPlug* self, TVelvoVoiceParams* params, int32_t) {
    if (!params) return 0;
    // The front-end moves Pitch to note 60's base and keeps the distance to Pitch2: that
    // distance is the bend.
    const int64_t cents = static_cast<int64_t>(params->Pitch2) - params->Pitch;
    const int bend = static_cast<int>(cents < -kMaxTransposeCents  ? -kMaxTransposeCents
                                      : cents > kMaxTransposeCents ? kMaxTransposeCents
                                                                   : cents);
    return EngineOf(self).StartVoice(params->Velocity, bend);
}

int32_t VELVO_CALL ReleaseVoice(TVelvoPlug* self, TVelvoVoice voice) {
    EngineOf(self).ReleaseVoice(HandleOf(voice));
    return 0;
}

void VELVO_CALL EndVoice(TVelvoPlug* self, TVelvoVoice voice) { EngineOf(self).EndVoice(HandleOf(voice)); }

int32_t VELVO_CALL VoiceEvent(TVelvoPlug*, intptr_t, int32_t, int32_t, int32_t) { return 0; }

int32_t VELVO_CALL RenderVoice(TVelvoPlug* self, TVelvoVoice voice, float* buffer, int32_t* count) {
    if (!buffer || !count || *count <= 0) return 0;
    return EngineOf(self).RenderVoice(HandleOf(voice), buffer, *count) ? 1 : 0;
}

const TVelvoPlugOps kOps = {DestroyInstance, HandleMessage, IdleTick,     TransferState, QueryName,    HostEvent,
                            ParamAccess,     Unused,        RenderVoices, StartVoice,    ReleaseVoice, EndVoice,
                            VoiceEvent,      RenderVoice,   Unused,       Unused,        Unused,       Unused};

}  // namespace

extern "C" TVelvoPlug* VELVO_CALL CreatePlugInstance(TVelvoHost* host, int32_t tag) {
    try {
        auto* plug = new TEnginePlug();  // the table's unused words zeroed
        plug->Ops = &kOps;
        plug->HostTag = tag;
        plug->Info = &kInfo;
        plug->EditorHandle = nullptr;
        plug->Host = host;
        plug->Engine.SetVectorOps(BindSigpack(host, tag));
        return plug;
    } catch (...) {
        return nullptr;  // nothing unwinds into the host
    }
}
