/*
 * Holds keys in a map keyed by root and normalised path, each key owning a map of upper-cased
 * value names to a string, a 32-bit integer or raw bytes. OpenKey and OpenKeyReadOnly hand out Key
 * objects that point into that map, so reads and writes go straight to shared storage. Creating a
 * key also creates each parent path. Deleting a key takes its subkeys with it, and a Key must not
 * be used after its path is deleted. HasKey, Find and Put let tests seed and inspect values
 * without opening a key.
 */
#pragma once
// In-memory registry with the registry's case-insensitive names, for tests of the
// settings rules where no system registry exists.
#include "download_manager/settings.h"

#include <cstring>
#include <map>
#include <utility>
#include <variant>

class TMemorySettingsRegistry : public TSettingsRegistry {
public:
    using Value = std::variant<std::string, int32_t, std::vector<uint8_t>>;
    using Values = std::map<std::string, Value>;
    std::map<std::pair<TRegRoot, std::string>, Values> Keys;

    // Upper-cases and strips leading backslashes, so "\\Software\\X" and "software\\x" are the
    // same key; trailing backslashes are kept.
    static std::string Norm(const std::string& path) {
        std::string p = AsciiUpper(path);
        while (!p.empty() && p.front() == '\\') p.erase(p.begin());
        return p;
    }
    bool HasKey(TRegRoot root, const std::string& path) const { return Keys.count({root, Norm(path)}) != 0; }
    const Value* Find(TRegRoot root, const std::string& path, const std::string& name) const {
        auto k = Keys.find({root, Norm(path)});
        if (k == Keys.end()) return nullptr;
        auto v = k->second.find(AsciiUpper(name));
        return v == k->second.end() ? nullptr : &v->second;
    }
    void Put(TRegRoot root, const std::string& path, const std::string& name, Value v) {
        // Put creates the key and its parents as needed and overwrites a value of any type.
        Create(root, path)[AsciiUpper(name)] = std::move(v);
    }

    std::unique_ptr<TSettingsKey> OpenKey(TRegRoot root, const std::string& path, bool create) override {
        auto k = Keys.find({root, Norm(path)});
        if (k == Keys.end() && !create) return nullptr;
        // A created key is never read-only; opening an existing key without create reuses its
        // values.
        return std::make_unique<Key>(create ? &Create(root, path) : &k->second, false);
    }
    std::unique_ptr<TSettingsKey> OpenKeyReadOnly(TRegRoot root, const std::string& path) override {
        auto k = Keys.find({root, Norm(path)});
        return k == Keys.end() ? nullptr : std::make_unique<Key>(&k->second, true);
    }
    bool DeleteKey(TRegRoot root, const std::string& path) override {
        std::string p = Norm(path);
        bool any = false;
        for (auto it = Keys.begin(); it != Keys.end();) {
            const std::string& k = it->first.second;
            if (it->first.first == root &&
                (k == p || (k.size() > p.size() && k.compare(0, p.size(), p) == 0 && k[p.size()] == '\\'))) {
                it = Keys.erase(it);
                any = true;
            } else {
                ++it;
            }
        }
        // Returns true only when at least one key was erased.
        return any;
    }

private:
    Values& Create(TRegRoot root, const std::string& path) {
        std::string p = Norm(path);
        // Every prefix ending before a backslash becomes a key, so "A\\B\\C" also creates "A" and
        // "A\\B".
        for (size_t cut = p.find('\\'); cut != std::string::npos; cut = p.find('\\', cut + 1))
            Keys[{root, p.substr(0, cut)}];
        return Keys[{root, p}];
    }

    class Key : public TSettingsKey {
    public:
        Key(Values* values, bool readOnly) : FValues(values), FReadOnly(readOnly) {}
        bool ReadString(const std::string& name, std::string& value) override {
            auto* v = Get(name);
            // A value of another type counts as missing, and the output is left unchanged.
            if (!v || !std::holds_alternative<std::string>(*v)) return false;
            value = std::get<std::string>(*v);
            return true;
        }
        bool ReadInteger(const std::string& name, int32_t& value) override {
            auto* v = Get(name);
            if (!v || !std::holds_alternative<int32_t>(*v)) return false;
            value = std::get<int32_t>(*v);
            return true;
        }
        bool ReadDouble(const std::string& name, double& value) override {
            auto* v = Get(name);
            // Doubles are kept as raw bytes; any other length, or a string or integer, reads as
            // absent.
            if (!v || !std::holds_alternative<std::vector<uint8_t>>(*v)) return false;
            auto& b = std::get<std::vector<uint8_t>>(*v);
            if (b.size() != sizeof(double)) return false;
            std::memcpy(&value, b.data(), sizeof(double));
            return true;
        }
        bool WriteString(const std::string& name, const std::string& value) override { return Set(name, value); }
        bool WriteInteger(const std::string& name, int32_t value) override { return Set(name, value); }
        bool WriteDouble(const std::string& name, double value) override {
            std::vector<uint8_t> b(sizeof(double));
            std::memcpy(b.data(), &value, sizeof(double));
            return Set(name, std::move(b));
        }

    private:
        const Value* Get(const std::string& name) const {
            auto it = FValues->find(AsciiUpper(name));
            return it == FValues->end() ? nullptr : &it->second;
        }
        bool Set(const std::string& name, Value v) {
            // Writes through a read-only key fail and store nothing.
            if (FReadOnly) return false;
            (*FValues)[AsciiUpper(name)] = std::move(v);
            return true;
        }
        Values* FValues;
        bool FReadOnly;
    };
};
