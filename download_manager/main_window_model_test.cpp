/*
 * Drives the main window's download model through a set of fakes and checks what it shows, starts,
 * posts and leaves on disk. Each test builds a TMainWindowModel over a recording view, a scripted
 * engine, an in-memory file table and a settable clock, then feeds it requests, engine events,
 * timer ticks and button clicks. Messages the model posts to itself collect in the fake view and
 * are delivered in order by Pump, standing in for the window's queue. Many tests loop over a case
 * table and build a fresh model per case, so no state carries between cases.
 */
#include "download_manager/main_window_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// --- fakes of the seams ------------------------------------------------------------------------

enum class TPosted { Ended, Install, StartNext, Progress };

// Records every call the model makes on its view and answers its questions from public fields a
// test sets beforehand. Posted holds the queue of self-posted messages until Pump or a test drains
// it.
class TFakeView : public TMainWindowView {
public:
    std::string Name, ProgressText, Title, Clipboard, ErrorPanel;
    int32_t BarPosition = -1, BarMaximum = -1;
    int32_t CancelTag = -1;
    std::string CancelCaption;
    TButtonStates Buttons;
    std::vector<TListRow> Rows;
    int SelectedRow = -1;
    std::vector<std::pair<std::string, TMessageKind>> Messages;
    std::deque<TMessageAnswer> Answers;  // Ok when none is left
    std::deque<std::pair<TPosted, int32_t>> Posted;
    int Quits = 0, Broadcasts = 0, Heartbeats = 0, UpdateChecks = 0;
    bool AddCompleted = true, AutoClose = false;
    double DaysSinceCheck = 0;
    std::vector<TDownload> HandedOff;
    std::optional<std::string> PackageRefusal;
    std::mutex PostLock;  // the engine thread posts in the threaded test

    void SetNameText(const std::string& text) override { Name = text; }
    void SetProgressText(const std::string& text) override { ProgressText = text; }
    void SetApplicationTitle(const std::string& title) override { Title = title; }
    void SetProgressBar(int32_t position, int32_t maximum) override {
        BarPosition = position;
        BarMaximum = maximum;
    }
    void SetCancelButton(int32_t tag, const std::string& caption) override {
        CancelTag = tag;
        CancelCaption = caption;
    }
    void SetButtons(const TButtonStates& states) override { Buttons = states; }
    // Resets the selection on every refill, so a test that reads SelectedRow afterwards sees only
    // a selection made after the last refill.
    void SetRows(const std::vector<TListRow>& rows) override {
        Rows = rows;
        SelectedRow = -1;
    }
    void SelectRow(int index) override { SelectedRow = index; }
    void SetErrorPanel(const std::string& text) override { ErrorPanel = text; }
    void SetClipboardText(const std::string& text) override { Clipboard = text; }
    // Logs each message and answers from the front of Answers, which lets a test script a run of
    // dialog answers in order.
    TMessageAnswer Message(const std::string& text, TMessageKind kind) override {
        Messages.emplace_back(text, kind);
        if (Answers.empty()) return TMessageAnswer::Ok;
        const TMessageAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    void PostEnded(int32_t code) override { Post(TPosted::Ended, code); }
    void PostInstall() override { Post(TPosted::Install, 0); }
    void PostStartNext() override { Post(TPosted::StartNext, 0); }
    void PostProgress() override { Post(TPosted::Progress, 0); }
    // Quitting, broadcasting, heartbeats and update checks are only counted, so tests assert how
    // often each happened.
    void PostQuit() override { ++Quits; }
    void BroadcastDownloadFinished() override { ++Broadcasts; }
    void Heartbeat() override { ++Heartbeats; }
    bool AddCompletedSetting() override { return AddCompleted; }
    bool AutoCloseChecked() override { return AutoClose; }
    // Returns the preset refusal text; left empty, every update package is accepted.
    std::optional<std::string> CheckUpdatePackage(const TDownload&) override { return PackageRefusal; }
    void SelfUpdateHandOff(const TDownload& item) override { HandedOff.push_back(item); }
    double DaysSinceUpdateCheck() override { return DaysSinceCheck; }
    void UpdateCheckDue() override { ++UpdateChecks; }

    // Posting takes the lock because in the threaded test the engine thread appends while the test
    // thread swaps the queue out.
    void Post(TPosted kind, int32_t value) {
        std::lock_guard<std::mutex> lock(PostLock);
        Posted.emplace_back(kind, value);
    }
    size_t Count(TPosted kind) {
        std::lock_guard<std::mutex> lock(PostLock);
        return std::count_if(Posted.begin(), Posted.end(), [&](const auto& p) { return p.first == kind; });
    }
    std::vector<std::string> RowCaptions() const {
        std::vector<std::string> out;
        for (const TListRow& row : Rows) out.push_back(row.Caption);
        return out;
    }
};

// One recorded engine start, with the arguments exactly as the model passed them.
struct TStartCall {
    std::string URL, Destination;
    int64_t TotalSize;
    std::string Extra;
};
struct TInstallCall {
    std::string Folder, Package, VexPath, Extra;
};

// Engine stub that logs starts, cancels, pauses and installs. Starts return ids counting up from
// NextId, so the first download is id 100 and the second 101.
class TFakeEngine : public TMainWindowEngine {
public:
    bool IsPresent = true;
    int32_t NextId = 100;  // 0 refuses
    int32_t InstallResult = 0;
    std::string Proxy;
    std::vector<TStartCall> Starts;
    std::vector<TInstallCall> Installs;
    std::vector<int32_t> Cancels, Pauses;

    bool Present() override { return IsPresent; }
    int32_t Start(const std::string& url, const std::string& destination, int64_t totalSize,
                  const std::string& extra) override {
        Starts.push_back({url, destination, totalSize, extra});
        // An id of 0 is the engine's refusal; the id only advances on an accepted start.
        return NextId == 0 ? 0 : NextId++;
    }
    void Cancel(int32_t id) override { Cancels.push_back(id); }
    void Pause(int32_t id) override { Pauses.push_back(id); }
    int32_t Install(const std::string& folder, const std::string& package, const std::string& vexPath,
                    const std::string& extra) override {
        Installs.push_back({folder, package, vexPath, extra});
        return InstallResult;
    }
    // The proxy host is returned as set; the URL-display test sets it to a marker value.
    std::string ProxyHost() override { return Proxy; }
};

// In-memory file system keyed by full path, where a file's size is the length of its content
// string.
class TFakeFiles : public TMainWindowFiles {
public:
    std::map<std::string, std::string> Content;
    // Paths listed here make Rename and Delete fail, for tests of files that resist cleanup.
    std::set<std::string> Locked;  // cannot be renamed or deleted

    int64_t Size(const std::string& path) override {
        const auto it = Content.find(path);
        // A missing file has size -1, not 0, so a resume can tell no file from an empty one.
        return it == Content.end() ? -1 : static_cast<int64_t>(it->second.size());
    }
    bool Exists(const std::string& path) override { return Content.count(path) != 0; }
    // Renaming copies the content under the new key and drops the old one; a missing or locked
    // source fails and changes nothing.
    bool Rename(const std::string& from, const std::string& to) override {
        if (!Exists(from) || Locked.count(from)) return false;
        Content[to] = Content[from];
        Content.erase(from);
        return true;
    }
    // Deleting a path that is not there still succeeds; only a locked path fails.
    bool Delete(const std::string& path) override {
        if (Locked.count(path)) return false;
        Content.erase(path);
        return true;
    }
    // Yields the content up to the first newline, or the whole content when there is none; a
    // missing or empty file gives nothing.
    std::optional<std::string> FirstLine(const std::string& path) override {
        const auto it = Content.find(path);
        if (it == Content.end() || it->second.empty()) return std::nullopt;
        return it->second.substr(0, it->second.find('\n'));
    }
};

// The tick is atomic because the engine thread and the test thread both read it in the threaded
// test.
class TFakeClock : public TTickSource {
public:
    std::atomic<uint32_t> Tick{1000000};
    uint32_t Now() override { return Tick; }
};

// Builds a request whose Info names two folders, the item and an expected size in kilobytes, so
// kb=2 means 2048 expected bytes. The URL carries a password parameter for the masking test, and
// the destination is a .zip under C:\dl.
TDownloadRequest Request(const std::string& name, uint32_t flags = 0, int kb = 4) {
    TDownloadRequest r;
    r.RequestTag = 7;
    r.URL = "http://svc/get?file=" + name + "&usr=u&pwd=secret";
    r.Flags = flags;
    r.EngineExtra = "extra-" + name;
    r.VexPath = "C:\\Vex";
    r.SubPath = "C:\\Vex\\Content";
    r.Info = "Drums|Kits|" + name + "|0|" + std::to_string(kb) + "|0";
    r.Destination = "C:\\dl\\" + name + ".zip";
    return r;
}

// A stored item made from the same request but with its status forced, for lists assembled before
// the model runs.
std::unique_ptr<TDownload> Stored(const std::string& name, uint8_t status) {
    auto item = MakeDownload(Request(name));
    item->Status = status;
    return item;
}

// Fixture that wires one model to the shared fakes; tests needing other settings per case build
// their own view, engine or model.
class MainWindowModel : public ::testing::Test {
protected:
    TFakeView view;
    TFakeEngine engine;
    TFakeFiles files;
    TFakeClock clock;
    TMainWindowModel model{view, engine, files, clock};

    // Delivers the posted messages as the window's queue would, in order.
    void Pump() {
        // The loop runs until the queue is empty, so messages posted while one is being handled
        // are delivered in the same pump, in order.
        while (!view.Posted.empty()) {
            const auto [kind, value] = view.Posted.front();
            view.Posted.pop_front();
            switch (kind) {
                case TPosted::Ended:
                    model.Ended(value);
                    break;
                case TPosted::Install:
                    model.Install();
                    break;
                case TPosted::StartNext:
                    model.StartNext();
                    break;
                case TPosted::Progress:
                    model.ApplyProgress();
                    break;
            }
        }
    }
    // Feeds one engine event and then delivers whatever it posted, as if the window had handled
    // its queue right away.
    void Event(int32_t event, int32_t value) {
        model.EngineEvent(event, value);
        Pump();
    }
    // A running download of name whose engine wrote all of its bytes.
    void Downloaded(const std::string& name, uint32_t flags = 0) {
        model.AddDownload(Request(name, flags), true);
        ASSERT_NE(model.Current(), nullptr);
        files.Content[model.Current()->Destination] = std::string(4096, 'x');
        Event(DE_TotalSize, 4096);
        Event(DE_Progress, 4096);
    }
    // Each step adds 250 ms to the clock before the timer call, so 4 ticks are one second and 240
    // ticks one minute.
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            clock.Tick += 250;
            model.Tick();
            Pump();
        }
    }
    std::string CurrentName() const { return model.Current() ? model.Current()->DisplayName() : "(none)"; }
};

// --- adding and starting -----------------------------------------------------------------------

TEST_F(MainWindowModel, RequestWhileIdleStartsTheOldestActiveItem) {
    // The paused item is first in the list and has a 1500-byte file, so it is the one to resume,
    // even though the request for New triggers the start.
    model.List().Append(Stored("Old", dsPaused));
    files.Content["C:\\dl\\Old.zip"] = std::string(1500, 'x');
    model.List().Append(Stored("Failed", dsFailed));

    EXPECT_TRUE(model.AddDownload(Request("New"), true));
    EXPECT_EQ(CurrentName(), "Old");
    EXPECT_EQ(model.Current()->Status, dsCurrent);
    EXPECT_EQ(model.Current()->DoneBytes, 1500);  // resumed from the file's size
    // The running item no longer appears among the rows; only the items still waiting or ended are
    // listed.
    EXPECT_EQ(view.RowCaptions(), (std::vector<std::string>{"New", "Failed"}));

    // A duplicate of the current item (in another case) is dropped; no start while one runs.
    TDownloadRequest again = Request("OLD");
    // Same name in a different case counts as a duplicate: AddDownload returns false and the list
    // and start count stay as they were.
    EXPECT_FALSE(model.AddDownload(again, true));
    EXPECT_EQ(model.List().Count(), 2);
    EXPECT_EQ(engine.Starts.size(), 1u);

    // Without autoStart nothing starts even when idle.
    TFakeView idleView;
    TFakeEngine idleEngine;
    TMainWindowModel idle{idleView, idleEngine, files, clock};
    // A fresh model with its own view and engine, so the start recorded above does not leak into
    // this check.
    idle.AddDownload(Request("A"), false);
    EXPECT_EQ(idle.Current(), nullptr);
    EXPECT_TRUE(idleEngine.Starts.empty());
}

TEST_F(MainWindowModel, UpdateCheckIsDueAfterMoreThanFifteenDays) {
    // 15 days exactly is not overdue; anything above it triggers one check per accepted request.
    const std::pair<double, int> cases[] = {{15.0, 0}, {15.01, 1}, {400, 1}};
    for (const auto& [days, checks] : cases) {
        TFakeView v;
        TMainWindowModel m{v, engine, files, clock};
        v.DaysSinceCheck = days;
        m.AddDownload(Request("A"), true);
        EXPECT_EQ(v.UpdateChecks, checks) << days;
        // The repeat of the same name is dropped, and a dropped request must not ask for a second
        // update check.
        m.AddDownload(Request("A"), true);  // a dropped duplicate asks nothing
        EXPECT_EQ(v.UpdateChecks, checks) << days;
    }
}

TEST_F(MainWindowModel, StartHandsTheItemToTheEngine) {
    TDownloadRequest r = Request("Kit", dfFoldersInName);
    // The name already ends in .PART in upper case, so nothing is appended and the engine is given
    // this path unchanged.
    r.Destination = "C:\\dl\\Kit.PART";  // a name that carries the extension already keeps it
    model.AddDownload(r, true);
    model.AddDownload(Request("Second"), true);

    ASSERT_EQ(engine.Starts.size(), 1u);
    EXPECT_EQ(engine.Starts[0].URL, r.URL);
    EXPECT_EQ(engine.Starts[0].Destination, "C:\\dl\\Kit.PART");
    EXPECT_EQ(engine.Starts[0].TotalSize, 0);
    EXPECT_EQ(engine.Starts[0].Extra, "extra-Kit");
    EXPECT_EQ(model.Current()->EngineId, 100);
    EXPECT_EQ(model.Current()->Active, 1);
    EXPECT_EQ(model.Current()->LastActivity, static_cast<int32_t>(clock.Tick.load()));
    // While downloading, the busy flags are exactly running plus downloading, with no installing
    // bit.
    EXPECT_EQ(model.Busy(), uint32_t{bfRunning | bfDownloading});
    // With the folders-in-name flag, the first two Info fields become a backslash path before the
    // item name.
    EXPECT_EQ(view.Name, "Drums\\Kits\\Kit");
    EXPECT_EQ(view.CancelTag, 0);
    EXPECT_EQ(view.CancelCaption, "Cancel");
    EXPECT_EQ(view.BarPosition, 0);
    EXPECT_TRUE(view.Buttons.PauseVisible && view.Buttons.ProgressVisible && view.Buttons.CancelEnabled);

    // Paused and resumed: ".part" is not appended a second time, the known total goes along.
    model.Remove(0);  // "Second" goes, so only the paused item is left
    Event(DE_TotalSize, 4096);
    model.PauseCurrent();
    // 20 ticks of 250 ms are five seconds, the wait for a pause's end that never arrives; after it
    // StartNext may proceed.
    Ticks(20);  // the pause's end never comes; the wait runs out
    model.StartNext();
    ASSERT_EQ(engine.Starts.size(), 2u);
    EXPECT_EQ(engine.Starts[1].Destination, "C:\\dl\\Kit.PART");
    // On resume the known total of 4096 goes to the engine instead of 0, and the destination keeps
    // its single .PART.
    EXPECT_EQ(engine.Starts[1].TotalSize, 4096);
}

TEST_F(MainWindowModel, PartIsAppendedOnceWhateverTheCase) {
    // The suffix check ignores case and looks only at a real .part extension, so apart still gets
    // one appended.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\dl\\a.zip", "C:\\dl\\a.zip.part"},
        {"C:\\dl\\a.part", "C:\\dl\\a.part"},
        {"C:\\dl\\a.Part", "C:\\dl\\a.Part"},
        {"C:\\dl\\apart", "C:\\dl\\apart.part"},
    };
    for (const auto& [given, started] : cases) {
        TFakeEngine e;
        TMainWindowModel m{view, e, files, clock};
        TDownloadRequest r = Request("A");
        r.Destination = given;
        m.AddDownload(r, true);
        ASSERT_EQ(e.Starts.size(), 1u);
        EXPECT_EQ(e.Starts[0].Destination, started);
    }
}

// An engine that returns id 0 refuses the start; the item is then removed entirely and the view
// goes back to idle.
TEST_F(MainWindowModel, RefusedStartDropsTheItem) {
    engine.NextId = 0;
    model.AddDownload(Request("A"), true);
    EXPECT_EQ(model.Current(), nullptr);
    EXPECT_TRUE(model.List().Empty());
    EXPECT_EQ(model.Busy(), 0u);
    EXPECT_EQ(view.Name, "");
    EXPECT_FALSE(view.Buttons.PauseVisible);
}

// With no engine the request is kept as queued and the stale name field is still cleared.
TEST_F(MainWindowModel, WithoutEngineTheItemStaysQueued) {
    engine.IsPresent = false;
    view.Name = "stale";
    model.AddDownload(Request("A"), true);
    EXPECT_EQ(model.Current(), nullptr);
    ASSERT_EQ(model.List().Count(), 1);
    EXPECT_EQ(model.List().Item(0)->Status, dsQueued);
    EXPECT_EQ(view.Name, "");
    model.CancelClick();  // nothing without an engine
    EXPECT_TRUE(engine.Cancels.empty());
}

TEST_F(MainWindowModel, ShowUrlMasksThePassword) {
    // A proxy host of ShowURL makes the model show the request URL as the name and copy it to the
    // clipboard, with the password value replaced by an asterisk.
    engine.Proxy = "ShowURL";
    model.AddDownload(Request("A"), true);
    EXPECT_EQ(view.Name.find("secret"), std::string::npos);
    EXPECT_NE(view.Name.find("http://svc/get?file=A"), std::string::npos);
    EXPECT_NE(view.Name.find("pwd=*"), std::string::npos);
    EXPECT_EQ(view.Clipboard, view.Name);
    EXPECT_EQ(engine.Starts[0].URL, Request("A").URL);  // the engine gets the real one
}

// --- engine events -----------------------------------------------------------------------------

TEST_F(MainWindowModel, EndEventsPostWhatTheirValueMeans) {
    // downloading false means Install was called first, so the end arrives while installing;
    // fileSize is what the files hold against a total of 4096.
    struct TCase {
        const char* name;
        int32_t value;
        bool downloading;  // still downloading (not installing) when the end arrives
        bool cancelRequested;
        int64_t fileSize;  // written; TotalSize is 4096
        uint32_t flags;
        std::vector<std::pair<TPosted, int32_t>> posted;
    };
    // The end value 0 is a failure, 1 a completion and 2 a stop by the engine. A cancel request
    // turns a failure into code 2, a stop while downloading becomes code 3, and a stop or
    // completion during install posts nothing. A completion needs the file size to match the
    // total, else it is a failure; with the install flag it posts Install instead of Ended.
    const TCase cases[] = {
        {"failure", 0, true, false, 10, 0, {{TPosted::Ended, 0}}},
        {"failure after cancel", 0, true, true, 10, 0, {{TPosted::Ended, 2}}},
        {"failure while installing", 0, false, false, 10, 0, {{TPosted::Ended, 0}}},
        {"stopped", 2, true, false, 10, 0, {{TPosted::Ended, 3}}},
        {"stopped late", 2, false, false, 10, 0, {}},
        {"complete", 1, true, false, 4096, 0, {{TPosted::Ended, 1}}},
        {"complete, size differs", 1, true, false, 4095, 0, {{TPosted::Ended, 0}}},
        {"complete, install", 1, true, false, 4096, dfInstallAfterDownload, {{TPosted::Install, 0}}},
        {"complete late", 1, false, false, 4096, 0, {}},
        {"unknown value", 7, true, false, 4096, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeView v;
        TFakeFiles f;
        TMainWindowModel m{v, engine, f, clock};
        m.AddDownload(Request("A", c.flags), true);
        f.Content[m.Current()->Destination] = std::string(static_cast<size_t>(c.fileSize), 'x');
        m.EngineEvent(DE_TotalSize, 4096);
        if (c.cancelRequested) m.CancelClick();
        if (!c.downloading) m.Install();
        v.Posted.clear();
        m.EngineEvent(DE_End, c.value);
        EXPECT_EQ(v.Posted, (std::deque<std::pair<TPosted, int32_t>>(c.posted.begin(), c.posted.end())));
        // Every end clears the cancel request, whatever it posted, so the next item's failure is
        // not mistaken for a cancel.
        EXPECT_FALSE(m.CancelRequested());
    }
}

TEST_F(MainWindowModel, EndedMessageClosesWithItsStatus) {
    // A download the engine itself stopped (3) is paused and, being first, resumed at once.
    const std::pair<int32_t, int> cases[] = {{0, dsFailed}, {1, dsFinished}, {2, dsCancelled},
                                             {3, -1},       {4, -1},         {-1, -1}};
    for (const auto& [code, status] : cases) {
        TFakeView v;
        TFakeEngine e;
        TMainWindowModel m{v, e, files, clock};
        m.AddDownload(Request("A"), true);
        m.Ended(code);
        if (status < 0) {
            EXPECT_NE(m.Current(), nullptr) << code;
            EXPECT_EQ(e.Starts.size(), code == 3 ? 2u : 1u) << code;
        } else {
            EXPECT_EQ(m.Current(), nullptr) << code;
            ASSERT_EQ(m.List().Count(), 1) << code;
            EXPECT_EQ(m.List().Item(0)->Status, status) << code;
        }
    }
    // An Ended message with no current item is ignored and leaves the empty list alone.
    model.Ended(1);  // without a current item nothing happens
    EXPECT_TRUE(model.List().Empty());
}

TEST_F(MainWindowModel, TotalSizeScalesTheBarToTheExpectedSize) {
    // The Info's size of 2 KB is 2048 bytes. The bar's maximum stays 2048 while the engine total
    // is 4096, so progress is halved: 1024 bytes put the bar at 512.
    TDownloadRequest r = Request("A", 0, 2);  // 2048 bytes expected
    model.AddDownload(r, true);
    Event(DE_TotalSize, 4096);
    EXPECT_EQ(view.BarMaximum, 2048);
    EXPECT_EQ(model.Current()->TotalSize, 4096);
    Event(DE_Progress, 1024);
    EXPECT_EQ(view.BarPosition, 512);

    // A total within one byte of the known one keeps the known one.
    Event(DE_TotalSize, 4097);
    EXPECT_EQ(model.Current()->TotalSize, 4096);
    Event(DE_TotalSize, 4098);
    EXPECT_EQ(model.Current()->TotalSize, 4098);

    // A negative total cancels the download.
    Event(DE_TotalSize, -1);
    EXPECT_EQ(engine.Cancels, std::vector<int32_t>{100});
}

TEST_F(MainWindowModel, UnknownSizesDivideByNothing) {
    // No size in the Info: the bar runs over the engine's total.
    TDownloadRequest r = Request("A");
    // The Info has no size field, so the bar follows the engine's total directly; before any total
    // arrives the maximum is 0 and position equals bytes.
    r.Info = "||A";
    model.AddDownload(r, true);
    Event(DE_Progress, 100);  // before any total: scale 1, maximum 0
    EXPECT_EQ(view.BarPosition, 100);
    EXPECT_EQ(view.Title, "0%");
    Event(DE_TotalSize, 0);
    EXPECT_EQ(view.BarMaximum, 0);
    Event(DE_TotalSize, 1000);
    EXPECT_EQ(view.BarMaximum, 1000);
    Event(DE_Progress, 500);
    EXPECT_EQ(view.BarPosition, 500);

    // Samples within one tick give no speed; a second later there is one.
    EXPECT_EQ(model.Speed(), 0);
    EXPECT_EQ(model.SecondsLeft(), 0);
    clock.Tick += 1000;
    Event(DE_Progress, 600);
    // 614 equals the 600 bytes done times 1024 over the 1000 ms that passed.
    EXPECT_EQ(model.Speed(), 614);
    EXPECT_EQ(model.SecondsLeft(), 0);
}

TEST_F(MainWindowModel, TotalPastTwoGigabytesIsClamped) {
    // The resumed item has 1000 bytes on disk; with a total and progress of INT32_MAX the bar
    // position must still come out non-negative.
    model.List().Append(Stored("A", dsPaused));
    files.Content["C:\\dl\\A.zip"] = std::string(1000, 'x');
    model.StartNext();
    model.EngineEvent(DE_TotalSize, INT32_MAX);
    model.EngineEvent(DE_Progress, INT32_MAX);
    Pump();
    EXPECT_EQ(model.Current()->TotalSize, INT32_MAX);
    EXPECT_GE(view.BarPosition, 0);
}

TEST_F(MainWindowModel, ProgressIsPostedOnceUntilTaken) {
    model.AddDownload(Request("A"), true);
    view.Posted.clear();
    // Fifty progress events and a total arrive before the view handles its queue, yet only one
    // Progress message is posted; applying it shows the latest values, 500 and 4096.
    for (int i = 1; i <= 50; ++i) model.EngineEvent(DE_Progress, i * 10);
    model.EngineEvent(DE_TotalSize, 4096);
    EXPECT_EQ(view.Count(TPosted::Progress), 1u);
    Pump();
    EXPECT_EQ(view.BarPosition, 500);
    EXPECT_EQ(view.BarMaximum, 4096);
    // After the posted progress has been taken, the next event may post a new one, so the count is
    // one again after the pump.
    model.EngineEvent(DE_Progress, 600);
    EXPECT_EQ(view.Count(TPosted::Progress), 1u);
}

TEST_F(MainWindowModel, ActivityIsRenewedByDownloadEventsOnly) {
    model.AddDownload(Request("A"), true);
    // Start, progress and total events renew the item's last activity time; install events and
    // DE_None leave it alone.
    const std::pair<int32_t, bool> cases[] = {
        {DE_Start, true},         {DE_Progress, true},         {DE_TotalSize, true}, {DE_InstallStart, false},
        {DE_InstallTotal, false}, {DE_InstallProgress, false}, {DE_None, false},
    };
    for (const auto& [event, renews] : cases) {
        const int32_t before = model.Current()->LastActivity;
        clock.Tick += 100;
        Event(event, 10);
        EXPECT_EQ(model.Current()->LastActivity != before, renews) << event;
    }
}

TEST_F(MainWindowModel, EventsFromAnotherThread) {
    model.AddDownload(Request("A", 0, 64), true);
    files.Content[model.Current()->Destination] = std::string(65536, 'x');
    // The engine thread sends a full download, 20000 progress events and an end, while this thread
    // keeps swapping out and handling the queue.
    std::thread engineThread([&] {
        model.EngineEvent(DE_Start, 0);
        model.EngineEvent(DE_TotalSize, 65536);
        for (int i = 1; i <= 20000; ++i) model.EngineEvent(DE_Progress, i * 65536 / 20000);
        model.EngineEvent(DE_End, 1);
    });
    bool ended = false;
    while (!ended) {
        std::deque<std::pair<TPosted, int32_t>> batch;
        {
            std::lock_guard<std::mutex> lock(view.PostLock);
            // Swapping under the lock takes every message posted so far in one go, so none is lost
            // while the engine keeps posting.
            batch.swap(view.Posted);
        }
        for (const auto& [kind, value] : batch) {
            if (kind == TPosted::Progress) model.ApplyProgress();
            if (kind == TPosted::Ended) {
                model.Ended(value);
                ended = true;
            }
        }
        std::this_thread::yield();
    }
    engineThread.join();
    ASSERT_EQ(model.List().Count(), 1);
    EXPECT_EQ(model.List().Item(0)->Status, dsFinished);
}

// --- end of a download -------------------------------------------------------------------------

TEST_F(MainWindowModel, EndByStatusRenamesDeletesAndFiles) {
    // fileLeft says whether a file is left at the destination the item holds afterwards.
    struct TCase {
        uint8_t status;
        uint32_t flags;
        bool fileLeft;            // under the final name
        const char* destination;  // the item's Destination afterwards
    };
    // A finish renames A.zip.part to A.zip and, with the delete flag, then deletes it. A failure
    // or cancel deletes the partial file. A pause keeps the .part file and the .part destination
    // even with the delete flag.
    const TCase cases[] = {
        {dsFinished, 0, true, "C:\\dl\\A.zip"},
        {dsFinished, dfDeleteWhenDone, false, "C:\\dl\\A.zip"},
        {dsFailed, 0, false, "C:\\dl\\A.zip"},
        {dsCancelled, 0, false, "C:\\dl\\A.zip"},
        {dsPaused, dfDeleteWhenDone, true, "C:\\dl\\A.zip.part"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        TFakeView v;
        TFakeFiles f;
        TMainWindowModel m{v, engine, f, clock};
        m.AddDownload(Request("A", c.flags), true);
        f.Content["C:\\dl\\A.zip.part"] = "PK";
        m.DownloadEnded(false, false, c.status);
        ASSERT_EQ(m.List().Count(), 1);
        EXPECT_EQ(m.List().Item(0)->Status, c.status);
        EXPECT_EQ(m.List().Item(0)->Destination, c.destination);
        EXPECT_EQ(f.Exists(c.destination), c.fileLeft);
        // Each ending clears the active mark and the busy flags, and nothing is queued for
        // deletion when the file operations succeed.
        EXPECT_EQ(m.List().Item(0)->Active, 0);
        EXPECT_EQ(m.Busy(), 0u);
        EXPECT_EQ(m.FilesToDelete().Count(), 0);
    }
}

TEST_F(MainWindowModel, FilesThatResistAreKept) {
    // The rename fails: ".part" stays; the delete fails: the path is kept for shutdown, once.
    model.AddDownload(Request("A"), true);
    files.Content["C:\\dl\\A.zip.part"] = "PK";
    files.Locked.insert("C:\\dl\\A.zip.part");
    // The item is cancelled and restarted twice so the failing delete happens twice; the path must
    // still be listed only once.
    for (int round = 0; round < 2; ++round) {
        model.DownloadEnded(false, false, dsCancelled);
        model.Restart(0);
    }
    ASSERT_NE(model.Current(), nullptr);
    EXPECT_EQ(model.Current()->Destination, "C:\\dl\\A.zip.part");
    ASSERT_EQ(model.FilesToDelete().Count(), 1);
    EXPECT_EQ(model.FilesToDelete().Strings(0), "C:\\dl\\A.zip.part");
    // The list of files to delete compares paths with case kept.
    EXPECT_FALSE(model.FilesToDelete().CaseFolding);
}

TEST_F(MainWindowModel, FailureReadsTheServiceReply) {
    struct TCase {
        // reply is the first content of the partial file; presetError is an error already set on
        // the item before it fails.
        const char* reply;  // nullptr: no file
        const char* presetError;
        const char* error;
        int32_t code;
        bool unavailableMessage;
    };
    // Without a reply a generic error and code -1 are set. ERRCODE and ERRMSG are read from the
    // first line, with plus signs as spaces; code 503 also shows the service-unavailable message.
    // A code without ERRMSG leaves the error empty. An error already set, such as a time-out, is
    // kept and the reply is not read.
    const TCase cases[] = {
        {nullptr, "", "ERROR: Something went wrong", -1, false},
        {"ERRCODE=503&ERRMSG=Busy+now\nrest", "", "ERROR: Busy now", 503, true},
        {"ERRCODE=404", "", "", 404, false},
        {"ERRCODE=503", "ERROR: server timeout", "ERROR: server timeout", -1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "(no file)");
        TFakeView v;
        TFakeFiles f;
        TMainWindowModel m{v, engine, f, clock};
        m.AddDownload(Request("A"), true);
        if (c.reply) f.Content["C:\\dl\\A.zip.part"] = c.reply;
        // The cast writes an error into the running item the model owns, to stand in for a failure
        // set before the end.
        const_cast<TDownload*>(m.Current())->Error = c.presetError;
        m.DownloadEnded(true, true, dsFailed);
        const TDownload& item = *m.List().Item(0);
        EXPECT_EQ(item.Error, c.error);
        EXPECT_EQ(item.ErrorCode, c.code);
        EXPECT_FALSE(f.Exists("C:\\dl\\A.zip"));
        if (c.unavailableMessage) {
            ASSERT_EQ(v.Messages.size(), 1u);
            EXPECT_EQ(v.Messages[0].first, "The download service is temporarily unavailable. Please try again later.");
            EXPECT_EQ(v.Messages[0].second, TMessageKind::Error);
        } else {
            EXPECT_TRUE(v.Messages.empty());
        }
        // Selecting the failed row shows its error text in the error panel.
        m.SelectionChanged(0);
        EXPECT_EQ(v.ErrorPanel, c.error);
    }
}

TEST_F(MainWindowModel, FinishedItemsAndTheClients) {
    // Broadcast on a finish only; with "Add completed" off the finished item leaves the list.
    struct TCase {
        uint8_t status;
        bool addCompleted;
        int listed;
        int broadcasts;
    };
    // Only a finish broadcasts to the clients. With Add completed off, only a finished item leaves
    // the list; failed, cancelled and paused items stay whatever the setting.
    const TCase cases[] = {
        {dsFinished, true, 1, 1},   {dsFinished, false, 0, 1}, {dsFailed, false, 1, 0},
        {dsCancelled, false, 1, 0}, {dsPaused, false, 1, 0},
    };
    for (const TCase& c : cases) {
        TFakeView v;
        v.AddCompleted = c.addCompleted;
        TMainWindowModel m{v, engine, files, clock};
        m.AddDownload(Request("A"), true);
        m.DownloadEnded(false, true, c.status);
        EXPECT_EQ(m.List().Count(), c.listed) << int(c.status);
        EXPECT_EQ(v.Broadcasts, c.broadcasts) << int(c.status);
        EXPECT_EQ(v.Rows.size(), static_cast<size_t>(c.listed));
    }
}

TEST_F(MainWindowModel, AutoCloseOnlyWhenNothingIsLeftToDo) {
    struct TCase {
        const char* name;
        uint8_t status;
        bool allowAutoClose;
        bool checked;
        bool pendingLeft;
        bool quits;
    };
    // The window quits only for a finished item when auto close is allowed by the caller, the box
    // is checked and no other item waits. A time-out passes allowAutoClose false and a pause
    // passes false as well.
    const TCase cases[] = {
        {"finished", dsFinished, true, true, false, true},
        {"not checked", dsFinished, true, false, false, false},
        {"not allowed (time-out)", dsFinished, false, true, false, false},
        {"failed", dsFailed, true, true, false, false},
        {"paused", dsPaused, false, true, false, false},
        {"more to do", dsFinished, true, true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeView v;
        v.AutoClose = c.checked;
        TFakeEngine e;
        TMainWindowModel m{v, e, files, clock};
        m.AddDownload(Request("A"), true);
        if (c.pendingLeft) m.AddDownload(Request("B"), true);
        // The first argument is false only for a pause, matching how PauseCurrent ends a download.
        m.DownloadEnded(c.status != dsPaused, c.allowAutoClose, c.status);  // as PauseCurrent does
        EXPECT_EQ(v.Quits, c.quits ? 1 : 0);
        // The next pending item starts instead.
        EXPECT_EQ(m.Current() != nullptr, c.pendingLeft);
    }
}

TEST_F(MainWindowModel, SelfUpdateAsksBeforeHandingOff) {
    // One pass answers Ok and one Cancel. Add completed is off and auto close is on, so the
    // finished item would otherwise leave the list and could close the window.
    for (const TMessageAnswer answer : {TMessageAnswer::Ok, TMessageAnswer::Cancel}) {
        TFakeView v;
        v.AddCompleted = false;
        v.AutoClose = true;
        v.Answers = {answer};
        TMainWindowModel m{v, engine, files, clock};
        m.AddDownload(Request("Update", dfSelfUpdate), true);
        m.AddDownload(Request("Next"), false);
        // The update's partial file exists so the finish can rename it before the hand-off.
        files.Content["C:\\dl\\Update.zip.part"] = "PK";
        m.DownloadEnded(true, true, dsFinished);
        ASSERT_EQ(v.Messages.size(), 1u);
        EXPECT_EQ(v.Messages[0].first,
                  "The application will now close to update. It is recommended to close Vex "
                  "Studio before you click OK.");
        EXPECT_EQ(v.Messages[0].second, TMessageKind::ConfirmOkCancel);
        // Ok hands off the renamed package and stops there: no next start and no broadcast. Cancel
        // carries on as a normal finish, broadcasting and starting Next.
        if (answer == TMessageAnswer::Ok) {
            ASSERT_EQ(v.HandedOff.size(), 1u);
            EXPECT_EQ(v.HandedOff[0].Destination, "C:\\dl\\Update.zip");
            EXPECT_EQ(m.Current(), nullptr);  // nothing more starts
            EXPECT_EQ(v.Broadcasts, 0);
        } else {
            EXPECT_TRUE(v.HandedOff.empty());
            ASSERT_NE(m.Current(), nullptr);
            EXPECT_EQ(m.Current()->DisplayName(), "Next");
            EXPECT_EQ(v.Broadcasts, 1);
        }
    }
}

TEST_F(MainWindowModel, ARefusedUpdatePackageFailsIsDeletedAndIsNeverHandedOff) {
    // A non-empty refusal from the package check turns the finished update into a failure.
    view.PackageRefusal = "The update package is not the one that was offered.";
    model.AddDownload(Request("Update", dfSelfUpdate), true);
    files.Content["C:\\dl\\Update.zip.part"] = "PK";
    model.DownloadEnded(true, true, dsFinished);
    // The only message is the refusal itself; the close question is never asked, the package is
    // not handed off and no renamed file is left.
    ASSERT_EQ(view.Messages.size(), 1u);  // the reason, and no question to close
    EXPECT_EQ(view.Messages[0].first, *view.PackageRefusal);
    EXPECT_EQ(view.Messages[0].second, TMessageKind::Error);
    EXPECT_TRUE(view.HandedOff.empty());
    EXPECT_EQ(files.Content.count("C:\\dl\\Update.zip"), 0u);
    ASSERT_EQ(model.List().Count(), 1);
    EXPECT_EQ(model.List().Item(0)->Status, dsFailed);
    EXPECT_EQ(view.Broadcasts, 0);
}

TEST_F(MainWindowModel, InstallRunsAfterACompleteDownload) {
    // Install-after-download with folders-in-target: the install folder is built from the content
    // path plus the Info's two folders.
    TDownloadRequest r = Request("Pack", dfInstallAfterDownload | dfFoldersInTarget);
    model.AddDownload(r, true);
    files.Content["C:\\dl\\Pack.zip.part"] = std::string(4096, 'x');
    Event(DE_TotalSize, 4096);
    // A complete end with the install flag posts Install, which the pump delivers at once, so
    // installing has begun here.
    Event(DE_End, 1);
    EXPECT_EQ(model.Busy(), uint32_t{bfRunning | bfInstalling});
    ASSERT_EQ(engine.Installs.size(), 1u);
    EXPECT_EQ(engine.Installs[0].Folder, "C:\\Vex\\Content\\Drums\\Kits\\");
    // The engine installs from the .part file, before any rename; the rename to .zip comes only
    // after the install ends.
    EXPECT_EQ(engine.Installs[0].Package, "C:\\dl\\Pack.zip.part");
    EXPECT_EQ(engine.Installs[0].VexPath, "C:\\Vex\\");
    EXPECT_EQ(engine.Installs[0].Extra, "extra-Pack");

    Event(DE_InstallStart, 0);
    Event(DE_InstallTotal, 300);
    Event(DE_InstallProgress, 150);
    EXPECT_EQ(view.BarMaximum, 300);
    EXPECT_EQ(view.BarPosition, 150);
    model.UpdateProgressText(true);
    // During install the text shows done and total from the install events; with numbers this
    // small no unit is shown, hence the blank before the closing parenthesis.
    EXPECT_EQ(view.ProgressText, "Installing (150.00  of 300.00 )");
    EXPECT_EQ(view.Title, "Installing...");

    // An install end of 1 finishes the item and renames its file to the final name.
    Event(DE_InstallEnd, 1);
    ASSERT_EQ(model.List().Count(), 1);
    EXPECT_EQ(model.List().Item(0)->Status, dsFinished);
    EXPECT_TRUE(files.Exists("C:\\dl\\Pack.zip"));
}

TEST_F(MainWindowModel, InstallThatCannotStartFails) {
    // An engine that is gone, or an install result of -2, fails the item at once; a result of -1
    // still counts as started.
    const std::pair<bool, int32_t> cases[] = {{false, 0}, {true, -2}};
    for (const auto& [present, result] : cases) {
        TFakeView v;
        TFakeEngine e;
        TMainWindowModel m{v, e, files, clock};
        m.AddDownload(Request("A", dfInstallAfterDownload), true);
        e.IsPresent = present;
        e.InstallResult = result;
        m.Install();
        ASSERT_EQ(m.List().Count(), 1);
        EXPECT_EQ(m.List().Item(0)->Status, dsFailed);
    }
    // -1 is a start.
    engine.InstallResult = -1;
    model.AddDownload(Request("A", dfInstallAfterDownload), true);
    model.Install();
    EXPECT_NE(model.Current(), nullptr);
}

// --- user operations ---------------------------------------------------------------------------

TEST_F(MainWindowModel, CancelEndsTheItemAsCancelled) {
    // B is queued behind the running A so that after the cancel there is a next item to start.
    model.AddDownload(Request("A"), true);
    model.AddDownload(Request("B"), true);
    model.CancelClick();
    EXPECT_TRUE(model.CancelRequested());
    EXPECT_EQ(engine.Cancels, std::vector<int32_t>{100});
    // A failure end after a cancel request counts as a cancel, and the freed slot starts B.
    Event(DE_End, 0);
    EXPECT_EQ(model.List().Item(0)->Status, dsCancelled);
    EXPECT_EQ(CurrentName(), "B");  // the next one started
    // A failure of the next item is a failure again.
    Event(DE_End, 0);
    EXPECT_EQ(model.List().Item(0)->Status, dsFailed);
}

TEST_F(MainWindowModel, PauseKeepsThePartialFile) {
    model.AddDownload(Request("A"), true);
    model.AddDownload(Request("B"), false);
    // A is 1024 bytes into a 4096-byte total, one quarter, hence the 25.0% status.
    files.Content["C:\\dl\\A.zip.part"] = std::string(1024, 'x');
    Event(DE_TotalSize, 4096);
    Event(DE_Progress, 1024);
    model.PauseCurrent();

    EXPECT_EQ(engine.Pauses, std::vector<int32_t>{100});
    // Pausing starts nothing else, even with B queued.
    EXPECT_EQ(model.Current(), nullptr);  // no auto start after a pause
    const TDownload& item = *model.List().Item(1);
    EXPECT_EQ(item.Status, dsPaused);
    EXPECT_EQ(item.DoneBytes, 1024);
    // The pause clears the request tag and keeps the .part destination so a resume can pick up the
    // file.
    EXPECT_EQ(item.RequestTag, 0);
    EXPECT_EQ(item.Destination, "C:\\dl\\A.zip.part");
    EXPECT_TRUE(files.Exists("C:\\dl\\A.zip.part"));
    EXPECT_EQ(view.Rows[1].StatusText, "25.0%");
    // With the first item paused, the cancel button carries tag 1 and reads Resume.
    EXPECT_EQ(view.CancelTag, 1);
    EXPECT_EQ(view.CancelCaption, "Resume");
    EXPECT_TRUE(view.Buttons.CancelEnabled);
    EXPECT_FALSE(view.Buttons.PauseVisible);

    // Resume: the engine's late "stopped" end arrives, then the paused item starts from its file.
    model.Remove(0);  // B goes, so A is first
    // The file grew to 1100 bytes while paused, and the resume must take that size, not the 1024
    // stored.
    files.Content["C:\\dl\\A.zip.part"] = std::string(1100, 'x');
    model.CancelClick();
    Pump();
    // The resume does not start while the engine still owes the paused download's end.
    EXPECT_EQ(model.Current(), nullptr);  // waits for the abandoned download's end
    // The late stop end (2) releases the wait and A restarts from its file size.
    Event(DE_End, 2);
    ASSERT_NE(model.Current(), nullptr);
    EXPECT_EQ(model.Current()->DisplayName(), "A");
    EXPECT_EQ(model.Current()->DoneBytes, 1100);
}

TEST_F(MainWindowModel, PauseWithoutTotalOrMaximum) {
    model.AddDownload(Request("A"), true);
    // With no total and no file, the pause stores 0 bytes and shows 0.0%.
    model.PauseCurrent();
    const TDownload& item = *model.List().Item(0);
    EXPECT_EQ(item.DoneBytes, 0);
    EXPECT_EQ(view.Rows[0].StatusText, "0.0%");
    EXPECT_EQ(view.CancelCaption, "Resume");
    model.PauseCurrent();  // nothing current: nothing happens
    EXPECT_EQ(engine.Pauses.size(), 1u);
}

TEST_F(MainWindowModel, CloseQueryPausesOnYes) {
    // With nothing running the window may close without asking.
    EXPECT_TRUE(model.CloseQuery());
    EXPECT_TRUE(view.Messages.empty());
    // Cancel keeps the window open. No closes without pausing. Yes pauses the current download and
    // closes.
    const std::pair<TMessageAnswer, bool> cases[] = {
        {TMessageAnswer::Cancel, false}, {TMessageAnswer::No, true}, {TMessageAnswer::Yes, true}};
    for (const auto& [answer, closes] : cases) {
        TFakeView v;
        v.Answers = {answer};
        TMainWindowModel m{v, engine, files, clock};
        m.AddDownload(Request("A"), true);
        EXPECT_EQ(m.CloseQuery(), closes);
        EXPECT_EQ(v.Messages.at(0).first,
                  "The current download will be paused if you close the application. Do you want to do this?");
        EXPECT_EQ(v.Messages[0].second, TMessageKind::ConfirmYesNoCancel);
        EXPECT_EQ(m.Current() == nullptr, answer == TMessageAnswer::Yes);
    }
}

TEST_F(MainWindowModel, RestartQueuesAFailedItemAfresh) {
    model.List().Append(Stored("Fin", dsFinished));
    // The failed item carries an error, a code and a stale total, all of which a restart must
    // clear.
    auto failed = Stored("Bad", dsFailed);
    failed->Error = "ERROR: x";
    failed->ErrorCode = 5;
    failed->TotalSize = 99;
    model.List().Append(std::move(failed));
    model.ListLoaded();

    // A finished item cannot be restarted, so nothing starts.
    model.Restart(0);  // finished: cannot restart
    EXPECT_EQ(model.Current(), nullptr);
    model.Restart(1);
    ASSERT_NE(model.Current(), nullptr);
    EXPECT_EQ(model.Current()->DisplayName(), "Bad");
    EXPECT_EQ(model.Current()->Error, "");
    EXPECT_EQ(model.Current()->ErrorCode, -1);
    // The restart sends a total of 0, not the stale 99.
    EXPECT_EQ(engine.Starts.at(0).TotalSize, 0);
}

TEST_F(MainWindowModel, RemoveDeletesOnlyAPausedItemsFile) {
    model.List().Append(Stored("Paused", dsPaused));
    model.List().Append(Stored("Done", dsFinished));
    files.Content["C:\\dl\\Paused.zip"] = "part";
    files.Content["C:\\dl\\Done.zip"] = "whole";
    model.ListLoaded();
    // Removing the finished item leaves its file, while removing the paused one deletes its
    // partial file.
    model.Remove(1);
    EXPECT_TRUE(files.Exists("C:\\dl\\Done.zip"));
    model.Remove(0);
    EXPECT_FALSE(files.Exists("C:\\dl\\Paused.zip"));
    EXPECT_TRUE(model.List().Empty());
    EXPECT_TRUE(view.Rows.empty());
    // An index past the end of the now empty list is ignored.
    model.Remove(0);  // out of range
}

TEST_F(MainWindowModel, MoveOnlyWithinOneActiveStatus) {
    // Rows are Q1, Q2 (queued), P1 (paused), F1 and F2 (failed).
    for (const char* name : {"Q1", "Q2"}) model.List().Append(Stored(name, dsQueued));
    model.List().Append(Stored("P1", dsPaused));
    model.List().Append(Stored("F1", dsFailed));
    model.List().Append(Stored("F2", dsFailed));
    model.ListLoaded();

    struct TCase {
        int selected;
        bool up, down;
    };
    // Only the two queued items can swap. P1 is the only paused item, and failed items cannot move
    // even beside another failed one. Restart is enabled only on the failed F1 at row 3.
    const TCase cases[] = {{0, false, true}, {1, true, false}, {2, false, false}, {3, false, false}};
    for (const TCase& c : cases) {
        model.SelectionChanged(c.selected);
        EXPECT_EQ(view.Buttons.MoveUpEnabled, c.up) << c.selected;
        EXPECT_EQ(view.Buttons.MoveDownEnabled, c.down) << c.selected;
        EXPECT_TRUE(view.Buttons.RemoveEnabled);
        EXPECT_EQ(view.Buttons.RestartEnabled, c.selected == 3);
    }
    // Moving Q1 up swaps it with Q2 and keeps it selected at its new row 0, where Move up is then
    // disabled.
    model.Move(1, -1);
    EXPECT_EQ(view.RowCaptions(), (std::vector<std::string>{"Q2", "Q1", "P1", "F1", "F2"}));
    EXPECT_EQ(view.SelectedRow, 0);
    EXPECT_EQ(model.Selected(), 0);
    EXPECT_FALSE(view.Buttons.MoveUpEnabled);
    // A move that would cross from paused into failed is refused and leaves P1 in place.
    model.Move(2, 1);  // paused towards failed: refused
    EXPECT_EQ(model.List().Item(2)->DisplayName(), "P1");
}

TEST_F(MainWindowModel, ClearRemovesEndedItemsAndLeavesFiles) {
    // One item of each status, each with a file on disk.
    const std::pair<const char*, uint8_t> items[] = {
        {"Q", dsQueued}, {"P", dsPaused}, {"E", dsFailed}, {"C", dsCancelled}, {"F", dsFinished}};
    for (const auto& [name, status] : items) {
        model.List().Append(Stored(name, status));
        files.Content[std::string("C:\\dl\\") + name + ".zip"] = "x";
    }
    // Clear keeps the queued and paused items and removes the other three rows, without deleting
    // any file.
    model.Clear();
    EXPECT_EQ(view.RowCaptions(), (std::vector<std::string>{"Q", "P"}));
    EXPECT_EQ(files.Content.size(), 5u);
}

TEST_F(MainWindowModel, ButtonsFollowTheCurrentItemAndTheCancelTag) {
    // With an empty list and nothing running, Cancel and Remove are both disabled.
    model.UpdateButtons();
    EXPECT_FALSE(view.Buttons.CancelEnabled);
    EXPECT_FALSE(view.Buttons.RemoveEnabled);

    model.List().Append(Stored("Failed", dsFailed));
    // The first item is failed, so the button reads Resume but stays disabled.
    model.ListLoaded();  // Resume, but the first item cannot resume
    EXPECT_EQ(view.CancelCaption, "Resume");
    EXPECT_FALSE(view.Buttons.CancelEnabled);

    // A queued item inserted at the front makes the Resume button usable.
    model.List().Insert(Stored("Q", dsQueued));
    model.UpdateButtons();
    EXPECT_TRUE(view.Buttons.CancelEnabled);
    // Resume posts StartNext rather than starting directly; the pump then starts Q and the button
    // turns back to Cancel.
    model.CancelClick();
    EXPECT_EQ(view.Count(TPosted::StartNext), 1u);
    Pump();
    EXPECT_EQ(CurrentName(), "Q");
    EXPECT_EQ(view.CancelCaption, "Cancel");
    EXPECT_TRUE(view.Buttons.CancelEnabled);
}

TEST_F(MainWindowModel, StartNextIgnoresAnEndedFirstItem) {
    // A failed first item is not started, even with nothing running.
    model.List().Append(Stored("Failed", dsFailed));
    model.StartNext();
    EXPECT_EQ(model.Current(), nullptr);
    EXPECT_TRUE(engine.Starts.empty());
}

TEST_F(MainWindowModel, SelectionIsIgnoredDuringShutdown) {
    auto failed = Stored("Bad", dsFailed);
    failed->Error = "ERROR: gone";
    model.List().Append(std::move(failed));
    model.ListLoaded();
    // Once shutdown has begun, a selection is not recorded and the error panel is left as it was.
    model.BeginShutdown();
    model.SelectionChanged(0);
    EXPECT_EQ(model.Selected(), -1);
    EXPECT_EQ(view.ErrorPanel, "");
}

// --- time-out and the late end -----------------------------------------------------------------

TEST_F(MainWindowModel, TimeOutIsCheckedOnEveryEighthTick) {
    // With a one-minute limit, the clock is set so that seven more ticks put exactly 60 s since
    // the start, but the limit is only checked on the eighth tick.
    model.SetTimeoutMinutes(1);
    model.AddDownload(Request("A"), true);
    clock.Tick += 60000 - 7 * 250;  // the 7th tick reaches the time-out
    Ticks(7);
    EXPECT_NE(model.Current(), nullptr);
    // Every tick sends one heartbeat, checked or not.
    EXPECT_EQ(view.Heartbeats, 7);
    // Auto close is turned on to show that a time-out never quits the window.
    view.AutoClose = true;
    Ticks(1);
    ASSERT_EQ(model.List().Count(), 1);
    const TDownload& item = *model.List().Item(0);
    EXPECT_EQ(item.Status, dsFailed);
    // A time-out fails the item with its own error text and code -1, and cancels the engine
    // download id 100.
    EXPECT_EQ(item.Error, "ERROR: server timeout");
    EXPECT_EQ(item.ErrorCode, -1);
    EXPECT_EQ(engine.Cancels, std::vector<int32_t>{100});
    EXPECT_EQ(view.Quits, 0);
}

TEST_F(MainWindowModel, ProgressKeepsTheTimeOutAway) {
    model.SetTimeoutMinutes(1);
    model.AddDownload(Request("A"), true);
    // 400 ticks are 100 s, past the one-minute limit, but each progress event renews the activity
    // time.
    for (int i = 0; i < 400; ++i) {  // 100 s
        Ticks(1);
        Event(DE_Progress, i);
    }
    EXPECT_NE(model.Current(), nullptr);
}

TEST_F(MainWindowModel, InstallWithoutEventsTimesOut) {
    model.SetTimeoutMinutes(1);
    model.AddDownload(Request("A", dfInstallAfterDownload), true);
    files.Content["C:\\dl\\A.zip.part"] = "PK";
    Event(DE_End, 1);
    ASSERT_EQ(engine.Installs.size(), 1u);
    // 240 ticks are exactly 60 s, and the 240th is a checking tick; the install progress events do
    // not hold off the time-out.
    for (int i = 0; i < 240; ++i) {
        Ticks(1);
        Event(DE_InstallProgress, i);  // install events do not count as activity
    }
    ASSERT_EQ(model.List().Count(), 1);
    EXPECT_EQ(model.List().Item(0)->Error, "ERROR: server timeout");
}

TEST_F(MainWindowModel, LateEndOfATimedOutDownloadNeverTouchesTheNext) {
    model.SetTimeoutMinutes(1);
    model.AddDownload(Request("A"), true);
    model.AddDownload(Request("B"), true);
    // The jump plus eight ticks passes the one-minute limit on a checking tick, failing A while B
    // waits.
    clock.Tick += 60000;
    Ticks(8);
    EXPECT_EQ(model.List().Item(1)->Status, dsFailed);
    EXPECT_TRUE(model.AwaitingStaleEnd());
    EXPECT_EQ(model.Current(), nullptr);  // B waits for A's end

    // A's progress and its end are swallowed; the end lets B start.
    Event(DE_Progress, 4000);
    Event(DE_TotalSize, -1);
    EXPECT_EQ(engine.Cancels, std::vector<int32_t>{100});
    // A's end, which the wait was for, lets B start with a bar position of 0.
    Event(DE_End, 0);
    ASSERT_NE(model.Current(), nullptr);
    EXPECT_EQ(model.Current()->DisplayName(), "B");
    EXPECT_EQ(model.Current()->Status, dsCurrent);
    EXPECT_EQ(model.List().Item(0)->Status, dsFailed);
    EXPECT_EQ(model.ProgressPosition(), 0);

    // B's own end counts again.
    files.Content["C:\\dl\\B.zip.part"] = "PK";
    Event(DE_End, 1);
    EXPECT_EQ(model.List().Item(1)->Status, dsFinished);
}

TEST_F(MainWindowModel, AMissingLateEndDelaysTheNextOnlyAWhile) {
    model.SetTimeoutMinutes(1);
    model.AddDownload(Request("A"), true);
    model.AddDownload(Request("B"), true);
    clock.Tick += 60000;
    // After the time-out, 19 ticks are 4.75 s and B still waits; the 20th tick, five seconds,
    // gives up on A's end and starts B.
    Ticks(8);
    Ticks(19);  // 4.75 s
    EXPECT_EQ(model.Current(), nullptr);
    Ticks(1);
    ASSERT_NE(model.Current(), nullptr);
    EXPECT_EQ(model.Current()->DisplayName(), "B");
    EXPECT_FALSE(model.AwaitingStaleEnd());
}

TEST_F(MainWindowModel, RequestsDuringTheWaitStartAfterIt) {
    model.SetTimeoutMinutes(1);
    model.AddDownload(Request("A"), true);
    clock.Tick += 60000;
    Ticks(8);
    // The request is accepted but cannot start while A's end is still owed.
    model.AddDownload(Request("B"), true);  // idle, but A's end is still owed
    EXPECT_EQ(model.Current(), nullptr);
    // An install end also counts as the owed end and starts B.
    Event(DE_InstallEnd, 1);
    EXPECT_EQ(CurrentName(), "B");
}

// --- texts -------------------------------------------------------------------------------------

TEST_F(MainWindowModel, ProgressTextRefreshesEvery600Ms) {
    // The Info's 1024 KB is the 1048576 bytes expected, so the bar runs one to one with the
    // engine's bytes.
    model.AddDownload(Request("A", 0, 1024), true);  // 1 MB expected
    EXPECT_EQ(view.ProgressText, "Downloading at 0 /s (0.00  of 0.00 ). 00:00:00 left");
    EXPECT_EQ(view.Title, "0%");
    Event(DE_TotalSize, 1048576);
    EXPECT_EQ(view.BarMaximum, 1048576);
    // The text was last drawn at the start and less than 600 ms have passed, so it is not redrawn
    // yet.
    EXPECT_EQ(view.ProgressText, "Downloading at 0 /s (0.00  of 0.00 ). 00:00:00 left");  // too soon

    // At 599 ms the bar moves but the text and title wait; one more millisecond reaches 600 ms and
    // both refresh.
    clock.Tick += 599;
    Event(DE_Progress, 262144);
    EXPECT_EQ(view.BarPosition, 262144);
    EXPECT_EQ(view.Title, "0%");
    clock.Tick += 1;
    Event(DE_Progress, 262144);
    // 262144 bytes in 600 ms, times 1024 over the milliseconds, is 447392 per second, shown as 437
    // KB/s. The 786432 bytes left take under two seconds, shown as 00:00:01.
    EXPECT_EQ(view.ProgressText, "Downloading at 437 KB/s (256.00 KB of 1.00 MB). 00:00:01 left");
    EXPECT_EQ(view.Title, "25%");

    view.Name = "A";
    // Ending the download makes the model idle, which clears the progress text, name and bar at
    // once instead of waiting for the 600 ms refresh.
    model.DownloadEnded(false, false, dsCancelled);  // idle refreshes at once
    EXPECT_EQ(view.ProgressText, "");
    EXPECT_EQ(view.Title, "ZE Rorodire Rezoviz");
    EXPECT_EQ(view.Name, "");
    EXPECT_EQ(view.BarPosition, 0);
}

TEST(WindowPlacement, StoredBoundsComeBackOntoTheWorkArea) {
    // The work area is 1280 by 1000 and each stored window is 330 by 400.
    const TWorkArea wa{0, 0, 1280, 1000};
    struct TCase {
        TWindowBounds stored, expected;
    };
    // A window past the right or bottom edge is pulled back to end at that edge: 1280-330 is 950
    // and 1000-400 is 600. One showing fewer than 30 pixels on the left or top is moved to 5; -310
    // shows 20 pixels and moves, -300 shows exactly 30 and stays. In the last case 1280-INT32_MAX
    // gives -2147482367 with no overflow.
    const TCase cases[] = {
        {{100, 100, 330, 400}, {100, 100, 330, 400}},
        {{1300, 100, 330, 400}, {950, 100, 330, 400}},   // right of the area
        {{-310, 100, 330, 400}, {5, 100, 330, 400}},     // left: less than 30 px showing
        {{-300, 100, 330, 400}, {-300, 100, 330, 400}},  // exactly 30 px showing stays
        {{100, 1001, 330, 400}, {100, 600, 330, 400}},   // below
        {{100, -380, 330, 400}, {100, 5, 330, 400}},     // above
        {{INT32_MAX, INT32_MIN, INT32_MAX, 400}, {-2147482367, 5, INT32_MAX, 400}},
    };
    for (const TCase& c : cases) {
        const TWindowBounds out = CheckWindowPlacement(c.stored, wa);
        EXPECT_EQ(out.Left, c.expected.Left) << c.stored.Left << "," << c.stored.Top;
        EXPECT_EQ(out.Top, c.expected.Top) << c.stored.Left << "," << c.stored.Top;
        EXPECT_EQ(out.Width, c.expected.Width);
        EXPECT_EQ(out.Height, c.expected.Height);
    }
}

}  // namespace
