#pragma once
// Tests: a fresh folder under the temporary folder that a plug-in is loaded from, with the
// build's files copied in under the names a real installation gives them; removed at the end.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/module.h"

class TPluginFolder {
public:
    TPluginFolder() {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int serial = 0;
        Path = std::string(temp) + "velvo_test_" + std::to_string(GetCurrentProcessId()) + "_" +
               std::to_string(++serial) + "\\";
        CreateDirectoryA(Path.c_str(), nullptr);
    }
    ~TPluginFolder() {
        for (const std::string& f : FFiles) DeleteFileA((Path + f).c_str());
        RemoveDirectoryA(Path.c_str());
    }
    // Copies a file of the build's bin folder in under another name.
    void Add(const std::string& built, const std::string& as) {
        ASSERT_TRUE(CopyFileA((ProgramFolder() + built).c_str(), (Path + as).c_str(), FALSE)) << built;
        FFiles.push_back(as);
    }
    std::string Path;

private:
    std::vector<std::string> FFiles;
};
