/*
 * Checks an update package before it is installed. It reads the versions file found through
 * PackageVersionsPath and parses it, then verifies its ECDSA P-256 signature against the update
 * public key. It then confirms that the package's size and SHA-256 match the signed values. An
 * empty string means the package is accepted, and package is then an open handle that denies
 * writers, which the caller owns and must close. Every refusal returns a text starting with
 * "refused:" and leaves package as INVALID_HANDLE_VALUE.
 */
#include <cstdlib>

#include "companions/installer/installer_private.h"
#include "download_manager/settings.h"
#include "download_manager/update_key.h"
#include "download_manager/update_rules.h"
#include "platform/crypto.h"
#include "platform/registry.h"

namespace {

// Opens the key under HKEY_CURRENT_USER named by the environment variable kSettingsKeyVariable
// when that is set and nonempty, and MySettingsKey otherwise. UpdatePublicKey gets the stored
// kUpdatePublicKeyValue string, or nullopt when the key will not open or the value will not read.
std::string UpdateKey() {
    const char* testKey = std::getenv(kSettingsKeyVariable);
    TRegistry registry(HKEY_CURRENT_USER);
    std::optional<std::string> stored;
    std::string value;
    if (registry.OpenKeyReadOnly(testKey && *testKey ? testKey : MySettingsKey) &&
        registry.ReadString(kUpdatePublicKeyValue, value))
        stored = value;
    return UpdatePublicKey(stored);
}

// The versions file as it stands, or why not.
std::string ReadVersionsFile(const std::string& path, std::string& content) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "refused: no versions file " + path;
    LARGE_INTEGER size{};
    std::string error;
    // The size is capped before anything is allocated, so an oversized file is refused unread; a
    // failed size query gets the same message.
    if (!GetFileSizeEx(file, &size) || size.QuadPart > static_cast<LONGLONG>(kMaxVersionsFileSize)) {
        error = "refused: the versions file is larger than " + std::to_string(kMaxVersionsFileSize) + " bytes";
    } else {
        content.assign(static_cast<size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        // An empty file skips ReadFile and yields empty content; otherwise one ReadFile must
        // deliver every byte, and a short read counts as failure.
        if (!content.empty() && (!ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &got, nullptr) ||
                                 got != content.size()))
            error = "refused: cannot read the versions file " + path;
    }
    CloseHandle(file);
    return error;
}

}  // namespace

std::string CheckPackage(const std::string& packagePath, HANDLE& package) {
    package = INVALID_HANDLE_VALUE;
    std::string content;
    if (std::string error = ReadVersionsFile(PackageVersionsPath(packagePath), content); !error.empty()) return error;
    const std::optional<TVersionsFile> versions = ParseVersionsFile(content);
    if (!versions) return "refused: the versions file cannot be read";
    const auto signature = versions->SignatureBytes();
    if (!signature) return "refused: the versions file carries no well-formed signature";
    // Only SignedText is checked here, and the size and digest below are read only after this
    // check passes.
    if (!VerifyEcdsaP256(UpdateKey(), versions->SignedText, *signature))
        return "refused: the versions file's signature does not verify";
    const auto digest = versions->PackageDigest();
    if (!digest) return "refused: the versions file carries no well-formed package SHA-256";

    // Held without write or delete sharing from here to the end of the unpacking.
    HANDLE file = CreateFileA(packagePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "refused: cannot open the package " + packagePath;
    LARGE_INTEGER size{};
    // The size is compared before hashing, so a package of the wrong length is refused without
    // reading it.
    if (!GetFileSizeEx(file, &size) || size.QuadPart != versions->FileSize) {
        CloseHandle(file);
        return "refused: the package has " + std::to_string(size.QuadPart) + " bytes, the signed size is " +
               std::to_string(versions->FileSize);
    }
    // The hash is taken by path while the handle opened above is held; that handle shares only
    // reading, so no one can open the file for writing between this hash and the unpacking that
    // uses the handle.
    const std::optional<TSha256Digest> actual = Sha256File(packagePath);
    if (!actual || *actual != *digest) {
        CloseHandle(file);
        return actual ? "refused: the package's SHA-256 differs from the signed one"
                      : "refused: cannot read the package " + packagePath;
    }
    package = file;
    return {};
}
