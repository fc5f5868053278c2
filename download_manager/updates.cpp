/*
 * Checks for updates and installs them. CheckForUpdates downloads the versions file through an
 * engine instance. Callback posts the engine's end value to the window as CheckedMessage. Checked
 * reads and verifies that file and asks the user. On Yes it saves the verified text next to the
 * package path and queues the package as a dfSelfUpdate download. Release always runs at the end
 * of Checked and clears the per-check state. After the download, CheckPackage checks the package
 * against the saved copy. HandOff then moves the engine library aside, tells clients to close,
 * starts the installer and closes the program, or puts the library back if the installer does not
 * start.
 */
#include "download_manager/updates.h"

#include <shellapi.h>

#include <fstream>
#include <iterator>

#include "download_manager/update_key.h"
#include "download_manager/update_rules.h"
#include "platform/crypto.h"
#include "platform/version_info.h"

const char* const UpdateNotVerifiedMessage =
    "The downloaded update was deleted and not installed: the signed description of the update is missing or "
    "does not verify.";
const char* const UpdateSizeDiffersMessage =
    "The downloaded update was deleted and not installed: its size differs from the size the update service "
    "signed.";
const char* const UpdateContentDiffersMessage =
    "The downloaded update was deleted and not installed: its contents differ from what the update service "
    "signed.";
const char* const InstallerNotStartedMessage =
    "The update could not be installed because the installer could not be started. The program stays as it is.";

namespace {

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A directory at the path counts as absent, so Release and HandOff act only on files.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // Joins the two 32-bit halves of the size; -1 stands for a missing path or a directory.
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// At most one byte more than a versions file may have, so that a larger one is refused unread.
std::optional<std::string> ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Reading stops after kMaxVersionsFileSize + 1 bytes, and the string is cut to the count
    // gcount reports. A shorter file gives exactly its bytes, and an empty one gives an empty
    // string.
    std::string content(kMaxVersionsFileSize + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(in.gcount()));
    return content;
}

bool WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(out.flush());
}

std::string FileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    // Both backslash and slash count as separators; for example C:\P\x.exe gives x.exe, and a path
    // without either comes back whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The parsed file when its signature verifies with the key and it names the package's digest.
std::optional<TVersionsFile> VerifiedVersions(const std::string& content, const std::string& publicKey) {
    std::optional<TVersionsFile> file = ParseVersionsFile(content);
    if (!file) return std::nullopt;
    const auto signature = file->SignatureBytes();
    // A file that parses but lacks the signature or the package digest is refused before
    // verification, so callers may dereference PackageDigest on any returned file.
    if (!signature || !file->PackageDigest()) return std::nullopt;
    if (!VerifyEcdsaP256(publicKey, file->SignedText, *signature)) return std::nullopt;
    return file;
}

}  // namespace

double LocalDateTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME ft;
    SystemTimeToFileTime(&now, &ft);
    const uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;  // 100 ns since 1601
    constexpr double kTicksPerDay = 864000000000.0;
    constexpr double kDays1601To1899 = 109205.0;
    // For example, noon on 31 December 1899 is 109206.5 days after 1601, so it yields 1.5.
    return double(ticks) / kTicksPerDay - kDays1601To1899;
}

std::string TUpdateCheck::PublicKey() const { return UpdatePublicKey(F.Settings->GetString(kUpdatePublicKeyValue)); }

void TUpdateCheck::CheckForUpdates(bool silent) {
    if (!FInstance) {
        // The instance is created with this object as user data, so Callback can find it; if
        // creation fails, no check is running.
        FInstance = F.Engine->CreateInstance(F.Window, this, &Callback);
        if (!FInstance) return;
    }
    const std::string url = VersionsFileAddress(F.Settings->GetString(UpdateServiceSetting), F.Account1, F.Account2);
    FVersionsPath = VersionsTempPath(F.Folder);
    FUserAsked = !silent;
    TDownloadEngine::DownloadFile(FInstance, url, FVersionsPath);
}

void __stdcall TUpdateCheck::Callback(TEngineInstance*, void* userData, int32_t event, int32_t value) {
    // Runs on the engine's thread: only the end matters, and it goes to the window.
    if (event != DE_End) return;
    const auto* self = static_cast<TUpdateCheck*>(userData);
    // Posting hands the end value over to the window's thread, so this object is only read here
    // and not changed on the engine's thread.
    PostMessageA(self->F.Window, self->F.CheckedMessage, static_cast<WPARAM>(value), 0);
}

int32_t TUpdateCheck::ReadVersionsFile(const std::string& path) {
    FOfferedContent.clear();
    const std::optional<std::string> content = ReadSmallFile(path);
    if (!content) return -1;
    // A file that is not signed with the update key counts as no file at all.
    const std::optional<TVersionsFile> offered = VerifiedVersions(*content, PublicKey());
    if (!offered) return -1;
    const int32_t size =
        OfferedPackageSize(*offered, FileVersionString(EngineLibraryPath(F.Folder)), FileVersionString(F.ProgramPath));
    // The date is stored only once the signature has verified, even when nothing newer is found.
    // Unreadable or unverified files return before this step.
    F.Settings->SetInt("Last update check", WholeDays(LocalDateTime()));
    F.Settings->Save();
    if (size >= 0) FOfferedContent = *content;
    return size;
}

void TUpdateCheck::Checked(int32_t value) {
    if (!FInstance) return;
    // Only an end value of 1 leads to reading the file; any other value is handled like a file
    // with nothing to offer.
    const int32_t size = value == 1 ? ReadVersionsFile(FVersionsPath) : -1;
    if (size >= 0) {
        if (F.Message(kNewVersionQuestion, TMessageKind::ConfirmYesNo) == TMessageAnswer::Yes) {
            // Kept for the installer, which checks the package against it once more.
            const std::string packagePath = UpdatePackagePath(F.Folder);
            WriteFile(PackageVersionsPath(packagePath), FOfferedContent);
            TDownloadRequest request;
            request.RequestTag = 0;
            request.URL =
                UpdatePackageAddress(F.Settings->GetString(UpdatePackageServiceSetting), F.Account1, F.Account2, size);
            request.Flags = dfSelfUpdate;
            request.Info = UpdateInfo(size);
            request.Destination = packagePath;
            F.AddDownload(request);
        }
    } else if (FUserAsked) {
        F.Message(kNoNewVersionMessage, TMessageKind::Information);
    }
    // Runs on every path, so the instance is released and the temporary versions file deleted
    // whether or not an offer was made or accepted.
    Release();
}

void TUpdateCheck::Release() {
    if (FInstance) F.Engine->ReleaseInstance(FInstance);
    FInstance = nullptr;
    if (!FVersionsPath.empty() && FileExists(FVersionsPath)) DeleteFileA(FVersionsPath.c_str());
    FVersionsPath.clear();
    FOfferedContent.clear();
}

std::optional<std::string> TUpdateCheck::CheckPackage(const TDownload& item) {
    const std::string copyPath = PackageVersionsPath(item.Destination);
    const auto refuse = [&](const char* why) -> std::optional<std::string> {
        // Every refusal deletes the saved versions copy; when the package passes, the copy stays
        // next to it.
        DeleteFileA(copyPath.c_str());
        return std::string(why);
    };
    const std::optional<std::string> content = ReadSmallFile(copyPath);
    const std::optional<TVersionsFile> offered =
        content ? VerifiedVersions(*content, PublicKey()) : std::optional<TVersionsFile>();
    if (!offered) return refuse(UpdateNotVerifiedMessage);
    // Size is compared before hashing, so a package of the wrong length is refused without being
    // read in full.
    if (FileSize(item.Destination) != offered->FileSize) return refuse(UpdateSizeDiffersMessage);
    const std::optional<TSha256Digest> digest = Sha256File(item.Destination);
    if (!digest || *digest != *offered->PackageDigest()) return refuse(UpdateContentDiffersMessage);
    return std::nullopt;
}

void TUpdateCheck::HandOff() {
    const std::string engine = EngineLibraryPath(F.Folder);
    const std::string renamed = RenamedEngineLibraryPath(F.Folder);
    // MoveFileA does not replace an existing file, so a renamed copy left from an earlier hand-off
    // is deleted first.
    DeleteFileA(renamed.c_str());
    // The loaded library can be renamed, so that the installer may put a new one in its place.
    const bool movedAside = FileExists(engine) && MoveFileA(engine.c_str(), renamed.c_str());
    F.BroadcastCloseForUpdate();
    // Gives the clients that were told to close half a second before the installer starts.
    Sleep(500);
    const std::string parameters = InstallerParameters(F.Folder, FileNamePart(F.ProgramPath));
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteA(F.Window, "open", InstallerPath(F.Folder).c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL));
    // ShellExecuteA reports failure with a value of 32 or less.
    if (started <= 32) {
        // Closing now would leave a program whose engine is gone at the next start.
        if (movedAside) MoveFileA(renamed.c_str(), engine.c_str());
        F.Message(InstallerNotStartedMessage, TMessageKind::Error);
        return;
    }
    F.Close();
}
