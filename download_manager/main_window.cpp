/*
 * Builds the download manager's main window and acts as the model's view, engine, file system and
 * clock: the form passes itself to TMainWindowModel through four interfaces. The constructor
 * creates settings, model and controls. FormCreate then loads the engine, the update checker, the
 * client link and the stored list, and FormDestroy saves and tears them down in reverse. User
 * actions and timer ticks go straight to the model. The Post* methods queue WM_DM_* messages on
 * FPostWindow, which WndProc turns back into model calls inside GuardedPaint on the window's
 * thread.
 */
#include "download_manager/main_window.h"

#include <cmath>

#include "download_manager/download_store.h"
#include "download_manager/error_reply.h"
#include "download_manager/formatting.h"
#include "download_manager/settings_registry.h"
#include "download_manager/url_secret.h"
#include "platform/clipboard.h"
#include "platform/data_protection.h"
#include "platform/message_dlg.h"
#include "platform/registry.h"
#include "platform/version_info.h"

// Used both as the form caption and as the application title.
const char* const MainCaption = "ZE Rorodire Rezoviz";
const char* const ProgramTitle = "Vex Download Manager";
const char* const EngineLoadFailedMessage =
    "The Vex Studio download manager failed to load a necessary file. Exiting...";
const char* const TimeOutValueName = "TimeOut";

namespace {

constexpr TColor RowMaroon = 0x000080;
constexpr TColor RowGray = 0x808080;

// Protects stored secrets with the user-bound protection under the description "Vex download".
// LoadDownloads and SaveDownloads make one on the stack for each pass.
class TUserSecretProtector : public TSecretProtector {
public:
    bool Protect(const std::string& plain, std::string& blob) override {
        return ProtectForUser(plain, blob, L"Vex download");
    }
    bool Unprotect(const std::string& blob, std::string& plain) override { return UnprotectForUser(blob, plain); }
};

// The buffer has room for MAX_PATH + 1 characters, but only MAX_PATH are offered.
// GetModuleFileNameA returns the full buffer size when it truncates, so a result of exactly
// MAX_PATH is treated as failure and gives "".
std::string OwnProgramPath() {
    char path[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

// The text is thrown and caught so that it reaches Application().HandleException from inside a
// catch handler, the same way other exceptions do.
void ReportError(TObject* sender, const std::string& text) {
    try {
        throw std::runtime_error(text);
    } catch (...) {
        Application().HandleException(sender);
    }
}

}  // namespace

// The order matters. Settings need the registry, and the model needs this form as all four
// interfaces. Controls must exist before handlers that use them. HandleNeeded creates the window
// so FPostWindow can be captured. FormCreate comes last because it uses the handle, the controls
// and the model.
TVexDownloadManagerMainForm::TVexDownloadManagerMainForm(TMainFormSetup setup) : FSetup(std::move(setup)) {
    if (!FSetup.Registry) FSetup.Registry = CreateSystemSettingsRegistry();
    FSettings = std::make_unique<TMySettings>(FSetup.Registry, FSetup.SettingsKey);
    FModel =
        std::make_unique<TMainWindowModel>(static_cast<TMainWindowView&>(*this), static_cast<TMainWindowEngine&>(*this),
                                           static_cast<TMainWindowFiles&>(*this), static_cast<TTickSource&>(*this));
    Position = TPosition::poScreenCenter;
    Font().SetName("Tahoma");
    Font().SetHeight(-11);  // 8 pt
    SetClientSize(322, 400);
    SetMinSize(330, 250);
    CreateControls();
    OnCloseQuery = [this](TObject*, bool& canClose) { canClose = FModel->CloseQuery(); };
    // Closing hides the form and posts WM_QUIT, which ends the message loop. The form itself is
    // destroyed later, when its owner releases it.
    OnClose = [](TObject*, TCloseAction& action) {
        action = TCloseAction::caHide;
        PostQuitMessage(0);
    };
    OnResize = [this](TObject*) { FormResize(); };
    HandleNeeded();
    FPostWindow = Handle();
    FormCreate();
}

TVexDownloadManagerMainForm::~TVexDownloadManagerMainForm() { FormDestroy(); }

void TVexDownloadManagerMainForm::CreateControls() {
    // Parents and positions any control type and returns it unchanged, so each line can create,
    // place and keep a control in one step.
    auto place = [this](auto* control, int left, int top, int width, int height) {
        control->SetParent(this);
        control->SetBounds(left, top, width, height);
        return control;
    };
    lblName = place(new TLabel, 3, 10, 315, 13);
    lblProgress = place(new TLabel, 3, 25, 315, 13);
    lblProgress->SetCaption("Downloading...");
    ProgressBar = place(new TProgressBar, 3, 44, 316, 13);

    CancelBtn = place(new TButton, 3, 61, 75, 25);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->Hint = "Cancel the current download";
    CancelBtn->OnClick = [this](TObject*) { FModel->CancelClick(); };
    PauseBtn = place(new TButton, 81, 61, 75, 25);
    PauseBtn->SetCaption("Pause");
    PauseBtn->Hint = "Stop this download but keep it in the list";
    PauseBtn->OnClick = [this](TObject*) { FModel->PauseCurrent(); };
    OptionsBtn = place(new TButton, 244, 61, 75, 25);
    OptionsBtn->SetCaption("Options");
    OptionsBtn->Hint = "Downloader options";
    // Opens the menu on the left button press instead of on click. Each time, the "Add completed"
    // check is refreshed from the stored setting first.
    OptionsBtn->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int, int) {
        if (button != TMouseButton::mbLeft) return;
        mnuAddCompleted->Checked = FSettings->GetBool("Add completed");
        const POINT corner = OptionsBtn->ClientToScreen(POINT{0, OptionsBtn->Height()});
        PopupMenu.Popup(corner.x, corner.y);
    };
    // HintChanged runs after ShowHint is set, for each of the three buttons.
    for (TButton* b : {CancelBtn, PauseBtn, OptionsBtn}) {
        b->ShowHint = true;
        b->HintChanged();
    }

    DownloadList = place(new TListView, 3, 90, 316, 294);
    DownloadList->Hint = "Right-click items for more options";
    DownloadList->ShowHint = true;
    DownloadList->HintChanged();
    DownloadList->AddColumn("Name", 100, TAlignment::taLeftJustify, true);
    DownloadList->AddColumn("Size", 60, TAlignment::taRightJustify);
    DownloadList->AddColumn("Status", 75, TAlignment::taRightJustify);
    DownloadList->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        if (button != TMouseButton::mbRight) return;
        const POINT at = DownloadList->ClientToScreen(POINT{x, y});
        ItemPopup.Popup(at.x, at.y);
    };
    DownloadList->OnChange = [this](TObject*) { FModel->SelectionChanged(DownloadList->Selected()); };
    // FRowStatus is kept in step with the rows by SetRows. The bounds check skips draw requests
    // for indexes it has no status for. Failed rows draw in maroon; cancelled and finished rows
    // draw in gray.
    DownloadList->OnCustomDrawItem = [this](TObject*, int item, TColor& color) {
        if (item < 0 || item >= static_cast<int>(FRowStatus.size())) return;
        const uint8_t status = FRowStatus[static_cast<size_t>(item)];
        if (status == dsFailed) color = RowMaroon;
        if (status == dsCancelled || status == dsFinished) color = RowGray;
    };
    DownloadList->OnCustomDrawSubItem = [](TObject*, int, int subItem, TColor& color) {
        if (subItem == 1 || subItem == 2) color = RowGray;
    };

    StatusBar = new TStatusBar;
    StatusBar->SetParent(this);
    StatusBar->AddPanel(90, TAlignment::taCenter);
    StatusBar->AddPanel(50);

    Timer.SetEnabled(false);
    Timer.SetInterval(250);
    // Ticks every 250 ms once FormCreate enables it, after the link exists.
    Timer.OnTimer = [this](TObject*) { GuardedPaint(this, [this] { FModel->Tick(); }); };

    PopupMenu.Alignment = TPopupAlignment::paCenter;
    PopupMenu.TrackButton = TTrackButton::tbLeftButton;
    TMenuItem& menu = PopupMenu.Items();
    mnuRemoveCompleted = menu.Add("Clear", [this](TObject*) { FModel->Clear(); });
    menu.AddSeparator();
    mnuAddCompleted = menu.Add("Add completed items to list",
                               [this](TObject*) { FSettings->SetBool("Add completed", mnuAddCompleted->Checked); });
    mnuAddCompleted->AutoCheck = true;
    chkAutoClose = menu.Add("Close when downloads are done",
                            [this](TObject*) { FSettings->SetBool("Auto close", chkAutoClose->Checked); });
    chkAutoClose->AutoCheck = true;
    menu.AddSeparator();
    // The click goes through GuardedPaint, as other model calls and posted messages do.
    mnuSettings =
        menu.Add("Settings...", [this](TObject* sender) { GuardedPaint(this, [&] { mnuSettingsClick(sender); }); });
    menu.AddSeparator();
    mnuCheckForUpdates = menu.Add("Check for updates now", [this](TObject*) {
        if (FUpdates) FUpdates->CheckForUpdates(false);
    });
    // Starts checked and has no handler of its own; AutoCheck flips the check on each click.
    mnuDeleteOnCompletion = menu.Add("Delete file on completion");
    mnuDeleteOnCompletion->AutoCheck = true;
    mnuDeleteOnCompletion->Checked = true;
    // These items are created but hidden.
    for (const char* hidden : {"Remove active downloads", "Download to...", "Install after download"})
        menu.Add(hidden)->Visible = false;

    TMenuItem& items = ItemPopup.Items();
    RestartBtn = items.Add("Restart", [this](TObject*) { FModel->Restart(DownloadList->Selected()); });
    RemoveBtn = items.Add("Remove", [this](TObject*) { FModel->Remove(DownloadList->Selected()); });
    items.AddSeparator();
    // One handler serves both items, and the step comes from the clicked item's Tag: -1 for up, 1
    // for down.
    auto move = [this](TObject* sender) {
        FModel->Move(DownloadList->Selected(), static_cast<TMenuItem*>(sender)->Tag);
    };
    MoveUpBtn = items.Add("Move up", move, -1);
    MoveDownBtn = items.Add("Move down", move, 1);
}

void TVexDownloadManagerMainForm::FormCreate() {
    SetCaption(MainCaption);
    Application().Title = MainCaption;

    // The folder is joined by plain concatenation with "Temp\\" and the other names, so it must
    // already end in a path separator.
    const std::string& p = FSetup.Folder;
    CreateDirectoryA((p + "Temp\\").c_str(), nullptr);
    CreateDirectoryA((p + "Update\\").c_str(), nullptr);
    DeleteFileA((p + "Update\\downloader.vexinstaller").c_str());
    // An engine library moved aside for an update that never happened is put back.
    const std::string engine = p + EngineLibraryName, renamed = engine + ".RENAMED";
    // The renamed copy is moved back only when the engine file is missing. Any copy left after
    // that is deleted.
    if (GetFileAttributesA(engine.c_str()) == INVALID_FILE_ATTRIBUTES) MoveFileA(renamed.c_str(), engine.c_str());
    DeleteFileA(renamed.c_str());

    // On failure this returns before FCreated is set. FormDestroy then skips saving, and the
    // stored list and settings keep what they had.
    if (!FEngine.Load(p)) {
        MessageDlg(EngineLoadFailedMessage, "", MB_ICONERROR | MB_OK);
        PostQuitMessage(0);
        return;
    }
    // The form passes itself as user data, which EngineCallback casts back. If CreateInstance
    // returns null, the accounts stay unread and later engine wrappers get a null instance.
    FEngineInstance = FEngine.CreateInstance(Handle(), this, &EngineCallback);
    if (FEngineInstance) {
        FAccount1 = TDownloadEngine::ReadAccount(FEngineInstance, EC_FirstAccount);
        FAccount2 = TDownloadEngine::ReadAccount(FEngineInstance, EC_SecondAccount);
    }
    FCreated = true;
    TUpdateContext updates;
    updates.Engine = &FEngine;
    updates.Window = Handle();
    updates.CheckedMessage = WM_DM_UPDATECHECKED;
    updates.Folder = p;
    updates.ProgramPath = OwnProgramPath();
    updates.Account1 = FAccount1;
    updates.Account2 = FAccount2;
    updates.Settings = FSettings.get();
    // TUpdateCheck reaches the form only through these callbacks. The close-for-update callback
    // checks FLink, because the link is created after the update checker.
    updates.Message = [this](const std::string& text, TMessageKind kind) { return Message(text, kind); };
    updates.AddDownload = [this](const TDownloadRequest& request) { AddDownload(request, true); };
    updates.BroadcastCloseForUpdate = [this] {
        if (FLink) FLink->BroadcastCloseForUpdate();
    };
    updates.Close = [this] { Close(); };
    FUpdates = std::make_unique<TUpdateCheck>(std::move(updates));

    // The link uses this window for its messages. Its errors are raised and handled like
    // exceptions.
    FLink = std::make_unique<TDownloadManager>(Handle(), FSetup.HeartbeatKey);
    FLink->OnLinkError = [this](const std::string& text) { ReportError(this, text); };
    Timer.SetEnabled(true);
    lblName->SetCaption("");

    // The stored list is loaded before the auto-close check is restored. ListLoaded runs only
    // after both, so the model sees the loaded list and the setting together.
    FModel->UpdateProgressText(true);
    LoadDownloads();
    chkAutoClose->Checked = FSettings->GetBool("Auto close");
    FModel->ListLoaded();

    FModel->SetTimeoutMinutes(ReadTimeOut());
    // The version comes from the running program's file version, formatted so trailing zero parts
    // are dropped.
    StatusBar->SetPanelText(0, "version " + FormatVersion(FileVersionString(OwnProgramPath())));
    FormResize();
}

void TVexDownloadManagerMainForm::FormDestroy() {
    // The model is told first, then the timer stops, so no tick reaches the model while the rest
    // is torn down.
    FModel->BeginShutdown();
    Timer.SetEnabled(false);
    if (!FCreated) return;  // the stored list and settings keep what they had
    // The final Heartbeat(true) is sent while the link still exists, before the list is saved and
    // the engine is released.
    if (FLink) FLink->Heartbeat(true);
    SaveDownloads();
    FUpdates.reset();
    // The instance is released before its library is unloaded. The pointer is then cleared so
    // wrappers called later get null rather than a released instance.
    if (FEngineInstance) FEngine.ReleaseInstance(FEngineInstance);
    FEngineInstance = nullptr;
    FEngine.Unload();
    FModel->List().Clear();
    FLink.reset();
    // The files the model collected for deletion are removed only after the engine is unloaded and
    // the link is gone.
    const TAbcStringlist& leftovers = FModel->FilesToDelete();
    for (int i = 0; i < leftovers.Count(); ++i) DeleteFileA(leftovers.Strings(i).c_str());
    WriteTimeOut(FModel->TimeoutMinutes());
}

void TVexDownloadManagerMainForm::FormResize() {
    // Returns until both the list and the status bar exist, since resizing can happen while the
    // controls are still being built.
    if (!DownloadList || !StatusBar) return;
    // The margin is lblName's left edge, 3. With a client width of 322, each full-width control
    // gets 322 - 6 = 316, matching the initial layout.
    const int m = lblName->Left();
    const int width = ClientWidth() - 2 * m;
    for (TControl* c : std::initializer_list<TControl*>{lblName, lblProgress, ProgressBar, DownloadList})
        c->SetWidth(width);
    // Right-aligns the Options button with the same margin: 322 - 3 - 75 = 244, where
    // CreateControls first placed it.
    OptionsBtn->SetLeft(ClientWidth() - m - OptionsBtn->Width());
    DownloadList->SetHeight(StatusBar->Top() - m - DownloadList->Top());
}

void TVexDownloadManagerMainForm::LoadDownloads() {
    TUserSecretProtector protector;
    FSettings->Load();
    // Files that are missing or are folders report -1 from Size, and are counted as 0 bytes here.
    ReadStoredDownloads(*FSettings, FModel->List(), &protector, [this](const std::string& path) {
        const int64_t size = Size(path);
        return size < 0 ? 0 : size;
    });

    const RECT wa = Screen().WorkAreaRect();
    TWindowBounds stored{FSettings->GetInt("Window\\Left"), FSettings->GetInt("Window\\Top"),
                         FSettings->GetInt("Window\\Width"), FSettings->GetInt("Window\\Height")};
    // Only Left and Top are written back after checking against the work area. Width and Height
    // stay as stored.
    const TWindowBounds placed = CheckWindowPlacement(stored, TWorkArea{wa.left, wa.top, wa.right, wa.bottom});
    FSettings->SetInt("Window\\Left", placed.Left);
    FSettings->SetInt("Window\\Top", placed.Top);

    const int32_t state = FSettings->GetInt("Window\\State");
    SetWindowState(state == 1   ? TWindowState::wsMinimized
                   : state == 2 ? TWindowState::wsMaximized
                                : TWindowState::wsNormal);
    // Only the normal state restores the stored bounds, and it does so through a posted message.
    // The bounds are therefore applied after start-up finishes rather than during it.
    if (state == 0) PostMessageA(Handle(), WM_DM_RESTOREBOUNDS, 0, 0);

    // Once read, the stored list is cleared and saved at once. It exists again only after
    // SaveDownloads writes it at shutdown.
    FSettings->ClearList(StoredDownloadsName);
    FSettings->Save();
}

void TVexDownloadManagerMainForm::SaveDownloads() {
    TUserSecretProtector protector;
    WriteStoredDownloads(*FSettings, FModel->List(), &protector);
    const TWindowState state = WindowState();
    // Uses the same numbers LoadDownloads reads: 1 for minimized, 2 for maximized, 0 for normal.
    FSettings->SetInt("Window\\State", state == TWindowState::wsMinimized   ? 1
                                       : state == TWindowState::wsMaximized ? 2
                                                                            : 0);
    // Bounds are saved only in the normal state, so a minimized or maximized window keeps its last
    // normal bounds.
    if (state == TWindowState::wsNormal) {
        FSettings->SetInt("Window\\Left", Left());
        FSettings->SetInt("Window\\Top", Top());
        FSettings->SetInt("Window\\Width", Width());
        FSettings->SetInt("Window\\Height", Height());
    }
    FSettings->Save();
}

void TVexDownloadManagerMainForm::RestoreBounds() {
    SetBounds(FSettings->GetInt("Window\\Left"), FSettings->GetInt("Window\\Top"), FSettings->GetInt("Window\\Width"),
              FSettings->GetInt("Window\\Height"));
}

// Starts from DefaultTimeoutMinutes and passes that variable by reference to ReadIntegerAt under
// the settings key.
int32_t TVexDownloadManagerMainForm::ReadTimeOut() {
    int32_t minutes = TMainWindowModel::DefaultTimeoutMinutes;
    TRegistry::ReadIntegerAt(HKEY_CURRENT_USER, FSetup.SettingsKey, TimeOutValueName, minutes);
    return minutes;
}

void TVexDownloadManagerMainForm::WriteTimeOut(int32_t minutes) {
    TRegistry reg(HKEY_CURRENT_USER);
    // OpenKey is called with creation allowed, so the key is made if it does not exist yet.
    if (reg.OpenKey(FSetup.SettingsKey, true)) reg.WriteInteger(TimeOutValueName, minutes);
}

// The dialog is created at most once. Until then, mnuSettingsClick does nothing.
void TVexDownloadManagerMainForm::CreateOptionsDlg() {
    if (!FOptionsDlg) FOptionsDlg = std::make_unique<TOptionsDlg>(this);
}

void TVexDownloadManagerMainForm::mnuSettingsClick(TObject*) {
    if (!FOptionsDlg) return;
    TOptionsDlg& dlg = *FOptionsDlg;
    dlg.ProxyEdit->SetText(TDownloadEngine::ProxyHost(FEngineInstance));
    dlg.ProxyPortSpin->SetValue(TDownloadEngine::ProxyPort(FEngineInstance));
    dlg.DownloadTimeoutSpin->SetValue(FModel->TimeoutMinutes());
    if (!dlg.Execute()) return;
    // The port goes with a blank host too: the engine decides what a blank host means.
    TDownloadEngine::SetProxy(FEngineInstance, dlg.ProxyEdit->Text(), dlg.ProxyPortSpin->Value());
    // Clients hear what the engine took, not what was typed.
    if (FLink)
        FLink->BroadcastProxy(TDownloadEngine::ProxyHost(FEngineInstance), TDownloadEngine::ProxyPort(FEngineInstance));
    // The timeout is applied after the proxy settings, and only when the dialog was accepted.
    FModel->SetTimeoutMinutes(dlg.DownloadTimeoutSpin->Value());
}

void TVexDownloadManagerMainForm::AddDownload(const TDownloadRequest& request, bool autoStart) {
    FModel->AddDownload(request, autoStart);
}

// userData is the form pointer given to CreateInstance.
void __stdcall TVexDownloadManagerMainForm::EngineCallback(TEngineInstance*, void* userData, int32_t event,
                                                           int32_t value) {
    // Runs on the engine's thread: nothing may unwind into the engine.
    try {
        static_cast<TVexDownloadManagerMainForm*>(userData)->FModel->EngineEvent(event, value);
    } catch (...) {}
}

LRESULT TVexDownloadManagerMainForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Link messages are offered first. Each request from a client is added and started at once
    // inside GuardedPaint.
    if (FLink && FLink->WindowMessage(msg, wp, lp, [this](const TDownloadRequest& r) {
            GuardedPaint(this, [&] { AddDownload(r, true); });
        }))
        return 0;
    // The WM_DM_* cases are the messages the Post* methods queue. WM_DM_ENDED carries its code in
    // wp.
    switch (msg) {
        case WM_DM_ENDED:
            GuardedPaint(this, [&] { FModel->Ended(static_cast<int32_t>(wp)); });
            return 0;
        case WM_DM_STARTNEXT:
            GuardedPaint(this, [&] { FModel->StartNext(); });
            return 0;
        case WM_DM_INSTALL:
            GuardedPaint(this, [&] { FModel->Install(); });
            return 0;
        case WM_DM_RESTOREBOUNDS:
            GuardedPaint(this, [&] { RestoreBounds(); });
            return 0;
        case WM_DM_UPDATECHECKED:
            GuardedPaint(this, [&] {
                if (FUpdates) FUpdates->Checked(static_cast<int32_t>(wp));
            });
            return 0;
        case WM_DM_PROGRESS:
            GuardedPaint(this, [&] { FModel->ApplyProgress(); });
            return 0;
        default:
            return TForm::WndProc(msg, wp, lp);
    }
}

// --- the view

void TVexDownloadManagerMainForm::SetNameText(const std::string& text) { lblName->SetCaption(text); }

void TVexDownloadManagerMainForm::SetProgressText(const std::string& text) { lblProgress->SetCaption(text); }

void TVexDownloadManagerMainForm::SetApplicationTitle(const std::string& title) {
    Application().Title = title;
    // Sets the title both through Application().Title and directly on the application window.
    SetWindowTextA(Application().Handle(), title.c_str());
}

void TVexDownloadManagerMainForm::SetProgressBar(int32_t position, int32_t maximum) {
    // The range is set before the position so the new position is not clamped to the old range.
    ProgressBar->SetRange(0, maximum);
    ProgressBar->SetPosition(position);
}

void TVexDownloadManagerMainForm::SetCancelButton(int32_t tag, const std::string& caption) {
    CancelBtn->Tag = tag;
    CancelBtn->SetCaption(caption);
}

void TVexDownloadManagerMainForm::SetButtons(const TButtonStates& s) {
    CancelBtn->SetEnabled(s.CancelEnabled);
    PauseBtn->SetVisible(s.PauseVisible);
    ProgressBar->SetVisible(s.ProgressVisible);
    RemoveBtn->Enabled = s.RemoveEnabled;
    RestartBtn->Enabled = s.RestartEnabled;
    MoveUpBtn->Enabled = s.MoveUpEnabled;
    MoveDownBtn->Enabled = s.MoveDownEnabled;
}

// Clears and refills the list and FRowStatus together, between BeginUpdate and EndUpdate. This
// keeps row indexes and stored statuses in step for the custom drawing.
void TVexDownloadManagerMainForm::SetRows(const std::vector<TListRow>& rows) {
    FRowStatus.clear();
    DownloadList->BeginUpdate();
    DownloadList->Clear();
    for (const TListRow& row : rows) {
        FRowStatus.push_back(row.Status);
        DownloadList->AddItem(row.Caption, {row.SizeText, row.StatusText}, row.Item);
    }
    DownloadList->EndUpdate();
}

void TVexDownloadManagerMainForm::SelectRow(int index) { DownloadList->SetSelected(index); }

void TVexDownloadManagerMainForm::SetErrorPanel(const std::string& text) { StatusBar->SetPanelText(1, text); }

void TVexDownloadManagerMainForm::SetClipboardText(const std::string& text) { ::SetClipboardText(text); }

// Errors and unknown kinds get an error icon with OK. IDOK and any other unmatched button answer
// Ok.
TMessageAnswer TVexDownloadManagerMainForm::Message(const std::string& text, TMessageKind kind) {
    UINT flags = MB_ICONERROR | MB_OK;
    if (kind == TMessageKind::ConfirmOkCancel) flags = MB_ICONQUESTION | MB_OKCANCEL;
    if (kind == TMessageKind::ConfirmYesNoCancel) flags = MB_ICONQUESTION | MB_YESNOCANCEL;
    if (kind == TMessageKind::ConfirmYesNo) flags = MB_ICONQUESTION | MB_YESNO;
    if (kind == TMessageKind::Information) flags = MB_ICONINFORMATION | MB_OK;
    switch (MessageDlg(text, "", flags)) {
        case IDYES:
            return TMessageAnswer::Yes;
        case IDNO:
            return TMessageAnswer::No;
        case IDCANCEL:
            return TMessageAnswer::Cancel;
        default:
            return TMessageAnswer::Ok;
    }
}

// Every Post* method uses FPostWindow, captured once in the constructor. The code travels in
// wParam and is read back as int32_t in WndProc.
void TVexDownloadManagerMainForm::PostEnded(int32_t code) {
    PostMessageA(FPostWindow, WM_DM_ENDED, static_cast<WPARAM>(code), 0);
}

void TVexDownloadManagerMainForm::PostInstall() { PostMessageA(FPostWindow, WM_DM_INSTALL, 0, 0); }

void TVexDownloadManagerMainForm::PostStartNext() { PostMessageA(FPostWindow, WM_DM_STARTNEXT, 0, 0); }

void TVexDownloadManagerMainForm::PostProgress() { PostMessageA(FPostWindow, WM_DM_PROGRESS, 0, 0); }

void TVexDownloadManagerMainForm::PostQuit() { PostQuitMessage(0); }

void TVexDownloadManagerMainForm::BroadcastDownloadFinished() {
    if (FLink) FLink->BroadcastDownloadFinished();
}

void TVexDownloadManagerMainForm::Heartbeat() {
    if (FLink) FLink->Heartbeat(false);
}

bool TVexDownloadManagerMainForm::AddCompletedSetting() { return FSettings->GetBool("Add completed"); }

bool TVexDownloadManagerMainForm::AutoCloseChecked() { return chkAutoClose->Checked; }

// Without an update checker, every package is reported with UpdateNotVerifiedMessage.
std::optional<std::string> TVexDownloadManagerMainForm::CheckUpdatePackage(const TDownload& item) {
    return FUpdates ? FUpdates->CheckPackage(item) : std::optional<std::string>(UpdateNotVerifiedMessage);
}

void TVexDownloadManagerMainForm::SelfUpdateHandOff(const TDownload&) {
    if (FUpdates) FUpdates->HandOff();
}

// Subtracts the stored "Last update check" integer from LocalDateTime to give the days since the
// last check.
double TVexDownloadManagerMainForm::DaysSinceUpdateCheck() {
    return LocalDateTime() - FSettings->GetInt("Last update check");
}

void TVexDownloadManagerMainForm::UpdateCheckDue() {
    if (FUpdates) FUpdates->CheckForUpdates(true);
}

// --- the engine

int32_t TVexDownloadManagerMainForm::Start(const std::string& url, const std::string& destination, int64_t totalSize,
                                           const std::string& extra) {
    // All engine wrappers pass FEngineInstance as it is, which is null if CreateInstance failed.
    return TDownloadEngine::BeginDownload(FEngineInstance, url, destination, totalSize, extra);
}

void TVexDownloadManagerMainForm::Cancel(int32_t id) { TDownloadEngine::Cancel(FEngineInstance, id); }

void TVexDownloadManagerMainForm::Pause(int32_t id) { TDownloadEngine::Pause(FEngineInstance, id); }

int32_t TVexDownloadManagerMainForm::Install(const std::string& folder, const std::string& package,
                                             const std::string& vexPath, const std::string& extra) {
    return TDownloadEngine::Install(FEngineInstance, folder, package, vexPath, extra);
}

std::string TVexDownloadManagerMainForm::ProxyHost() { return TDownloadEngine::ProxyHost(FEngineInstance); }

// --- the files

int64_t TVexDownloadManagerMainForm::Size(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // Combines the two 32-bit halves. Missing paths and folders return -1 instead.
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool TVexDownloadManagerMainForm::Exists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool TVexDownloadManagerMainForm::Rename(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool TVexDownloadManagerMainForm::Delete(const std::string& path) {
    if (DeleteFileA(path.c_str())) return true;
    const DWORD error = GetLastError();
    // A path that is already gone counts as deleted. Any other failure returns false.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::optional<std::string> TVexDownloadManagerMainForm::FirstLine(const std::string& path) {
    return ReadErrorReplyLine(path);
}

// FClockOffset is added with unsigned arithmetic, so the result wraps modulo 2^32 like
// GetTickCount itself.
uint32_t TVexDownloadManagerMainForm::Now() { return GetTickCount() + FClockOffset; }
