#pragma once
// Small registry access over advapi32. Every call reports failure by its result;
// nothing throws, so callers can fall back to defaults.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TRegistry {
public:
    explicit TRegistry(HKEY root = HKEY_CURRENT_USER) noexcept;
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Changing the root closes the open key.
    void SetRootKey(HKEY root) noexcept;
    HKEY RootKey() const noexcept { return FRoot; }

    // Paths are relative to the root; a leading backslash is ignored.
    bool OpenKey(const std::string& path, bool canCreate) noexcept;
    bool OpenKeyReadOnly(const std::string& path) noexcept;
    void CloseKey() noexcept;
    bool HasCurrentKey() const noexcept { return FKey != nullptr; }
    HKEY CurrentKey() const noexcept { return FKey; }

    bool KeyExists(const std::string& path) const noexcept;
    // Removes the key with every subkey and value in it.
    bool DeleteKey(const std::string& path) noexcept;

    // Value operations act on the open key.
    bool ValueExists(const std::string& name) const noexcept;
    bool DeleteValue(const std::string& name) noexcept;
    bool GetKeyNames(std::vector<std::string>& names) const noexcept;
    bool GetValueNames(std::vector<std::string>& names) const noexcept;

    bool ReadString(const std::string& name, std::string& value) const noexcept;
    bool ReadInteger(const std::string& name, int32_t& value) const noexcept;
    bool ReadBinary(const std::string& name, std::vector<uint8_t>& value) const noexcept;
    // A double is stored as 8 bytes of binary data.
    bool ReadDouble(const std::string& name, double& value) const noexcept;

    bool WriteString(const std::string& name, const std::string& value) noexcept;
    bool WriteInteger(const std::string& name, int32_t value) noexcept;
    bool WriteBinary(const std::string& name, const void* data, size_t size) noexcept;
    bool WriteDouble(const std::string& name, double value) noexcept;

    // Reads one value without keeping a key open; false when key or value is missing.
    static bool ReadIntegerAt(HKEY root, const std::string& path, const std::string& name, int32_t& value) noexcept;

private:
    HKEY FRoot;
    HKEY FKey = nullptr;
};
