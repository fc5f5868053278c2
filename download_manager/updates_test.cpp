/*
 * Tests the update check through a full main form. Each test gets its own temporary folder holding
 * the test engine library, a server subfolder and registry settings. Those settings point both
 * update services at files in the server subfolder through "copy:" addresses, and hold the public
 * half of a freshly made key pair. Publish writes a package and a versions file signed with that
 * key. Check runs one check and pumps messages until it ends. The message box hook records every
 * text and its flags and answers Yes/No questions with Answer. EngineCalls reads the call log the
 * engine library exports, so tests can assert on the exact requests it received.
 */
#include "download_manager/updates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "download_manager/main_window.h"
#include "download_manager/update_rules.h"
#include "platform/crypto.h"
#include "platform/message_dlg.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/test_files.h"
#include "platform/test_messages.h"
#include "platform/test_registry.h"
#include "tools/versions_signer/versions_signing.h"

namespace {

// What the program is and what the stand-in engine says it is.
constexpr const char* kInstalledProgram = "1.2.0.0";
constexpr const char* kInstalledEngine = "0.9.3.1";

// Unlike FileExists in the code under test, this also reports directories.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

struct TShown {
    std::string Text;
    UINT Flags;
};

class Updates : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing backslash matters: the update code builds its paths by appending names to
        // Folder.
        Folder = TempFileName("updates", "") + "\\";
        ASSERT_TRUE(CreateDirectoryA(Folder.c_str(), nullptr));
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "test_engine\\VexDownload.dll").c_str(),
                              (Folder + "VexDownload.dll").c_str(), FALSE));
        Server = Folder + "server\\";
        CreateDirectoryA(Server.c_str(), nullptr);
        Setup.Folder = Folder;
        Setup.SettingsKey = TestRegistryKey("Updates");
        Setup.HeartbeatKey = TestRegistryKey("UpdatesHeartbeat");
        const auto keys = MakeEcdsaP256KeyPair();
        ASSERT_TRUE(keys);
        Keys = *keys;
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(Setup.SettingsKey, true));
        // Both addresses point into Server, so what Publish writes there is what the engine
        // fetches.
        reg.WriteString("Update service", "copy:" + Server + "versions.txt");
        reg.WriteString("Update package service", "copy:" + Server + "package.zip");
        reg.WriteString("Update public key", Keys.PublicKeyText);
        // Seeding a known old date lets tests tell whether a check stored a new one.
        reg.WriteInteger("Last update check", LastCheck);
        // Only questions with MB_YESNO get Answer; every other box is answered IDOK.
        SetMessageDlgHook([this](const std::string& text, UINT flags) {
            Shown.push_back({text, flags});
            return (flags & MB_YESNO) == MB_YESNO ? Answer : IDOK;
        });
    }
    void TearDown() override {
        // The form is destroyed first, so its own teardown runs while the hook, settings keys and
        // folder still exist.
        Form.reset();
        SetMessageDlgHook({});
        TRegistry reg;
        reg.DeleteKey(Setup.SettingsKey);
        reg.DeleteKey(Setup.HeartbeatKey);
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
        MSG quit;
        // Drains leftover WM_QUIT messages so they cannot stop message pumps in later tests on
        // this thread.
        while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    }

    TVexDownloadManagerMainForm& Open() {
        Form = std::make_unique<TVexDownloadManagerMainForm>(Setup);
        Form->Show();
        return *Form;
    }

    // Puts a package and its versions file, signed with the test key, on the stand-in server.
    void Publish(const std::string& engine, const std::string& program, const std::string& package = "PK-new-files",
                 const std::string& extraLines = "") {
        WriteWholeFile(Server + "package.zip", package);
        const std::string text = "VexDownload.dll=" + engine + "\r\nVexDownloadManager.exe=" + program +
                                 "\r\nFileSize=" + std::to_string(package.size()) + "\r\n" + extraLines;
        const TSignedVersions signed_ =
            SignVersionsText(text, Keys.PrivateKeyText, *Sha256(package), static_cast<int64_t>(package.size()));
        ASSERT_EQ(signed_.Error, "");
        WriteWholeFile(Server + "versions.txt", signed_.Text);
    }

    // Runs a check and waits for its end.
    void Check(bool silent) {
        Form->Updates()->CheckForUpdates(silent);
        // Fails the test if the check has not ended within 5000 ms.
        ASSERT_TRUE(PumpMessagesUntil([&] { return !Form->Updates()->Running(); }, 5000));
    }

    std::string EngineCalls() const {
        HMODULE engine = GetModuleHandleA((Folder + "VexDownload.dll").c_str());
        auto calls = reinterpret_cast<const char*(__stdcall*)()>(
            reinterpret_cast<void*>(GetProcAddress(engine, "engine_calls")));
        // Returns an empty log when the library is not loaded or lacks the export.
        return calls ? calls() : "";
    }

    int32_t StoredLastCheck() { return Form->Settings().GetInt("Last update check"); }

    static constexpr int32_t LastCheck = 40000;  // 6 July 2009
    std::string Folder, Server;
    TMainFormSetup Setup;
    TEcdsaP256KeyPair Keys;
    std::unique_ptr<TVexDownloadManagerMainForm> Form;
    std::vector<TShown> Shown;
    int Answer = IDNO;
};

TEST_F(Updates, TheVersionsRequestSendsTheFileEncodedAndItsCopyIsGoneAfter) {
    Publish(kInstalledEngine, kInstalledProgram);
    Open();
    Check(true);
    const std::string calls = EngineCalls();
    EXPECT_NE(calls.find("downloadfile copy:" + Server +
                         "versions.txt?interface=simpleMachine&file=VexInstallerFiles\\versions%5Ffree.zip"
                         "&usr=first%2Daccount&pwd=second%2Daccount&cd=&pc=0&size=0 " +
                         Folder + "Temp\\vexdownloader_versions_free.zip"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("release"), std::string::npos);  // the check's own instance
    // Release deletes the temporary download and clears the stored path once the check ends.
    EXPECT_FALSE(Exists(Folder + "Temp\\vexdownloader_versions_free.zip"));
    EXPECT_EQ(Form->Updates()->VersionsPath(), "");
}

TEST_F(Updates, OnlyANewerProgramOrEngineIsOffered) {
    struct TCase {
        const char* Engine;
        const char* Program;
        bool Offered;
    } cases[] = {
        {kInstalledEngine, kInstalledProgram, false},
        {"0.9.3.2", kInstalledProgram, true},
        {"0.9.3.0", "1.2.0.1", true},              // a newer program with an older engine
        {kInstalledEngine, "1.2.65536.0", false},  // parts keep their lower 16 bits
        {kInstalledEngine, "1.2.0.65537", true},
        {"0.9.2.9", "1.1.9.9", false},
    };
    // Each case opens a new form and resets it at the end, so every check starts with no instance
    // and freshly read settings.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Engine) + " " + c.Program);
        Publish(c.Engine, c.Program);
        Open();
        Shown.clear();
        Check(false);
        // Answer stays IDNO, so an offer shows only its question and adds no download.
        ASSERT_EQ(Shown.size(), 1u);
        if (c.Offered) {
            EXPECT_EQ(Shown[0].Text,
                      "There's a new version of ZE Rorodire Rezoviz available. Do you want to download it now?");
            EXPECT_EQ(Shown[0].Flags, UINT(MB_ICONQUESTION | MB_YESNO));
        } else {
            EXPECT_EQ(Shown[0].Text, "There is no new version of ZE Rorodire Rezoviz");
            EXPECT_EQ(Shown[0].Flags, UINT(MB_ICONINFORMATION | MB_OK));
        }
        // Even a verified file with nothing newer updates the stored date.
        EXPECT_EQ(StoredLastCheck(), WholeDays(LocalDateTime()));
        EXPECT_EQ(Form->Model().List().Count(), 0);  // declined
        Form.reset();
    }
}

TEST_F(Updates, NothingIsOfferedFromAVersionsFileThatIsNotSignedWithTheKey) {
    Publish("9.0.0.0", "9.0.0.0");
    const std::string good = ReadWholeFile(Server + "versions.txt");
    struct TCase {
        const char* What;
        std::string Content;
        bool Silent;
    } cases[] = {
        {"a line changed", std::string(good).replace(good.find("9.0.0.0"), 7, "9.0.0.1"), false},
        {"no signature", good.substr(0, good.find("SIGNATURE")), false},
        {"a line changed, silently", std::string(good).replace(good.find("9.0.0.0"), 7, "9.0.0.1"), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        WriteWholeFile(Server + "versions.txt", c.Content);
        Open();
        Shown.clear();
        Check(c.Silent);
        if (c.Silent) {
            // A silent check says nothing, even when the file is refused.
            EXPECT_TRUE(Shown.empty());
        } else {
            ASSERT_EQ(Shown.size(), 1u);
            EXPECT_EQ(Shown[0].Text, "There is no new version of ZE Rorodire Rezoviz");
        }
        EXPECT_EQ(StoredLastCheck(), LastCheck);  // as if no file had come
        Form.reset();
    }
    // The same file is offered under the key it was signed with, and nothing under another.
    WriteWholeFile(Server + "versions.txt", good);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(Setup.SettingsKey, true));
        // The untouched good file is signed with the first key, so verification fails under this
        // new key.
        reg.WriteString("Update public key", MakeEcdsaP256KeyPair()->PublicKeyText);
    }
    Open();
    Shown.clear();
    Check(false);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "There is no new version of ZE Rorodire Rezoviz");
}

TEST_F(Updates, AFailedVersionsDownloadOffersNothingAndSaysSoOnlyWhenAsked) {
    Open();  // nothing published: the stand-in finds no file
    Check(true);
    EXPECT_TRUE(Shown.empty());
    // The first check has already been released, so this one creates a new instance; only the
    // latest call's silent flag decides whether the message is shown.
    Check(false);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "There is no new version of ZE Rorodire Rezoviz");
    EXPECT_EQ(StoredLastCheck(), LastCheck);
}

TEST_F(Updates, AnAcceptedOfferIsDownloadedCheckedAndHandedToTheInstaller) {
    // A 5000-byte package makes the size and digest checks of CheckPackage meaningful for this
    // download.
    const std::string package(5000, 'p');
    Publish("0.9.3.2", kInstalledProgram, package);
    ASSERT_TRUE(
        CopyFileA((ProgramFolder() + "args_recorder.exe").c_str(), (Folder + "vexinstaller.exe").c_str(), FALSE));
    Open();
    // The automatic check runs when a request comes more than 15 days after the last one.
    Answer = IDYES;
    TDownloadRequest other;
    other.URL = "http://h/x?size=10";
    other.Destination = Folder + "x.bin";
    other.Info = "||Other|0|1";
    // No Check call is made: adding an unrelated download starts the automatic check, because
    // LastCheck is long past.
    Form->AddDownload(other, false);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !Shown.empty(); }, 5000)) << EngineCalls();
    EXPECT_EQ(Shown[0].Text, "There's a new version of ZE Rorodire Rezoviz available. Do you want to download it now?");

    // The question to close comes once the package is in.
    ASSERT_TRUE(PumpMessagesUntil([&] { return Shown.size() >= 2; }, 5000)) << EngineCalls();
    EXPECT_EQ(Shown[1].Text,
              "The application will now close to update. It is recommended to close Vex Studio before you click OK.");
    const std::string calls = EngineCalls();
    EXPECT_NE(calls.find("begin copy:" + Server +
                         "package.zip?interface=simpleMachine&file=VexInstallerFiles\\downloader%5Ffree.vexinstaller"
                         "&usr=first%2Daccount&pwd=second%2Daccount&cd=&pc=0&size=4 " +
                         Folder + "Update\\downloader.vexinstaller.part 1 0"),
              std::string::npos)
        << calls;
    ASSERT_TRUE(PumpMessagesUntil([&] { return Exists(Folder + "vexinstaller.exe.args"); }, 5000));
    // The shell puts a blank between the program and the parameter text, which starts with one.
    EXPECT_EQ(ReadWholeFile(Folder + "vexinstaller.exe.args"),
              "  \"" + Folder +
                  "Update\\downloader.vexinstaller\" -invisible -startfile \"updates_test.exe\" -wait 700 -vexpath \"" +
                  Folder + "\"");
    // Bytes matched the signed digest, so the package stays as served.
    EXPECT_EQ(ReadWholeFile(Folder + "Update\\downloader.vexinstaller"), package);
    // The versions copy survives because CheckPackage accepted the package.
    EXPECT_TRUE(Exists(Folder + "Update\\downloader.vexinstaller.versions"));
    EXPECT_FALSE(Exists(Folder + "VexDownload.dll"));
    // HandOff moved the library aside before starting the installer.
    EXPECT_TRUE(Exists(Folder + "VexDownload.dll.RENAMED"));
    EXPECT_FALSE(Form->Visible());  // closed for the installer
}

TEST_F(Updates, APackageThatDiffersFromTheSignedOneIsDeletedAndNeverHandedOff) {
    struct TCase {
        const char* What;
        std::string Served;  // what the server hands out instead of the signed package
        const char* Message;
    } cases[] = {
        {"other bytes", std::string(5000, 'q'), UpdateContentDiffersMessage},
        {"other size", std::string(4999, 'p'), UpdateSizeDiffersMessage},
    };
    ASSERT_TRUE(
        CopyFileA((ProgramFolder() + "args_recorder.exe").c_str(), (Folder + "vexinstaller.exe").c_str(), FALSE));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Publish("0.9.3.2", kInstalledProgram, std::string(5000, 'p'));
        // Overwriting after Publish keeps the signed size and digest describing the 5000-byte 'p'
        // package.
        WriteWholeFile(Server + "package.zip", c.Served);
        Open();
        Answer = IDYES;
        Shown.clear();
        Check(false);
        ASSERT_TRUE(PumpMessagesUntil([&] { return Shown.size() >= 2; }, 5000));
        EXPECT_EQ(Shown[1].Text, c.Message);
        EXPECT_EQ(Shown[1].Flags, UINT(MB_ICONERROR | MB_OK));
        // Gives a close question time to appear; none must come.
        PumpMessagesFor(200);
        EXPECT_EQ(Shown.size(), 2u);  // no question to close
        EXPECT_FALSE(Exists(Folder + "Update\\downloader.vexinstaller"));
        EXPECT_FALSE(Exists(Folder + "vexinstaller.exe.args"));
        EXPECT_TRUE(Exists(Folder + "VexDownload.dll"));
        // Earlier runs' items come back from the stored list; every update among them failed.
        int updates = 0;
        for (int i = 0; i < Form->Model().List().Count(); ++i) {
            const TDownload* item = Form->Model().List().Item(i);
            if (!item->HasFlag(dfSelfUpdate)) continue;
            ++updates;
            EXPECT_EQ(item->Status, dsFailed);
        }
        // The stored list grows by one failed update item per case: one after the first case, two
        // after the second.
        EXPECT_EQ(updates, &c - cases + 1);
        Form.reset();
    }
}

TEST_F(Updates, WithoutAnInstallerTheEngineLibraryStaysAndTheWindowStaysOpen) {
    Publish("0.9.3.2", kInstalledProgram, std::string(100, 'p'));
    Open();
    Answer = IDYES;
    Check(false);
    // The three messages are the offer, the close question, and the error from HandOff, since no
    // installer file was copied here.
    ASSERT_TRUE(PumpMessagesUntil([&] { return Shown.size() >= 3; }, 5000));
    EXPECT_EQ(Shown[2].Text, InstallerNotStartedMessage);
    EXPECT_TRUE(Exists(Folder + "VexDownload.dll"));
    // ShellExecuteA failed, so HandOff moved the library back, and the renamed name is gone.
    EXPECT_FALSE(Exists(Folder + "VexDownload.dll.RENAMED"));
    EXPECT_TRUE(Form->Visible());
}

TEST_F(Updates, AtStartAnEngineLibraryLeftAsideIsPutBack) {
    // Leaves only the renamed library, as an interrupted hand-off would.
    ASSERT_TRUE(MoveFileA((Folder + "VexDownload.dll").c_str(), (Folder + "VexDownload.dll.RENAMED").c_str()));
    Open();
    // The engine becomes ready, which requires the library to be back under its own name.
    EXPECT_TRUE(Form->EngineReady());
    EXPECT_TRUE(Shown.empty());
    Form.reset();
    // With the library in place, the left-over copy goes.
    ASSERT_TRUE(CopyFileA((Folder + "VexDownload.dll").c_str(), (Folder + "VexDownload.dll.RENAMED").c_str(), FALSE));
    Open();
    EXPECT_FALSE(Exists(Folder + "VexDownload.dll.RENAMED"));
}

}  // namespace
