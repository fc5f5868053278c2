// The manager with the real engine library beside it, against lighttpd on loopback (started by
// serve_test.sh): a client's requests are downloaded, installed and reported back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "download_manager/main_window.h"
#include "download_manager/test_process.h"
#include "platform/message_dlg.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/test_files.h"
#include "platform/test_messages.h"
#include "platform/test_registry.h"

namespace {

// Unset variables read as empty.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

TEST(ManagerWithEngine, RequestsAreDownloadedInstalledAndReported) {
    const std::string www = Env("VEX_WWW"), port = Env("VEX_HTTP_PORT");
    // An empty port means the server was not started.
    ASSERT_FALSE(port.empty()) << "run through serve_test.sh, which starts the server";
    const std::string folder = TempFileName("manager_http", "") + "\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA((ProgramFolder() + EngineLibraryName).c_str(), (folder + EngineLibraryName).c_str(), FALSE));
    // Every dialog is answered OK, so none of the window's prompts blocks the test.
    SetMessageDlgHook([](const std::string&, UINT) { return IDOK; });

    TMainFormSetup setup;
    setup.Folder = folder;
    setup.SettingsKey = TestRegistryKey("ManagerHttp");
    setup.HeartbeatKey = TestRegistryKey("ManagerHttpHeartbeat");
    {
        TVexDownloadManagerMainForm form(setup);
        form.Show();
        ASSERT_TRUE(form.EngineReady());
        form.Link()->Heartbeat(false);
        const std::string url = "http://127.0.0.1:" + port + "/";
        // Three requests are made: an installable pack unpacked under Content, a plain file, and a
        // file the server lacks. The run is limited to 60,000 ms.
        TRun run = RunProgram("download_client.exe",
                              "--heartbeat-key \"" + setup.HeartbeatKey + "\" --listen 8000" + " --url " + url +
                                  "pack.zip --dest " + folder + "pack.zip --info \"Kits||Kit pack|0|17\" --flags 3" +
                                  " --subpath " + folder + "Content --url " + url + "small --dest " + folder +
                                  "small.bin --info \"||Small|0|98\"" + " --url " + url + "missing --dest " + folder +
                                  "missing.bin --info \"||Missing|0|1\"",
                              {}, 60000);
        EXPECT_EQ(run.ExitCode, 0u) << run.Output;
        size_t finished = 0;
        for (size_t at = run.Output.find("download finished"); at != std::string::npos;
             at = run.Output.find("download finished", at + 1))
            ++finished;
        // Only two of the three finish; the missing file fails.
        EXPECT_EQ(finished, 2u) << run.Output;

        // Messages are pumped for up to 20 s, until the window's list shows all three ended items.
        ASSERT_TRUE(PumpMessagesUntil([&] { return form.DownloadList->ItemCount() == 3; }, 20000));
        EXPECT_EQ(form.DownloadList->Item(0).SubItems[1], "error");  // the server has no such file
        EXPECT_EQ(form.DownloadList->Item(1).SubItems[1], "finished");
        EXPECT_EQ(form.DownloadList->Item(2).SubItems[1], "finished");
    }
    // Checked after the form is destroyed, with the installed files in the Content subfolder.
    EXPECT_EQ(ReadWholeFile(folder + "Content\\Kit\\notes.txt"), "two files\n");
    EXPECT_EQ(std::filesystem::file_size(folder + "Content\\Kit\\kick.wav"), 256u * 64u);
    EXPECT_FALSE(std::filesystem::exists(folder + "pack.zip"));  // deleted when done
    // Ending renames the part file away, so no part file is left.
    EXPECT_FALSE(std::filesystem::exists(folder + "pack.zip.part"));
    EXPECT_EQ(ReadWholeFile(folder + "small.bin"), ReadWholeFile(www + "/small"));
    // Failed downloads have their file deleted.
    EXPECT_FALSE(std::filesystem::exists(folder + "missing.bin"));

    // The hook is cleared, so later tests see real dialogs.
    SetMessageDlgHook({});
    TRegistry reg;
    reg.DeleteKey(setup.SettingsKey);
    reg.DeleteKey(setup.HeartbeatKey);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
