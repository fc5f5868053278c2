/*
 * Keeps the download queue and the one running download, and turns engine events into list, button
 * and progress changes through the view, engine, file and clock interfaces. Engine threads only
 * call EngineEvent, which updates TShared under FLock and posts a message. The window thread
 * answers those messages with ApplyProgress, Ended, Install and StartNext, which drive
 * StartDownload and DownloadEnded. FCurrent is the running item, taken out of FList while it runs
 * and put back with its final status when it ends, unless it finished and completed items are not
 * to be kept. Tick must run periodically for the heartbeat, the stale deadline and the inactivity
 * time-out.
 */
#include "download_manager/main_window_model.h"

#include "download_manager/error_reply.h"
#include "download_manager/speed_meter.h"
#include "download_manager/url_secret.h"

#include <algorithm>
#include <cmath>
#include <limits>

const char* const ServiceUnavailableMessage =
    "The download service is temporarily unavailable. Please try again later.";
const char* const SelfUpdateConfirmMessage =
    "The application will now close to update. It is recommended to close Vex Studio before you click OK.";
const char* const ClosePausesMessage =
    "The current download will be paused if you close the application. Do you want to do this?";
const char* const ServerTimeoutError = "ERROR: server timeout";

namespace {

// While downloading or installing, the progress text is rebuilt at most once per 600 ms unless the
// caller forces it; idle states always refresh.
constexpr uint32_t TextRefreshMs = 600;
// Inactivity is checked only on every eighth Tick, not on every one.
constexpr uint32_t TicksPerTimeoutCheck = 8;

// Saturates instead of wrapping, e.g. 3,000,000,000 becomes 2,147,483,647.
int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// NaN fails the first test and gives the minimum; in range, nearbyint uses the current rounding
// mode, so 2.5 gives 2 under the default round-to-even.
int32_t RoundToInt32(double value) {
    if (!(value > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::nearbyint(value));
}

// Tick a is at or after tick b, across the 49-day wrap.
bool Reached(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) >= 0; }

}  // namespace

// Only Left and Top move; width and height are kept. Example with work area Left 0, Right 1920:
// Left 2000 and Width 800 gives Left 1120. Left -900 leaves -900+800-30 = -130 < 0, so Left
// becomes 5.
TWindowBounds CheckWindowPlacement(TWindowBounds bounds, const TWorkArea& workArea) {
    // Stored values may be anything, so the sums are taken in 64 bits.
    int64_t left = bounds.Left, top = bounds.Top;
    const int64_t width = bounds.Width, height = bounds.Height;
    if (left > workArea.Right) left = int64_t{workArea.Right} - width;
    if (left + width - 30 < workArea.Left) left = int64_t{workArea.Left} + 5;
    if (top > workArea.Bottom) top = int64_t{workArea.Bottom} - height;
    if (top + height - 30 < workArea.Top) top = int64_t{workArea.Top} + 5;
    // The 64-bit sums can leave the int32 range, so they are clamped back.
    bounds.Left = ClampToInt32(left);
    bounds.Top = ClampToInt32(top);
    return bounds;
}

// What the engine's events read and write. The current item itself belongs to the window
// thread; the numbers its events need are copied here at start and copied back on the window
// thread (SyncCurrentFromEngine).
struct TMainWindowModel::TShared {
    // Holds bfRunning with bfDownloading or bfInstalling while something runs, and 0 otherwise.
    uint32_t Busy = 0;
    // Set by CancelClick, so an engine end with value 0 is reported as code 2 (cancelled) rather
    // than 0 (failed).
    bool CancelRequested = false;

    // When false, progress and total events are ignored.
    bool HasCurrent = false;
    int32_t EngineId = 0;
    int32_t DoneBytes = 0;
    int32_t InfoBytes = 0;
    int32_t TotalSize = 0;
    int32_t LastActivity = -1;
    uint32_t Flags = 0;
    std::string Destination;

    // Engine bytes are multiplied by this so that the bar counts in the Info's bytes.
    float ProgressScale = 1.0f;
    int32_t Position = 0;
    int32_t Maximum = 0;
    TSpeedMeter Meter;

    // A download the window gave up on (time-out or pause) whose end the engine still owes.
    // Its events carry no id, so every event is swallowed until that end or the deadline, and
    // the next item waits (DeferredStart) so that the late end cannot touch it.
    bool Stale = false;
    // A tick from FClock; Tick clears Stale once it is reached, even if no end arrived.
    uint32_t StaleDeadline = 0;
    bool DeferredStart = false;

    // Bytes the bar's maximum stands for; the engine's total when the Info names no size.
    int32_t Expected() const { return InfoBytes > 0 ? InfoBytes : TotalSize; }
};

TMainWindowModel::TMainWindowModel(TMainWindowView& view, TMainWindowEngine& engine, TMainWindowFiles& files,
                                   TTickSource& clock)
    : FView(view), FEngine(engine), FFiles(files), FClock(clock), FShared(std::make_unique<TShared>()) {
    FFilesToDelete.CaseFolding = false;
}

TMainWindowModel::~TMainWindowModel() = default;

// --- engine thread ---------------------------------------------------------------------------

// Safe hand-over: the engine's thread only records numbers here, under FLock, and posts. The
// window thread moves them to the controls in ApplyProgress; at most one progress message is
// in the queue at a time (FProgressPosted), and every change of the list or of an item's
// status goes through the posted WM_DM_ENDED / WM_DM_INSTALL.
void TMainWindowModel::EngineEvent(int32_t event, int32_t value) {
    // The action is chosen under FLock and carried out after the lock is released, so posting and
    // engine calls never run while FLock is held.
    enum class TAction { None, Progress, Ended, Install, Cancel, StartNext };
    TAction action = TAction::None;
    int32_t argument = 0;
    const uint32_t now = FClock.Now();
    {
        std::lock_guard<std::mutex> lock(FLock);
        TShared& s = *FShared;
        // While stale, only an end event counts: it clears Stale and, if a start was deferred
        // meanwhile, posts StartNext.
        if (s.Stale) {
            if (event == DE_End || event == DE_InstallEnd) {
                s.Stale = false;
                if (s.DeferredStart) action = TAction::StartNext;
                s.DeferredStart = false;
            }
        } else {
            switch (event) {
                case DE_Start:
                    if (!s.HasCurrent) break;
                    s.Position = 0;
                    s.LastActivity = static_cast<int32_t>(now);
                    action = TAction::Progress;
                    break;
                case DE_Progress: {
                    if (!s.HasCurrent) break;
                    s.LastActivity = static_cast<int32_t>(now);
                    // DoneBytes holds what a resumed download already had. With DoneBytes 1000,
                    // value 500 and scale 0.5, Position becomes 750.
                    const int64_t bytes = int64_t{value} + s.DoneBytes;
                    s.Position = RoundToInt32(static_cast<double>(bytes) * s.ProgressScale);
                    s.Meter.Add(now, s.Position, s.Expected());
                    action = TAction::Progress;
                    break;
                }
                case DE_End:
                    // Value 0 gives code 0 (failed) or 2 (cancelled), and it is not gated by
                    // HasCurrent: Ended ignores it when nothing is current.
                    if (value == 0) {
                        argument = s.CancelRequested ? 2 : 0;
                        s.CancelRequested = false;
                        action = TAction::Ended;
                    } else if (s.HasCurrent && (s.Busy & bfDownloading)) {
                        // Value 2 gives code 3 (paused). Value 1 means a completed transfer, which
                        // is checked against the known size first.
                        if (value == 2) {
                            argument = 3;
                            action = TAction::Ended;
                        } else if (value == 1) {
                            const int64_t size = FFiles.Size(s.Destination);
                            // A TotalSize of 0 means unknown, so no size check is made.
                            if (s.TotalSize != 0 && size != s.TotalSize) {
                                argument = 0;
                                action = TAction::Ended;
                            } else if (s.Flags & dfInstallAfterDownload) {
                                action = TAction::Install;
                            } else {
                                argument = 1;
                                action = TAction::Ended;
                            }
                        }
                    }
                    break;
                case DE_TotalSize: {
                    if (!s.HasCurrent) break;
                    // A negative total cancels the download by its engine id, outside the lock.
                    if (value < 0) {
                        argument = s.EngineId;
                        action = TAction::Cancel;
                        break;
                    }
                    // The sum may pass 2 GB, which is outside the design: the total is clamped.
                    const int32_t total = ClampToInt32(int64_t{value} + s.DoneBytes);
                    // A change of a single byte is ignored: 1000 against 1001 keeps 1000.
                    if (s.TotalSize == 0 || std::abs(int64_t{s.TotalSize} - total) > 1) s.TotalSize = total;
                    // With InfoBytes 1000 and total 2000 the scale is 0.5 and Maximum is 1000.
                    // Without Info bytes the scale is 1 and Maximum is the total.
                    s.ProgressScale = s.InfoBytes > 0 && total > 0 ? static_cast<float>(s.InfoBytes) / total : 1.0f;
                    s.Maximum = s.InfoBytes > 0 ? s.InfoBytes : total;
                    s.LastActivity = static_cast<int32_t>(now);
                    action = TAction::Progress;
                    break;
                }
                case DE_InstallStart:
                    if (!s.HasCurrent) break;
                    s.Position = 0;
                    action = TAction::Progress;
                    break;
                case DE_InstallProgress:
                    if (!s.HasCurrent) break;
                    s.Position = value;
                    action = TAction::Progress;
                    break;
                case DE_InstallTotal:
                    if (!s.HasCurrent) break;
                    s.Maximum = value;
                    action = TAction::Progress;
                    break;
                case DE_InstallEnd:
                    // The engine's install result is passed on as the ended code; Ended ignores
                    // codes outside 0 to 3.
                    argument = value;
                    action = TAction::Ended;
                    break;
                default:
                    break;
            }
        }
    }
    switch (action) {
        case TAction::Progress:
            // Only the first event since the last ApplyProgress posts; later ones just overwrite
            // the numbers that message will read.
            if (!FProgressPosted.exchange(true)) FView.PostProgress();
            break;
        case TAction::Ended:
            FView.PostEnded(argument);
            break;
        case TAction::Install:
            FView.PostInstall();
            break;
        case TAction::Cancel:
            FEngine.Cancel(argument);
            break;
        case TAction::StartNext:
            FView.PostStartNext();
            break;
        case TAction::None:
            break;
    }
}

// --- window thread ---------------------------------------------------------------------------

void TMainWindowModel::SyncCurrentFromEngine() {
    // Copies the engine-side total and last activity into the item, so the list and the time-out
    // see current values.
    if (!FCurrent) return;
    std::lock_guard<std::mutex> lock(FLock);
    if (!FShared->HasCurrent) return;
    FCurrent->TotalSize = FShared->TotalSize;
    FCurrent->LastActivity = FShared->LastActivity;
}

void TMainWindowModel::ShowProgressBar() {
    int32_t position, maximum;
    {
        std::lock_guard<std::mutex> lock(FLock);
        position = FShared->Position;
        maximum = FShared->Maximum;
    }
    FView.SetProgressBar(position, maximum);
}

void TMainWindowModel::ApplyProgress() {
    // Cleared first: an event after this point posts again and is not lost.
    FProgressPosted = false;
    SyncCurrentFromEngine();
    ShowProgressBar();
    UpdateProgressText(false);
}

bool TMainWindowModel::AddDownload(const TDownloadRequest& request, bool autoStart) {
    // When the list refuses the request, nothing is refreshed and false is returned.
    if (!FList.AddRequest(request, FCurrent.get())) return false;
    if (!FCurrent && autoStart) StartFirst();
    RefreshList();
    UpdateButtons();
    // Asks for an update check when the last one is more than 15 days old.
    if (FView.DaysSinceUpdateCheck() > 15.0) FView.UpdateCheckDue();
    return true;
}

void TMainWindowModel::StartFirst() {
    if (TDownload* next = FList.NextToStart()) StartDownload(next);
}

void TMainWindowModel::StartDownload(TDownload* item) {
    const int index = FList.IndexOf(item);
    // Does nothing while another item is current or when the item is not in the list.
    if (!item || index < 0 || FCurrent) return;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // While an abandoned download still owes its end, the start is deferred. It happens on
        // that end (StartNext) or when Tick reaches the deadline.
        if (FShared->Stale) {
            FShared->DeferredStart = true;
            return;
        }
    }
    FView.SetNameText("");
    FView.SetProgressText("");
    // Without an engine, the texts are cleared and the item stays queued.
    if (!FEngine.Present()) return;
    FCancelTag = 0;
    FView.SetCancelButton(0, "Cancel");

    FCurrent = FList.Take(index);
    RefreshList();
    const uint8_t oldStatus = FCurrent->Status;
    FCurrent->Status = dsCurrent;
    // A paused item resumes from the size of its partial file, because pausing leaves Destination
    // on the part name; a negative size counts as 0.
    if (oldStatus == dsPaused)
        FCurrent->DoneBytes = ClampToInt32(std::max<int64_t>(FFiles.Size(FCurrent->Destination), 0));
    FCurrent->Destination = WithPartExtension(FCurrent->Destination);
    const uint32_t now = FClock.Now();
    FCurrent->LastActivity = static_cast<int32_t>(now);

    // Ready before the engine is called: it may report from its own thread at once.
    {
        std::lock_guard<std::mutex> lock(FLock);
        TShared& s = *FShared;
        s.HasCurrent = true;
        s.EngineId = 0;
        s.DoneBytes = FCurrent->DoneBytes;
        s.InfoBytes = FCurrent->ParsedInfo().InfoBytes();
        s.TotalSize = FCurrent->TotalSize;
        s.LastActivity = FCurrent->LastActivity;
        s.Flags = FCurrent->Flags;
        s.Destination = FCurrent->Destination;
        s.Meter.Reset(now, FCurrent->DoneBytes);
        s.Position = 0;
        // Filled before FEngine.Start, because the engine may report from its own thread at once.
        s.Busy = bfRunning | bfDownloading;
    }

    const int32_t id = FEngine.Start(FCurrent->URL, FCurrent->Destination, FCurrent->TotalSize, FCurrent->EngineExtra);
    // An id of 0 means the engine did not start the download; the shared state is cleared so later
    // events are ignored.
    if (id == 0) {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FShared->HasCurrent = false;
            FShared->Busy = 0;
        }
        FCurrent.reset();
    } else {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FShared->EngineId = id;
        }
        FCurrent->EngineId = id;
        FCurrent->Active = 1;
        // Proxy host "SHOWURL", in any case, shows the URL through MaskUrlSecret and copies it to
        // the clipboard instead of showing the display name.
        if (AsciiUpper(FEngine.ProxyHost()) == "SHOWURL") {
            const std::string shown = MaskUrlSecret(FCurrent->URL);
            FView.SetNameText(shown);
            FView.SetClipboardText(shown);
        } else {
            FView.SetNameText(FCurrent->DisplayName());
        }
        ShowProgressBar();
    }
    UpdateProgressText(true);
    UpdateButtons();
}

void TMainWindowModel::DownloadEnded(bool autoStartNext, bool allowAutoClose, uint8_t status) {
    // Relies on the statuses from dsFailed to dsPaused being consecutive; any other status, or no
    // current item, is ignored.
    if (!FCurrent || status < dsFailed || status > dsPaused) return;
    SyncCurrentFromEngine();
    int32_t position, maximum;
    {
        std::lock_guard<std::mutex> lock(FLock);
        position = FShared->Position;
        maximum = FShared->Maximum;
        // From here on the engine's events find no item to touch.
        FShared->HasCurrent = false;
        FShared->Busy = 0;
    }
    TDownload& item = *FCurrent;

    // Every end except a pause drops the part extension; if the rename fails, Destination keeps
    // the part name.
    if (status != dsPaused && HasPartExtension(item.Destination)) {
        const std::string target = WithoutPartExtension(item.Destination);
        if (FFiles.Rename(item.Destination, target)) item.Destination = target;
    }
    // PausedDoneBytes works out the resumable byte count from the bar's position and maximum and
    // the item's total.
    if (status == dsPaused) item.DoneBytes = PausedDoneBytes(position, maximum, item.TotalSize);
    // An update package that is not the one the signed versions file describes fails here,
    // so that it is deleted below like any failed download and never reaches the installer.
    std::optional<std::string> packageRefused;
    if (status == dsFinished && item.HasFlag(dfSelfUpdate)) {
        packageRefused = FView.CheckUpdatePackage(item);
        if (packageRefused) {
            status = dsFailed;
            item.Error = *packageRefused;
        }
    }
    // A failure with no message takes its error from the first line of the downloaded file, if
    // there is one. Error code 503 also shows a dialog.
    if (status == dsFailed && item.Error.empty()) {
        ApplyErrorReply(item, FFiles.Exists(item.Destination) ? FFiles.FirstLine(item.Destination) : std::nullopt);
        if (item.ErrorCode == 503) FView.Message(ServiceUnavailableMessage, TMessageKind::Error);
    }
    // Files of failed, cancelled or dfDeleteWhenDone items are deleted. A path that cannot be
    // deleted is added once to the sorted FFilesToDelete.
    if (status != dsPaused && (item.HasFlag(dfDeleteWhenDone) || status == dsFailed || status == dsCancelled)) {
        if (!FFiles.Delete(item.Destination) && FFilesToDelete.FindSorted(item.Destination) < 0)
            FFilesToDelete.AddSorted(item.Destination);
    }
    item.Active = 0;
    if (status == dsPaused) item.RequestTag = 0;

    const bool selfUpdate = item.HasFlag(dfSelfUpdate) && status == dsFinished;
    // The hand-off needs the item even when the list lets finished ones go.
    const std::optional<TDownload> finishedUpdate = selfUpdate ? std::optional<TDownload>(item) : std::nullopt;
    std::unique_ptr<TDownload> ended = std::move(FCurrent);
    // A finished item is destroyed instead of listed when completed items are not to be kept.
    if (status == dsFinished && !FView.AddCompletedSetting()) {
        ended.reset();
    } else {
        ended->Status = status;
        FList.Insert(std::move(ended));
    }

    if (packageRefused) FView.Message(*packageRefused, TMessageKind::Error);
    // If the user confirms the self-update, the hand-off replaces the rest: no next start, refresh
    // or broadcast.
    if (finishedUpdate &&
        FView.Message(SelfUpdateConfirmMessage, TMessageKind::ConfirmOkCancel) == TMessageAnswer::Ok) {
        FView.SelfUpdateHandOff(*finishedUpdate);
        return;
    }

    FView.SetErrorPanel("");
    // A failed end with no automatic next start keeps the name shown. Auto-close needs an empty
    // queue, the menu check and allowAutoClose.
    if (autoStartNext && FList.NextToStart()) {
        StartFirst();
    } else if (status != dsFailed) {
        FView.SetNameText("");
        if (!FList.NextToStart() && FView.AutoCloseChecked() && allowAutoClose) FView.PostQuit();
    }
    UpdateProgressText(true);
    {
        std::lock_guard<std::mutex> lock(FLock);
        FShared->Position = 0;
    }
    ShowProgressBar();
    RefreshList();
    UpdateButtons();
    if (status == dsFinished) FView.BroadcastDownloadFinished();
}

// Arms the stale state: the engine's late end for the abandoned download, or StaleWaitMs, must
// pass before the next start.
void TMainWindowModel::AbandonCurrent(uint32_t now) {
    std::lock_guard<std::mutex> lock(FLock);
    FShared->Stale = true;
    FShared->StaleDeadline = now + StaleWaitMs;
    FShared->DeferredStart = false;
    // A cancel asked for the abandoned download must not turn the next one's failure into a cancel.
    FShared->CancelRequested = false;
}

void TMainWindowModel::PauseCurrent() {
    // The id is read first because DownloadEnded clears FCurrent. Abandoning before ending makes
    // the engine's own pause end be swallowed.
    if (!FCurrent) return;
    const int32_t id = FCurrent->EngineId;
    AbandonCurrent(FClock.Now());
    DownloadEnded(false, false, dsPaused);
    FEngine.Pause(id);
    // With items left, the Cancel button becomes Resume (tag 1), which starts the first startable
    // item.
    if (!FList.Empty()) {
        FCancelTag = 1;
        FView.SetCancelButton(1, "Resume");
    }
    UpdateButtons();
}

bool TMainWindowModel::CloseQuery() {
    if (!FCurrent) return true;
    // Yes pauses and closes; No closes without pausing; Cancel keeps the window open.
    switch (FView.Message(ClosePausesMessage, TMessageKind::ConfirmYesNoCancel)) {
        case TMessageAnswer::Cancel:
            return false;
        case TMessageAnswer::Yes:
            PauseCurrent();
            return true;
        default:
            return true;
    }
}

void TMainWindowModel::ListLoaded() {
    RefreshList();
    if (!FList.Empty()) {
        FCancelTag = 1;
        FView.SetCancelButton(1, "Resume");
    }
    UpdateButtons();
}

void TMainWindowModel::Ended(int32_t code) {
    // Codes 0 to 3 map to failed, finished, cancelled and paused; they come from EngineEvent.
    static const uint8_t statusByCode[] = {dsFailed, dsFinished, dsCancelled, dsPaused};
    if (code < 0 || code > 3) return;
    DownloadEnded(true, true, statusByCode[code]);
}

void TMainWindowModel::StartNext() {
    // Only a queued or paused first item is started: a finished or failed one is not fetched again.
    if (!FList.Empty() && !(Busy() & bfRunning)) StartFirst();
}

void TMainWindowModel::Install() {
    if (!FCurrent) return;
    if (!FEngine.Present()) {
        DownloadEnded(true, true, dsFailed);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(FLock);
        FShared->Busy = bfRunning | bfInstalling;
    }
    // Only a result below -1 fails the item here, so -1 does not. Otherwise the end arrives later
    // as DE_InstallEnd.
    if (FEngine.Install(FCurrent->InstallFolder(), FCurrent->Destination, FCurrent->VexPath, FCurrent->EngineExtra) <
        -1)
        DownloadEnded(true, true, dsFailed);
}

void TMainWindowModel::CancelClick() {
    if (!FEngine.Present()) return;
    // In Resume mode (tag 1), the button posts StartNext instead of cancelling.
    if (FCancelTag != 0) {
        FView.PostStartNext();
        return;
    }
    if (!FCurrent) return;
    int32_t id;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Marks the cancel so that the engine's end with value 0 is reported as cancelled.
        FShared->CancelRequested = true;
        id = FShared->EngineId;
    }
    FEngine.Cancel(id);
}

void TMainWindowModel::Restart(int index) {
    // A negative result means the item cannot be restarted; otherwise it is started at once if
    // nothing is running.
    if (FList.Restart(index) < 0) return;
    if (!FCurrent) StartFirst();
    RefreshList();
    UpdateButtons();
}

void TMainWindowModel::Remove(int index) {
    std::unique_ptr<TDownload> item = FList.Take(index);
    if (!item) return;
    // A paused item's partial file is deleted, or queued in FFilesToDelete when deletion fails.
    if (item->Status == dsPaused && FFiles.Exists(item->Destination) && !FFiles.Delete(item->Destination) &&
        FFilesToDelete.FindSorted(item->Destination) < 0)
        FFilesToDelete.AddSorted(item->Destination);
    item.reset();
    RefreshList();
    UpdateButtons();
}

void TMainWindowModel::Move(int index, int direction) {
    const int target = index + direction;
    if (!FList.Swap(index, target)) return;
    RefreshList();
    // Set after RefreshList, which resets FSelected to -1, so that the selection follows the moved
    // row.
    FSelected = target;
    FView.SelectRow(target);
    UpdateButtons();
}

void TMainWindowModel::Clear() {
    FList.RemoveEnded();
    RefreshList();
    UpdateButtons();
}

void TMainWindowModel::Tick() {
    FView.Heartbeat();
    const uint32_t now = FClock.Now();
    bool startDeferred = false;
    {
        std::lock_guard<std::mutex> lock(FLock);
        TShared& s = *FShared;
        // Reached compares ticks across the wrap, so the deadline still works after
        // GetTickCount-style wrap-around.
        if (s.Stale && Reached(now, s.StaleDeadline)) {
            s.Stale = false;
            startDeferred = s.DeferredStart;
            s.DeferredStart = false;
        }
    }
    if (startDeferred) StartFirst();

    // An inactivity time-out is the same as a pause, except that the item ends as failed with
    // "server timeout" and no auto-close, and the engine gets a cancel.
    if (++FTickCount % TicksPerTimeoutCheck != 0) return;
    SyncCurrentFromEngine();
    if (!FCurrent || !FCurrent->InactivityTimedOut(now, FTimeoutMinutes)) return;
    FCurrent->Error = ServerTimeoutError;
    FCurrent->ErrorCode = -1;
    const int32_t id = FCurrent->EngineId;
    AbandonCurrent(now);
    DownloadEnded(true, false, dsFailed);
    FEngine.Cancel(id);
}

void TMainWindowModel::SelectionChanged(int index) {
    // Ignored after shutdown. An index with no item clears the selection to -1.
    if (FShutdown) return;
    const TDownload* item = FList.Item(index);
    FSelected = item ? index : -1;
    ShowItemError(item);
    UpdateButtons();
}

void TMainWindowModel::UpdateButtons() {
    TButtonStates states;
    const bool current = FCurrent != nullptr;
    // As Cancel (tag 0) it needs a current item. As Resume (tag 1) it needs no current item and
    // something startable.
    states.CancelEnabled = FCancelTag == 0 ? current : !current && FList.NextToStart() != nullptr;
    states.PauseVisible = current;
    states.ProgressVisible = current;
    states.RemoveEnabled = FList.Item(FSelected) != nullptr;
    states.RestartEnabled = FList.CanRestart(FSelected);
    states.MoveUpEnabled = FList.CanSwap(FSelected, FSelected - 1);
    states.MoveDownEnabled = FList.CanSwap(FSelected, FSelected + 1);
    FView.SetButtons(states);
}

void TMainWindowModel::RefreshList() {
    std::vector<TListRow> rows;
    rows.reserve(static_cast<size_t>(FList.Count()));
    for (int i = 0; i < FList.Count(); ++i) {
        TDownload* item = FList.Item(i);
        rows.push_back({item->DisplayName(), FormatSize(item->ParsedInfo().ExpectedBytes(), 1),
                        StatusText(item->Status, item->DoneBytes, item->TotalSize), item->Status, item});
    }
    // Rebuilding the rows drops the selection; callers that keep one set it again.
    FSelected = -1;
    FView.SetRows(rows);
}

void TMainWindowModel::UpdateProgressText(bool force) {
    const uint32_t now = FClock.Now();
    uint32_t busy;
    int32_t position, maximum;
    int64_t speed, secondsLeft;
    {
        std::lock_guard<std::mutex> lock(FLock);
        busy = FShared->Busy;
        position = FShared->Position;
        maximum = FShared->Maximum;
        speed = FShared->Meter.Speed();
        secondsLeft = FShared->Meter.SecondsLeft();
    }
    const bool idle = !(busy & (bfDownloading | bfInstalling));
    // Uses unsigned subtraction, so a tick wrap still gives the elapsed time.
    if (!force && !idle && now - FLastTextRefresh < TextRefreshMs) return;
    FLastTextRefresh = now;
    const TProgressTexts texts = MakeProgressTexts(busy, position, maximum, speed, secondsLeft);
    if (idle) FView.SetNameText("");
    FView.SetProgressText(texts.Progress);
    FView.SetApplicationTitle(texts.Title);
}

void TMainWindowModel::ShowItemError(const TDownload* item) {
    FView.SetErrorPanel(item && item->Status == dsFailed ? item->Error : std::string());
}

// These readers lock because engine threads write the same fields.
uint32_t TMainWindowModel::Busy() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FShared->Busy;
}

bool TMainWindowModel::CancelRequested() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FShared->CancelRequested;
}

int32_t TMainWindowModel::ProgressPosition() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FShared->Position;
}

int32_t TMainWindowModel::ProgressMaximum() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FShared->Maximum;
}

bool TMainWindowModel::AwaitingStaleEnd() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FShared->Stale;
}

int64_t TMainWindowModel::Speed() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FShared->Meter.Speed();
}

int64_t TMainWindowModel::SecondsLeft() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FShared->Meter.SecondsLeft();
}
