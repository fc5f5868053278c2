/*
 * In a test program that links this code, checks that the code module is the program itself and
 * that its folder ends in a backslash and holds module_test.exe.
 */
#include "platform/module.h"

#include <gtest/gtest.h>

namespace {

TEST(Module, CodeOfAProgramLivesInTheProgramWhoseFolderEndsInABackslash) {
    EXPECT_EQ(CodeModule(), GetModuleHandleA(nullptr));
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_NE(GetFileAttributesA((folder + "module_test.exe").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
