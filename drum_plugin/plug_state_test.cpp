/*
 * Tests the state record against itself: random patch sets must come back unchanged, and long
 * names must be cut. A hand-built version-1 record must spread over five octaves, and bad or short
 * records must give the expected TStateLoad.
 */
#include "drum_plugin/plug_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

TPatchSet RandomPatches(unsigned seed) {
    std::mt19937 rng(seed);
    TPatchSet p;
    p.CurrentNote = static_cast<int32_t>(rng() % kNoteCount);
    for (int32_t& v : p.Params) v = static_cast<int32_t>(rng());
    // Every third slot, starting with slot 0, gets an empty name, so zero-length names are
    // exercised too.
    for (size_t s = 0; s < p.Names.size(); ++s) p.Names[s] = s % 3 ? "patch " + std::to_string(rng() % 1000) : "";
    return p;
}

std::vector<uint8_t> Saved(const TPatchSet& p) {
    TMemorySink sink;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(SaveState(p, sink));
    return sink.Bytes;
}

TStateLoad Load(const std::vector<uint8_t>& bytes, TPatchSet& out) {
    TMemorySource source(bytes.data(), bytes.size());
    return LoadState(source, out);
}

void PutInt(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A version-1 state: 24 patches whose every parameter says its slot, named "old<slot>".
std::vector<uint8_t> Version1State(int32_t currentNote) {
    std::vector<uint8_t> b;
    PutInt(b, 1);
    PutInt(b, currentNote);
    for (int s = 0; s < 24; ++s) {
        char name[24] = {};
        std::snprintf(name, sizeof name, "old%d", s);
        b.insert(b.end(), name, name + 24);
    }
    for (int s = 0; s < 24; ++s)
        for (int k = 0; k < kParamsPerPatch; ++k) PutInt(b, k == kParamMorphTo ? s : 1000 * s + k);
    return b;
}

}  // namespace

TEST(PlugState, SavesAndLoadsEveryValue) {
    TPatchSet p = RandomPatches(1);
    std::vector<uint8_t> bytes = Saved(p);
    size_t names = 0;
    for (auto& n : p.Names) names += 1 + n.size();
    // Eight header bytes, one length byte plus the text for each name, and four bytes per
    // parameter.
    EXPECT_EQ(bytes.size(), 8 + names + 4 * kParamCount);
    TPatchSet q;
    ASSERT_EQ(Load(bytes, q), TStateLoad::Loaded);
    EXPECT_EQ(q.CurrentNote, p.CurrentNote);
    EXPECT_EQ(q.Params, p.Params);
    EXPECT_EQ(q.Names, p.Names);
}

TEST(PlugState, LongNamesAreCutTo254Bytes) {
    TPatchSet p;
    // 300 bytes must be cut to 254; exactly 254 must pass unchanged.
    p.Names[5] = std::string(300, 'x');
    p.Names[6] = std::string(254, 'y');
    TPatchSet q;
    ASSERT_EQ(Load(Saved(p), q), TStateLoad::Loaded);
    EXPECT_EQ(q.Names[5], std::string(254, 'x'));
    EXPECT_EQ(q.Names[6], p.Names[6]);
}

TEST(PlugState, Version1SpreadsItsTwoOctavesOverFive) {
    TPatchSet q;
    ASSERT_EQ(Load(Version1State(5), q), TStateLoad::Loaded);
    // Current note 5 plus 48.
    EXPECT_EQ(q.CurrentNote, 53);
    for (int note = 0; note < kNoteCount; ++note) {
        // For note 77: 77 % 24 = 5, so it must hold old slot 5's values.
        int s = note % 24;
        int slot = SlotOfNote(note);
        EXPECT_EQ(q.Names[slot], "old" + std::to_string(s)) << note;
        EXPECT_EQ(q.Params[ParamIndex(7, note)], 1000 * s + 7) << note;
        // The morph target became the note of the old slot, for every copy.
        EXPECT_EQ(q.Params[ParamIndex(kParamMorphTo, note)], 48 + s) << note;
    }
}

TEST(PlugState, RefusesWhatItCannotTake) {
    std::vector<uint8_t> good = Saved(RandomPatches(2));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        TStateLoad want;
    };
    auto withNote = [&](int32_t note) {
        auto b = good;
        // Overwrites the current-note field at bytes 4..7 of a good record.
        std::memcpy(&b[4], &note, 4);
        return b;
    };
    std::vector<uint8_t> later;
    PutInt(later, 3);
    std::vector<uint8_t> old = Version1State(0);
    // 0x7FFFFFFF and INT32_MIN test the range checks at the extremes; a version-1 note of 72 would
    // become 120 after the shift.
    std::vector<Case> cases = {
        {"empty", {}, TStateLoad::Refused},
        {"version only", {2, 0, 0, 0}, TStateLoad::Refused},
        {"later version", later, TStateLoad::Ignored},
        {"note 120", withNote(120), TStateLoad::Refused},
        {"note -1", withNote(-1), TStateLoad::Refused},
        {"note huge", withNote(0x7FFFFFFF), TStateLoad::Refused},
        {"version-1 note 72", Version1State(72), TStateLoad::Refused},
        {"version-1 note most negative", Version1State(INT32_MIN), TStateLoad::Refused},
        {"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1), TStateLoad::Refused},
        {"version-1 short", std::vector<uint8_t>(old.begin(), old.end() - 4), TStateLoad::Refused},
    };
    for (auto& c : cases) {
        TPatchSet out;
        EXPECT_EQ(Load(c.bytes, out), c.want) << c.what;
    }
}

TEST(PlugState, EveryShortPrefixIsRefused) {
    std::vector<uint8_t> good = Saved(RandomPatches(3));
    // Every length up to 2000, then every 97th byte, up to but never including the whole record.
    for (size_t n = 0; n < good.size(); n += (n < 2000 ? 1 : 97)) {
        std::vector<uint8_t> prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        TPatchSet out;
        // Any prefix lacks bytes, even one that ends exactly between fields, and must be refused.
        ASSERT_EQ(Load(prefix, out), TStateLoad::Refused) << n;
    }
}
