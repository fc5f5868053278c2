/*
 * Wraps the registry API in a class that holds a root key and at most one open key. Opening a key
 * closes whatever was open, and paths have their leading backslashes stripped. Value calls act on
 * the open key, while key calls act on the root. Every read goes through one helper that sizes and
 * then fetches a value, and each typed read checks the stored type and size before touching its
 * output, so a failed read leaves the caller's variable as it was. Allocation failures are caught
 * inside each method and become a false result.
 */
#include "platform/registry.h"

#include <cstring>
#include <new>

namespace {

// \Software\X becomes Software\X; a path made only of backslashes becomes empty, which means the
// root itself.
std::string Relative(const std::string& path) {
    size_t start = 0;
    while (start < path.size() && path[start] == '\\') ++start;
    return path.substr(start);
}

// The first call asks only for the size, and the second fetches into a buffer of that size.
bool QueryRaw(HKEY key, const std::string& name, DWORD& type, std::vector<uint8_t>& data) noexcept {
    if (!key) return false;
    try {
        // Up to four rounds are tried in case the value keeps growing between the size query and
        // the fetch; after that the helper gives up with false.
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD size = 0;
            if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
            data.resize(size);
            LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, size ? data.data() : nullptr, &size);
            if (rc == ERROR_SUCCESS) {
                // The second call reports the bytes actually written, which may be fewer than the
                // first call asked for.
                data.resize(size);
                return true;
            }
            if (rc != ERROR_MORE_DATA) return false;  // value grew in between: try again
        }
    } catch (const std::bad_alloc&) {}
    return false;
}

}  // namespace

TRegistry::TRegistry(HKEY root) noexcept : FRoot(root) {}

TRegistry::~TRegistry() { CloseKey(); }

// The open key belongs to the old root, so it is closed first.
void TRegistry::SetRootKey(HKEY root) noexcept {
    CloseKey();
    FRoot = root;
}

bool TRegistry::OpenKey(const std::string& path, bool canCreate) noexcept {
    CloseKey();
    try {
        HKEY key = nullptr;
        std::string rel = Relative(path);
        // RegCreateKeyExA opens the key if it exists and otherwise creates it, along with any
        // missing parents. Both branches ask for read and write access, so OpenKey fails where
        // only reading is allowed.
        LONG rc = canCreate ? RegCreateKeyExA(FRoot, rel.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                              KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
                            : RegOpenKeyExA(FRoot, rel.c_str(), 0, KEY_READ | KEY_WRITE, &key);
        if (rc != ERROR_SUCCESS) return false;
        FKey = key;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TRegistry::OpenKeyReadOnly(const std::string& path) noexcept {
    CloseKey();
    try {
        HKEY key = nullptr;
        // Read access only, so every write made through this key fails.
        if (RegOpenKeyExA(FRoot, Relative(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        FKey = key;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void TRegistry::CloseKey() noexcept {
    if (FKey) RegCloseKey(FKey);
    FKey = nullptr;
}

bool TRegistry::KeyExists(const std::string& path) const noexcept {
    try {
        HKEY key = nullptr;
        // Probes from the root, not from the open key, and closes the probe at once.
        if (RegOpenKeyExA(FRoot, Relative(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TRegistry::DeleteKey(const std::string& path) noexcept {
    try {
        std::string rel = Relative(path);
        if (rel.empty()) return false;  // never wipe a whole root
        return RegDeleteTreeA(FRoot, rel.c_str()) == ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TRegistry::ValueExists(const std::string& name) const noexcept {
    return FKey && RegQueryValueExA(FKey, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const std::string& name) noexcept {
    return FKey && RegDeleteValueA(FKey, name.c_str()) == ERROR_SUCCESS;
}

// Key names are at most 255 characters, so 256 bytes fit. len goes in as the buffer size and comes
// back as the name's length without its NUL. If a call fails partway, names keeps the names read
// so far.
bool TRegistry::GetKeyNames(std::vector<std::string>& names) const noexcept {
    names.clear();
    if (!FKey) return false;
    try {
        char buf[256];
        for (DWORD i = 0;; ++i) {
            DWORD len = sizeof buf;
            LONG rc = RegEnumKeyExA(FKey, i, buf, &len, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) return true;
            if (rc != ERROR_SUCCESS) return false;
            names.emplace_back(buf, len);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TRegistry::GetValueNames(std::vector<std::string>& names) const noexcept {
    names.clear();
    if (!FKey) return false;
    try {
        // Value names may be up to 16383 characters, hence 16384 bytes.
        std::vector<char> buf(16384);
        for (DWORD i = 0;; ++i) {
            DWORD len = static_cast<DWORD>(buf.size());
            LONG rc = RegEnumValueA(FKey, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) return true;
            if (rc != ERROR_SUCCESS) return false;
            names.emplace_back(buf.data(), len);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TRegistry::ReadString(const std::string& name, std::string& value) const noexcept {
    DWORD type = 0;
    std::vector<uint8_t> data;
    if (!QueryRaw(FKey, name, type, data)) return false;
    // REG_EXPAND_SZ text is returned as stored, with no variables expanded.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    try {
        size_t len = 0;
        while (len < data.size() && data[len] != 0) ++len;  // stored text may lack its NUL
        value.assign(reinterpret_cast<const char*>(data.data()), len);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TRegistry::ReadInteger(const std::string& name, int32_t& value) const noexcept {
    DWORD type = 0;
    std::vector<uint8_t> data;
    if (!QueryRaw(FKey, name, type, data)) return false;
    // Exactly four bytes are required, so a REG_DWORD of any other stored size is refused.
    if (type != REG_DWORD || data.size() != 4) return false;
    std::memcpy(&value, data.data(), 4);
    return true;
}

bool TRegistry::ReadBinary(const std::string& name, std::vector<uint8_t>& value) const noexcept {
    DWORD type = 0;
    std::vector<uint8_t> data;
    if (!QueryRaw(FKey, name, type, data)) return false;
    if (type != REG_BINARY) return false;
    // swap hands the fetched bytes over without copying them.
    value.swap(data);
    return true;
}

bool TRegistry::ReadDouble(const std::string& name, double& value) const noexcept {
    std::vector<uint8_t> data;
    // A binary value of any other length, such as 3 bytes, is refused and value is left unchanged.
    if (!ReadBinary(name, data) || data.size() != sizeof(double)) return false;
    std::memcpy(&value, data.data(), sizeof(double));
    return true;
}

// The size includes the terminating NUL, so "text" is stored as 5 bytes.
bool TRegistry::WriteString(const std::string& name, const std::string& value) noexcept {
    return FKey && RegSetValueExA(FKey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

// The bits are copied unchanged: -5 is stored as the DWORD 0xFFFFFFFB, and ReadInteger copies it
// back to -5.
bool TRegistry::WriteInteger(const std::string& name, int32_t value) noexcept {
    DWORD raw;
    std::memcpy(&raw, &value, 4);
    return FKey && RegSetValueExA(FKey, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&raw), sizeof raw) ==
                       ERROR_SUCCESS;
}

bool TRegistry::WriteBinary(const std::string& name, const void* data, size_t size) noexcept {
    return FKey && RegSetValueExA(FKey, name.c_str(), 0, REG_BINARY, static_cast<const BYTE*>(data),
                                  static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

// The double's 8 bytes are stored in memory order, which is the form ReadDouble expects.
bool TRegistry::WriteDouble(const std::string& name, double value) noexcept {
    return WriteBinary(name, &value, sizeof value);
}

// The temporary's destructor closes the key when this returns.
bool TRegistry::ReadIntegerAt(HKEY root, const std::string& path, const std::string& name, int32_t& value) noexcept {
    TRegistry reg(root);
    return reg.OpenKeyReadOnly(path) && reg.ReadInteger(name, value);
}
