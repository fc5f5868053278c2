#pragma once
// A registry key of the running test's own, so that parallel tests and a user's real
// settings never meet: Software\QuorvaneTests\<stem>_<process id>_<test name>.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

inline std::string TestRegistryKey(const std::string& stem) {
    return "Software\\QuorvaneTests\\" + stem + "_" + std::to_string(GetCurrentProcessId()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}
