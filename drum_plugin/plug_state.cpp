/*
 * Converts a patch set to and from the little-endian state record. SaveState builds the whole
 * record in memory and hands it to the sink in one Write. LoadState reads the version and the
 * current note, then hands the rest to the reader for that version. Last, it checks that the
 * current note names a patch. A source may give fewer bytes than asked, and any short read refuses
 * the record.
 */
#include "drum_plugin/plug_state.h"

#include <algorithm>
#include <cstring>

#include "drum_plugin/patch_ops.h"

namespace {

constexpr int kOldPatches = 24;
constexpr size_t kOldNameSize = 24;

// A short read counts as failure, so a truncated record never yields a partial field.
bool ReadAll(TStateSource& source, void* buffer, size_t count) { return source.Read(buffer, count) == count; }

bool ReadInt(TStateSource& source, int32_t& value) {
    uint8_t b[4];
    if (!ReadAll(source, b, 4)) return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool ReadInts(TStateSource& source, int32_t* values, size_t count) {
    std::vector<uint8_t> bytes(count * 4);
    if (!ReadAll(source, bytes.data(), bytes.size())) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* b = &bytes[i * 4];
        values[i] = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    return true;
}

void PutInt(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

bool LoadVersion2(TStateSource& source, TPatchSet& result) {
    for (std::string& name : result.Names) {
        uint8_t length;
        if (!ReadAll(source, &length, 1)) return false;
        // Any length from 0 to 255 is taken, so a 255-byte name loads whole even though SaveState
        // writes at most 254.
        name.assign(length, '\0');
        if (length > 0 && !ReadAll(source, name.data(), length)) return false;
    }
    return ReadInts(source, result.Params.data(), kParamCount);
}

bool LoadVersion1(TStateSource& source, TPatchSet& result) {
    char names[kOldPatches][kOldNameSize];
    if (!ReadAll(source, names, sizeof names)) return false;
    if (!ReadInts(source, result.Params.data(), kOldPatches * kParamsPerPatch)) return false;
    for (int slot = 0; slot < kOldPatches; ++slot) {
        const char* n = names[slot];
        // strnlen stops at the first NUL or at 24, so a full 24-byte field needs no terminator.
        result.Names[slot].assign(n, strnlen(n, kOldNameSize));
        // Old states stored the morph target as a slot of the two octaves.
        int32_t& morph = result.Params[slot * kParamsPerPatch + kParamMorphTo];
        // The unsigned add wraps rather than overflowing on extreme stored values.
        morph = static_cast<int32_t>(static_cast<uint32_t>(morph) + 48u);
    }
    for (int s = 0; s < kOldPatches; ++s)
        for (int note : {s, 24 + s, 72 + s, 96 + s}) CopyPatchToNote(result, 48 + s, note, true);
    // Checked before the shift so that adding 48 cannot overflow: -48..71 become 0..119, and a
    // stored 72 is refused.
    if (result.CurrentNote < -48 || result.CurrentNote >= kNoteCount - 48) return false;
    result.CurrentNote += 48;
    return true;
}

}  // namespace

size_t TMemorySource::Read(void* buffer, size_t count) {
    // FPos never passes FSize, so at the end this gives 0 and the reader sees a short read.
    size_t n = std::min(count, FSize - FPos);
    if (n > 0) std::memcpy(buffer, FData + FPos, n);
    FPos += n;
    return n;
}

bool TMemorySink::Write(const void* buffer, size_t count) {
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    Bytes.insert(Bytes.end(), b, b + count);
    return true;
}

bool SaveState(const TPatchSet& patches, TStateSink& sink) {
    std::vector<uint8_t> out;
    out.reserve(8 + kNoteCount * 16 + kParamCount * 4);
    PutInt(out, kStateVersion);
    PutInt(out, patches.CurrentNote);
    for (const std::string& name : patches.Names) {
        // Capped at 254 so the count fits the single length byte.
        size_t n = std::min(name.size(), kMaxStoredName);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    }
    for (int32_t v : patches.Params) PutInt(out, v);
    return sink.Write(out.data(), out.size());
}

TStateLoad LoadState(TStateSource& source, TPatchSet& result) {
    int32_t version;
    if (!ReadInt(source, version)) return TStateLoad::Refused;
    // Checked before result is touched, so a later version leaves the caller's patch set as it
    // was.
    if (version > kStateVersion) return TStateLoad::Ignored;
    result = TPatchSet{};
    if (!ReadInt(source, result.CurrentNote)) return TStateLoad::Refused;
    // Exactly 2 uses the current layout; every lower version, zero and negatives included, goes to
    // the version-1 reader.
    if (version == kStateVersion ? !LoadVersion2(source, result) : !LoadVersion1(source, result))
        return TStateLoad::Refused;
    // Checked after the version-1 move: the note must name a patch.
    if (result.CurrentNote < 0 || result.CurrentNote >= kNoteCount) return TStateLoad::Refused;
    return TStateLoad::Loaded;
}
