/*
 * Adapts the platform TRegistry class to the TSettingsRegistry and TSettingsKey interfaces, so
 * TRegSettings can use the real system registry. Each opened key wraps its own TRegistry bound to
 * the chosen root, and every read and write is forwarded to it unchanged.
 */
#include "download_manager/settings_registry.h"

#include "platform/registry.h"

namespace {

// LocalMachine maps to HKEY_LOCAL_MACHINE and every other value to HKEY_CURRENT_USER.
HKEY RootHandle(TRegRoot root) { return root == TRegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

class TSystemKey : public TSettingsKey {
public:
    explicit TSystemKey(HKEY root) : FReg(root) {}
    TRegistry FReg;
    bool ReadString(const std::string& n, std::string& v) override { return FReg.ReadString(n, v); }
    bool ReadInteger(const std::string& n, int32_t& v) override { return FReg.ReadInteger(n, v); }
    bool ReadDouble(const std::string& n, double& v) override { return FReg.ReadDouble(n, v); }
    bool WriteString(const std::string& n, const std::string& v) override { return FReg.WriteString(n, v); }
    bool WriteInteger(const std::string& n, int32_t v) override { return FReg.WriteInteger(n, v); }
    bool WriteDouble(const std::string& n, double v) override { return FReg.WriteDouble(n, v); }
};

class TSystemSettingsRegistry : public TSettingsRegistry {
public:
    std::unique_ptr<TSettingsKey> OpenKey(TRegRoot root, const std::string& path, bool create) override {
        auto key = std::make_unique<TSystemKey>(RootHandle(root));
        // The wrapper is dropped when the open fails, so callers get nullptr instead of a key
        // object that cannot be used.
        if (!key->FReg.OpenKey(path, create)) return nullptr;
        return key;
    }
    std::unique_ptr<TSettingsKey> OpenKeyReadOnly(TRegRoot root, const std::string& path) override {
        auto key = std::make_unique<TSystemKey>(RootHandle(root));
        if (!key->FReg.OpenKeyReadOnly(path)) return nullptr;
        return key;
    }
    bool DeleteKey(TRegRoot root, const std::string& path) override {
        // Deleting works from the root handle alone, so a fresh TRegistry is used for each call.
        TRegistry reg(RootHandle(root));
        return reg.DeleteKey(path);
    }
};

}  // namespace

std::shared_ptr<TSettingsRegistry> CreateSystemSettingsRegistry() {
    return std::make_shared<TSystemSettingsRegistry>();
}
