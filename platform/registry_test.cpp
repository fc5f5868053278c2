/*
 * Exercises TRegistry under HKEY_CURRENT_USER in a key named by TestRegistryKey, which TearDown
 * deletes along with its whole tree after each test. One test writes each kind of value and reads
 * them back through a second, read-only object, then checks the refusals. Another builds a small
 * tree to enumerate and delete. The last checks that an object with no open key refuses
 * everything.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/test_registry.h"

namespace {

class RegistryTest : public ::testing::Test {
protected:
    std::string base = TestRegistryKey("registry");
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str()); }
};

TEST_F(RegistryTest, ValuesRoundTripAndWrongTypesAreRefused) {
    TRegistry reg;
    // Without canCreate, a key that does not exist cannot be opened. The next line creates base
    // and Sub together through a path whose leading backslash is stripped.
    ASSERT_FALSE(reg.OpenKey(base, false));  // not there yet
    ASSERT_TRUE(reg.OpenKey("\\" + base + "\\Sub", true));
    EXPECT_TRUE(reg.WriteString("s", "text"));
    EXPECT_TRUE(reg.WriteInteger("i", -5));
    EXPECT_TRUE(reg.WriteDouble("d", 0.25));
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_TRUE(reg.WriteBinary("b", bytes, 3));

    // A second object, opened read-only, sees what the first one wrote.
    TRegistry ro;
    ASSERT_TRUE(ro.OpenKeyReadOnly(base + "\\Sub"));
    std::string s;
    int32_t i = 0;
    double d = 0;
    std::vector<uint8_t> b;
    EXPECT_TRUE(ro.ReadString("s", s));
    EXPECT_EQ(s, "text");
    EXPECT_TRUE(ro.ReadInteger("i", i));
    EXPECT_EQ(i, -5);
    EXPECT_TRUE(ro.ReadDouble("d", d));
    EXPECT_EQ(d, 0.25);
    EXPECT_TRUE(ro.ReadBinary("b", b));
    EXPECT_EQ(b, std::vector<uint8_t>({1, 2, 3}));

    // Wrong kinds and missing values leave the output alone.
    i = 7;
    EXPECT_FALSE(ro.ReadInteger("s", i));
    EXPECT_FALSE(ro.ReadInteger("missing", i));
    EXPECT_EQ(i, 7);
    // b holds 3 bytes, not the 8 a double needs.
    EXPECT_FALSE(ro.ReadDouble("b", d));  // binary of the wrong length
    EXPECT_FALSE(ro.ReadString("i", s));
    EXPECT_FALSE(ro.WriteInteger("x", 1));  // read-only key
    EXPECT_TRUE(ro.ValueExists("s"));
    EXPECT_FALSE(ro.ValueExists("x"));

    int32_t direct = 0;
    EXPECT_TRUE(TRegistry::ReadIntegerAt(HKEY_CURRENT_USER, base + "\\Sub", "i", direct));
    EXPECT_EQ(direct, -5);
    EXPECT_FALSE(TRegistry::ReadIntegerAt(HKEY_CURRENT_USER, base + "\\None", "i", direct));
}

TEST_F(RegistryTest, EnumeratesAndDeletesTrees) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(base + "\\A\\Deep", true));
    ASSERT_TRUE(reg.WriteInteger("v", 1));
    ASSERT_TRUE(reg.OpenKey(base + "\\B", true));
    // Each OpenKey closes the previous key, so the writes and listings below act on base itself.
    ASSERT_TRUE(reg.OpenKey(base, true));
    ASSERT_TRUE(reg.WriteString("top", "x"));

    std::vector<std::string> keys, values;
    ASSERT_TRUE(reg.GetKeyNames(keys));
    // Enumeration order is not promised, hence the sort.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, std::vector<std::string>({"A", "B"}));
    ASSERT_TRUE(reg.GetValueNames(values));
    EXPECT_EQ(values, std::vector<std::string>({"top"}));
    EXPECT_TRUE(reg.DeleteValue("top"));
    EXPECT_FALSE(reg.ValueExists("top"));

    EXPECT_TRUE(reg.DeleteKey(base + "\\A"));
    // Deleting A also removed its subkey Deep.
    EXPECT_FALSE(reg.KeyExists(base + "\\A\\Deep"));
    EXPECT_FALSE(reg.KeyExists(base + "\\A"));
    EXPECT_TRUE(reg.KeyExists(base + "\\B"));
    EXPECT_FALSE(reg.DeleteKey(""));  // refuses to wipe the root
}

TEST_F(RegistryTest, ClosedKeyRefusesEverything) {
    TRegistry reg;
    std::string s;
    int32_t i;
    EXPECT_FALSE(reg.HasCurrentKey());
    EXPECT_FALSE(reg.ReadString("a", s));
    EXPECT_FALSE(reg.ReadInteger("a", i));
    EXPECT_FALSE(reg.WriteInteger("a", 1));
    std::vector<std::string> names;
    EXPECT_FALSE(reg.GetKeyNames(names));
}

}  // namespace
