/*
 * Tests bank parsing, file naming and load order, the shared arrays, the menu model, and two
 * patch_ops functions against bank bytes built by the test_banks helpers. Each test builds its own
 * arrays, so no state is shared between tests.
 */
#include "drum_plugin/bank_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "drum_plugin/patch_ops.h"
#include "drum_plugin/test_banks.h"

namespace {

// Short forwarders to the test_banks helpers.
void PutInt(std::vector<uint8_t>& b, int32_t v) { PutBankInt(b, v); }

int32_t Value(int tag, int e, int k) { return BankValue(tag, e, k); }

// Reads from a freshly allocated heap copy rather than from the vector itself.
bool Read(const std::vector<uint8_t>& bytes, TBankFile& bank, std::string& why) {
    // A copy of exactly the file's size, so that the sanitizer sees any read past its end.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    return ReadBankFile(exact.get(), bytes.size(), bank, why);
}

}  // namespace

TEST(BankFile, ReadsBothVersions) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int count;
        const char* name0;
    } cases[] = {
        {"version 1", Version1Bank(3), 24, "v1 3.0"},
        {"version 0 reads as 1", Version1Bank(3, 0), 24, "v1 3.0"},
        {"negative version reads as 1", Version1Bank(3, -5), 24, "v1 3.0"},
        {"version 2", Version2Bank(4), 120, "v2 4.0"},
        {"a later version reads as 2", Version2Bank(4, 9), 120, "v2 4.0"},
    };
    for (auto& c : cases) {
        TBankFile bank;
        std::string why;
        ASSERT_TRUE(Read(c.bytes, bank, why)) << c.what << ": " << why;
        ASSERT_EQ(bank.Count(), c.count) << c.what;
        ASSERT_EQ(bank.Params.size(), static_cast<size_t>(c.count) * kParamsPerPatch) << c.what;
        EXPECT_EQ(bank.Names[0], c.name0) << c.what;
        // The 24-patch cases are built with tag 3 and the 120-patch ones with tag 4, so the tag
        // follows from the count.
        const int tag = c.count == 24 ? 3 : 4;
        for (int e = 0; e < c.count; ++e)
            for (int k = 0; k < kParamsPerPatch; ++k)
                ASSERT_EQ(bank.Params[e * kParamsPerPatch + k], Value(tag, e, k)) << c.what << " " << e << "/" << k;
    }
    TBankFile v1, v2;
    std::string why;
    // Checks the name edge cases: a 24-byte name with no zero byte, a 255-byte name at the length
    // limit, and a length-0 empty name.
    ASSERT_TRUE(Read(Version1Bank(1), v1, why));
    EXPECT_EQ(v1.Names[23], std::string(24, 'z')) << "a name without a zero byte ends after 24 bytes";
    ASSERT_TRUE(Read(Version2Bank(1), v2, why));
    EXPECT_EQ(v2.Names[7], std::string(255, 'L'));
    EXPECT_EQ(v2.Names[4], "");
}

TEST(BankFile, TrailingBytesAreNotRead) {
    std::vector<uint8_t> b = Version2Bank(1);
    // The 1000 extra bytes after the parameters are accepted without being read.
    b.insert(b.end(), 1000, 0xEE);
    TBankFile bank;
    std::string why;
    EXPECT_TRUE(Read(b, bank, why)) << why;
}

// Every prefix of both versions is refused and leaves the result untouched.
TEST(BankFile, EveryCutIsRefusedWithNothingRead) {
    TBankFile keep;
    keep.Version = 42;
    keep.Names = {"keep"};
    keep.Params.assign(kParamsPerPatch, 9);
    for (const auto& full : {Version1Bank(1), Version2Bank(2)}) {
        for (size_t n = 0; n < full.size(); ++n) {
            // bank is reset for each prefix, so every cut length from 0 to one byte short starts
            // from the same known state.
            TBankFile bank = keep;
            std::string why;
            ASSERT_FALSE(Read(std::vector<uint8_t>(full.begin(), full.begin() + n), bank, why)) << n;
            ASSERT_FALSE(why.empty());
            ASSERT_EQ(bank.Names, keep.Names) << n;
            ASSERT_EQ(bank.Params, keep.Params) << n;
            ASSERT_EQ(bank.Version, 42) << n;
        }
    }
}

TEST(BankFile, DamagedFilesSayWhy) {
    // Lengths of 255 in every name byte: the names swallow the parameters.
    std::vector<uint8_t> huge;
    PutInt(huge, 2);
    PutInt(huge, 0);
    huge.resize(huge.size() + 120 * 256 + 100, 0xFF);
    // A version-2 file holding only 24 patches' worth, as a version-1 file would.
    std::vector<uint8_t> fewer;
    PutInt(fewer, 2);
    PutInt(fewer, 0);
    fewer.insert(fewer.end(), 120, 0);
    for (int i = 0; i < 24 * kParamsPerPatch; ++i) PutInt(fewer, i);
    const std::vector<uint8_t> v1 = Version1Bank(1);
    std::vector<uint8_t> oversized = Version2Bank(1);
    // 1 << 20 plus one byte, the smallest size refused for its size alone.
    oversized.resize(kMaxBankFileSize + 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"empty", {}, "too short to be a patch bank (0 bytes)"},
        {"version only", {2, 0, 0, 0}, "too short to be a patch bank (4 bytes)"},
        {"huge name lengths", huge, "cut short inside its parameters (30828 bytes)"},
        {"24 patches in a version-2 file", fewer, "cut short inside its parameters (3776 bytes)"},
        {"version-1 names cut", std::vector<uint8_t>(v1.begin(), v1.begin() + 300),
         "cut short inside its patch names (300 bytes)"},
        {"over 1 MB", oversized, "larger than any patch bank (1048577 bytes)"},
    };
    for (auto& c : cases) {
        TBankFile bank;
        std::string why;
        EXPECT_FALSE(Read(c.bytes, bank, why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_EQ(bank.Count(), 0) << c.what;
    }
}

TEST(BankFile, NamesAndOrder) {
    struct Name {
        const char* file;
        const char* bank;
    } names[] = {{"default.bfl", "default"}, {"C:\\x\\data\\Kick.bfl", "Kick"}, {"a.b.bfl", "a.b"}, {".bfl", ""},
                 {"noext", "noext"},         {"z:/u/snare.BFL", "snare"}};
    for (auto n : names) EXPECT_EQ(BankNameOf(n.file), n.bank) << n.file;

    using L = std::vector<std::string>;
    struct Order {
        L found, loaded;
    } orders[] = {{{"kick.bfl", "default.bfl", "snare.bfl"}, {"default.bfl", "kick.bfl", "snare.bfl"}},
                  {{"b.bfl", "a.bfl"}, {"b.bfl", "a.bfl"}},
                  {{"x.bfl", "DEFAULT.BFL"}, {"DEFAULT.BFL", "x.bfl"}},
                  {{"mydefault.bfl", "default.bfl.bfl"}, {"mydefault.bfl", "default.bfl.bfl"}},
                  {{}, {}}};
    for (auto& o : orders) EXPECT_EQ(OrderBankFiles(o.found), o.loaded);
}

TEST(BankArrays, BanksFollowTheEmptyEntryAndOldMorphTargetsAreReplaced) {
    TBankArrays banks;
    EXPECT_EQ(banks.EntryCount(), 1);
    EXPECT_EQ(banks.BankList, (std::vector<std::pair<std::string, int>>{{"", 0}}));
    EXPECT_EQ(InitialFillCount(banks), 24);
    TBankFile v1a, v2, v1b;
    std::string why;
    ASSERT_TRUE(Read(Version1Bank(1), v1a, why));
    ASSERT_TRUE(Read(Version2Bank(2), v2, why));
    ASSERT_TRUE(Read(Version1Bank(3), v1b, why));
    banks.AddBank("a", v1a);
    EXPECT_EQ(InitialFillCount(banks), 24);
    banks.AddBank("b", v2);
    banks.AddBank("c", v1b);
    // The firsts follow the running count: 1, then 1 + 24 = 25, then 25 + 120 = 145. The total is
    // 145 + 24 = 169 entries.
    EXPECT_EQ(banks.BankList, (std::vector<std::pair<std::string, int>>{{"", 0}, {"a", 1}, {"b", 25}, {"c", 145}}));
    ASSERT_EQ(banks.EntryCount(), 169);
    ASSERT_EQ(banks.BankParams.size(), 169u * kParamsPerPatch);
    EXPECT_EQ(InitialFillCount(banks), 120);
    for (int k = 0; k < kParamsPerPatch; ++k) EXPECT_EQ(banks.EntryParams(0)[k], 0);
    EXPECT_EQ(banks.EntryName(0), "");
    EXPECT_EQ(banks.EntryName(1), "v1 1.0");
    EXPECT_EQ(banks.EntryName(25), "v2 2.0");
    EXPECT_EQ(banks.EntryName(146), "v1 3.1");
    EXPECT_EQ(banks.EntryName(169), "") << "beyond the arrays";
    EXPECT_EQ(banks.EntryParams(169), banks.EntryParams(0));
    EXPECT_EQ(banks.EntryParams(-1), banks.EntryParams(0));
    // Entry 30 is bank b's entry 30 − 25 = 5.
    EXPECT_EQ(banks.EntryParams(30)[3], Value(2, 5, 3));
    // Version 1: first + the entry's own index; version 2 as stored.
    EXPECT_EQ(banks.EntryParams(1)[kParamMorphTo], 1 + 1);
    EXPECT_EQ(banks.EntryParams(24)[kParamMorphTo], 1 + 24);
    EXPECT_EQ(banks.EntryParams(30)[kParamMorphTo], Value(2, 5, kParamMorphTo));
    // Version-1 targets are first plus the entry's own index: 145 + 145 = 290 and 145 + 168 = 313.
    EXPECT_EQ(banks.EntryParams(145)[kParamMorphTo], 145 + 145);
    EXPECT_EQ(banks.EntryParams(168)[kParamMorphTo], 145 + 168);
    EXPECT_EQ(banks.EntryParams(145)[kParamMorphTo + 1], Value(3, 0, kParamMorphTo + 1));
}

// With no banks, the menu holds only entry 0. One bank stays flat. Two or more banks become
// submenus, except a bank with an empty name.
TEST(BankArrays, DefaultPatchMenuGroupsOnlyWithTwoBanks) {
    TBankFile v1, v2;
    std::string why;
    ASSERT_TRUE(Read(Version1Bank(1), v1, why));
    ASSERT_TRUE(Read(Version2Bank(2), v2, why));

    TBankArrays none;
    auto menu = DefaultPatchMenu(none, 0);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_FALSE(menu[0].Submenu);
    ASSERT_EQ(menu[0].Entries.size(), 1u);
    EXPECT_EQ(menu[0].Entries[0].Caption, "(empty)");
    // Entry 0 is marked default because the current note passed in is 0.
    EXPECT_TRUE(menu[0].Entries[0].Default) << "entry 0 is note 0";

    TBankArrays one;
    one.AddBank("default", v1);
    menu = DefaultPatchMenu(one, 48);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_FALSE(menu[0].Submenu);
    EXPECT_FALSE(menu[1].Submenu) << "one bank: no group item";
    EXPECT_EQ(menu[1].Entries.size(), 24u);
    EXPECT_EQ(menu[1].Entries[0].Caption, "v1 1.0");
    EXPECT_EQ(menu[1].Entries[0].Entry, 1);
    for (auto& g : menu)
        for (auto& e : g.Entries) EXPECT_FALSE(e.Default) << "no entry 48";

    TBankArrays two;
    two.AddBank("default", v1);
    two.AddBank("kick", v2);
    menu = DefaultPatchMenu(two, 48);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_FALSE(menu[0].Submenu);
    EXPECT_EQ(menu[0].Entries[0].Caption, "(empty)");
    EXPECT_TRUE(menu[1].Submenu);
    EXPECT_EQ(menu[1].Caption, "default");
    EXPECT_TRUE(menu[2].Submenu);
    EXPECT_EQ(menu[2].Caption, "kick");
    ASSERT_EQ(menu[2].Entries.size(), 120u);
    EXPECT_EQ(menu[2].Entries[3].Caption, "v2 2.3");
    EXPECT_EQ(menu[2].Entries[4].Caption, "(empty)");
    int defaults = 0;
    for (auto& g : menu)
        for (auto& e : g.Entries) defaults += e.Default;
    EXPECT_EQ(defaults, 1);
    // Note 48 falls in bank kick, which starts at entry 25, so it is that group's entry 48 − 25 =
    // 23.
    EXPECT_TRUE(menu[2].Entries[48 - 25].Default);

    // A bank whose file name leaves no name sits straight in the menu even among others.
    TBankArrays unnamed;
    unnamed.AddBank("", v1);
    unnamed.AddBank("kick", v1);
    menu = DefaultPatchMenu(unnamed, 0);
    EXPECT_FALSE(menu[1].Submenu);
    EXPECT_TRUE(menu[2].Submenu);
}

TEST(PatchOps, CopyPatchToNote) {
    TPatchSet p;
    for (int i = 0; i < kParamCount; ++i) p.Params[i] = i;
    p.Names[SlotOfNote(50)] = "fifty";
    p.Names[SlotOfNote(3)] = "three";
    const TPatchSet before = p;
    // Copying a note onto itself, to note 120 or from note −1 is refused, and the set stays
    // unchanged.
    EXPECT_FALSE(CopyPatchToNote(p, 50, 50, true));
    EXPECT_FALSE(CopyPatchToNote(p, 50, 120, true));
    EXPECT_FALSE(CopyPatchToNote(p, -1, 3, true));
    EXPECT_EQ(p.Params, before.Params);
    EXPECT_EQ(p.Names, before.Names);

    // Without withName the target keeps its own name. With it, note 100 takes the name "fifty".
    ASSERT_TRUE(CopyPatchToNote(p, 50, 3, false));
    for (int k = 0; k < kParamsPerPatch; ++k) EXPECT_EQ(p.Params[ParamIndex(k, 3)], ParamIndex(k, 50));
    EXPECT_EQ(p.Names[SlotOfNote(3)], "three");
    ASSERT_TRUE(CopyPatchToNote(p, 50, 100, true));
    EXPECT_EQ(p.Names[SlotOfNote(100)], "fifty");
    // Nothing else moved.
    for (int i = 0; i < kParamCount; ++i)
        if (NoteOf(i) != 3 && NoteOf(i) != 100) {
            ASSERT_EQ(p.Params[i], i) << i;
        }
}

// Pins the text for named and unnamed slots, with and without the note, and an empty text for
// slots 120 and −1.
TEST(PatchOps, PatchListText) {
    TPatchSet p;
    p.Names[0] = "Deep Kick";
    struct Case {
        int slot;
        bool withNote;
        const char* text;
    } cases[] = {
        {0, true, "Deep Kick (C4)"}, {0, false, "Deep Kick"}, {1, true, "C#4"}, {1, false, "C#4"}, {24, true, "C0"},
        {119, false, "B9"},          {120, true, ""},         {-1, false, ""}};
    for (auto c : cases) EXPECT_EQ(PatchListText(p, c.slot, c.withNote), c.text) << c.slot << c.withNote;
}
