// The whole update as a user meets it: the real program and engine against a local server, the
// offer and the question answered in the program's own message boxes, the installer, and the
// later version started in the old one's place.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "companions/download_engine/zip_test_archive.h"
#include "download_manager/client_link.h"
#include "download_manager/download_engine.h"
#include "download_manager/settings.h"
#include "download_manager/test_process.h"
#include "platform/crypto.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/test_files.h"
#include "platform/test_messages.h"
#include "platform/version_info.h"
#include "tools/versions_signer/versions_signing.h"

namespace {

// Gives an empty string when the variable is unset, so callers test for emptiness rather than
// null.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A message box of another process, by the text it shows.
struct TFoundBox {
    DWORD Process = 0;
    HWND Box = nullptr;
    std::string Text;
};

// Skips windows of other processes, non-dialog classes and hidden windows. Returning FALSE stops
// the walk at the first visible dialog of the process, so only one box is ever reported.
BOOL CALLBACK FindBox(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<TFoundBox*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[32] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (pid != found->Process || std::string(cls) != "#32770" || !IsWindowVisible(window)) return TRUE;
    char text[1024] = {};
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);  // the box's message
    found->Box = window;
    found->Text = text;
    return FALSE;
}

// Box stays null while the process shows no visible dialog, which the polling below treats as "not
// yet".
TFoundBox MessageBoxOf(DWORD process) {
    TFoundBox found;
    found.Process = process;
    EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Ends whatever manager is still running and clears the settings, however the test ends.
struct TCleanUp {
    std::string Folder;
    ~TCleanUp() {
        int32_t last = 0;
        HWND running = nullptr;
        // Runs up to three rounds. Each round asks the manager found to close and ends it outright
        // after ten seconds, so a manager restarted meanwhile is caught in the next round.
        for (int i = 0; i < 3 && ManagerRunning(last, running); ++i) {
            DWORD pid = 0;
            GetWindowThreadProcessId(running, &pid);
            HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
            PostMessageA(running, WM_CLOSE, 0, 0);
            if (process) {
                if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
                CloseHandle(process);
            }
        }
        // Both keys go whatever state the test stopped in, so nothing written here reaches the
        // next run.
        TRegistry reg;
        reg.DeleteKey(MySettingsKey);
        reg.DeleteKey(HeartbeatKey);
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing inside a destructor.
        std::filesystem::remove_all(Folder, ignored);
    }
};

// Panel 0 of the manager's status bar, without the tab that centres it.
std::string StatusText(HWND manager) {
    HWND status = FindWindowExA(manager, nullptr, "msctls_statusbar32", nullptr);
    char text[256] = {};
    if (status) SendMessageA(status, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    // Dropping the leading tab lets the text compare equal to a plain string such as "version
    // 1.2".
    return text[0] == '\t' ? text + 1 : text;
}

TEST(Update, IsOfferedDownloadedInstalledAndTheLaterVersionStarts) {
    const std::string www = Env("VEX_WWW"), port = Env("VEX_HTTP_PORT");
    ASSERT_FALSE(port.empty()) << "run through serve_test.sh, which starts the server";
    const std::string bin = ProgramFolder();
    // The program runs from a fresh temporary folder, so the installer replaces files there and
    // not in the build folder.
    const std::string folder = TempFileName("update_e2e", "") + "\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    // Declared as soon as the folder exists, so any later failed ASSERT still closes managers and
    // deletes the folder.
    TCleanUp cleanUp{folder};
    for (const char* file : {"VexDownloadManager.exe", "VexDownload.dll", "vexinstaller.exe"})
        ASSERT_TRUE(CopyFileA((bin + file).c_str(), (folder + file).c_str(), FALSE)) << file;

    // The service: a package with the later program and a note, and its signed description.
    const std::string later = ReadWholeFile(bin + "next_version\\VexDownloadManager.exe");
    ASSERT_FALSE(later.empty());
    // The note is checked under Docs after the install, proving the whole package was unpacked.
    const std::string package = MakeTestZip({{"VexDownloadManager.exe", later}, {"Docs/whatsnew.txt", "1.3\n"}});
    const auto keys = MakeEcdsaP256KeyPair();
    ASSERT_TRUE(keys);
    // Signed with the private key, the package's hash and its size. The program gets only the
    // public key, through the settings written below.
    const TSignedVersions versions = SignVersionsText(
        "VexDownload.dll=0.0.0.1\r\nVexDownloadManager.exe=1.3.0.0\r\nFILESIZE=" + std::to_string(package.size()) +
            "\r\n",
        keys->PrivateKeyText, *Sha256(package), static_cast<int64_t>(package.size()));
    ASSERT_EQ(versions.Error, "");
    WriteWholeFile(www + "/versions.txt", versions.Text);
    WriteWholeFile(www + "/package.bin", package);

    const std::string server = "http://127.0.0.1:" + port + "/";
    {
        TRegistry reg;
        reg.DeleteKey(MySettingsKey);
        ASSERT_TRUE(reg.OpenKey(MySettingsKey, true));
        reg.WriteString("Update service", server + "versions.txt");
        reg.WriteString("Update package service", server + "package.bin");
        reg.WriteString("Update public key", keys->PublicKeyText);
        reg.WriteInteger("Last update check", 0);  // long ago: the next request checks
    }

    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION first{};
    const std::string program = folder + "VexDownloadManager.exe";
    std::string cmd = "\"" + program + "\"";
    // Started directly rather than through TChildProgram, because this process ends midway and its
    // successor has to be found by its window.
    ASSERT_TRUE(CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &first));
    int32_t lastTime = 0;
    HWND running = nullptr;
    // Waits up to 15 s, pumping this thread's messages, for ManagerRunning to report a manager.
    ASSERT_TRUE(PumpMessagesUntil([&] { return ManagerRunning(lastTime, running); }, 15000));
    EXPECT_EQ(StatusText(running), "version 1.2");

    // A client's request makes the program check, and it hears the program close for the update.
    TChildProgram client("download_client.exe", "--listen 30000 --url " + server + "small --dest " + folder +
                                                    "small.bin --info \"||Small|0|98\"");
    std::string offer, question;
    // The first visible box is the offer, answered Yes. While that same text is still shown the
    // box is closing. The next box with different text is the close question, answered OK.
    ASSERT_TRUE(PumpMessagesUntil(
        [&] {
            const TFoundBox box = MessageBoxOf(first.dwProcessId);
            if (!box.Box) return false;
            if (offer.empty()) {
                offer = box.Text;
                // Posting WM_COMMAND presses the button without blocking this thread on the other
                // process.
                PostMessageA(box.Box, WM_COMMAND, IDYES, 0);
                return false;
            }
            if (box.Text == offer) return false;  // still closing
            question = box.Text;
            PostMessageA(box.Box, WM_COMMAND, IDOK, 0);
            return true;
        },
        60000))
        << offer;
    EXPECT_EQ(offer, "There's a new version of ZE Rorodire Rezoviz available. Do you want to download it now?");
    EXPECT_EQ(question,
              "The application will now close to update. It is recommended to close Vex Studio before you click OK.");

    // The old program ends, the installer puts the later one in place and starts it.
    EXPECT_TRUE(PumpMessagesUntil([&] { return WaitForSingleObject(first.hProcess, 0) == WAIT_OBJECT_0; }, 20000));
    CloseHandle(first.hThread);
    CloseHandle(first.hProcess);
    // With a zero limit, Wait ends the client at once if it is still running and returns
    // everything it printed.
    const TRun& heard = client.Wait(0);
    EXPECT_NE(heard.Output.find("close for update"), std::string::npos) << heard.Output;

    HWND restarted = nullptr;
    // Success needs both a running manager and a status bar showing 1.3, which tells the restarted
    // process from the old one. On failure the installer's log is printed.
    ASSERT_TRUE(PumpMessagesUntil(
        [&] { return ManagerRunning(lastTime, restarted) && StatusText(restarted) == "version 1.3"; }, 30000))
        << ReadWholeFile(folder + "vexinstaller.log");
    EXPECT_EQ(FileVersionString(program), "1.3.0.0");
    EXPECT_EQ(ReadWholeFile(folder + "Docs\\whatsnew.txt"), "1.3\n");
    EXPECT_EQ(ReadWholeFile(folder + "small.bin"), ReadWholeFile(www + "/small"));
    EXPECT_TRUE(Exists(folder + "VexDownload.dll"));
    // No renamed copy of the DLL may be left beside the live one after the install.
    EXPECT_FALSE(Exists(folder + "VexDownload.dll.RENAMED"));
    EXPECT_FALSE(Exists(folder + "Update\\downloader.vexinstaller"));  // the later program cleared it

    // Closes the restarted manager and waits up to 15 s for it, so TCleanUp normally finds none
    // running.
    DWORD pid = 0;
    GetWindowThreadProcessId(restarted, &pid);
    // SYNCHRONIZE is the only right needed to wait on the process; if opening fails, the close is
    // still posted but not awaited.
    HANDLE laterProcess = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageA(restarted, WM_CLOSE, 0, 0);
    if (laterProcess) {
        EXPECT_EQ(WaitForSingleObject(laterProcess, 15000), WAIT_OBJECT_0);
        CloseHandle(laterProcess);
    }
}

}  // namespace
