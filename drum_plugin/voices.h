#pragma once
// The engine bridge: loads a note's patch into the engine before each start, keeps the voices
// the host plays (mono keys and choke groups cut earlier voices), and renders them through the
// engine into the host's buffers with the patch's level, pan and send gains.
// Portable: everything goes through the Velvo tables, so a test can stand in for host and engine.
#include <array>
#include <cstdint>
#include <memory>

#include "drum_plugin/param_model.h"
#include "drum_plugin/velvo.h"

// Voice records are made once, with the plug-in; a start with none left answers "no voice".
constexpr int kVoicePoolSize = 256;
constexpr int32_t kEngineParamFirst = 2, kEngineParamLast = 33;
constexpr int32_t kEngineParamZeroValue = 45000;  // engine parameter 0, set before every start
constexpr int32_t kEngineNoWaveform = 128;        // how waveform -1 reaches the engine
constexpr int32_t kNoPostedNote = 0x7FFFFFFF;
constexpr int32_t kBasePitch = 6000;  // cents of note 60, where every voice is started
// The bits of -1.0f in CurLeft: the voice has not been rendered yet.
constexpr uint32_t kNotRenderedBits = 0xBF800000u;

struct TVoiceEntry {
    TVelvoVoiceParams* HostParams;
    int32_t HostVoiceTag;
    TVelvoVoice EngineVoice;
    int32_t PostedNote;
    int32_t Note;
    int32_t VoiceMode;
    bool Cut;
    float CurLeft, CurRight;
    float CurSendLeft, CurSendRight;
};

// ---- Decisions ------------------------------------------------------------------------------

// The note a host pitch (cents) plays, or -1 outside 0..119.
int NoteOfPitch(int32_t pitch);
// The morph curve for a morph amount (0..128): 0 up to a quarter, 0.5 at 64, 1 at 128.
float MorphWeight(int32_t amount);

// The parameter writes that load one patch into the engine, in order.
struct TEngineParamLoad {
    struct TWrite {
        int32_t Index, Value;
    };
    int Count = 0;
    std::array<TWrite, 2 + kEngineParamLast> Writes{};
};
// Morphs toward the patch's morph target when allowMorph is set and the target is another note.
TEngineParamLoad EngineLoadOf(const TPatchSet& patches, int note, bool allowMorph);

// Whether a voice already sounding (mode, note) is cut by a start of (mode, note).
bool CutsVoice(int32_t soundingMode, int32_t soundingNote, int32_t startMode, int32_t startNote);

// ---- The voice list -------------------------------------------------------------------------

// Voices in start order, drawn from records made at construction. Nothing here allocates after.
class TVoiceList {
public:
    explicit TVoiceList(int capacity = kVoicePoolSize);
    TVoiceList(const TVoiceList&) = delete;
    TVoiceList& operator=(const TVoiceList&) = delete;

    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }
    TVoiceEntry* operator[](int i) const { return FActive[i]; }
    // A zeroed record appended at the end, or nullptr when all are in use.
    TVoiceEntry* Add();
    // The position of a handle the host gave back, or -1 when it is none of ours.
    int IndexOf(TVelvoVoice handle) const;
    void Delete(int index);
    void Clear();

private:
    int FCapacity;
    std::unique_ptr<TVoiceEntry[]> FRecords;
    std::unique_ptr<TVoiceEntry*[]> FActive;  // FCount in use, in start order
    std::unique_ptr<TVoiceEntry*[]> FFree;    // FCapacity - FCount spare
    int FCount = 0;
};

// ---- The bridge -----------------------------------------------------------------------------

// Tells the editor's window of a note starting (on) or ending; posts, never waits.
using TNoteDisplay = void (*)(void* context, int32_t note, int32_t on);

class TVoiceBridge {
public:
    TVoiceBridge(TVelvoHost* host, int32_t hostTag, const TParamModel& model, int capacity = kVoicePoolSize);

    TVelvoPlug* Engine = nullptr;
    TNoteDisplay NoteDisplay = nullptr;
    void* NoteDisplayContext = nullptr;
    TVoiceList Voices;

    void LoadPatchIntoEngine(int note, bool allowMorph);
    // announce: the editor shows played notes. Answers -1 for a pitch outside the notes and 0
    // when no voice was made (the engine made none, or every record is in use).
    TVelvoVoice StartVoice(TVelvoVoiceParams* params, int32_t hostVoiceTag, bool announce);
    // Handles that are not live voices of this list are ignored (0 for ReleaseVoice).
    int32_t ReleaseVoice(TVelvoVoice voice);
    void EndVoice(TVelvoVoice voice);
    int32_t VoiceEvent(intptr_t a, int32_t b, int32_t c, int32_t d);
    void EndAllVoices();
    // Drops every voice without a call to host or engine (the engine is gone).
    void ForgetVoices() { Voices.Clear(); }
    // Allocates nothing, takes no lock and makes no system call; denormals are flushed for
    // the call and the caller's floating-point mode is restored after.
    void RenderVoices(float* dest, int32_t* count);

private:
    void PostNoteOff(TVoiceEntry& v);

    TVelvoHost* const FHost;
    const int32_t FHostTag;
    const TParamModel& FModel;
};
