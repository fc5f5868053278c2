// Installing packages through the engine library: all of a package lands, or nothing changes.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "companions/download_engine/engine_events.h"
#include "companions/download_engine/zip_test_archive.h"
#include "download_manager/download_engine.h"

namespace {

// Every file and folder under root, relative, with the contents of files.
std::map<std::string, std::string> Tree(const std::string& root, const std::string& prefix = "") {
    std::map<std::string, std::string> out;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((root + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        const std::string name = fd.cFileName;
        // The listing includes the "." and ".." entries, and following them would loop forever.
        if (name == "." || name == "..") continue;
        const std::string full = root + "\\" + name, rel = prefix + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Folders are recorded with a trailing backslash and empty content, so an empty folder
            // still shows in the map.
            out[rel + "\\"] = "";
            auto sub = Tree(full, rel + "\\");
            out.insert(sub.begin(), sub.end());
        } else {
            std::ifstream f(full, std::ios::binary);
            std::stringstream s;
            s << f.rdbuf();
            out[rel] = s.str();
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return out;
}

void Put(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << data;
}

// Each test gets its own engine instance, a fresh temporary folder and a Host folder inside it,
// which is the base for targets given with a leading backslash.
class Install : public ::testing::Test {
protected:
    TDownloadEngine engine;
    TEventLog log;
    TEngineInstance* e = nullptr;
    std::string dir, host;

    void SetUp() override {
        ASSERT_TRUE(engine.Load(ProgramFolder()));
        e = engine.CreateInstance(&engine, &log, &TEventLog::OnEvent);
        ASSERT_NE(e, nullptr);
        dir = TTempFolder::Make("install");
        host = dir + "\\Host";
        CreateDirectoryA(host.c_str(), nullptr);
    }
    void TearDown() override {
        // The engine is unloaded before the folder is removed.
        engine.Unload();
        TTempFolder::Remove(dir);
    }
    std::string Package(const std::string& bytes) {
        // Every call writes to the same path and replaces the previous package.
        const std::string path = dir + "\\package.zip.part";
        Put(path, bytes);
        return path;
    }
    // Runs one install to its end (bounded) and gives the event line.
    std::string Run(const std::string& folder, const std::string& package) {
        log.Clear();
        // A result of 0 or more means the install started; its events arrive afterwards and end
        // with DE_InstallEnd.
        EXPECT_GE(TDownloadEngine::Install(e, folder, package, host, "extra text"), 0);
        EXPECT_TRUE(log.WaitFor(DE_InstallEnd, 30));
        // A short pause lets any event sent after the end reach the log, so the exact text checks
        // would see it.
        Sleep(50);
        return log.Text();
    }
};

TEST_F(Install, PackagesLandInNewAndExistingFoldersBesideWhatIsThere) {
    const std::string big(200000, 'b');
    const std::string package = Package(MakeTestZip(
        {{"Kits/", ""}, {"Kits/kick.wav", "kick"}, {"Kits/Big/loop.wav", big}, {"readme.txt", "new readme", false}}));
    // Sum of the three file contents: 4 + 200000 + 10 = 200014.
    const std::string total = std::to_string(4 + big.size() + 10);

    // Relative to the host folder, into a folder that does not exist yet.
    EXPECT_EQ(Run("\\Sounds\\Drums\\", package), "5:0 8:" + total + " 6:" + total + " 7:1");
    // No event may be delivered on the calling thread.
    EXPECT_FALSE(log.AnyFrom(GetCurrentThreadId()));
    auto tree = Tree(host + "\\Sounds\\Drums");
    // Five entries: Kits\, Kits\kick.wav, Kits\Big\, Kits\Big\loop.wav and readme.txt.
    EXPECT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree["Kits\\Big\\loop.wav"], big);
    EXPECT_EQ(tree["readme.txt"], "new readme");

    // Into an existing folder given in full: other files stay, same names are replaced.
    const std::string target = dir + "\\Existing";
    CreateDirectoryA(target.c_str(), nullptr);
    CreateDirectoryA((target + "\\Kits").c_str(), nullptr);
    Put(target + "\\mine.txt", "keep me");
    Put(target + "\\readme.txt", "old readme");
    Put(target + "\\Kits\\snare.wav", "snare");
    EXPECT_EQ(Run(target + "\\", package), "5:0 8:" + total + " 6:" + total + " 7:1");
    tree = Tree(target);
    EXPECT_EQ(tree["mine.txt"], "keep me");
    EXPECT_EQ(tree["readme.txt"], "new readme");
    EXPECT_EQ(tree["Kits\\snare.wav"], "snare");
    EXPECT_EQ(tree["Kits\\kick.wav"], "kick");
    // Nothing is left beside the targets.
    auto all = Tree(dir);
    // No path under the temporary folder may contain ".vexinstall".
    for (const auto& [path, data] : all) EXPECT_EQ(path.find(".vexinstall"), std::string::npos) << path;
}

TEST_F(Install, RefusedPackagesLeaveTheFolderAsItWas) {
    const std::string payload(100000, 'z');
    std::string truncated = MakeTestZip({{"a.txt", "aaa"}, {"b.txt", payload}});
    // Half of an archive that holds a 100,000-byte payload.
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* What;
        std::string Zip;
    } cases[] = {
        {"zip-slip", MakeTestZip({{"fine.txt", "x"}, {"../escaped.txt", "x"}})},
        {"absolute", MakeTestZip({{"fine.txt", "x"}, {"C:/escaped.txt", "x"}})},
        {"bomb", MakeTestZip({{"fine.txt", "x"}, {"bomb.bin", payload, true, 1000}})},
        {"truncated", truncated},
        {"bad crc", MakeTestZip({{"fine.txt", "x"}, {"b.txt", "abc", true, -1, 0x1234}})},
        {"not a zip", std::string(5000, 'n')},
    };
    const std::string target = dir + "\\Target";
    CreateDirectoryA(target.c_str(), nullptr);
    Put(target + "\\fine.txt", "the installed one");
    // Snapshot of the whole temporary folder, which each refused case must leave unchanged.
    const auto before = Tree(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string text = Run(target, Package(c.Zip));
        // Each refused package still produces events: the line starts with 5:0 and ends with 7:0
        // instead of 7:1.
        EXPECT_EQ(text.substr(0, 3), "5:0");
        EXPECT_EQ(text.substr(text.size() - 3), "7:0");
        auto after = Tree(dir);
        // The package file is rewritten for every case, so it is left out of the comparison.
        after.erase("package.zip.part");
        auto expected = before;
        expected.erase("package.zip.part");
        EXPECT_EQ(after, expected);
    }
    // A target that does not exist yet is not created by a refused package either.
    Run(dir + "\\Fresh\\Deeper", Package(cases[0].Zip));
    // The missing parent folder must not exist after the refused install.
    EXPECT_EQ(GetFileAttributesA((dir + "\\Fresh").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Install, AFileThatCannotBeReplacedUndoesTheWholeInstall) {
    const std::string target = dir + "\\Busy";
    CreateDirectoryA(target.c_str(), nullptr);
    Put(target + "\\locked.dll", "in use");
    const auto before = Tree(target);
    // The file is opened with read sharing only, so the install cannot replace it while the handle
    // is open.
    HANDLE held = CreateFileA((target + "\\locked.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string package = Package(MakeTestZip({{"new/", ""}, {"new/first.txt", "1"}, {"locked.dll", "v2"}}));
    const std::string text = Run(target, package);
    // The handle is closed only after the install has ended, so the install ran against the locked
    // file.
    CloseHandle(held);
    EXPECT_EQ(text.substr(text.size() - 3), "7:0");
    // new\first.txt would come earlier in the package, yet it must be gone too.
    EXPECT_EQ(Tree(target), before);
}

TEST_F(Install, APackageThatCannotBeOpenedIsNotStarted) {
    // A missing package and a relative folder with an empty host both return below -1.
    EXPECT_LT(TDownloadEngine::Install(e, dir + "\\T", dir + "\\no such package.zip", host, ""), -1);
    EXPECT_LT(TDownloadEngine::Install(e, "relative\\folder", Package(MakeTestZip({{"a", "b"}})), "", ""), -1);
    Sleep(100);
    // A start that was refused sends no events at all.
    EXPECT_TRUE(log.Snapshot().empty());
}

}  // namespace
