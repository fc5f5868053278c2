#pragma once
// The main window's logic without the window: the download list and the current item, the
// life of one download from request to end, the engine's events and the progress display.
// The window implements the three seams below over Win32 and forwards its handlers, timer
// and private messages to TMainWindowModel.
//
// Threads. Everything runs on the window thread except EngineEvent, which the engine may call
// from a thread of its own. The model never calls the engine or the view while it holds its
// lock, so the engine may call EngineEvent from inside Start, Cancel, Pause or Install.
#include "download_manager/abc_stringlist.h"
#include "download_manager/download_list.h"
#include "download_manager/engine_events.h"
#include "download_manager/formatting.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The three message boxes the logic shows.
enum class TMessageKind {
    Error,               // error icon, OK
    ConfirmOkCancel,     // confirmation icon, OK and Cancel
    ConfirmYesNoCancel,  // confirmation icon, Yes, No and Cancel
    ConfirmYesNo,        // confirmation icon, Yes and No
    Information          // information icon, OK
};
enum class TMessageAnswer { Ok, Cancel, Yes, No };

// Enabled and visible states that UpdateButtons hands to the view.
struct TButtonStates {
    bool CancelEnabled = false;
    bool PauseVisible = false;     // PauseBtn
    bool ProgressVisible = false;  // ProgressBar
    bool RemoveEnabled = false;
    bool RestartEnabled = false;
    bool MoveUpEnabled = false;
    bool MoveDownEnabled = false;
};

// One row of the list view; Item stays valid until the next SetRows.
struct TListRow {
    std::string Caption;
    std::string SizeText;
    std::string StatusText;
    uint8_t Status = dsQueued;  // for the row colour
    TDownload* Item = nullptr;
};

// The window's controls, settings and message queue, as the logic sees them.
class TMainWindowView {
public:
    virtual ~TMainWindowView() = default;

    virtual void SetNameText(const std::string& text) = 0;      // lblName
    virtual void SetProgressText(const std::string& text) = 0;  // lblProgress
    virtual void SetApplicationTitle(const std::string& title) = 0;
    // The model owns the numbers; the view only shows them.
    virtual void SetProgressBar(int32_t position, int32_t maximum) = 0;
    virtual void SetCancelButton(int32_t tag, const std::string& caption) = 0;
    virtual void SetButtons(const TButtonStates& states) = 0;
    // Replaces every row; afterwards no row is selected (the model forgets its selection too).
    virtual void SetRows(const std::vector<TListRow>& rows) = 0;
    virtual void SelectRow(int index) = 0;
    virtual void SetErrorPanel(const std::string& text) = 0;  // status panel 1
    virtual void SetClipboardText(const std::string& text) = 0;
    // Modal; returns the button pressed (Ok for an error box).
    virtual TMessageAnswer Message(const std::string& text, TMessageKind kind) = 0;

    // Posted to the window's own queue; these four may be called from an engine thread and
    // must neither block nor allocate.
    virtual void PostEnded(int32_t code) = 0;  // WM_DM_ENDED -> TMainWindowModel::Ended
    virtual void PostInstall() = 0;            // WM_DM_INSTALL -> TMainWindowModel::Install
    virtual void PostStartNext() = 0;          // WM_DM_STARTNEXT -> TMainWindowModel::StartNext
    virtual void PostProgress() = 0;           // -> TMainWindowModel::ApplyProgress

    virtual void PostQuit() = 0;  // ends the program without a close query
    virtual void BroadcastDownloadFinished() = 0;
    virtual void Heartbeat() = 0;  // the client link's registry heartbeat

    virtual bool AddCompletedSetting() = 0;  // setting "Add completed"
    virtual bool AutoCloseChecked() = 0;     // "Close when downloads are done"
    // Asked when an update package has finished downloading: the reason it must not be
    // installed (it then fails and is deleted), or nullopt when it may.
    virtual std::optional<std::string> CheckUpdatePackage(const TDownload& item) = 0;
    // A finished update package the user agreed to install; the program then closes.
    virtual void SelfUpdateHandOff(const TDownload& item) = 0;
    // Days since the stored "Last update check", with fraction.
    virtual double DaysSinceUpdateCheck() = 0;
    virtual void UpdateCheckDue() = 0;  // runs the silent update check
};

// The download engine instance; absent when the library could not be loaded.
class TMainWindowEngine {
public:
    virtual ~TMainWindowEngine() = default;
    virtual bool Present() = 0;
    // extra goes into the engine's second text buffer first (cut to the buffer's 4095
    // characters). Returns the id, 0 = refused.
    virtual int32_t Start(const std::string& url, const std::string& destination, int64_t totalSize,
                          const std::string& extra) = 0;
    // Cancel may be called from an engine thread (a negative total size).
    virtual void Cancel(int32_t id) = 0;
    virtual void Pause(int32_t id) = 0;
    // vexPath and extra go into the first and second text buffer first, cut likewise.
    // Below -1 = not started.
    virtual int32_t Install(const std::string& folder, const std::string& package, const std::string& vexPath,
                            const std::string& extra) = 0;
    virtual std::string ProxyHost() = 0;
};

// Files of the items. Size may be called from an engine thread.
class TMainWindowFiles {
public:
    virtual ~TMainWindowFiles() = default;
    virtual int64_t Size(const std::string& path) = 0;  // -1 when it cannot be opened
    virtual bool Exists(const std::string& path) = 0;
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    // True when the file is gone afterwards, also when there was none.
    virtual bool Delete(const std::string& path) = 0;
    // First line of the file; nullopt when it cannot be read or is empty.
    virtual std::optional<std::string> FirstLine(const std::string& path) = 0;
};

// The system's millisecond tick; may be read from an engine thread.
class TTickSource {
public:
    virtual ~TTickSource() = default;
    virtual uint32_t Now() = 0;
};

// Stored window bounds and the screen's work area.
struct TWindowBounds {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};
struct TWorkArea {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// Moves stored bounds back onto the work area when they lie off it.
TWindowBounds CheckWindowPlacement(TWindowBounds bounds, const TWorkArea& workArea);

extern const char* const ServiceUnavailableMessage;
extern const char* const SelfUpdateConfirmMessage;
extern const char* const ClosePausesMessage;
extern const char* const ServerTimeoutError;

class TMainWindowModel {
public:
    // Engine events for an abandoned download (timed out or paused) are awaited this long.
    static constexpr uint32_t StaleWaitMs = 5000;
    static constexpr int32_t DefaultTimeoutMinutes = 5;

    // The seams must outlive the model.
    TMainWindowModel(TMainWindowView& view, TMainWindowEngine& engine, TMainWindowFiles& files, TTickSource& clock);
    TMainWindowModel(const TMainWindowModel&) = delete;
    TMainWindowModel& operator=(const TMainWindowModel&) = delete;
    ~TMainWindowModel();

    // --- start-up and shutdown
    // The list to load into and save from (LoadDownloads / SaveDownloads).
    TDownloadList& List() { return FList; }
    // After the stored list was loaded: rows, Resume when anything is listed, buttons.
    void ListLoaded();
    int32_t TimeoutMinutes() const { return FTimeoutMinutes; }
    void SetTimeoutMinutes(int32_t minutes) { FTimeoutMinutes = minutes; }
    // Asks about a current item; true when the window may close (Yes pauses it first).
    bool CloseQuery();
    // List-change events are ignored from now on.
    void BeginShutdown() { FShutdown = true; }
    bool ShuttingDown() const { return FShutdown; }
    // Paths whose deletion failed; delete them once more at shutdown.
    const TAbcStringlist& FilesToDelete() const { return FFilesToDelete; }

    // --- requests and the life of a download (window thread)
    // Returns false when a pending duplicate dropped the request.
    bool AddDownload(const TDownloadRequest& request, bool autoStart);
    // item must be in the list; nothing happens while an item is current.
    void StartDownload(TDownload* item);
    void DownloadEnded(bool autoStartNext, bool allowAutoClose, uint8_t status);
    void PauseCurrent();

    // --- engine (any thread)
    void EngineEvent(int32_t event, int32_t value);

    // --- private messages (window thread)
    void Ended(int32_t code);  // WM_DM_ENDED
    void StartNext();          // WM_DM_STARTNEXT
    void Install();            // WM_DM_INSTALL
    void ApplyProgress();      // the coalesced progress message

    // --- handlers (window thread)
    void CancelClick();
    void Restart(int index);
    void Remove(int index);
    void Move(int index, int direction);  // -1 up, 1 down
    void Clear();
    void Tick();  // every 250 ms
    void SelectionChanged(int index);

    // --- display (window thread)
    void UpdateButtons();
    void RefreshList();
    void UpdateProgressText(bool force);
    void ShowItemError(const TDownload* item);

    // --- state, for the window and the tests (window thread)
    const TDownload* Current() const { return FCurrent.get(); }
    uint32_t Busy() const;  // TBusyFlag bits
    bool CancelRequested() const;
    int32_t ProgressPosition() const;
    int32_t ProgressMaximum() const;
    int32_t CancelTag() const { return FCancelTag; }
    int Selected() const { return FSelected; }
    // An abandoned engine download whose end has not come yet.
    bool AwaitingStaleEnd() const;
    int64_t Speed() const;
    int64_t SecondsLeft() const;

private:
    struct TShared;

    void StartFirst();
    void SyncCurrentFromEngine();
    void AbandonCurrent(uint32_t now);
    void ShowProgressBar();

    TMainWindowView& FView;
    TMainWindowEngine& FEngine;
    TMainWindowFiles& FFiles;
    TTickSource& FClock;

    TDownloadList FList;
    std::unique_ptr<TDownload> FCurrent;
    TAbcStringlist FFilesToDelete;
    int32_t FCancelTag = 0;
    int FSelected = -1;
    uint32_t FTickCount = 0;
    uint32_t FLastTextRefresh = 0;
    int32_t FTimeoutMinutes = DefaultTimeoutMinutes;
    bool FShutdown = false;
    bool FDeferredStart = false;

    // What the engine's thread reads and writes, behind FLock.
    mutable std::mutex FLock;
    std::unique_ptr<TShared> FShared;
    std::atomic<bool> FProgressPosted{false};
};
