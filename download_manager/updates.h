#pragma once
// The update check on the window's side: a second engine instance fetches the versions file,
// whose signature must verify before anything is offered; the package the user accepts is
// checked against the signed values before the installer is started.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "download_manager/download_engine.h"
#include "download_manager/download_item.h"
#include "download_manager/download_request.h"
#include "download_manager/main_window_model.h"
#include "download_manager/settings.h"

// Refusals of a downloaded package, each said in one message box.
extern const char* const UpdateNotVerifiedMessage;
extern const char* const UpdateSizeDiffersMessage;
extern const char* const UpdateContentDiffersMessage;
// When the installer cannot be started, the program stays as it is.
extern const char* const InstallerNotStartedMessage;

// The local date-time as days since 30 December 1899 with the time of day as fraction.
double LocalDateTime();

struct TUpdateContext {
    TDownloadEngine* Engine = nullptr;
    HWND Window = nullptr;  // receives WM_DM_UPDATECHECKED
    UINT CheckedMessage = 0;
    std::string Folder;       // P, ending in a backslash
    std::string ProgramPath;  // the running program file
    std::string Account1, Account2;
    TMySettings* Settings = nullptr;
    std::function<TMessageAnswer(const std::string&, TMessageKind)> Message;
    std::function<void(const TDownloadRequest&)> AddDownload;  // started at once
    std::function<void()> BroadcastCloseForUpdate;
    std::function<void()> Close;
};

class TUpdateCheck {
public:
    explicit TUpdateCheck(TUpdateContext context) : F(std::move(context)) {}
    ~TUpdateCheck() { Release(); }
    TUpdateCheck(const TUpdateCheck&) = delete;
    TUpdateCheck& operator=(const TUpdateCheck&) = delete;

    // A check already running is reused; the latest call decides whether the user asked.
    void CheckForUpdates(bool silent);
    // The check's end, with the engine's end value; ignored when no check runs.
    void Checked(int32_t value);
    // -1 when there is nothing to offer (also when the file is missing, too large or not
    // signed with the update key), else the package size in bytes.
    int32_t ReadVersionsFile(const std::string& path);
    // Why a finished package must not be installed (it is then deleted), or nullopt.
    std::optional<std::string> CheckPackage(const TDownload& item);
    // Engine library aside, clients told, the installer started, the window closed.
    void HandOff();
    // Ends a running check: the instance is released and the versions copy deleted.
    void Release();

    bool Running() const { return FInstance != nullptr; }
    const std::string& VersionsPath() const { return FVersionsPath; }

private:
    static void __stdcall Callback(TEngineInstance* instance, void* userData, int32_t event, int32_t value);
    std::string PublicKey() const;

    TUpdateContext F;
    TEngineInstance* FInstance = nullptr;
    std::string FVersionsPath;
    bool FUserAsked = false;
    std::string FOfferedContent;  // the verified versions file behind the current offer
};
