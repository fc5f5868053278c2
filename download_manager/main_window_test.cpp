/*
 * Drives the download manager's main window against a test engine DLL copied into a fresh
 * temporary folder, with settings and heartbeat stored under per-test registry keys. The
 * MainWindow fixture builds the form through Open(). It records every message box through a hook
 * that answers questions with Answer. It reads back the engine's call log through EngineCalls(),
 * and tests search that log for begin and command entries to prove order and arguments. Client
 * programs run as child processes and report what the window sent them. One test starts the real
 * program twice to check the hand-over between instances.
 */
#include "download_manager/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download_manager/test_process.h"
#include "platform/message_dlg.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/test_files.h"
#include "platform/test_messages.h"
#include "platform/test_registry.h"

namespace {

struct TShownMessage {
    std::string Text;
    UINT Flags;
};

// Joins the high and low 32-bit halves, so high=1, low=0 gives 4294967296; -1 means the file is
// absent, which tests use to assert that no file is left.
int64_t FileSizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Counts substring hits rather than whole lines; each search restarts one character past the last
// hit, so overlapping matches count too.
int CountLines(const std::string& output, const std::string& line) {
    int n = 0;
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) ++n;
    return n;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing backslash lets later paths be built by plain concatenation.
        Folder = TempFileName("manager", "") + "\\";
        ASSERT_TRUE(CreateDirectoryA(Folder.c_str(), nullptr));
        // The engine must sit beside the form's folder; the test that deletes it relies on this
        // copy being the only one.
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "test_engine\\VexDownload.dll").c_str(),
                              (Folder + "VexDownload.dll").c_str(), FALSE));
        Downloads = Folder + "dl\\";
        CreateDirectoryA(Downloads.c_str(), nullptr);
        Setup.Folder = Folder;
        Setup.SettingsKey = TestRegistryKey("MainWindow");
        Setup.HeartbeatKey = TestRegistryKey("ManagerHeartbeat");
        // Every shown message is recorded; only Yes/No/Cancel boxes get the adjustable Answer, all
        // others return IDOK.
        SetMessageDlgHook([this](const std::string& text, UINT flags) {
            Shown.push_back({text, flags});
            return (flags & MB_YESNOCANCEL) == MB_YESNOCANCEL ? Answer : IDOK;
        });
    }
    void TearDown() override {
        // The form goes first so that it writes its settings and releases its links before the
        // keys and folder it uses are removed.
        Form.reset();
        SetMessageDlgHook({});
        TRegistry reg;
        reg.DeleteKey(Setup.SettingsKey);
        reg.DeleteKey(Setup.HeartbeatKey);
        std::error_code ignored;
        // The error_code overload keeps a failed removal, such as a file still held open, from
        // throwing during teardown.
        std::filesystem::remove_all(Folder, ignored);
    }

    TVexDownloadManagerMainForm& Open() {
        Form = std::make_unique<TVexDownloadManagerMainForm>(Setup);
        // The options dialog is created before showing, because Settings() reaches it through
        // OptionsDlg() without creating it.
        Form->CreateOptionsDlg();
        Form->Show();
        return *Form;
    }

    TDownloadRequest Request(const std::string& url, const std::string& file, const std::string& name,
                             uint32_t flags = 0) {
        TDownloadRequest r;
        r.URL = url;
        r.Destination = Downloads + file;
        // Tests build requests with the name in the third '|' field, which is the field that
        // becomes the row caption, as the first test's Pack A shows.
        r.Info = "||" + name + "|0|1";
        r.Flags = flags;
        return r;
    }

    std::string EngineCalls() const {
        // The DLL is looked up by its full path, so only the copy loaded from this test's folder
        // answers; when it isn't loaded the log is empty.
        HMODULE engine = GetModuleHandleA((Folder + "VexDownload.dll").c_str());
        if (!engine) return {};
        auto calls = reinterpret_cast<const char*(__stdcall*)()>(
            reinterpret_cast<void*>(GetProcAddress(engine, "engine_calls")));
        return calls ? calls() : "";
    }

    // Opens "Settings..." and lets act fill and close the dialog once it shows; Opened
    // keeps what the dialog showed first. A click on OK queued behind what act posts ends a
    // dialog that act failed to close, and what is left is dropped after.
    void Settings(const std::function<void(TOptionsDlg&)>& act) {
        TOptionsDlg& dlg = *Form->OptionsDlg();
        // OnShow runs inside the modal loop that Click starts, so Opened records the fields before
        // act changes them.
        dlg.OnShow = [&](TObject*) {
            Opened = {dlg.ProxyEdit->Text(), dlg.ProxyPortSpin->Value(), dlg.DownloadTimeoutSpin->Value(),
                      dlg.ProxyPortSpin->Enabled()};
            act(dlg);
            // Posted rather than sent, so it queues behind anything act posted and only takes
            // effect if the dialog is still open.
            PostMessageA(dlg.OKBtn->Handle(), BM_CLICK, 0, 0);
        };
        Form->mnuSettings->Click();
        // Cleared so that a later showing doesn't call a handler that holds references to this
        // call's act.
        dlg.OnShow = nullptr;
        MSG m;
        while (PeekMessageA(&m, dlg.OKBtn->Handle(), 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    // Defaults of -1 tell a dialog that never showed apart from one that showed zero.
    struct TOpened {
        std::string Host;
        int Port = -1, TimeOut = -1;
        bool PortEnabled = false;
    } Opened;

    // Client processes that connect to the window and report what they hear until it goes.
    std::string ClientArgs() const { return "--heartbeat-key \"" + Setup.HeartbeatKey + "\" --listen 15000"; }

    // The status is the second sub-item; a row with fewer sub-items, such as one still queued,
    // reads as empty.
    std::string RowStatus(int row) const {
        const TListItem& item = Form->DownloadList->Item(row);
        return item.SubItems.size() > 1 ? item.SubItems[1] : "";
    }
    bool WaitForRowStatus(int row, const std::string& status, DWORD ms = 5000) {
        // The row count is checked first so that Item(row) is never asked for a row that doesn't
        // exist yet.
        return PumpMessagesUntil([&] { return Form->DownloadList->ItemCount() > row && RowStatus(row) == status; }, ms);
    }
    bool WaitForProgress() {
        // A progress above zero means the engine has begun the transfer, so pause and cancel have
        // something to act on.
        return PumpMessagesUntil([&] { return Form->Model().ProgressPosition() > 0; }, 5000);
    }
    TColor RowColor(int row) const {
        TColor color = clWindowText;
        // The draw handler is called with no canvas and the default colour, so a row the handler
        // leaves alone reads as clWindowText.
        Form->DownloadList->OnCustomDrawItem(nullptr, row, color);
        return color;
    }

    std::string Folder, Downloads;
    TMainFormSetup Setup;
    std::unique_ptr<TVexDownloadManagerMainForm> Form;
    std::vector<TShownMessage> Shown;
    // IDYES unless a test changes it; it is read each time a Yes/No/Cancel box is shown.
    int Answer = IDYES;
};

TEST_F(MainWindow, ClientRequestsRunOneAtATimeInListOrderAndEveryClientHearsTheEnd) {
    Open();
    Form->Link()->Heartbeat(false);
    TRun run = RunProgram("download_client.exe",
                          "--heartbeat-key \"" + Setup.HeartbeatKey + "\" --listen 3000" +
                              " --url http://h/a?size=1000 --dest " + Downloads + "a.zip --info \"|One|Pack A|0|1\"" +
                              " --url http://h/b?size=2000 --dest " + Downloads + "b.zip --info \"||Pack B|0|2\"" +
                              " --url http://h/c?size=10 --dest " + Downloads + "c.zip --info \"||Pack C|0|0\"");
    EXPECT_EQ(run.ExitCode, 0u) << run.Output;
    // All three requests came from a single client run, so three finish reports mean that client
    // heard the end of each one.
    EXPECT_EQ(CountLines(run.Output, "download finished"), 3) << run.Output;

    const std::string calls = EngineCalls();
    // Each download starts on its .part file; comparing the log offsets proves that a began before
    // b and b before c.
    const size_t a = calls.find("begin http://h/a?size=1000 " + Downloads + "a.zip.part 1 0");
    const size_t b = calls.find("begin http://h/b?size=2000 " + Downloads + "b.zip.part 1 0");
    const size_t c = calls.find("begin http://h/c?size=10 " + Downloads + "c.zip.part 1 0");
    ASSERT_NE(a, std::string::npos) << calls;
    ASSERT_NE(b, std::string::npos) << calls;
    ASSERT_NE(c, std::string::npos) << calls;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(FileSizeOf(Downloads + "a.zip"), 1000);
    EXPECT_EQ(FileSizeOf(Downloads + "b.zip"), 2000);
    // Once finished, the .part file is renamed or removed, so only the final name remains.
    EXPECT_EQ(FileSizeOf(Downloads + "a.zip.part"), -1);

    ASSERT_EQ(Form->DownloadList->ItemCount(), 3);
    EXPECT_EQ(Form->DownloadList->Item(0).Caption, "Pack A");
    EXPECT_EQ(Form->DownloadList->Item(0).SubItems[0], "1.0 KB");
    EXPECT_EQ(Form->DownloadList->Item(2).SubItems[0], "1.0 KB");  // an explicit 0 KB counts as 1
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(RowStatus(row), "finished");
        // Every finished row draws in one shared colour, whatever its size.
        EXPECT_EQ(RowColor(row), TColor(0x808080));
    }
    EXPECT_EQ(Form->lblName->Caption(), "");
    EXPECT_FALSE(Form->PauseBtn->Visible());
}

TEST_F(MainWindow, PauseKeepsThePartFileAndResumeContinuesFromIt) {
    Open();
    Form->AddDownload(Request("http://h/holdfirst?size=900", "p.zip", "Paused pack"), true);
    ASSERT_TRUE(WaitForProgress());
    EXPECT_TRUE(Form->PauseBtn->Visible());
    EXPECT_EQ(Form->lblName->Caption(), "Paused pack");
    Form->PauseBtn->Click();

    // The pause leaves a percentage as the status: 300 of 900 bytes is 33.3%.
    ASSERT_TRUE(WaitForRowStatus(0, "33.3%"));
    EXPECT_EQ(FileSizeOf(Downloads + "p.zip.part"), 300);
    // While the item is paused, the cancel button turns into the resume control.
    EXPECT_EQ(Form->CancelBtn->Caption(), "Resume");
    EXPECT_TRUE(Form->CancelBtn->Enabled());
    EXPECT_EQ(RowColor(0), clWindowText);
    EXPECT_NE(EngineCalls().find("command 12 0 1"), std::string::npos) << EngineCalls();

    Form->CancelBtn->Click();
    ASSERT_TRUE(WaitForRowStatus(0, "finished"));
    // The resumed transfer opens the same .part file rather than starting a new one.
    EXPECT_NE(EngineCalls().find("begin http://h/holdfirst?size=900 " + Downloads + "p.zip.part 1 900"),
              std::string::npos)
        << EngineCalls();
    EXPECT_EQ(FileSizeOf(Downloads + "p.zip"), 900);
    EXPECT_EQ(Form->CancelBtn->Caption(), "Cancel");
}

TEST_F(MainWindow, CancelAndFailureEndWithTheirStatusColourAndNoFile) {
    Open();
    // The install flag is set to show that cancelling still removes the files.
    Form->AddDownload(Request("http://h/hold?size=900", "x.zip", "Cancelled pack", dfInstallAfterDownload), true);
    ASSERT_TRUE(WaitForProgress());
    Form->CancelBtn->Click();
    ASSERT_TRUE(WaitForRowStatus(0, "cancelled"));
    EXPECT_EQ(RowColor(0), TColor(0x808080));
    // Cancelling removes both the .part file and any final file.
    EXPECT_EQ(FileSizeOf(Downloads + "x.zip"), -1);
    EXPECT_EQ(FileSizeOf(Downloads + "x.zip.part"), -1);

    // The reply carries a code and a message; the box text below depends on the code alone, while
    // the message goes to the status bar.
    Form->AddDownload(
        Request("http://h/fail?size=50&reply=ERRCODE=503&ERRMSG=Service+busy+now", "f.zip", "Failed pack"), true);
    ASSERT_TRUE(WaitForRowStatus(0, "error"));  // failed items come before cancelled ones
    EXPECT_EQ(RowColor(0), TColor(0x000080));
    EXPECT_EQ(FileSizeOf(Downloads + "f.zip"), -1);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "The download service is temporarily unavailable. Please try again later.");
    // Only the icon bits are compared, so the button flags of the box can change freely.
    EXPECT_EQ(Shown[0].Flags & MB_ICONMASK, UINT(MB_ICONERROR));

    Form->DownloadList->SetSelected(0);
    // Selecting the failed row shows its stored error text; the cancelled row, now at index 1, has
    // none.
    EXPECT_EQ(Form->StatusBar->PanelText(1), "ERROR: Service busy now");
    Form->DownloadList->SetSelected(1);
    EXPECT_EQ(Form->StatusBar->PanelText(1), "");
}

TEST_F(MainWindow, InactivityEndsTheItemAndItsLateEndNeverTouchesTheNext) {
    Open();
    Form->AddDownload(Request("http://h/hold?size=900", "t.zip", "Stalled pack"), true);
    ASSERT_TRUE(WaitForProgress());
    // 5 * 60000 ms is 300000 ms, exactly the five minutes, which puts the item at its inactivity
    // limit at once.
    Form->SetClockOffset(5 * 60000);  // the stored time-out is the default 5 minutes
    ASSERT_TRUE(WaitForRowStatus(0, "error", 4000));
    EXPECT_EQ(Form->Model().List().Item(0)->Error, "ERROR: server timeout");

    Form->AddDownload(Request("http://h/next?size=10", "n.zip", "Next pack"), true);
    // The finished row may sort to either index next to the failed one, so both are accepted; a
    // miss on the first wait costs its full five seconds before the second starts.
    ASSERT_TRUE(WaitForRowStatus(1, "finished") || WaitForRowStatus(0, "finished"));
    EXPECT_EQ(FileSizeOf(Downloads + "n.zip"), 10);
    // The stalled item's error is unchanged after the next item has run, so its late end was not
    // applied to the new current item.
    EXPECT_EQ(Form->Model().List().Item(0)->Error, "ERROR: server timeout");
}

TEST_F(MainWindow, UnfinishedItemsComeBackInOrderWithTheirSizesAndTheSecretStaysProtected) {
    Open();
    Form->AddDownload(Request("http://h/holdfirst?size=900", "p.zip", "Paused pack"), true);
    ASSERT_TRUE(WaitForProgress());
    Form->PauseBtn->Click();
    ASSERT_TRUE(WaitForRowStatus(0, "33.3%"));
    // false adds the item to the list without starting it, so its status stays empty.
    Form->AddDownload(Request("http://h/get?file=q&usr=me&pwd=hunter2", "q.zip", "Queued pack"), false);
    ASSERT_EQ(Form->DownloadList->ItemCount(), 2);
    EXPECT_EQ(RowStatus(1), "");
    // Destroying the form stores the unfinished items in the registry.
    Form.reset();

    TRegistry reg;
    // Index 1 is the queued item, the second in list order.
    ASSERT_TRUE(reg.OpenKeyReadOnly(Setup.SettingsKey + "\\Downloads\\1"));
    std::string stored;
    ASSERT_TRUE(reg.ReadString("URL", stored));
    // The password value is kept out of the stored URL string while the rest of the query stays,
    // yet the reload below restores the full URL.
    EXPECT_EQ(stored.find("hunter2"), std::string::npos) << stored;
    EXPECT_NE(stored.find("usr=me"), std::string::npos) << stored;

    Open();
    ASSERT_EQ(Form->DownloadList->ItemCount(), 2);
    EXPECT_EQ(Form->DownloadList->Item(0).Caption, "Paused pack");
    EXPECT_EQ(RowStatus(0), "33.3%");
    // The paused item's total and done byte counts come back, which the restored 33.3% status
    // depends on.
    EXPECT_EQ(Form->Model().List().Item(0)->TotalSize, 900);
    EXPECT_EQ(Form->Model().List().Item(0)->DoneBytes, 300);
    EXPECT_EQ(Form->Model().List().Item(1)->URL, "http://h/get?file=q&usr=me&pwd=hunter2");
    EXPECT_EQ(Form->CancelBtn->Caption(), "Resume");
    int32_t count = -1;
    ASSERT_TRUE(TRegistry::ReadIntegerAt(HKEY_CURRENT_USER, Setup.SettingsKey + "\\Downloads", "Count", count));
    EXPECT_EQ(count, 0);  // empty while the program runs
}

TEST_F(MainWindow, WithoutTheEngineItSaysSoAndLeavesTheStoredSettingsAlone) {
    // With the engine DLL gone, loading fails and the form must end without touching stored
    // settings.
    DeleteFileA((Folder + "VexDownload.dll").c_str());
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(Setup.SettingsKey, true));
        // A non-default time-out that must survive the failed start unchanged.
        reg.WriteInteger("TimeOut", 17);
    }
    Open();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "The Vex Studio download manager failed to load a necessary file. Exiting...");
    EXPECT_FALSE(Form->EngineReady());
    Form.reset();
    int32_t minutes = 0;
    ASSERT_TRUE(TRegistry::ReadIntegerAt(HKEY_CURRENT_USER, Setup.SettingsKey, "TimeOut", minutes));
    EXPECT_EQ(minutes, 17);
    MSG quit;
    // The failed start asks the message loop to quit.
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(MainWindow, ClosingWithACurrentItemAsksAndPausesOnYes) {
    Open();
    Form->AddDownload(Request("http://h/hold?size=900", "c.zip", "Current pack"), true);
    ASSERT_TRUE(WaitForProgress());
    // Cancel on the question keeps the window open and the download running.
    Answer = IDCANCEL;
    EXPECT_FALSE(Form->CloseQuery());
    Answer = IDYES;
    EXPECT_TRUE(Form->CloseQuery());
    ASSERT_FALSE(Shown.empty());
    EXPECT_EQ(Shown.back().Text,
              "The current download will be paused if you close the application. Do you want to do this?");
    // Yes pauses the current item and clears Current before the close goes ahead.
    EXPECT_EQ(Form->Model().Current(), nullptr);
    EXPECT_EQ(Form->Model().List().Item(0)->Status, dsPaused);
}

TEST_F(MainWindow, VersionAndLayout) {
    Open();
    EXPECT_EQ(Form->StatusBar->PanelText(0), "version 1.2");
    EXPECT_EQ(Form->Caption(), "ZE Rorodire Rezoviz");
    Form->SetBounds(Form->Left(), Form->Top(), 500, 600);
    // Lets the resize messages run so that the layout handlers place the controls.
    PumpMessagesFor(50);
    // A margin of 3 pixels on each side gives client width minus 6; the options button and the
    // list's bottom keep the same margin.
    EXPECT_EQ(Form->DownloadList->Width(), Form->ClientWidth() - 6);
    EXPECT_EQ(Form->OptionsBtn->Left() + Form->OptionsBtn->Width(), Form->ClientWidth() - 3);
    EXPECT_EQ(Form->DownloadList->Top() + Form->DownloadList->Height(), Form->StatusBar->Top() - 3);
}

// A window of this thread that counts the link messages a manager sends it.
class TClientWindow {
public:
    TClientWindow() {
        // The class is registered once per process; later windows reuse the atom.
        static ATOM atom = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "ManagerTestClient";
            return RegisterClassA(&wc);
        }();
        Handle = CreateWindowExA(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        // Until this is set, messages sent during creation find no object and are only passed to
        // DefWindowProc.
        SetWindowLongPtrA(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TClientWindow() { DestroyWindow(Handle); }
    HWND Handle = nullptr;
    std::vector<UINT> Got;
    int Count(UINT msg) const { return static_cast<int>(std::count(Got.begin(), Got.end(), msg)); }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<TClientWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA));
        // Only link messages are recorded, so Count() ignores ordinary window traffic.
        if (self && LinkMessages().IsLinkMessage(msg)) self->Got.push_back(msg);
        return DefWindowProcA(h, msg, w, l);
    }
};

// The real program with the stand-in engine beside it, under the keys every user has.
TEST(ManagerProgram, ASecondStartHandsItsClientToTheFirstAndEnds) {
    const std::string program = ProgramFolder() + "manager_with_test_engine\\VexDownloadManager.exe";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION first{};
    std::string cmd = "\"" + program + "\"";
    ASSERT_TRUE(CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &first));
    int32_t lastTime = 0;
    HWND running = nullptr;
    // ManagerRunning fills lastTime and running; the window handle is needed later to close the
    // first instance.
    EXPECT_TRUE(PumpMessagesUntil([&] { return ManagerRunning(lastTime, running); }, 15000));

    TClientWindow client;
    const TLinkMessages& lm = LinkMessages();
    // The second start is given the client's window and must pass it to the running instance and
    // exit.
    TRun second = RunProgram("manager_with_test_engine\\VexDownloadManager.exe",
                             "-HANDLE " + std::to_string(reinterpret_cast<uintptr_t>(client.Handle)));
    EXPECT_EQ(second.ExitCode, 0u);
    // Exactly one connect shows that the hand-over reached the first instance once.
    EXPECT_TRUE(PumpMessagesUntil([&] { return client.Count(lm.MC_Connected) == 1; }, 5000));

    PostMessageA(running, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpMessagesUntil([&] { return WaitForSingleObject(first.hProcess, 0) == WAIT_OBJECT_0; }, 15000));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(first.hProcess, &code);
    EXPECT_EQ(code, 0u);
    // Closing the first instance must tell the client it is leaving, once.
    EXPECT_EQ(client.Count(lm.MC_Disconnect), 1);
    // Ends the process only if it didn't close in time, so the handles below never belong to a
    // live program.
    if (code == STILL_ACTIVE) TerminateProcess(first.hProcess, 1);
    CloseHandle(first.hThread);
    CloseHandle(first.hProcess);
    EXPECT_FALSE(ManagerRunning(lastTime, running));  // the heartbeat was withdrawn

    TRegistry reg;
    // The real program used the shared keys, not the fixture's, so they are removed here.
    reg.DeleteKey(MySettingsKey);
    reg.DeleteKey(HeartbeatKey);
}

}  // namespace

namespace {

// Posted rather than sent, so the action happens once the dialog's modal loop picks it up.
void Post(TWinControl* to, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { PostMessageA(to->Handle(), msg, wp, lp); }

TEST_F(MainWindow, SettingsGoToTheEngineAndEveryClientHearsWhatTheEngineTook) {
    Open();
    Form->Link()->Heartbeat(false);
    TChildProgram first("download_client.exe", ClientArgs());
    TChildProgram second("download_client.exe", ClientArgs());
    // Both clients must be connected before the change so that each can be checked for the
    // broadcast.
    ASSERT_TRUE(PumpMessagesUntil([&] { return Form->Link()->Clients.size() == 2; }, 15000));

    Settings([](TOptionsDlg& d) {
        d.ProxyEdit->SetText("  proxy.test  ");
        d.ProxyPortSpin->SetValue(3128);
        d.DownloadTimeoutSpin->SetValue(7);
        Post(d.OKBtn, BM_CLICK);
    });
    EXPECT_EQ(Opened.Host, "");
    EXPECT_EQ(Opened.Port, 0);
    EXPECT_EQ(Opened.TimeOut, 5);  // nothing stored: the default
    // The engine receives the host exactly as typed, spaces included.
    EXPECT_NE(EngineCalls().find("command 11 0 3128   proxy.test  \n"), std::string::npos) << EngineCalls();
    EXPECT_EQ(Form->Model().TimeoutMinutes(), 7);

    // It opens on what the engine now shows; a blank host still sends the port.
    Settings([](TOptionsDlg& d) {
        d.ProxyEdit->SetText("   ");
        Post(d.OKBtn, BM_CLICK);
    });
    // The next opening shows what the engine holds, host trimmed, together with the timeout stored
    // by the last OK.
    EXPECT_EQ(Opened.Host, "proxy.test");
    EXPECT_EQ(Opened.Port, 3128);
    EXPECT_EQ(Opened.TimeOut, 7);
    EXPECT_TRUE(Opened.PortEnabled);
    // Clearing the host disables the port field, yet the port 3128 is still sent with the blank
    // host.
    EXPECT_FALSE(Form->OptionsDlg()->ProxyPortSpin->Enabled());
    EXPECT_NE(EngineCalls().find("command 11 0 3128    \n"), std::string::npos) << EngineCalls();

    Form.reset();  // tells the clients, which then end
    for (TChildProgram* client : {&first, &second}) {
        const TRun& run = client->Wait(10000);
        EXPECT_EQ(run.ExitCode, 0u) << run.Output;
        // On connecting, each client is told the proxy state of that moment: empty host and port
        // 0.
        EXPECT_NE(run.Output.find("proxy_host= proxy_port=0"), std::string::npos) << run.Output;  // on connecting
        const size_t set = run.Output.find("proxy proxy_host=proxy.test proxy_port=3128");
        const size_t cleared = run.Output.find("proxy proxy_host= proxy_port=3128");
        EXPECT_NE(set, std::string::npos) << run.Output;
        EXPECT_NE(cleared, std::string::npos) << run.Output;
        // Clients heard the set before the clear, in the order the dialog applied them.
        EXPECT_LT(set, cleared) << run.Output;
    }
    int32_t minutes = 0;
    ASSERT_TRUE(TRegistry::ReadIntegerAt(HKEY_CURRENT_USER, Setup.SettingsKey, "TimeOut", minutes));
    // The timeout of 7 is written to the registry when the form is destroyed.
    EXPECT_EQ(minutes, 7);
}

TEST_F(MainWindow, CancelAndEscapeLeaveTheEngineTheClientsAndTheTimeOutAlone) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(Setup.SettingsKey, true));
        reg.WriteInteger("TimeOut", 9);
    }
    Open();
    Form->Link()->Heartbeat(false);
    TChildProgram client("download_client.exe", ClientArgs());
    ASSERT_TRUE(PumpMessagesUntil([&] { return Form->Link()->Clients.size() == 1; }, 15000));

    const struct {
        const char* how;
        std::function<void(TOptionsDlg&)> close;
    } closers[] = {
        {"Cancel", [](TOptionsDlg& d) { Post(d.CancelBtn, BM_CLICK); }},
        {"Escape", [](TOptionsDlg& d) { Post(d.ProxyEdit, WM_KEYUP, VK_ESCAPE, 0xC0010001); }},
    };
    for (const auto& c : closers) {
        SCOPED_TRACE(c.how);
        Settings([&](TOptionsDlg& d) {
            d.ProxyEdit->SetText("other.proxy");
            d.ProxyPortSpin->SetValue(1);
            d.DownloadTimeoutSpin->SetValue(30);
            c.close(d);
        });
        EXPECT_EQ(Opened.Host, "");  // what was typed last time is gone
        // The dialog reopens on the stored 9 each time, not on the 30 that was typed.
        EXPECT_EQ(Opened.TimeOut, 9);
        EXPECT_FALSE(Opened.PortEnabled);
        // No proxy command reached the engine through either way of closing.
        EXPECT_EQ(EngineCalls().find("command 11"), std::string::npos) << EngineCalls();
        EXPECT_EQ(Form->Model().TimeoutMinutes(), 9);
    }

    Form.reset();
    const TRun& run = client.Wait(10000);
    EXPECT_NE(run.Output.find("connected"), std::string::npos) << run.Output;
    // The client connected but never heard a proxy change.
    EXPECT_EQ(run.Output.find("proxy proxy_host"), std::string::npos) << run.Output;
    int32_t minutes = 0;
    ASSERT_TRUE(TRegistry::ReadIntegerAt(HKEY_CURRENT_USER, Setup.SettingsKey, "TimeOut", minutes));
    EXPECT_EQ(minutes, 9);
}

}  // namespace
