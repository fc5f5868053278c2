// The engine's voice pool and parameter set.
#include "companions/drum_engine/drum_engine.h"

namespace {

// Low 8 bits hold slot + 1 (1..64), and the bits above hold the generation. Slot 0 at generation 1
// gives 1 << 8 | 1 = 257.
constexpr int kSlotBits = 8;  // handle = generation << kSlotBits | slot + 1
static_assert(TDrumEngine::kVoiceCount < (1 << kSlotBits));
// 23 bits of generation over 8 of slot use 31 bits, so a handle stays positive as int32_t.
constexpr uint32_t kGenerationMask = (1u << (31 - kSlotBits)) - 1;

}  // namespace

TDrumEngine::TDrumEngine(uint32_t seed) : FSeed(seed ? seed : 1), FOps(PlainVectorOps()) {
    // Every voice is made here, so StartVoice only reuses slots.
    for (auto& slot : FSlots) slot.Voice = std::make_unique<TDrumVoice>();
}

void TDrumEngine::SetParam(int index, int32_t value) {
    if (index >= 0 && index < kEngParamCount) FParams[index] = value;
}

int32_t TDrumEngine::Param(int index) const { return index >= 0 && index < kEngParamCount ? FParams[index] : 0; }

bool TDrumEngine::SetSampleRate(double rate) {
    if (!(rate >= kMinSampleRate && rate <= kMaxSampleRate)) return false;
    FRate = rate;
    return true;
}

int32_t TDrumEngine::StartVoice(int velocity, int transposeCents) {
    for (int i = 0; i < kVoiceCount; ++i) {
        TSlot& slot = FSlots[i];
        if (slot.Busy) continue;
        slot.Busy = true;
        // The generation wraps within the mask and skips 0, so every handle is at least 257 and
        // never equals the 0 that means "none free".
        slot.Generation = (slot.Generation + 1) & kGenerationMask;
        if (slot.Generation == 0) slot.Generation = 1;
        // Each start draws its own seed, so a run of notes renders the same every time.
        FSeed = FSeed * 1664525u + 1013904223u;
        TVoiceStart start;
        start.Velocity = velocity;
        start.TransposeCents = transposeCents;
        start.Seed = FSeed;
        slot.Voice->Start(FParams.data(), FRate, start);
        return static_cast<int32_t>(slot.Generation << kSlotBits | static_cast<uint32_t>(i + 1));
    }
    return 0;
}

TDrumEngine::TSlot* TDrumEngine::Find(int32_t handle) {
    if (handle <= 0) return nullptr;
    // Slot bits of 0 give -1, and values 65..255 give an index of at least 64; both are refused.
    const int index = (handle & ((1 << kSlotBits) - 1)) - 1;
    if (index < 0 || index >= kVoiceCount) return nullptr;
    TSlot& slot = FSlots[index];
    // After EndVoice the slot is no longer busy, and after a restart its generation has moved on;
    // either way an older handle matches nothing.
    if (!slot.Busy || slot.Generation != static_cast<uint32_t>(handle) >> kSlotBits) return nullptr;
    return &slot;
}

void TDrumEngine::ReleaseVoice(int32_t handle) {
    // The slot stays busy while the voice releases, until EndVoice frees it.
    if (TSlot* slot = Find(handle)) slot->Voice->Release();
}

void TDrumEngine::EndVoice(int32_t handle) {
    if (TSlot* slot = Find(handle)) slot->Busy = false;
}

bool TDrumEngine::RenderVoice(int32_t handle, float* out, int count) {
    // With no frames to write, this only reports state; an unknown handle counts as finished.
    if (count <= 0) return Find(handle) == nullptr || Find(handle)->Voice->Finished();
    TSlot* slot = Find(handle);
    if (!slot) {
        FOps.Zero(out, count);
        return true;
    }
    return slot->Voice->Render(out, count, FOps);
}

int TDrumEngine::ActiveVoices() const {
    int n = 0;
    for (const auto& slot : FSlots) n += slot.Busy ? 1 : 0;
    return n;
}
