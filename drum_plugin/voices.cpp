/*
 * Turns the host's voice calls into engine calls. StartVoice maps a host pitch to a note, loads
 * that note's patch (morphed when set) into the engine through ParamAccess, starts the engine
 * voice at kBasePitch, marks earlier voices the new one cuts, and records it in the fixed-size
 * TVoiceList, whose record address is the handle the host gets back. RenderVoices has the engine
 * render each live voice into the host's render buffer and mixes it, with ramped gains, into the
 * main and send buffers; cut voices ramp to zero and are reported finished. ReleaseVoice, EndVoice
 * and EndAllVoices take back the note display, and only EndVoice frees a record.
 */
#include "drum_plugin/voices.h"

#include "controls/QuickControlsCore.h"

#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
// Defined only where the SSE control register can be read and written; elsewhere TDenormalsOff is
// an empty object and rendering runs in the caller's mode.
#define VEX_HAVE_MXCSR 1
#endif

namespace {

constexpr int32_t kEngineParamSet = 1;  // ParamAccess flag

// Flush-to-zero and denormals-are-zero for as long as it lives; the caller's mode comes back.
class TDenormalsOff {
public:
#ifdef VEX_HAVE_MXCSR
    // The register is read once and the two bits are set on top of it, so rounding mode and
    // exception masks stay as the caller had them.
    TDenormalsOff() : FSaved(_mm_getcsr()) { _mm_setcsr(FSaved | kFlushToZero | kDenormalsAreZero); }
    // The whole saved word goes back, so a caller that had flush-to-zero off gets it off again.
    ~TDenormalsOff() { _mm_setcsr(FSaved); }

private:
    static constexpr unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040;
    unsigned FSaved;
#endif
};

// The stored bits are compared, not float values, so only that exact pattern counts as not yet
// rendered.
bool NotRendered(float gain) {
    uint32_t bits;
    std::memcpy(&bits, &gain, sizeof bits);
    return bits == kNotRenderedBits;
}

// The float with those bits, stored into CurLeft by StartVoice; memcpy gives the pattern without
// reading a float through an integer pointer.
float NotRenderedGain() {
    float gain;
    std::memcpy(&gain, &kNotRenderedBits, sizeof gain);
    return gain;
}

}  // namespace

// ---- Decisions ------------------------------------------------------------------------------

int NoteOfPitch(int32_t pitch) {
    // Adding half a note before a division that truncates rounds to the nearest note: 6049 gives
    // 60, 6050 gives 61, -149 gives 0, -150 gives -1 and is refused. The 64-bit sum keeps a pitch
    // near the int32 limit from overflowing.
    const int64_t note = (static_cast<int64_t>(pitch) + 50) / 100;  // toward zero
    return note >= 0 && note < kNoteCount ? static_cast<int>(note) : -1;
}

float MorphWeight(int32_t amount) {
    float f = static_cast<float>(amount) * 0.0078125f;
    if (f > 1.0f) f = 1.0f;
    float w = 1.6f * f - 0.3f;
    if (w > 0.9f) w = 0.4f * f + 0.6f;
    if (w < 0.1f) w = 0.4f * f;
    return w;
}

TEngineParamLoad EngineLoadOf(const TPatchSet& patches, int note, bool allowMorph) {
    TEngineParamLoad load;
    // A waveform of -1 goes out as kEngineNoWaveform on both paths; since the waveform is never
    // blended, the patch's -1 arrives here intact.
    auto write = [&load](int32_t index, int32_t value) {
        if (index == kParamWaveform && value == -1) value = kEngineNoWaveform;
        load.Writes[load.Count++] = {index, value};
    };
    // own[i] is read as parameter i of this note, counted from ParamIndex(0, note); other[i] is
    // read the same way for the target.
    const int32_t* own = &patches.Params[ParamIndex(0, note)];
    const int32_t target = own[kParamMorphTo];
    write(0, kEngineParamZeroValue);
    // A target equal to the note itself, or out of range, falls to the plain load; the test
    // fixture's Patch turns morphing off this way.
    if (allowMorph && target >= 0 && target < kNoteCount && target != note) {
        const int32_t* other = &patches.Params[ParamIndex(0, target)];
        const float w = MorphWeight(own[kParamMorphAmount]);
        for (int32_t i = kEngineParamFirst; i <= kEngineParamLast; ++i) {
            int32_t v = own[i];
            if (i != kParamWaveform && i != kParamVoiceMode)
                v = RoundHalfEven((static_cast<double>(other[i]) - v) * w + v);
            write(i, v);
        }
    } else {
        // The voice mode is the front-end's own business unless a morph carries it.
        for (int32_t i = kEngineParamFirst; i <= kEngineParamLast; ++i)
            if (i != kParamVoiceMode) write(i, own[i]);
    }
    return load;
}

// A poly start cuts nothing. Any other start cuts a mono voice on its own note, and a voice in the
// same group (modes above poly). Sounding mono on 50 and a group start on 50: cut. Sounding group
// 3 on 40 and group 3 on 50: cut. A sounding poly voice is never cut.
bool CutsVoice(int32_t soundingMode, int32_t soundingNote, int32_t startMode, int32_t startNote) {
    constexpr int32_t kMono = 0, kPoly = 1;
    if (startMode == kPoly) return false;
    return (soundingMode == kMono && soundingNote == startNote) || (soundingMode > kPoly && soundingMode == startMode);
}

// ---- TVoiceList -----------------------------------------------------------------------------

TVoiceList::TVoiceList(int capacity)
    : FCapacity(capacity),
      FRecords(new TVoiceEntry[capacity]),
      FActive(new TVoiceEntry*[capacity]),
      FFree(new TVoiceEntry*[capacity]) {
    // Fills the free stack so every record starts spare.
    Clear();
}

// Takes the record at the top of the free stack, which Delete refills at the same position: with
// capacity 4 and one in use, the next comes from FFree[2]. The record is zeroed before use.
TVoiceEntry* TVoiceList::Add() {
    if (FCount == FCapacity) return nullptr;
    TVoiceEntry* v = FFree[FCapacity - FCount - 1];
    *v = TVoiceEntry{};
    FActive[FCount++] = v;
    return v;
}

// Handles are record addresses, so a handle matches only while its record sits in the active list;
// the search is linear in the live count.
int TVoiceList::IndexOf(TVelvoVoice handle) const {
    for (int i = 0; i < FCount; ++i)
        if (reinterpret_cast<TVelvoVoice>(FActive[i]) == handle) return i;
    return -1;
}

// Later entries shift down to keep start order, which EndAllVoices walks from the front; the
// record then goes back on top of the free stack.
void TVoiceList::Delete(int index) {
    TVoiceEntry* v = FActive[index];
    for (int i = index; i + 1 < FCount; ++i) FActive[i] = FActive[i + 1];
    --FCount;
    FFree[FCapacity - FCount - 1] = v;
}

// Live voices are dropped without being touched; records are not zeroed here, since Add resets
// each one it hands out.
void TVoiceList::Clear() {
    FCount = 0;
    for (int i = 0; i < FCapacity; ++i) FFree[i] = &FRecords[i];
}

// ---- TVoiceBridge ---------------------------------------------------------------------------

TVoiceBridge::TVoiceBridge(TVelvoHost* host, int32_t hostTag, const TParamModel& model, int capacity)
    : Voices(capacity), FHost(host), FHostTag(hostTag), FModel(model) {}

void TVoiceBridge::LoadPatchIntoEngine(int note, bool allowMorph) {
    // No engine or a note out of range: nothing is written.
    if (!Engine || note < 0 || note >= kNoteCount) return;
    const TEngineParamLoad load = EngineLoadOf(FModel.Patches, note, allowMorph);
    for (int i = 0; i < load.Count; ++i)
        Engine->Ops->ParamAccess(Engine, load.Writes[i].Index, load.Writes[i].Value, kEngineParamSet);
}

TVelvoVoice TVoiceBridge::StartVoice(TVelvoVoiceParams* params, int32_t hostVoiceTag, bool announce) {
    // Missing params or engine answer 0, the same as a refused start.
    if (!params || !Engine) return 0;
    const int note = NoteOfPitch(params->Pitch);
    // -1, kept apart from 0, for a pitch outside the notes.
    if (note < 0) return -1;
    // Checked before anything changes, so that a start refused for want of records cuts nothing.
    if (Voices.Count() == Voices.Capacity()) return 0;
    // The mode comes from the note's own parameters, not from a morph, so cuts follow the note's
    // own mode.
    const int32_t mode = FModel.Param(ParamIndex(kParamVoiceMode, note));

    LoadPatchIntoEngine(note, true);
    // Every key plays its patch at note 60's pitch; the distance to the second pitch stays.
    // (Wrapping, not overflowing, for a second pitch far out.)
    params->Pitch2 =
        static_cast<int32_t>(static_cast<uint32_t>(params->Pitch2) - static_cast<uint32_t>(params->Pitch - kBasePitch));
    // Pitch changes only after Pitch2 used its old value: for 6020 and 6520 the shift is 20,
    // leaving 6000 and 6500.
    params->Pitch = kBasePitch;
    // The host's own params block goes to the engine, so the rewritten pitches stay in it.
    const TVelvoVoice h = Engine->Ops->StartVoice(Engine, params, hostVoiceTag);
    // A start the engine refused cuts nothing and shows no note that would never be taken back.
    if (h == 0) return 0;

    // Cuts are marked only after the engine accepted the start, and the new voice is added after
    // this loop, so it never cuts itself.
    for (int i = 0; i < Voices.Count(); ++i) {
        TVoiceEntry* e = Voices[i];
        if (CutsVoice(e->VoiceMode, e->Note, mode, note)) e->Cut = true;
    }
    int32_t posted = kNoPostedNote;
    if (announce && NoteDisplay) {
        NoteDisplay(NoteDisplayContext, note, 1);
        posted = note;
    }
    // The full-pool check at the top is what keeps this from coming back empty.
    TVoiceEntry* v = Voices.Add();
    v->HostParams = params;
    v->HostVoiceTag = hostVoiceTag;
    v->EngineVoice = h;
    v->PostedNote = posted;
    v->Note = note;
    v->VoiceMode = mode;
    v->Cut = false;
    // A voice not yet rendered gets its first ramp start set to its target gains in RenderVoices.
    v->CurLeft = NotRenderedGain();
    return reinterpret_cast<TVelvoVoice>(v);
}

void TVoiceBridge::PostNoteOff(TVoiceEntry& v) {
    // At most one off per announced on: PostedNote is cleared below, so a second release or a
    // later end posts nothing.
    if (v.PostedNote == kNoPostedNote) return;
    if (NoteDisplay) NoteDisplay(NoteDisplayContext, v.PostedNote, 0);
    v.PostedNote = kNoPostedNote;
}

int32_t TVoiceBridge::ReleaseVoice(TVelvoVoice voice) {
    const int i = Voices.IndexOf(voice);
    if (i < 0) return 0;
    TVoiceEntry& v = *Voices[i];
    PostNoteOff(v);
    // The record stays; only EndVoice frees it.
    return Engine ? Engine->Ops->ReleaseVoice(Engine, v.EngineVoice) : 0;
}

void TVoiceBridge::EndVoice(TVelvoVoice voice) {
    const int i = Voices.IndexOf(voice);
    if (i < 0) return;
    TVoiceEntry& v = *Voices[i];
    PostNoteOff(v);
    if (Engine) Engine->Ops->EndVoice(Engine, v.EngineVoice);
    // The record goes back to the pool last, after the engine voice was read from it and ended.
    Voices.Delete(i);
}

int32_t TVoiceBridge::VoiceEvent(intptr_t a, int32_t b, int32_t c, int32_t d) {
    return Engine ? Engine->Ops->VoiceEvent(Engine, a, b, c, d) : 0;
}

// Asks the host to finish each voice with code 0, front first; if the host did not end that voice
// from inside the call, it is ended here, so the loop moves on.
void TVoiceBridge::EndAllVoices() {
    while (Voices.Count() > 0) {
        TVoiceEntry* first = Voices[0];
        FHost->Ops->VoiceFinished(FHost, first->HostVoiceTag, 0);
        // The host may have ended it from inside that call.
        if (Voices.Count() > 0 && Voices[0] == first) EndVoice(reinterpret_cast<TVelvoVoice>(first));
    }
}

// Each voice renders into the shared render buffer with the full requested count; its length is
// clamped to 0..*count, and the longest length becomes the answer.
void TVoiceBridge::RenderVoices(float* dest, int32_t* count) {
    if (!count) return;
    float* const render = FHost->RenderBuffer;
    if (Voices.Count() == 0 || !dest || !render || !Engine || *count <= 0) {
        *count = 0;
        return;
    }
    // Placed after the early return, so an empty call leaves the mode alone; its destructor
    // restores the mode at either return below.
    TDenormalsOff denormalsOff;
    const TVelvoHostOps& host = *FHost->Ops;
    int32_t longest = 0;
    for (int i = 0; i < Voices.Count(); ++i) {
        TVoiceEntry& v = *Voices[i];
        int32_t len = *count;
        const int base = ParamIndex(0, v.Note);
        const int32_t status = Engine->Ops->RenderVoice(Engine, v.EngineVoice, render, &len);
        if (len < 0) len = 0;
        if (len > *count) len = *count;
        if (len > longest) longest = len;

        // A cut voice gets target gains of zero, so MixRamped takes it down from its current
        // gains.
        float left = 0, right = 0;
        if (!v.Cut) {
            const TPatchGains& gains = FModel.Gains[v.Note];
            host.PanToGains(FHost, &left, &right, FModel.Param(base + kParamPan) + v.HostParams->Pan,
                            v.HostParams->Volume * gains.Level);
        }
        // Read before the send block, which needs the not-rendered mark that the main gains below
        // overwrite.
        const bool first = NotRendered(v.CurLeft);
        // Send track 0 means no send, track 1 is buffer 0; a track with no host buffer is skipped.
        const int32_t track = FModel.Param(base + kParamSendTrack) - 1;
        if (track >= 0) {
            if (float* send = host.SendBufferOf(FHost, track)) {
                const float sg = FModel.Gains[v.Note].Send;
                // On the first render each ramp starts at its target, so a new voice enters at
                // full gain with no fade-in.
                if (first) {
                    v.CurSendLeft = left * sg;
                    v.CurSendRight = right * sg;
                }
                host.MixRamped(FHost, render, send, len, left * sg, right * sg, &v.CurSendLeft, &v.CurSendRight);
            }
        }
        if (first) {
            v.CurLeft = left;
            v.CurRight = right;
        }
        host.MixRamped(FHost, render, dest, len, left, right, &v.CurLeft, &v.CurRight);
        // Reported finished with -1 when the engine answers status 1, or when a cut voice's ramp
        // has reached zero on both sides; the record stays until the host ends it.
        if (status == 1 || (v.Cut && v.CurLeft == 0.0f && v.CurRight == 0.0f))
            host.VoiceFinished(FHost, v.HostVoiceTag, -1);
    }
    *count = longest;
}
