#include "platform/version_info.h"

#include <windows.h>
#include <gtest/gtest.h>

namespace {

std::string OwnPath() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

}  // namespace

// The test program's table names Polish in code page 1250, so a reader fixed on US English misses it.
TEST(VersionInfo, ReadsUnderTheFirstTranslation) {
    EXPECT_EQ(FileVersionString(OwnPath()), "3.7.0.12");
    EXPECT_EQ(FileVersionString(OwnPath(), "ProductName"), "version test");
}

TEST(VersionInfo, EmptyWhereThereIsNothingToRead) {
    EXPECT_EQ(FileVersionString(OwnPath(), "CompanyName"), "");
    EXPECT_EQ(FileVersionString("C:\\no\\such\\file.exe"), "");
}
