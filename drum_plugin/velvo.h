#pragma once
// The Velvo plug-in interface: the objects and tables that cross between a host and a plug-in
// (and between this plug-in and its engine, which is a plug-in of the same interface).
// Every call is stdcall with the object first; texts are NUL-terminated 8-bit strings. The
// layouts below are fixed for 32-bit hosts; a 64-bit build widens every pointer-sized word.
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#define VELVO_CALL __stdcall
#else
#define VELVO_CALL
using HWND = void*;
#endif

struct IStream;
struct TVelvoHost;
struct TVelvoPlug;

// ---- The host side --------------------------------------------------------------------------

// The host's voice record: owned by the host, lent to StartVoice for the voice's whole life.
struct TVelvoVoiceParams {
    int32_t Reserved0[2];
    int32_t Pitch;     // cents; note n sounds at n * 100
    int32_t Velocity;  // 1..127
    int32_t Reserved4;
    int32_t Pan;     // added to the patch's pan (-64..64)
    float Volume;    // linear
    int32_t Pitch2;  // a second pitch in cents, moved together with Pitch
};
static_assert(sizeof(TVelvoVoiceParams) == 32);
static_assert(offsetof(TVelvoVoiceParams, Pitch) == 8 && offsetof(TVelvoVoiceParams, Velocity) == 12 &&
              offsetof(TVelvoVoiceParams, Pan) == 20 && offsetof(TVelvoVoiceParams, Volume) == 24 &&
              offsetof(TVelvoVoiceParams, Pitch2) == 28);

// One entry of a parameter's popup menu, answered by host message 18.
struct TVelvoMenuEntry {
    const char* Text;
    int32_t Flags;  // kMenuDisabled, kMenuChecked
};
constexpr int32_t kMenuDisabled = 1, kMenuChecked = 2;

// The host's operations by position. Positions the plug-in never uses are left as words.
struct TVelvoHostOps {
    // Pointer-sized so that answers carrying a pointer (18, 29) fit in 64-bit code too.
    intptr_t(VELVO_CALL* HostMessage)(TVelvoHost* self, int32_t tag, int32_t id, int32_t index, intptr_t value);
    void(VELVO_CALL* ReportParamChange)(TVelvoHost* self, int32_t tag, int32_t index, int32_t value);
    void(VELVO_CALL* ShowHintText)(TVelvoHost* self, int32_t tag, const char* text);
    // Equal-power gains for pan -64 (left) .. 64 (right), scaled by volume.
    void(VELVO_CALL* PanToGains)(TVelvoHost* self, float* left, float* right, int32_t pan, float volume);
    void* Unused4;
    void(VELVO_CALL* VoiceFinished)(TVelvoHost* self, int32_t hostVoiceTag, int32_t code);
    void* Unused6[5];
    // Adds the mono source into the interleaved stereo destination with gains moving linearly
    // from *curLeft/*curRight toward the targets by at most 1/64 per frame (a swing of 1 takes
    // 64 frames, whatever the block size); the current gains end where the ramp got to.
    void(VELVO_CALL* MixRamped)(TVelvoHost* self, const float* source, float* dest, int32_t count, float targetLeft,
                                float targetRight, float* curLeft, float* curRight);
    void* Unused12[8];
    // Interleaved stereo buffer of send track index (0-based), or nullptr past the last one.
    float*(VELVO_CALL* SendBufferOf)(TVelvoHost* self, int32_t index);
};

// What a plug-in may read of the host object. A host puts its own data after these words.
struct TVelvoHost {
    const TVelvoHostOps* Ops;
    uintptr_t Word1, Word2;
    HWND MainWindow;
    uintptr_t Word4[10];
    float* RenderBuffer;  // mono float32, as many frames as a RenderVoices call asks for
};

// Ids of HostMessage.
enum : int32_t {
    kHostMenuChosen = 0,     // index parameter, value entry tag
    kHostEditorResized = 2,  // 0, 0
    kHostNamesChanged = 3,   // 0, 2
    kHostMenuEntry = 18,     // index parameter, value entry number; answers a TVelvoMenuEntry* or 0
    kHostPreviewNote = 20,   // index note, value velocity
    kHostPreviewOff = 21,    // index note, 0
    kHostCreated = 23,       // 0, kHostCreatedValue
    kHostFolder = 29,        // 0, 0; answers a folder path (const char*) ending in a separator
};
constexpr int32_t kHostCreatedValue = 0x7A786C;
constexpr int32_t kHostNamesChangedValue = 2;

// ---- The plug-in side -----------------------------------------------------------------------

// Voice handle as the host holds it: a plug-in's address, or -1 / 0 for "no voice".
using TVelvoVoice = intptr_t;

struct TVelvoPlugOps {
    void(VELVO_CALL* DestroyInstance)(TVelvoPlug* self);
    int32_t(VELVO_CALL* HandleMessage)(TVelvoPlug* self, int32_t id, int32_t index, intptr_t value);
    void(VELVO_CALL* IdleTick)(TVelvoPlug* self);
    void(VELVO_CALL* TransferState)(TVelvoPlug* self, IStream* stream, int32_t save);
    void(VELVO_CALL* QueryName)(TVelvoPlug* self, int32_t section, int32_t index, int32_t value, char* buffer);
    int32_t(VELVO_CALL* HostEvent)(TVelvoPlug* self, int32_t id, int32_t value, int32_t flags);
    int32_t(VELVO_CALL* ParamAccess)(TVelvoPlug* self, int32_t index, int32_t value, int32_t flags);
    void(VELVO_CALL* Slot7)(TVelvoPlug* self);
    void(VELVO_CALL* RenderVoices)(TVelvoPlug* self, float* dest, int32_t* count);
    TVelvoVoice(VELVO_CALL* StartVoice)(TVelvoPlug* self, TVelvoVoiceParams* params, int32_t hostVoiceTag);
    int32_t(VELVO_CALL* ReleaseVoice)(TVelvoPlug* self, TVelvoVoice voice);
    void(VELVO_CALL* EndVoice)(TVelvoPlug* self, TVelvoVoice voice);
    int32_t(VELVO_CALL* VoiceEvent)(TVelvoPlug* self, intptr_t a, int32_t b, int32_t c, int32_t d);
    // 1 when the voice has finished; *count may come back smaller.
    int32_t(VELVO_CALL* RenderVoice)(TVelvoPlug* self, TVelvoVoice voice, float* buffer, int32_t* count);
    void(VELVO_CALL* Slot14)(TVelvoPlug* self);
    void(VELVO_CALL* Slot15)(TVelvoPlug* self);
    void(VELVO_CALL* Slot16)(TVelvoPlug* self);
    void(VELVO_CALL* Slot17)(TVelvoPlug* self);
};
constexpr int kVelvoPlugSlots = 18;

struct TVelvoPlugInfo {
    int32_t InterfaceVersion;
    const char* LongName;
    const char* ShortName;
    int32_t Flags;
    int32_t ParamCount;
    int32_t EngineValue;
    int32_t Reserved[4];
};

// The plug-in object as a host reads it. A plug-in's own fields follow.
struct TVelvoPlug {
    const TVelvoPlugOps* Ops;
    int32_t HostTag;
    const TVelvoPlugInfo* Info;
    HWND EditorHandle;
    uint8_t Unused[132];  // zero
};

using TCreatePlugInstance = TVelvoPlug*(VELVO_CALL*)(TVelvoHost* host, int32_t tag);

// Section ids of QueryName.
enum : int32_t { kNameParam = 0, kNamePatch = 2, kNameSection4 = 4, kNameSection5 = 5 };
// HandleMessage ids the front-end acts on.
enum : int32_t { kMsgEditor = 0, kMsgCaps = 7, kMsgSendTracks = 17, kMsgTimerInterval = 21 };
// Sent by a host after creation and whenever its rate changes (index 0, value the rate in Hz);
// the front-end passes it on to its engine like every message it does not answer itself.
constexpr int32_t kMsgSampleRate = 10;

// Layout checks: words are 4 bytes in 32-bit code and 8 in 64-bit code.
constexpr size_t kWord = sizeof(void*);
static_assert(offsetof(TVelvoHostOps, ShowHintText) == 2 * kWord && offsetof(TVelvoHostOps, PanToGains) == 3 * kWord &&
              offsetof(TVelvoHostOps, VoiceFinished) == 5 * kWord && offsetof(TVelvoHostOps, MixRamped) == 11 * kWord &&
              offsetof(TVelvoHostOps, SendBufferOf) == 20 * kWord && sizeof(TVelvoHostOps) == 21 * kWord);
static_assert(offsetof(TVelvoHost, MainWindow) == 3 * kWord && offsetof(TVelvoHost, RenderBuffer) == 14 * kWord);
static_assert(sizeof(TVelvoPlugOps) == kVelvoPlugSlots * kWord && offsetof(TVelvoPlugOps, ParamAccess) == 6 * kWord &&
              offsetof(TVelvoPlugOps, RenderVoices) == 8 * kWord && offsetof(TVelvoPlugOps, RenderVoice) == 13 * kWord);
static_assert(sizeof(TVelvoMenuEntry) == 2 * kWord);
#if defined(_WIN32) && !defined(_WIN64)
// The numbers 32-bit hosts are built against.
static_assert(offsetof(TVelvoHost, MainWindow) == 12 && offsetof(TVelvoHost, RenderBuffer) == 56);
static_assert(offsetof(TVelvoHostOps, MixRamped) == 44 && offsetof(TVelvoHostOps, SendBufferOf) == 80);
static_assert(sizeof(TVelvoPlug) == 148 && offsetof(TVelvoPlug, HostTag) == 4 && offsetof(TVelvoPlug, Info) == 8 &&
              offsetof(TVelvoPlug, EditorHandle) == 12);
static_assert(sizeof(TVelvoPlugInfo) == 40 && offsetof(TVelvoPlugInfo, Flags) == 12 &&
              offsetof(TVelvoPlugInfo, ParamCount) == 16 && offsetof(TVelvoPlugInfo, EngineValue) == 20);
static_assert(sizeof(TVelvoMenuEntry) == 8 && offsetof(TVelvoMenuEntry, Flags) == 4);
#elif defined(_WIN64)
static_assert(offsetof(TVelvoHost, MainWindow) == 24 && offsetof(TVelvoHost, RenderBuffer) == 112);
static_assert(sizeof(TVelvoPlug) == 168 && offsetof(TVelvoPlug, HostTag) == 8 && offsetof(TVelvoPlug, Info) == 16 &&
              offsetof(TVelvoPlug, EditorHandle) == 24);
static_assert(sizeof(TVelvoPlugInfo) == 56 && offsetof(TVelvoPlugInfo, Flags) == 24 &&
              offsetof(TVelvoPlugInfo, ParamCount) == 28 && offsetof(TVelvoPlugInfo, EngineValue) == 32);
#endif

// A plug-in reports a failure inside one of its operations to the host as a hint text that
// starts with this marker, followed by the operation's name, ": " and the message. Nothing
// ever unwinds into the host.
constexpr char kVelvoErrorMarker[] =
    "\x01"
    "error ";
