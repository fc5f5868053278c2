/*
 * Tests the sorted string list, the in-memory settings classes, name routing in TRegSettings, and
 * the TMySettings layout in an in-memory registry. The store tests seed and inspect
 * TMemorySettingsRegistry directly with Put, Find and HasKey. That pins down both what Save writes
 * and what Load accepts.
 */
#include "download_manager/memory_settings_registry.h"
#include "download_manager/settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies the list's strings in order so whole lists can be compared with EXPECT_EQ.
std::vector<std::string> Texts(const TAbcStringlist& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i) out.push_back(l.Strings(i));
    return out;
}

TEST(AbcStringlist, AddSortedKeepsOrdinalOrderWithDuplicates) {
    TAbcStringlist l;
    l.CaseFolding = false;
    // Lower case sorts after upper case byte-wise; a byte above 0x7F sorts last.
    for (const char* s : {"b", "B", "a", "c", "b", "\xC4", "A"}) l.AddSorted(s);
    EXPECT_EQ(Texts(l), (std::vector<std::string>{"A", "B", "a", "b", "b", "c", "\xC4"}));
    // An empty string is refused with -1 and not added, so the count stays 7.
    EXPECT_EQ(l.AddSorted(""), -1);
    EXPECT_EQ(l.Count(), 7);
    EXPECT_EQ(l.FindSorted("c"), 5);
    EXPECT_EQ(l.FindSorted("C"), -1);
    EXPECT_EQ(l.FindSorted("zz"), -1);
    EXPECT_EQ(l.FindSorted(""), -1);
    // "b" is stored twice, so the search may land on either copy.
    int b = l.FindSorted("b");
    EXPECT_TRUE(b == 3 || b == 4);
}

TEST(AbcStringlist, CaseFoldingStoresAndSearchesUpperCase) {
    TAbcStringlist l;  // folding is on after construction
    int dummy;
    // Returns the index of the inserted entry like AddSorted, and the object pointer is kept with
    // that entry.
    EXPECT_EQ(l.AddSortedObject("beta", &dummy), 0);
    // "ALPHA" sorts before "BETA", so it goes to index 0 and pushes "BETA" to index 1.
    EXPECT_EQ(l.AddSorted("Alpha"), 0);
    EXPECT_EQ(Texts(l), (std::vector<std::string>{"ALPHA", "BETA"}));
    EXPECT_EQ(FindSorted(l, "bEtA"), 1);
    EXPECT_EQ(l.Objects(1), &dummy);
}

TEST(AbcStringlist, ReturnedIndexIsTheInsertedEntry) {
    TAbcStringlist l;
    l.CaseFolding = false;
    const char* seq[] = {"m", "c", "x", "a", "d", "z", "b", "y", "m", "n"};
    for (const char* s : seq) {
        int i = l.AddSorted(s);
        ASSERT_GE(i, 0);
        EXPECT_EQ(l.Strings(i), s);
        // After every insertion the whole list is checked for non-decreasing order, not only the
        // new entry.
        for (int k = 1; k < l.Count(); ++k) EXPECT_LE(l.Strings(k - 1), l.Strings(k));
    }
}

TEST(Settings, DeclaringAgainReturnsTheSameSettingOrNone) {
    TCustomSettings s;
    TSetting* a = s.AddSetting("Speed", skInt);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(s.AddSetting("Speed", skInt), a);
    EXPECT_EQ(s.AddSetting("SPEED", skInt), a);  // the name check ignores case
    EXPECT_EQ(s.AddSetting("Speed", skBool), nullptr);
    // Kinds 10 and 0 fall outside 1-9, so nothing is created and only "Speed" stays in Names.
    EXPECT_EQ(s.AddSetting("Other", static_cast<TSettingKind>(10)), nullptr);
    EXPECT_EQ(s.AddSetting("Other", static_cast<TSettingKind>(0)), nullptr);
    EXPECT_EQ(s.Names().Count(), 1);

    EXPECT_TRUE(s.DeclareInt("Speed", 9));
    EXPECT_FALSE(s.DeclareBool("Speed", true));
    EXPECT_EQ(s.Names().Count(), 1);
    // Declaring again, in any case, changes the default but keeps the value held.
    s.SetInt("Speed", 5);
    EXPECT_TRUE(s.DeclareInt("SPEED", 11));
    EXPECT_EQ(s.GetInt("Speed"), 5);
    EXPECT_EQ(a->GetDefaultInt(""), 11);

    EXPECT_TRUE(s.DeclareRecordList("Rec"));
    EXPECT_TRUE(s.DeclareRecordInt("Rec", "F", 3));
    EXPECT_TRUE(s.DeclareRecordInt("Rec", "F", 4));
    EXPECT_FALSE(s.DeclareRecordString("Rec", "F", "x"));
    // Fails because "Speed" is an int setting, not a record list.
    EXPECT_FALSE(s.DeclareRecordInt("Speed", "F", 1));  // not a record list
    EXPECT_FALSE(s.DeclareRecordInt("Nope", "F", 1));
    // Record fields are limited to the scalar kinds.
    EXPECT_EQ(s.AddRecordField("Rec", "G", skRecordList), nullptr);
}

TEST(Settings, UndeclaredNamesReadEmptyAndIgnoreWrites) {
    TCustomSettings s;
    s.DeclareInt("Known", 5);
    s.SetInt("Unknown", 7);
    s.SetBool("Unknown", true);
    s.SetRecordInt("Unknown", "F", 1, 0);
    EXPECT_EQ(s.GetInt("Unknown"), 0);
    EXPECT_FALSE(s.GetBool("Unknown"));
    EXPECT_EQ(s.GetCount("Unknown"), 0);
    EXPECT_EQ(s.GetRecordString("Unknown", "F", 0), "");
    EXPECT_EQ(s.GetInt("known"), 0);  // case-sensitive by default
    EXPECT_EQ(s.GetInt("Known"), 5);
    EXPECT_EQ(s.GetCount("Known"), 1);
    s.SetCaseInsensitive(true);
    s.DeclareInt("Later", 1);
    EXPECT_EQ(s.GetInt("LATER"), 1);
    s.ClearSettings();
    // After ClearSettings "Known" is undeclared, so it reads 0 instead of its default 5.
    EXPECT_EQ(s.GetInt("Known"), 0);
    EXPECT_EQ(s.Names().Count(), 0);
}

TEST(Settings, ListsClampGrowWithDefaultsAndDelete) {
    TCustomSettings s;
    s.DeclareList("Ints", skIntList);
    s.FindSetting("Ints")->SetDefaultInt("", 42);
    // Each asked count is applied in turn, and the expected column shows the clamp to 0..65536.
    struct Case {
        int asked, expected;
    } cases[] = {{3, 3}, {-5, 0}, {70000, 65536}, {65536, 65536}, {1, 1}};
    for (auto c : cases) {
        s.SetCount("Ints", c.asked);
        EXPECT_EQ(s.GetCount("Ints"), c.expected) << c.asked;
    }
    TSetting* ints = s.FindSetting("Ints");
    s.SetCount("Ints", 3);
    ints->SetInt(0, "", 1);
    ints->SetInt(2, "", 3);
    ints->SetInt(3, "", 99);  // outside: ignored
    // Items 1 and 2 were appended by SetCount(3), so they start at the list default 42.
    EXPECT_EQ(ints->GetInt(1, ""), 42);
    EXPECT_EQ(ints->GetInt(-1, ""), 42);  // outside: the default
    ints->Delete(1);
    EXPECT_EQ(ints->Count(), 2);
    // Deleting index 1 shifts the former item 2, holding 3, down to index 1.
    EXPECT_EQ(ints->GetInt(1, ""), 3);

    s.DeclareRecordList("R");
    s.DeclareRecordString("R", "Name", "none");
    s.DeclareRecordInt("R", "Size", 7);
    s.SetCount("R", 2);
    s.SetRecordString("R", "Name", "first", 0);
    s.SetRecordInt("R", "Size", 1, 1);
    // Item 1 never had Name set, so it reads the field default "none".
    EXPECT_EQ(s.GetRecordString("R", "Name", 1), "none");
    EXPECT_EQ(s.GetRecordInt("R", "Size", 0), 7);
    EXPECT_EQ(s.GetRecordInt("R", "Name", 0), 0);  // wrong type
    EXPECT_EQ(s.GetRecordString("R", "Missing", 0), "");
    // An index past the end reads "", not the default "none".
    EXPECT_EQ(s.GetRecordString("R", "Name", 5), "");
    s.FindSetting("R")->Delete(0);
    EXPECT_EQ(s.GetCount("R"), 1);
    // Delete(0) removed the first record, so the one with Size 1 is now at index 0.
    EXPECT_EQ(s.GetRecordInt("R", "Size", 0), 1);
    s.SetCount("R", 70000);
    EXPECT_EQ(s.GetCount("R"), 65536);
    s.ClearList("R");
    EXPECT_EQ(s.GetCount("R"), 0);
}

TEST(RegSettings, ResolveKeyRoutesNames) {
    // No registry is needed, because ResolveKey only splits the name.
    TRegSettings s(nullptr, TRegRoot::CurrentUser, "Software\\Base");
    struct Case {
        const char* name;
        TRegRoot root;
        const char* key;
        const char* value;
    } cases[] = {
        {"", TRegRoot::CurrentUser, "Software\\Base", ""},
        {"Auto close", TRegRoot::CurrentUser, "Software\\Base", "Auto close"},
        {"Window\\Left", TRegRoot::CurrentUser, "Software\\Base\\Window", "Left"},
        {"\\Software\\Abs\\V", TRegRoot::CurrentUser, "Software\\Abs", "V"},
        {"\\\\HKLM\\Software\\M\\V", TRegRoot::LocalMachine, "Software\\M", "V"},
        {"\\\\hklm\\Software\\V", TRegRoot::LocalMachine, "Software", "V"},
        {"\\\\HKCU\\Software\\U\\V", TRegRoot::CurrentUser, "Software\\U", "V"},
        {"\\\\Other\\X\\V", TRegRoot::CurrentUser, "X", "V"},
        {"\\\\HKLM", TRegRoot::LocalMachine, "", ""},
    };
    // Cases cover the empty name, relative, absolute, root-prefixed, lower-case and unknown-root
    // names, and a bare root; every one resolves.
    for (auto& c : cases) {
        TResolvedKey k;
        EXPECT_TRUE(s.ResolveKey(c.name, k));
        EXPECT_EQ(k.Root, c.root) << c.name;
        EXPECT_EQ(k.KeyPath, c.key) << c.name;
        EXPECT_EQ(k.ValueName, c.value) << c.name;
    }
}

class MySettingsStore : public ::testing::Test {
protected:
    // A fresh in-memory store for each test, holding typed values that Find returns as a variant.
    std::shared_ptr<TMemorySettingsRegistry> reg = std::make_shared<TMemorySettingsRegistry>();
    const std::string base = "Software\\Quorvane\\Vex Download Manager";
    using V = TMemorySettingsRegistry::Value;
};

TEST_F(MySettingsStore, DefaultsSaveToTheDocumentedLayoutAndLoadBack) {
    TMySettings s(reg);
    // Declared defaults are readable straight after construction, before any Load.
    EXPECT_TRUE(s.GetBool("Add completed"));
    EXPECT_EQ(s.GetInt("Window\\Width"), 340);
    s.Load();  // empty registry: defaults
    EXPECT_EQ(s.GetInt("Window\\Height"), 375);
    EXPECT_EQ(s.GetCount("Downloads"), 0);

    s.SetBool("Auto close", true);
    s.SetInt("Window\\Left", -20);
    s.SetCount("Downloads", 2);
    s.SetRecordString("Downloads", "URL", "http://x/1", 0);
    s.SetRecordInt("Downloads", "Total size", 123456, 1);
    s.Save();

    // A true bool is stored as the integer 1.
    EXPECT_EQ(*reg->Find(TRegRoot::CurrentUser, base, "Auto close"), V(int32_t(1)));
    EXPECT_EQ(*reg->Find(TRegRoot::CurrentUser, base, "Add completed"), V(int32_t(1)));
    EXPECT_EQ(*reg->Find(TRegRoot::CurrentUser, base + "\\Window", "Left"), V(int32_t(-20)));
    EXPECT_EQ(*reg->Find(TRegRoot::CurrentUser, base + "\\Downloads", "Count"), V(int32_t(2)));
    EXPECT_EQ(*reg->Find(TRegRoot::CurrentUser, base + "\\Downloads\\0", "URL"), V(std::string("http://x/1")));
    EXPECT_EQ(*reg->Find(TRegRoot::CurrentUser, base + "\\Downloads\\1", "Total size"), V(int32_t(123456)));
    // Save also writes record fields that were never set, storing their defaults.
    EXPECT_EQ(*reg->Find(TRegRoot::CurrentUser, base + "\\Downloads\\1", "VexPath"), V(std::string()));
    EXPECT_EQ(reg->Find(TRegRoot::CurrentUser, base + "\\Window", "Width") != nullptr, true);

    TMySettings t(reg);
    t.Load();
    EXPECT_TRUE(t.GetBool("Auto close"));
    EXPECT_EQ(t.GetInt("Window\\Left"), -20);
    EXPECT_EQ(t.GetCount("Downloads"), 2);
    EXPECT_EQ(t.GetRecordString("Downloads", "URL", 0), "http://x/1");
    EXPECT_EQ(t.GetRecordInt("Downloads", "Total size", 1), 123456);
}

TEST_F(MySettingsStore, HugeCountClampsAndMissingItemsKeepDefaults) {
    // A stored Count of 70000 is clamped on Load. Item 3 has Status stored as an integer and Flags
    // stored as a string.
    reg->Put(TRegRoot::CurrentUser, base + "\\Downloads", "Count", int32_t(70000));
    reg->Put(TRegRoot::CurrentUser, base + "\\Downloads\\3", "Status", int32_t(4));
    reg->Put(TRegRoot::CurrentUser, base + "\\Downloads\\3", "Flags", std::string("bad"));
    TMySettings s(reg);
    s.Load();
    EXPECT_EQ(s.GetCount("Downloads"), 65536);
    EXPECT_EQ(s.GetRecordInt("Downloads", "Status", 3), 4);
    // Flags was stored as a string, so it stays at its default 0.
    EXPECT_EQ(s.GetRecordInt("Downloads", "Flags", 3), 0);
    // The last index inside the clamp, 65535, exists and reads the field default.
    EXPECT_EQ(s.GetRecordString("Downloads", "URL", 65535), "");
}

TEST_F(MySettingsStore, WrongTypesAndNegativeCountsFallBackToDefaults) {
    // "yes" is not an integer, so "Add completed" keeps its default of true.
    reg->Put(TRegRoot::CurrentUser, base, "Add completed", std::string("yes"));
    reg->Put(TRegRoot::CurrentUser, base, "Auto close", int32_t(5));  // any non-zero is true
    reg->Put(TRegRoot::CurrentUser, base + "\\Window", "Top", std::vector<uint8_t>{1, 2});
    reg->Put(TRegRoot::CurrentUser, base + "\\Downloads", "Count", int32_t(-3));
    TMySettings s(reg);
    // Replaced by the default 100 during Load, because the stored Top is binary.
    s.SetInt("Window\\Top", 1);
    s.Load();
    EXPECT_TRUE(s.GetBool("Add completed"));
    EXPECT_TRUE(s.GetBool("Auto close"));
    EXPECT_EQ(s.GetInt("Window\\Top"), 100);
    // A negative stored Count loads as an empty list.
    EXPECT_EQ(s.GetCount("Downloads"), 0);
}

TEST_F(MySettingsStore, FewerRecordsLeaveOldSubkeysThatLoadIgnores) {
    TMySettings s(reg);
    s.SetCount("Downloads", 3);
    s.SetRecordString("Downloads", "URL", "third", 2);
    s.SetRecordString("Downloads", "Info", "stale", 0);
    s.Save();
    s.SetCount("Downloads", 1);
    // Info is cleared so the second Save writes "" over the stale value at item 0.
    s.SetRecordString("Downloads", "Info", "", 0);
    s.SetRecordString("Downloads", "URL", "only", 0);
    s.Save();
    // Item 2's key from the first Save survives; only Count bounds what Load reads.
    EXPECT_TRUE(reg->HasKey(TRegRoot::CurrentUser, base + "\\Downloads\\2"));
    EXPECT_EQ(*reg->Find(TRegRoot::CurrentUser, base + "\\Downloads", "Count"), V(int32_t(1)));

    TMySettings t(reg);
    t.Load();
    EXPECT_EQ(t.GetCount("Downloads"), 1);
    EXPECT_EQ(t.GetRecordString("Downloads", "URL", 0), "only");
    EXPECT_EQ(t.GetRecordString("Downloads", "Info", 0), "");
}

TEST_F(MySettingsStore, ItemKeyIsRebuiltOnSave) {
    // Plants a stray value and a nested subkey in item 0's key before the Save.
    reg->Put(TRegRoot::CurrentUser, base + "\\Downloads\\0", "Leftover", std::string("x"));
    reg->Put(TRegRoot::CurrentUser, base + "\\Downloads\\0\\Deep", "v", int32_t(1));
    TMySettings s(reg);
    s.SetCount("Downloads", 1);
    s.Save();
    // Both are gone, so Save deleted the item key with its subkeys before writing the fields.
    EXPECT_EQ(reg->Find(TRegRoot::CurrentUser, base + "\\Downloads\\0", "Leftover"), nullptr);
    EXPECT_FALSE(reg->HasKey(TRegRoot::CurrentUser, base + "\\Downloads\\0\\Deep"));
}

TEST_F(MySettingsStore, PlainListsFloatsAndOtherRoots) {
    TRegSettings s(reg, TRegRoot::CurrentUser, "Software\\T");
    s.DeclareFloat("Gain", 0.5f);
    s.DeclareList("Names", skStringList);
    s.DeclareList("Levels", skFloatList);
    // Root-prefixed and absolute names bypass BaseKey "Software\\T".
    s.DeclareInt("\\\\HKLM\\Software\\M\\Machine", 3);
    s.DeclareInt("\\Software\\Abs\\Direct", 4);
    s.SetFloat("Gain", 1.25f);
    s.SetCount("Names", 2);
    s.FindSetting("Names")->SetString(1, "", "two");
    s.SetCount("Levels", 1);
    s.FindSetting("Levels")->SetFloat(0, "", -3.5f);
    s.Save();

    double d = 0;
    auto* gain = reg->Find(TRegRoot::CurrentUser, "Software\\T", "Gain");
    ASSERT_NE(gain, nullptr);
    // Floats are stored as 8 raw bytes holding a double.
    auto& bytes = std::get<std::vector<uint8_t>>(*gain);
    ASSERT_EQ(bytes.size(), 8u);
    std::memcpy(&d, bytes.data(), 8);
    EXPECT_EQ(d, 1.25);
    EXPECT_EQ(*reg->Find(TRegRoot::LocalMachine, "Software\\M", "Machine"), V(int32_t(3)));
    EXPECT_EQ(*reg->Find(TRegRoot::CurrentUser, "Software\\Abs", "Direct"), V(int32_t(4)));
    // Plain list items are values named by their index under the list's key.
    EXPECT_EQ(*reg->Find(TRegRoot::CurrentUser, "Software\\T\\Names", "1"), V(std::string("two")));

    // A longer stored list grows the setting to exactly Count on load.
    reg->Put(TRegRoot::CurrentUser, "Software\\T\\Names", "Count", int32_t(4));
    reg->Put(TRegRoot::CurrentUser, "Software\\T\\Names", "3", std::string("four"));
    s.Load();
    EXPECT_FLOAT_EQ(s.GetFloat("Gain"), 1.25f);
    EXPECT_EQ(s.GetCount("Names"), 4);
    EXPECT_EQ(s.FindSetting("Names")->GetString(3, ""), "four");
    EXPECT_EQ(s.FindSetting("Names")->GetString(2, ""), "");
    EXPECT_FLOAT_EQ(s.FindSetting("Levels")->GetFloat(0, ""), -3.5f);
    EXPECT_EQ(s.GetInt("\\\\HKLM\\Software\\M\\Machine"), 3);
}

}  // namespace
