#pragma once
// A plug-in folder of a test's own: a fresh folder under the temporary folder, filled with
// built files and fixtures, removed with everything in it at the end.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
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
        for (auto f = FFiles.rbegin(); f != FFiles.rend(); ++f) DeleteFileA((Path + *f).c_str());
        for (auto d = FDirs.rbegin(); d != FDirs.rend(); ++d) RemoveDirectoryA((Path + *d).c_str());
        RemoveDirectoryA(Path.c_str());
    }
    TPluginFolder(const TPluginFolder&) = delete;
    TPluginFolder& operator=(const TPluginFolder&) = delete;

    // Copies a file of the build's bin folder in under another name.
    void Add(const std::string& built, const std::string& as) {
        ASSERT_TRUE(CopyFileA((ProgramFolder() + built).c_str(), (Path + as).c_str(), FALSE)) << built;
        FFiles.push_back(as);
    }
    // A folder inside, such as "data".
    void AddDir(const std::string& name) {
        ASSERT_TRUE(CreateDirectoryA((Path + name).c_str(), nullptr)) << name;
        FDirs.push_back(name);
    }
    void AddFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        HANDLE f = CreateFileA((Path + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << name;
        DWORD written = 0;
        const BOOL ok =
            bytes.empty() || WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(f);
        ASSERT_TRUE(ok && written == bytes.size()) << name;
        FFiles.push_back(name);
    }
    std::string Path;

private:
    std::vector<std::string> FFiles, FDirs;
};
