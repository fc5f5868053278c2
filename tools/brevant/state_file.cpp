/*
 * Serialises a SavedState into a fixed little-endian byte layout and reads it back. EncodeState
 * appends the magic, version, scalar fields, onset count, agent block and onset records in that
 * order, and DecodeState checks the same layout field by field before it fills a fresh state. The
 * Put/Get helpers fix the byte order with shifts, and floats travel as their raw 32-bit patterns
 * through memcpy. Because of this, a file reads the same on hosts of either endianness.
 */
#include "tools/brevant/state_file.h"

#include <cmath>
#include <cstring>

namespace brevant_cli {

namespace {

constexpr char kMagic[8] = {'B', 'R', 'V', 'S', 'T', 'A', 'T', 'E'};
constexpr std::uint32_t kVersion = 1;
// The magic, five 32-bit words (version, rate, tempo, exponent, count) and the agent block; this
// is the exact size of a valid file with zero onsets.
constexpr std::size_t kHeader = 8 + 4 * 5 + BREVANT_AGENT_BLOCK_SIZE;

void PutU32(std::vector<unsigned char>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutF32(std::vector<unsigned char>& b, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(b, v);
}
std::uint32_t GetU32(const unsigned char* p) {
    // p[3] is widened to unsigned before the 24-bit shift, so a top byte of 0x80 or more does not
    // shift into the sign bit of int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
float GetF32(const unsigned char* p) {
    const std::uint32_t v = GetU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace

std::vector<unsigned char> EncodeState(const SavedState& s) {
    std::vector<unsigned char> b(kMagic, kMagic + 8);
    PutU32(b, kVersion);
    PutU32(b, static_cast<std::uint32_t>(s.sampleRate));
    PutF32(b, s.tempo);
    PutF32(b, s.exponent);
    // The count is written before the agent block but the records after it, and DecodeState reads
    // them back in that same order.
    PutU32(b, static_cast<std::uint32_t>(s.onsets.size()));
    // The agent block is nine 32-bit fields per agent: store each little-endian.
    for (int i = 0; i < BREVANT_AGENT_BLOCK_SIZE; i += 4) {
        std::uint32_t v;
        std::memcpy(&v, s.agents + i, 4);
        PutU32(b, v);
    }
    for (const BrevantEventRecord& r : s.onsets) {
        // Each onset is 16 bytes: the position as a u32, then three floats; a negative position
        // wraps here and returns through the int32 cast in DecodeState.
        PutU32(b, static_cast<std::uint32_t>(r.position));
        PutF32(b, r.value);
        PutF32(b, r.aux1);
        PutF32(b, r.aux2);
    }
    return b;
}

bool DecodeState(const std::vector<unsigned char>& bytes, SavedState* s, std::string* error) {
    // error must point to a string; *s is assigned only on success, so a failed decode leaves the
    // caller's state untouched.
    auto fail = [error](const char* why) {
        *error = why;
        return false;
    };
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, 8) != 0) return fail("not an analysis state file");
    const unsigned char* p = bytes.data() + 8;
    if (GetU32(p) != kVersion) return fail("unsupported state file version");
    SavedState out;
    out.sampleRate = static_cast<std::int32_t>(GetU32(p + 4));
    out.tempo = GetF32(p + 8);
    out.exponent = GetF32(p + 12);
    const std::uint32_t count = GetU32(p + 16);
    p += 20;
    if (out.sampleRate < BREVANT_MIN_SAMPLE_RATE) return fail("state file has a sample rate below 11025 Hz");
    if (!std::isfinite(out.tempo) || out.tempo < 0.0f || !std::isfinite(out.exponent))
        return fail("state file holds an invalid tempo or exponent");
    // The body must be exactly count 16-byte records: with count 3 only kHeader+48 bytes pass,
    // while +47 or +49 are refused; this runs before resize, so a corrupt count cannot trigger a
    // huge allocation.
    if ((bytes.size() - kHeader) / 16 != count || (bytes.size() - kHeader) % 16 != 0)
        return fail("state file is truncated or has trailing bytes");
    for (int i = 0; i < BREVANT_AGENT_BLOCK_SIZE; i += 4) {
        const std::uint32_t v = GetU32(p + i);
        std::memcpy(out.agents + i, &v, 4);
    }
    p += BREVANT_AGENT_BLOCK_SIZE;
    out.onsets.resize(count);
    for (std::uint32_t i = 0; i < count; ++i, p += 16)
        out.onsets[i] =
            BrevantEventRecord{static_cast<std::int32_t>(GetU32(p)), GetF32(p + 4), GetF32(p + 8), GetF32(p + 12)};
    *s = std::move(out);
    return true;
}

}  // namespace brevant_cli
