#pragma once
// The download manager's main window: the standard controls of the form, the client link, the
// engine instance and the settings around TMainWindowModel, which holds the list and the rules.
#include <windows.h>

#include <memory>
#include <string>

#include "download_manager/client_link.h"
#include "download_manager/download_engine.h"
#include "download_manager/main_window_model.h"
#include "download_manager/options_dialog.h"
#include "download_manager/settings.h"
#include "download_manager/updates.h"
#include "platform/controls.h"
#include "platform/list_view.h"
#include "platform/menus.h"
#include "platform/std_controls.h"
#include "platform/timer.h"

// Private messages posted to the main window.
constexpr UINT WM_DM_ENDED = WM_USER + 1;
constexpr UINT WM_DM_STARTNEXT = WM_USER + 2;
constexpr UINT WM_DM_INSTALL = WM_USER + 3;
constexpr UINT WM_DM_RESTOREBOUNDS = WM_USER + 4;
constexpr UINT WM_DM_UPDATECHECKED = WM_USER + 5;
// Engine progress handed to the window's thread; one is in the queue at a time.
constexpr UINT WM_DM_PROGRESS = WM_USER + 6;

extern const char* const MainCaption;   // caption and application title
extern const char* const ProgramTitle;  // application title before the window exists
extern const char* const EngineLoadFailedMessage;
extern const char* const TimeOutValueName;  // beside the settings, outside the collection

// Where the window keeps its things; tests give keys and folders of their own.
struct TMainFormSetup {
    std::string Folder;  // the program folder P, ending in a backslash
    std::string SettingsKey = MySettingsKey;
    std::string HeartbeatKey = ::HeartbeatKey;
    std::shared_ptr<TSettingsRegistry> Registry;  // the system's when empty
};

class TVexDownloadManagerMainForm : public TForm,
                                    private TMainWindowView,
                                    private TMainWindowEngine,
                                    private TMainWindowFiles,
                                    private TTickSource {
public:
    // Runs FormCreate; when the engine cannot be loaded the window says so, posts a quit
    // message and stays inert.
    explicit TVexDownloadManagerMainForm(TMainFormSetup setup);
    // Runs FormDestroy.
    ~TVexDownloadManagerMainForm() override;

    bool EngineReady() const { return FEngineInstance != nullptr; }
    TMainWindowModel& Model() { return *FModel; }
    TDownloadManager* Link() { return FLink.get(); }
    TMySettings& Settings() { return *FSettings; }
    void AddDownload(const TDownloadRequest& request, bool autoStart);
    // Made once at start-up after the window; "Settings..." does nothing before.
    void CreateOptionsDlg();
    TOptionsDlg* OptionsDlg() { return FOptionsDlg.get(); }
    TUpdateCheck* Updates() { return FUpdates.get(); }
    // The tick the window believes it is; tests move it forward.
    void SetClockOffset(uint32_t ms) { FClockOffset = ms; }

    TLabel* lblName = nullptr;
    TLabel* lblProgress = nullptr;
    TProgressBar* ProgressBar = nullptr;
    TButton* CancelBtn = nullptr;
    TButton* PauseBtn = nullptr;
    TButton* OptionsBtn = nullptr;
    TListView* DownloadList = nullptr;
    TStatusBar* StatusBar = nullptr;
    TTimer Timer;
    TStdPopupMenu PopupMenu;
    TStdPopupMenu ItemPopup;
    TMenuItem* mnuRemoveCompleted = nullptr;
    TMenuItem* mnuAddCompleted = nullptr;
    TMenuItem* chkAutoClose = nullptr;
    TMenuItem* mnuSettings = nullptr;
    TMenuItem* mnuCheckForUpdates = nullptr;
    TMenuItem* mnuDeleteOnCompletion = nullptr;
    TMenuItem* RestartBtn = nullptr;
    TMenuItem* RemoveBtn = nullptr;
    TMenuItem* MoveUpBtn = nullptr;
    TMenuItem* MoveDownBtn = nullptr;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void CreateControls();
    void FormCreate();
    void FormDestroy();
    void FormResize();
    void LoadDownloads();
    void SaveDownloads();
    void RestoreBounds();
    int32_t ReadTimeOut();
    void WriteTimeOut(int32_t minutes);
    void mnuSettingsClick(TObject* sender);

    static void __stdcall EngineCallback(TEngineInstance* instance, void* userData, int32_t event, int32_t value);

    // TMainWindowView
    void SetNameText(const std::string& text) override;
    void SetProgressText(const std::string& text) override;
    void SetApplicationTitle(const std::string& title) override;
    void SetProgressBar(int32_t position, int32_t maximum) override;
    void SetCancelButton(int32_t tag, const std::string& caption) override;
    void SetButtons(const TButtonStates& states) override;
    void SetRows(const std::vector<TListRow>& rows) override;
    void SelectRow(int index) override;
    void SetErrorPanel(const std::string& text) override;
    void SetClipboardText(const std::string& text) override;
    TMessageAnswer Message(const std::string& text, TMessageKind kind) override;
    void PostEnded(int32_t code) override;
    void PostInstall() override;
    void PostStartNext() override;
    void PostProgress() override;
    void PostQuit() override;
    void BroadcastDownloadFinished() override;
    void Heartbeat() override;
    bool AddCompletedSetting() override;
    bool AutoCloseChecked() override;
    std::optional<std::string> CheckUpdatePackage(const TDownload& item) override;
    void SelfUpdateHandOff(const TDownload& item) override;
    double DaysSinceUpdateCheck() override;
    void UpdateCheckDue() override;

    // TMainWindowEngine
    bool Present() override { return FEngineInstance != nullptr; }
    int32_t Start(const std::string& url, const std::string& destination, int64_t totalSize,
                  const std::string& extra) override;
    void Cancel(int32_t id) override;
    void Pause(int32_t id) override;
    int32_t Install(const std::string& folder, const std::string& package, const std::string& vexPath,
                    const std::string& extra) override;
    std::string ProxyHost() override;

    // TMainWindowFiles
    int64_t Size(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to) override;
    bool Delete(const std::string& path) override;
    std::optional<std::string> FirstLine(const std::string& path) override;

    // TTickSource
    uint32_t Now() override;

    TMainFormSetup FSetup;
    std::unique_ptr<TMySettings> FSettings;
    std::unique_ptr<TMainWindowModel> FModel;
    std::unique_ptr<TDownloadManager> FLink;
    TDownloadEngine FEngine;
    TEngineInstance* FEngineInstance = nullptr;
    std::string FAccount1, FAccount2;
    HWND FPostWindow = nullptr;  // read by engine threads
    std::vector<uint8_t> FRowStatus;
    uint32_t FClockOffset = 0;
    bool FCreated = false;                     // FormCreate got past the engine
    std::unique_ptr<TOptionsDlg> FOptionsDlg;  // goes before the window it is centred on
    std::unique_ptr<TUpdateCheck> FUpdates;
};
