// versions_signer.exe: makes the key pair the update check trusts and signs versions files.
//   --new-key PRIVATE_FILE
//       makes a key pair, writes its private half to PRIVATE_FILE (never over an existing
//       file; only the current user may open it) and prints the public half, the text the
//       program's setting holds.
//   --sign PRIVATE_FILE VERSIONS_FILE PACKAGE_FILE
//       writes the package's SHA-256 and the signature into the versions file in place.
// Ends with 0 on success, 1 when it failed (one line on the error output says why; no file
// is changed), 2 when the command line is wrong.
#include <windows.h>
#include <aclapi.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "download_manager/update_rules.h"
#include "platform/crypto.h"
#include "tools/versions_signer/versions_signing.h"

namespace {

// Limit passed to ReadWholeFile for the private key file, so a larger file is refused before any
// of it is read.
constexpr size_t kMaxKeyFileSize = 4096;

// The only exception the tool throws for an expected failure. main catches it, prints
// "versions_signer: " followed by Message as one line, and exits with 1.
struct EFailed {
    std::string Message;
};

// Turns a Win32 error code into the system's text. The trailing CR LF, spaces and full stop are
// trimmed so it ends a one-line message. When FormatMessageA finds no text, n is 0 and the result
// reads like "system error 5".
std::string SystemMessage(DWORD code) {
    char text[256] = "";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                   sizeof text, nullptr);
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s.empty() ? "system error " + std::to_string(code) : s;
}

// Must be called straight after the failing Win32 call, because it reads GetLastError then and any
// Win32 call in between could replace the code.
[[noreturn]] void FailWithSystemError(const std::string& what) {
    throw EFailed{what + ": " + SystemMessage(GetLastError())};
}

// Owns one Win32 handle and closes it when it leaves scope, so every way out of a function, a
// throw included, releases it. Only INVALID_HANDLE_VALUE, CreateFileA's failure value, counts as
// empty. Copying is deleted, so two owners never close the same handle.
class THandle {
public:
    explicit THandle(HANDLE h) : FHandle(h) {}
    ~THandle() {
        if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return FHandle; }
    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
    // Releases the handle early. Setting INVALID_HANDLE_VALUE keeps the destructor from closing it
    // a second time.
    void Close() {
        if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
        FHandle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE FHandle;
};

// Checks the size against limit before reading, then reads everything in one ReadFile call, so the
// DWORD cast never exceeds limit. what names the file in each message. Other readers may share the
// file while it is open; writers may not.
std::string ReadWholeFile(const std::string& path, size_t limit, const char* what) {
    THandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.Valid()) FailWithSystemError("cannot open the " + std::string(what) + " " + path);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size)) FailWithSystemError("cannot read the " + std::string(what) + " " + path);
    // The comparison is made as unsigned 64 bits before narrowing to size_t, so a huge file cannot
    // wrap into a small allocation.
    if (static_cast<uint64_t>(size.QuadPart) > limit)
        throw EFailed{"the " + std::string(what) + " " + path + " is larger than " + std::to_string(limit) + " bytes"};
    std::string content(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file skips ReadFile and gives an empty string. A short read counts as a failure,
    // just like a read error.
    if (!content.empty() && (!ReadFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &got, nullptr) ||
                             got != content.size()))
        FailWithSystemError("cannot read the " + std::string(what) + " " + path);
    return content;
}

// A partial write counts as a failure. The flush puts the bytes on disk before the caller goes on
// to report success or rename the file.
void WriteAll(HANDLE file, const std::string& bytes, const std::string& path) {
    DWORD wrote = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) || wrote != bytes.size() ||
        !FlushFileBuffers(file))
        FailWithSystemError("cannot write " + path);
}

// A security descriptor that lets the current user alone open the file, whatever the
// folder would pass on.
class TOwnerOnly {
public:
    // Gets the user's SID from the token in two calls, the first for the size and the second for
    // the data. It then builds a DACL with one entry that grants that SID full file access.
    // SE_DACL_PROTECTED keeps the folder's inheritable entries out. Attributes points into
    // FDescriptor, which points into FAcl, so this object must outlive the CreateFileA call that
    // uses them.
    TOwnerOnly() {
        HANDLE token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) FailWithSystemError("cannot read the user");
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        FUser.resize(size);
        const bool got = GetTokenInformation(token, TokenUser, FUser.data(), size, &size);
        CloseHandle(token);
        if (!got) FailWithSystemError("cannot read the user");
        PSID sid = reinterpret_cast<TOKEN_USER*>(FUser.data())->User.Sid;
        // The buffer is sized for the ACL header plus one allow entry that carries this SID.
        FAcl.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<ACL*>(FAcl.data());
        if (!InitializeAcl(acl, static_cast<DWORD>(FAcl.size()), ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
            !InitializeSecurityDescriptor(&FDescriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&FDescriptor, TRUE, acl, FALSE) ||
            !SetSecurityDescriptorControl(&FDescriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            FailWithSystemError("cannot make the key file's permissions");
        FAttributes.lpSecurityDescriptor = &FDescriptor;
    }
    SECURITY_ATTRIBUTES* Attributes() { return &FAttributes; }

private:
    std::vector<uint8_t> FUser;
    std::vector<uint8_t> FAcl;
    SECURITY_DESCRIPTOR FDescriptor{};
    // FALSE means child processes do not inherit the key file's handle.
    SECURITY_ATTRIBUTES FAttributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

// The pair is made first, so no file appears when the system cannot make one. CREATE_NEW refuses
// an existing path, and a failed write deletes the new file, so a failure leaves nothing behind.
// The private text is wiped from memory after the write, and only the public half goes to standard
// output.
void NewKey(const std::string& privatePath) {
    std::optional<TEcdsaP256KeyPair> pair = MakeEcdsaP256KeyPair();
    if (!pair) throw EFailed{"the system could not make a key pair"};
    TOwnerOnly ownerOnly;
    THandle file(CreateFileA(privatePath.c_str(), GENERIC_WRITE, 0, ownerOnly.Attributes(), CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        // The existing-file refusal gets its own message; every other error carries the system's
        // text.
        if (GetLastError() == ERROR_FILE_EXISTS)
            throw EFailed{privatePath + " already exists; a key file is never overwritten"};
        FailWithSystemError("cannot create " + privatePath);
    }
    try {
        WriteAll(file.Get(), pair->PrivateKeyText + "\r\n", privatePath);
    } catch (const EFailed&) {
        // The handle is closed first because the file was opened with no sharing, and deleting it
        // while it is still open would fail.
        file.Close();
        DeleteFileA(privatePath.c_str());
        throw;
    }
    SecureZeroMemory(pair->PrivateKeyText.data(), pair->PrivateKeyText.size());
    std::printf("%s\n", pair->PublicKeyText.c_str());
}

// Gives the folder for GetTempFileNameA: "a\\b.zip" gives "a", "b.zip" gives ".", and "\\b.zip"
// gives "\\", so a root folder never becomes an empty string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// Written beside the file and moved over it, so a failure leaves the old file whole.
void ReplaceFile(const std::string& path, const std::string& content) {
    // With 0 as the unique number, GetTempFileNameA creates the empty file itself and so reserves
    // the name. The temp file sits in the target's folder, so MoveFileExA only renames it on the
    // same volume.
    char temp[MAX_PATH];
    if (!GetTempFileNameA(FolderOf(path).c_str(), "vsg", 0, temp)) FailWithSystemError("cannot write beside " + path);
    try {
        {
            THandle file(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file.Valid()) FailWithSystemError("cannot write beside " + path);
            WriteAll(file.Get(), content, temp);
        }
        if (!MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            FailWithSystemError("cannot replace " + path);
    } catch (const EFailed&) {
        // A failure in either writing or moving removes the temp file, leaving only the old
        // versions file.
        DeleteFileA(temp);
        throw;
    }
}

// Reads the versions file, checks that the package exists and is not a folder, hashes it, and
// reads the key last. The key text is wiped right after signing, before the error check, so it is
// cleared on both paths. The versions file is replaced only when SignVersionsText returns no
// error.
void Sign(const std::string& privatePath, const std::string& versionsPath, const std::string& packagePath) {
    const std::string versions = ReadWholeFile(versionsPath, kMaxVersionsFileSize, "versions file");
    WIN32_FILE_ATTRIBUTE_DATA package;
    if (!GetFileAttributesExA(packagePath.c_str(), GetFileExInfoStandard, &package))
        FailWithSystemError("cannot open the package " + packagePath);
    if (package.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw EFailed{"the package " + packagePath + " is a folder"};
    const std::optional<TSha256Digest> digest = Sha256File(packagePath);
    if (!digest) FailWithSystemError("cannot read the package " + packagePath);
    // The size is joined from its two 32-bit halves: high 1 and low 0 give 4294967296.
    const int64_t packageSize = (static_cast<int64_t>(package.nFileSizeHigh) << 32) | package.nFileSizeLow;
    std::string privateKey = ReadWholeFile(privatePath, kMaxKeyFileSize, "private key file");

    const TSignedVersions signedVersions = SignVersionsText(versions, privateKey, *digest, packageSize);
    SecureZeroMemory(privateKey.data(), privateKey.size());
    if (!signedVersions.Error.empty()) throw EFailed{signedVersions.Error};
    ReplaceFile(versionsPath, signedVersions.Text);
}

}  // namespace

// Only 2 arguments with --new-key or 4 with --sign run a command. Every other command line falls
// through to the usage text and exit code 2. Only EFailed is caught here.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "--new-key") {
            NewKey(args[1]);
            return 0;
        }
        if (args.size() == 4 && args[0] == "--sign") {
            Sign(args[1], args[2], args[3]);
            return 0;
        }
    } catch (const EFailed& e) {
        std::fprintf(stderr, "versions_signer: %s\n", e.Message.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: versions_signer --new-key PRIVATE_FILE\n"
                 "       versions_signer --sign PRIVATE_FILE VERSIONS_FILE PACKAGE_FILE\n");
    return 2;
}
