/*
 * Runs TMySettings and TRegSettings against the real system registry under a per-test key. Each
 * test then checks the stored layout directly with TRegistry.
 */
#include "platform/registry.h"
#include "download_manager/settings_registry.h"

#include <gtest/gtest.h>

#include "platform/test_registry.h"

namespace {

class SystemSettings : public ::testing::Test {
protected:
    std::string base = TestRegistryKey("settings");
    // Both roots are cleared because the second test writes under HKEY_LOCAL_MACHINE as well as
    // HKEY_CURRENT_USER.
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, base.c_str());
    }
};

TEST_F(SystemSettings, RoundTripThroughTheRealRegistry) {
    {
        TMySettings s(CreateSystemSettingsRegistry(), base);
        s.Load();
        EXPECT_EQ(s.GetInt("Window\\Left"), 100);
        s.SetInt("Window\\State", 2);
        s.SetInt("Last update check", 46000);
        s.SetCount("Downloads", 3);
        s.SetRecordString("Downloads", "Destination", "C:\\d\\f.zip", 2);
        s.Save();
        // Saving again with one record rewrites Count but leaves the item keys above it in place.
        s.SetCount("Downloads", 1);
        s.Save();
    }
    TRegistry reg;
    int32_t v = 0;
    ASSERT_TRUE(reg.OpenKeyReadOnly(base + "\\Window"));
    EXPECT_TRUE(reg.ReadInteger("State", v));
    EXPECT_EQ(v, 2);
    ASSERT_TRUE(reg.OpenKeyReadOnly(base + "\\Downloads"));
    EXPECT_TRUE(reg.ReadInteger("Count", v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(reg.KeyExists(base + "\\Downloads\\2"));  // left over from the longer save
    // Edits the stored data directly, so the next Load has to pick these values up from the
    // registry itself.
    ASSERT_TRUE(reg.OpenKey(base + "\\Downloads\\0", false));
    EXPECT_TRUE(reg.WriteString("URL", "http://h/p"));
    ASSERT_TRUE(reg.OpenKey(base, false));
    EXPECT_TRUE(reg.WriteString("Auto close", "not a number"));  // wrong type keeps the default

    TMySettings t(CreateSystemSettingsRegistry(), base);
    // Set before Load so the assertion shows Load putting the default back, not merely skipping
    // the bad value.
    t.SetBool("Auto close", true);
    t.Load();
    EXPECT_FALSE(t.GetBool("Auto close"));
    EXPECT_EQ(t.GetInt("Last update check"), 46000);
    EXPECT_EQ(t.GetCount("Downloads"), 1);
    EXPECT_EQ(t.GetRecordString("Downloads", "URL", 0), "http://h/p");
}

TEST_F(SystemSettings, DoubleBackslashNamesReachTheirRoot) {
    // Both names below carry their own root and path, so nothing is written under this BaseKey.
    TRegSettings s(CreateSystemSettingsRegistry(), TRegRoot::CurrentUser, base + "\\Unused");
    s.DeclareFloat("\\\\HKLM\\" + base + "\\Machine\\Gain", 0);
    s.DeclareInt("\\\\HKCU\\" + base + "\\User\\Level", 0);
    s.SetFloat("\\\\HKLM\\" + base + "\\Machine\\Gain", 0.75f);
    s.SetInt("\\\\HKCU\\" + base + "\\User\\Level", 9);
    s.Save();

    double d = 0;
    TRegistry machine(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKeyReadOnly(base + "\\Machine"));
    EXPECT_TRUE(machine.ReadDouble("Gain", d));
    EXPECT_EQ(d, 0.75);
    int32_t v = 0;
    EXPECT_TRUE(TRegistry::ReadIntegerAt(HKEY_CURRENT_USER, base + "\\User", "Level", v));
    EXPECT_EQ(v, 9);
}

}  // namespace
