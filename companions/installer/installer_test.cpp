// vexinstaller.exe end to end: a program folder of its own per test, the installer copied
// into it and started with the manager's own parameter text, a stand-in for the manager.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "companions/download_engine/package_files.h"
#include "companions/download_engine/zip_test_archive.h"
#include "companions/installer/installer_private.h"
#include "download_manager/update_key.h"
#include "download_manager/test_process.h"
#include "download_manager/update_rules.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/version_info.h"
#include "tools/versions_signer/versions_signing.h"

namespace {

// The program is copied into the folder under this name and started again by the installer; the
// test reads its ".ran" marker, which holds the folder it was started in.
const char* const kProgram = "Manager.exe";

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void Put(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << data;
}

// Every file and folder under root, relative, folders ending in '\'.
std::map<std::string, std::string> Tree(const std::string& root, const std::string& prefix = "") {
    std::map<std::string, std::string> out;
    WIN32_FIND_DATAA fd;
    // root ends in a backslash, so root + "*" lists what is directly inside it; the recursion then
    // walks each subfolder.
    HANDLE h = FindFirstFileA((root + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        const std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[prefix + name + "\\"] = "";
            auto sub = Tree(root + name + "\\", prefix + name + "\\");
            out.insert(sub.begin(), sub.end());
        } else {
            out[prefix + name] = Read(root + name);
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return out;
}

class Installer : public ::testing::Test {
public:
    // One key pair serves the whole suite; each test writes its public key under its own registry
    // key.
    static inline TEcdsaP256KeyPair keys;
    std::string P, settingsKey;

    static void SetUpTestSuite() { keys = MakeEcdsaP256KeyPair().value(); }

    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // Counts every SetUp in the process, including the repeated ones in
        // RefusedPackagesChangeNothing, so each run gets a new folder and a new registry key.
        static int n = 0;
        P = std::string(temp) + "vexinst-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++n) + "\\";
        ASSERT_TRUE(CreateDirectoryA(P.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((P + "Update").c_str(), nullptr));
        // Both programs are copied from the test's own folder; TRUE makes the copy fail if the
        // file is already there.
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "vexinstaller.exe").c_str(), (P + "vexinstaller.exe").c_str(), TRUE));
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "installer_stand_in.exe").c_str(), (P + kProgram).c_str(), TRUE));
        // What the manager leaves: its engine moved aside, a file to replace and one to keep.
        Put(RenamedEngineLibraryPath(P), "old engine");
        Put(P + "readme.txt", "old readme");
        Put(P + "keep.txt", "kept");
        CreateDirectoryA((P + "Skins").c_str(), nullptr);
        Put(P + "Skins\\dark.ini", "old dark");

        settingsKey =
            "Software\\Quorvane\\Tests\\installer-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n);
        SetKey(keys.PublicKeyText);
        // Tells the installer run from here to read the update public key from this test's
        // registry key instead of the manager's settings.
        SetEnvironmentVariableA(kSettingsKeyVariable, settingsKey.c_str());
    }
    void TearDown() override {
        // The restarted stand-in may still be ending.
        for (int i = 0; i < 40 && GetFileAttributesA(P.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) {
            RemoveTree(P.substr(0, P.size() - 1));
            Sleep(50);
        }
        TRegistry(HKEY_CURRENT_USER).DeleteKey(settingsKey);
    }

    void SetKey(const std::string& publicKey) {
        TRegistry r(HKEY_CURRENT_USER);
        ASSERT_TRUE(r.OpenKey(settingsKey, true));
        ASSERT_TRUE(r.WriteString(kUpdatePublicKeyValue, publicKey));
    }

    std::string PackagePath() const { return UpdatePackagePath(P); }

    // The package and its versions file signed as the manager keeps them.
    void Offer(const std::string& zip, int64_t signedSize = -1) {
        Put(PackagePath(), zip);
        const int64_t size = signedSize >= 0 ? signedSize : static_cast<int64_t>(zip.size());
        // The FILESIZE line carries the same size that is passed to the signer.
        const std::string versions =
            "VEXDOWNLOADMANAGER.EXE=1.3.0.0\r\nVEXDOWNLOAD.DLL=1.0.0.0\r\nFILESIZE=" + std::to_string(size) + "\r\n";
        const TSignedVersions signedText = SignVersionsText(versions, keys.PrivateKeyText, *Sha256(zip), size);
        ASSERT_TRUE(signedText.Error.empty()) << signedText.Error;
        Put(PackageVersionsPath(PackagePath()), signedText.Text);
    }

    // readme.txt and Skins/dark.ini replace existing files. Plugins/reverb.dll is new, and so is
    // the engine library, whose name is free because the old one was moved aside. The log
    // therefore says 2 new and 2 replaced; the Plugins folder entry counts as neither.
    static std::string NewPackage() {
        return MakeTestZip({{"readme.txt", "new readme"},
                            {"Plugins/", ""},
                            {"Plugins/reverb.dll", "new plug-in"},
                            {"Skins/dark.ini", "new dark"},
                            {"VexDownload.dll", "new engine"}});
    }

    DWORD RunInstaller(const std::string& parameters) {
        // Waits at most 60 seconds for the installer and returns its exit code.
        return RunProgram(P + "vexinstaller.exe", parameters, {}, 60000).ExitCode;
    }
    // With no argument, the manager's own parameter text for this folder is used.
    DWORD RunInstaller() { return RunInstaller(InstallerParameters(P, kProgram)); }

    std::string Log() const { return Read(P + "vexinstaller.log"); }
    // The log is left out so that comparing trees ignores it.
    std::map<std::string, std::string> Files() const {
        auto tree = Tree(P);
        tree.erase("vexinstaller.log");
        return tree;
    }
    bool Restarted() const { return GetFileAttributesA((P + kProgram + ".ran").c_str()) != INVALID_FILE_ATTRIBUTES; }
};

TEST_F(Installer, InstallsASignedPackageRemovesTheMovedEngineAndStartsTheProgramAgain) {
    Offer(NewPackage());
    // Taken before the run, so it holds the files offered; the moved-aside engine is expected to
    // be gone after a successful install.
    auto expected = Files();
    expected.erase("VexDownload.dll.RENAMED");
    expected["readme.txt"] = "new readme";
    expected["Plugins\\"] = "";
    expected["Plugins\\reverb.dll"] = "new plug-in";
    expected["Skins\\dark.ini"] = "new dark";
    expected["VexDownload.dll"] = "new engine";

    // Started as the manager starts it: through the shell, verb "open", no working folder.
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Keeps the process handle open so that the test can wait for the installer and read its exit
    // code.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    const std::string exe = InstallerPath(P), parameters = InstallerParameters(P, kProgram);
    info.lpFile = exe.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExA(&info));
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    EXPECT_EQ(code, DWORD(kExitInstalled)) << Log();
    // The restarted program runs apart from the installer, so the test gives it time to write its
    // marker before the tree is read.
    Sleep(300);  // the restarted program writes its marker
    auto after = Files();
    // The marker holds the working folder without its trailing backslash; it is taken out before
    // the trees are compared.
    std::string folder = after[std::string(kProgram) + ".ran"];
    after.erase(std::string(kProgram) + ".ran");
    EXPECT_EQ(after, expected) << Log();
    EXPECT_EQ(folder + "\\", P);  // started in the program folder
    EXPECT_NE(Log().find("installed 2 new and 2 replaced files"), std::string::npos) << Log();
    EXPECT_NE(Log().find("removed " + RenamedEngineLibraryPath(P)), std::string::npos) << Log();
    EXPECT_NE(Log().find("started " + P + kProgram), std::string::npos) << Log();
}

TEST_F(Installer, APackageWithoutTheEngineGivesTheOldEngineBackItsName) {
    // With no engine library in the package, the moved-aside one must get its name back.
    Offer(MakeTestZip({{"readme.txt", "new readme"}}));
    EXPECT_EQ(RunInstaller(), DWORD(kExitInstalled)) << Log();
    EXPECT_EQ(Read(EngineLibraryPath(P)), "old engine");
    EXPECT_EQ(GetFileAttributesA(RenamedEngineLibraryPath(P).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Read(P + "readme.txt"), "new readme");
}

// Each refusal leaves every file as it was, gives the engine its name back, says why and
// starts the old program again.
TEST_F(Installer, RefusedPackagesChangeNothing) {
    const std::string good = NewPackage();
    // The last entry carries its own CRC value, and the case below expects unpacking to fail
    // naming that entry, after the entries before it.
    std::string badCrcLast = MakeTestZip({{"readme.txt", "new readme"},
                                          {"Skins/dark.ini", "new dark"},
                                          {"VexDownload.dll", "new engine", true, -1, 0x12345678}});
    struct TCase {
        const char* Name;
        std::function<void(Installer&)> Prepare;
        const char* Reason;
    } cases[] = {
        {"no versions file",
         [&](Installer& t) {
             t.Offer(good);
             DeleteFileA(PackageVersionsPath(t.PackagePath()).c_str());
         },
         "refused: no versions file"},
        {"versions file changed after signing",
         [&](Installer& t) {
             t.Offer(good);
             std::string v = Read(PackageVersionsPath(t.PackagePath()));
             // One version in the signed text is changed, so the text no longer matches its
             // signature.
             v.replace(v.find("1.3.0.0"), 7, "9.3.0.0");
             Put(PackageVersionsPath(t.PackagePath()), v);
         },
         "signature does not verify"},
        {"unsigned versions file",
         [&](Installer& t) {
             t.Offer(good);
             std::string v = Read(PackageVersionsPath(t.PackagePath()));
             // Everything from "SIGNATURE=" on is cut off, leaving the text without a signature.
             Put(PackageVersionsPath(t.PackagePath()), v.substr(0, v.find("SIGNATURE=")));
         },
         "no well-formed signature"},
        {"signed with another key",
         [&](Installer& t) {
             t.Offer(good);
             // The signature was made with the suite's key, but the registry now holds the public
             // key of a new pair.
             t.SetKey(MakeEcdsaP256KeyPair()->PublicKeyText);
         },
         "signature does not verify"},
        {"package changed after signing",
         [&](Installer& t) {
             t.Offer(good);
             std::string p = good;
             // Flips one bit in the middle; the size is unchanged, so it is the hash check that
             // must refuse it.
             p[p.size() / 2] ^= 1;
             Put(t.PackagePath(), p);
         },
         "SHA-256 differs"},
        {"package of another size", [&](Installer& t) { t.Offer(good, good.size() + 1); }, "the signed size is"},
        {"no package",
         [&](Installer& t) {
             t.Offer(good);
             DeleteFileA(t.PackagePath().c_str());
         },
         "cannot open the package"},
        {"bad CRC in the last entry", [&](Installer& t) { t.Offer(badCrcLast); }, "cannot unpack VexDownload.dll"},
        {"an entry for the Update folder",
         [&](Installer& t) {
             // The entry's name is lower case, and the expected reason shows it must still count
             // as writing into the Update folder.
             t.Offer(MakeTestZip({{"readme.txt", "x"}, {"update/staging/x", "x"}}));
         },
         "writes into the Update folder"},
        // Placed after readme.txt was replaced and New\a.txt added.
        {"a file where a folder is",
         [&](Installer& t) {
             // "Skins" is a file entry where a folder of that name exists, so the install fails
             // after two entries were placed and must undo them.
             t.Offer(MakeTestZip({{"readme.txt", "new"}, {"New/a.txt", "a"}, {"Skins", "x"}}));
         },
         "failed: a folder stands where the file goes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh folder and registry key; the fixture's own TearDown still runs
        // once at the end.
        TearDown();
        SetUp();
        c.Prepare(*this);
        // Taken after Prepare, so it holds the offered files; a refusal must still give the engine
        // library its name back.
        auto expected = Files();
        expected.erase("VexDownload.dll.RENAMED");
        expected["VexDownload.dll"] = "old engine";
        // After any refusal the old program is started again, which the marker then shows.
        EXPECT_EQ(RunInstaller(), DWORD(kExitRefused));
        Sleep(300);
        EXPECT_TRUE(Restarted());
        auto after = Files();
        after.erase(std::string(kProgram) + ".ran");
        EXPECT_EQ(after, expected) << Log();
        EXPECT_NE(Log().find(c.Reason), std::string::npos) << Log();
    }
}

TEST_F(Installer, ATargetInUseMidwayPutsBackWhatWasReplaced) {
    Offer(NewPackage());
    const auto before = Files();
    // Open without delete sharing, so it can be neither renamed nor replaced; placed after
    // readme.txt and the new plug-in folder.
    HANDLE busy = CreateFileA((P + "Skins\\dark.ini").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    EXPECT_EQ(RunInstaller(), DWORD(kExitRefused));
    CloseHandle(busy);
    Sleep(300);
    auto after = Files();
    after.erase(std::string(kProgram) + ".ran");
    // The engine library returns to its own name even though the run was refused part way.
    auto expected = before;
    expected.erase("VexDownload.dll.RENAMED");
    expected["VexDownload.dll"] = "old engine";
    EXPECT_EQ(after, expected) << Log();
    EXPECT_NE(Log().find("cannot move aside " + P + "Skins\\dark.ini"), std::string::npos) << Log();
}

TEST_F(Installer, APackageMayReplaceTheRunningInstallerItself) {
    // The package carries a copy of the running installer, so installing it replaces the
    // installer's own file.
    const std::string installer = Read(P + "vexinstaller.exe");
    Offer(MakeTestZip({{"vexinstaller.exe", installer}, {"readme.txt", "new readme"}}));
    EXPECT_EQ(RunInstaller(), DWORD(kExitInstalled)) << Log();
    // Both the installer and readme.txt already exist, so there are 0 new and 2 replaced files.
    EXPECT_NE(Log().find("installed 0 new and 2 replaced files"), std::string::npos) << Log();
    EXPECT_EQ(Read(P + "readme.txt"), "new readme");
    // The running one was moved aside and cannot go until it ends; the next run clears it.
    EXPECT_EQ(Read(P + "Update\\backup\\vexinstaller.exe"), installer);
    // The log reports that the backup folder was kept, because the running installer's file in it
    // cannot be removed yet.
    EXPECT_NE(Log().find("kept " + P + "Update\\backup\\"), std::string::npos) << Log();
    // A second run, once the first installer has ended, installs again and leaves no backup folder
    // behind.
    Offer(MakeTestZip({{"readme.txt", "newer readme"}}));
    EXPECT_EQ(RunInstaller(), DWORD(kExitInstalled)) << Log();
    EXPECT_EQ(Read(P + "readme.txt"), "newer readme");
    EXPECT_EQ(GetFileAttributesA((P + "Update\\backup").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Installer, WaitsForTheProgramToEnd) {
    Offer(NewPackage());
    // The program holds for 300 ms and then ends by itself while the installer waits.
    TChildProgram manager(P + kProgram, "--hold 300");
    EXPECT_EQ(RunInstaller(), DWORD(kExitInstalled)) << Log();
    EXPECT_EQ(manager.Wait(0).ExitCode, 0u);  // it had ended on its own
    EXPECT_NE(Log().find(" ms for " + P + kProgram + " to end"), std::string::npos) << Log();
    EXPECT_EQ(Read(P + "readme.txt"), "new readme");
}

TEST_F(Installer, GivesUpWithNothingChangedWhenTheProgramDoesNotEnd) {
    Offer(NewPackage());
    const auto before = Files();
    // This program never ends by itself; the test's own object ends it, with exit code 99.
    TChildProgram manager(P + kProgram, "--hold forever");
    const DWORD start = GetTickCount();
    EXPECT_EQ(
        RunInstaller(" \"" + PackagePath() + "\" -startfile \"" + kProgram + "\" -wait 100 -vexpath \"" + P + "\""),
        DWORD(kExitStillRunning));
    // At least 100 + 5000 - 100 = 5000 ms must pass; the 100 ms taken off allows for the tick
    // counter's coarse steps.
    EXPECT_GE(GetTickCount() - start, 100 + kWaitGraceMs - 100);
    EXPECT_EQ(manager.Wait(0).ExitCode, 99u);  // still running until the test ended it
    // The moved-aside engine keeps its moved-aside name too, because nothing was touched.
    EXPECT_EQ(Files(), before);
    EXPECT_NE(Log().find("gave up: " + P + kProgram + " still runs"), std::string::npos) << Log();
}

TEST_F(Installer, MalformedParametersTouchNothing) {
    Offer(NewPackage());
    const auto before = Files();
    struct TCase {
        std::string Parameters;
        const char* Reason;
    } cases[] = {
        {" \"Update\\downloader.vexinstaller\" -startfile \"Manager.exe\" -wait 700 -vexpath \"" + P + "\"",
         "package path is not absolute"},
        {InstallerParameters(P, "..\\Manager.exe"), "-startfile is not a bare file name"},
        {InstallerParameters(P, kProgram) + " -now", "unknown option -now"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunInstaller(c.Parameters), DWORD(kExitMalformed)) << c.Parameters;
        // Unlike a refused package, a refused command line leaves even the moved-aside engine
        // under its moved-aside name.
        EXPECT_EQ(Files(), before) << c.Parameters;
        EXPECT_NE(Log().find("refused: malformed parameters: " + std::string(c.Reason)), std::string::npos) << Log();
    }
    // No malformed command line starts the program again.
    EXPECT_FALSE(Restarted());
}

TEST_F(Installer, CarriesItsVersion) {
    // The installer's version resource must carry this version and original file name.
    EXPECT_EQ(FileVersionString(P + "vexinstaller.exe"), "1.0.0.0");
    EXPECT_EQ(FileVersionString(P + "vexinstaller.exe", "OriginalFilename"), "vexinstaller.exe");
}

}  // namespace
