/*
 * Wraps the system's per-user data protection for std::string. Blob lends a string's bytes to the
 * call without copying them. TakeOutput copies the system's result into the output string, then
 * wipes and frees the system buffer. Both calls forbid any prompt. On failure they return false
 * and leave the output string untouched, because TakeOutput runs only on success.
 */
#include "platform/data_protection.h"

#include <windows.h>
#include <wincrypt.h>

namespace {

DATA_BLOB Blob(const std::string& bytes) {
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Copies the system's output and wipes it before it goes back to the heap.
void TakeOutput(DATA_BLOB& out, std::string& into) {
    into.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
}

}  // namespace

bool ProtectForUser(const std::string& plain, std::string& blob, const wchar_t* description) {
    // Sizes above 0x7fffffff are refused before the length is narrowed to a DWORD.
    if (plain.size() > 0x7fffffff) return false;
    DATA_BLOB in = Blob(plain);
    DATA_BLOB out{};
    if (!CryptProtectData(&in, description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    TakeOutput(out, blob);
    return true;
}

bool UnprotectForUser(const std::string& blob, std::string& plain) {
    // An empty blob is refused before the system is called at all.
    if (blob.empty() || blob.size() > 0x7fffffff) return false;
    DATA_BLOB in = Blob(blob);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    TakeOutput(out, plain);
    return true;
}
