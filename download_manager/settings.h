/*
 * Keeps a set of named, typed settings in memory and moves them to and from a registry-like store
 * in one Load or one Save. TCustomSettings links each declared name to a TSetting object. That
 * object holds one value, a list of values, or a list of records whose fields are themselves
 * settings built from a template. TRegSettings turns each name into a root, a key path and a value
 * name through ResolveKey. It reaches the store only through TSettingsRegistry and TSettingsKey,
 * so the store can be the system registry or an in-memory one. Names must be declared before use,
 * because undeclared names read empty, 0 or false and drop writes.
 */
#pragma once
// Typed, named settings loaded from and saved to a registry key in one go.
// The registry is reached through TSettingsRegistry so the rules stay portable.
#include "download_manager/abc_stringlist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Which registry root a key lives under; names without a root prefix of their own use the
// TRegSettings instance's RootKey.
enum class TRegRoot { CurrentUser, LocalMachine };

// One open key. Reads leave the output alone on failure.
class TSettingsKey {
public:
    virtual ~TSettingsKey() = default;
    virtual bool ReadString(const std::string& name, std::string& value) = 0;
    virtual bool ReadInteger(const std::string& name, int32_t& value) = 0;
    virtual bool ReadDouble(const std::string& name, double& value) = 0;  // 8-byte binary
    virtual bool WriteString(const std::string& name, const std::string& value) = 0;
    virtual bool WriteInteger(const std::string& name, int32_t value) = 0;
    virtual bool WriteDouble(const std::string& name, double value) = 0;
};

// Opens keys for reading or writing and deletes whole key trees. The caller owns each returned key
// through unique_ptr, while TRegSettings shares the registry object itself through shared_ptr.
class TSettingsRegistry {
public:
    virtual ~TSettingsRegistry() = default;
    // nullptr when the key cannot be opened (or created).
    virtual std::unique_ptr<TSettingsKey> OpenKey(TRegRoot root, const std::string& path, bool create) = 0;
    virtual std::unique_ptr<TSettingsKey> OpenKeyReadOnly(TRegRoot root, const std::string& path) = 0;
    // Removes the key with everything in it.
    virtual bool DeleteKey(TRegRoot root, const std::string& path) = 0;
};

// Kinds start at 1, so 0 and anything above skRecordList (9) are rejected by CreateSetting and
// AddSetting. Kinds 1-4 are single values, 5-8 plain lists and 9 the record list.
enum TSettingKind : int {
    skString = 1,
    skInt,
    skBool,
    skFloat,
    skStringList,
    skIntList,
    skBoolList,
    skFloatList,
    skRecordList
};

// Upper bound on every list length: asking for 70000 items yields 65536, and a larger Count read
// from the store is cut the same way.
constexpr int MaxSettingListCount = 65536;

// index is the list position and field the record field's name: scalars ignore both,
// plain lists ignore field. The base gets empty, 0 or false and ignores every set.
class TSetting {
public:
    TSetting(std::string name, TSettingKind kind) : Name(std::move(name)), Kind(kind) {}
    virtual ~TSetting() = default;
    // Settings are held by pointer in name lists and each one holds its own values, so copying is
    // disabled.
    TSetting(const TSetting&) = delete;
    TSetting& operator=(const TSetting&) = delete;

    std::string Name;
    TSettingKind Kind;

    // Scalars count as one value, which is what GetCount reports for them; the list classes return
    // their item count instead.
    virtual int Count() const { return 1; }
    virtual void SetCount(int count);
    // Brings the setting back to its starting state: scalars copy Default into Value before
    // calling Clear, and lists empty themselves.
    virtual void Reset() { Clear(); }
    virtual std::string GetString(int index, const std::string& field) const;
    virtual void SetString(int index, const std::string& field, const std::string& value);
    virtual int32_t GetInt(int index, const std::string& field) const;
    virtual void SetInt(int index, const std::string& field, int32_t value);
    virtual bool GetBool(int index, const std::string& field) const;
    virtual void SetBool(int index, const std::string& field, bool value);
    virtual float GetFloat(int index, const std::string& field) const;
    virtual void SetFloat(int index, const std::string& field, float value);
    virtual bool GetDefaultBool(const std::string& field) const;
    virtual void SetDefaultBool(const std::string& field, bool value);
    virtual int32_t GetDefaultInt(const std::string& field) const;
    virtual void SetDefaultInt(const std::string& field, int32_t value);
    virtual std::string GetDefaultString(const std::string& field) const;
    virtual void SetDefaultString(const std::string& field, const std::string& value);
    virtual float GetDefaultFloat(const std::string& field) const;
    virtual void SetDefaultFloat(const std::string& field, float value);
    virtual void Delete(int index);
    virtual void Clear() { SetCount(0); }
};

// Creates a setting of kind 1-9; nullptr for any other code.
std::unique_ptr<TSetting> CreateSetting(const std::string& name, TSettingKind kind);

// Holds one string; the index and field arguments are ignored, so GetString(5, "x") returns the
// same Value as GetString(0, "").
class TStringSetting : public TSetting {
public:
    explicit TStringSetting(std::string name) : TSetting(std::move(name), skString) {}
    std::string Value, Default;
    void Reset() override {
        Value = Default;
        Clear();
    }
    std::string GetString(int, const std::string&) const override { return Value; }
    void SetString(int, const std::string&, const std::string& v) override { Value = v; }
    std::string GetDefaultString(const std::string&) const override { return Default; }
    void SetDefaultString(const std::string&, const std::string& v) override { Default = v; }
};

class TIntSetting : public TSetting {
public:
    explicit TIntSetting(std::string name) : TSetting(std::move(name), skInt) {}
    // Default is what Reset restores and what a repeated Declare call replaces; Value is left
    // alone when a name is declared again.
    int32_t Value = 0, Default = 0;
    void Reset() override {
        Value = Default;
        Clear();
    }
    int32_t GetInt(int, const std::string&) const override { return Value; }
    void SetInt(int, const std::string&, int32_t v) override { Value = v; }
    int32_t GetDefaultInt(const std::string&) const override { return Default; }
    void SetDefaultInt(const std::string&, int32_t v) override { Default = v; }
};

class TBoolSetting : public TSetting {
public:
    explicit TBoolSetting(std::string name) : TSetting(std::move(name), skBool) {}
    bool Value = false, Default = false;
    void Reset() override {
        Value = Default;
        Clear();
    }
    bool GetBool(int, const std::string&) const override { return Value; }
    void SetBool(int, const std::string&, bool v) override { Value = v; }
    bool GetDefaultBool(const std::string&) const override { return Default; }
    void SetDefaultBool(const std::string&, bool v) override { Default = v; }
};

class TFloatSetting : public TSetting {
public:
    explicit TFloatSetting(std::string name) : TSetting(std::move(name), skFloat) {}
    // Held as float in memory but stored as an 8-byte double, so 1.25f is written and read back as
    // exactly 1.25.
    float Value = 0, Default = 0;
    void Reset() override {
        Value = Default;
        Clear();
    }
    float GetFloat(int, const std::string&) const override { return Value; }
    void SetFloat(int, const std::string&, float v) override { Value = v; }
    float GetDefaultFloat(const std::string&) const override { return Default; }
    void SetDefaultFloat(const std::string&, float v) override { Default = v; }
};

// Shared by the plain list kinds: items plus the value given to new items.
template <typename T>
class TPlainListSetting : public TSetting {
public:
    TPlainListSetting(std::string name, TSettingKind kind) : TSetting(std::move(name), kind) {}
    std::vector<T> Items;
    T Default{};
    int Count() const override { return static_cast<int>(Items.size()); }
    // Clamps to 0..MaxSettingListCount before resizing: -5 gives 0 and 70000 gives 65536. Growing
    // from 1 to 3 appends two copies of Default, and shrinking drops items from the end.
    void SetCount(int n) override {
        n = n < 0 ? 0 : (n > MaxSettingListCount ? MaxSettingListCount : n);
        Items.resize(static_cast<size_t>(n), Default);
    }
    // Removes one item and shifts the later ones down, so items {1, 42, 3} become {1, 3} after
    // Delete(1). An index outside 0..Count()-1 is ignored.
    void Delete(int index) override {
        if (index >= 0 && index < Count()) Items.erase(Items.begin() + index);
    }

protected:
    // Reads out of range, negative indexes included, return Default instead of failing.
    T Get(int index) const { return index >= 0 && index < Count() ? Items[index] : Default; }
    // Writes out of range are dropped, so Set never grows the list; call SetCount first.
    void Set(int index, const T& v) {
        if (index >= 0 && index < Count()) Items[index] = v;
    }
};

// The field argument is ignored by all plain lists; only the index selects an item.
class TStringListSetting : public TPlainListSetting<std::string> {
public:
    explicit TStringListSetting(std::string name) : TPlainListSetting(std::move(name), skStringList) {}
    std::string GetString(int i, const std::string&) const override { return Get(i); }
    void SetString(int i, const std::string&, const std::string& v) override { Set(i, v); }
    std::string GetDefaultString(const std::string&) const override { return Default; }
    void SetDefaultString(const std::string&, const std::string& v) override { Default = v; }
};

class TIntListSetting : public TPlainListSetting<int32_t> {
public:
    explicit TIntListSetting(std::string name) : TPlainListSetting(std::move(name), skIntList) {}
    int32_t GetInt(int i, const std::string&) const override { return Get(i); }
    void SetInt(int i, const std::string&, int32_t v) override { Set(i, v); }
    int32_t GetDefaultInt(const std::string&) const override { return Default; }
    void SetDefaultInt(const std::string&, int32_t v) override { Default = v; }
};

class TBoolListSetting : public TPlainListSetting<bool> {
public:
    explicit TBoolListSetting(std::string name) : TPlainListSetting(std::move(name), skBoolList) {}
    bool GetBool(int i, const std::string&) const override { return Get(i); }
    void SetBool(int i, const std::string&, bool v) override { Set(i, v); }
    bool GetDefaultBool(const std::string&) const override { return Default; }
    void SetDefaultBool(const std::string&, bool v) override { Default = v; }
};

class TFloatListSetting : public TPlainListSetting<float> {
public:
    explicit TFloatListSetting(std::string name) : TPlainListSetting(std::move(name), skFloatList) {}
    float GetFloat(int i, const std::string&) const override { return Get(i); }
    void SetFloat(int i, const std::string&, float v) override { Set(i, v); }
    float GetDefaultFloat(const std::string&) const override { return Default; }
    void SetDefaultFloat(const std::string&, float v) override { Default = v; }
};

// A list of records. Template declares each field with its default, and every item has its own
// field list with one setting per field, addressed by item index and field name.
class TRecordListSetting : public TSetting {
public:
    explicit TRecordListSetting(std::string name) : TSetting(std::move(name), skRecordList) {}
    ~TRecordListSetting() override;

    // Field name -> TSetting* (owned), for the template and for every item.
    TAbcStringlist Template;
    // One field list per record; a new item's fields start at the template defaults.
    std::vector<std::unique_ptr<TAbcStringlist>> Items;

    TSetting* TemplateField(const std::string& field) const;
    TSetting* ItemField(int index, const std::string& field) const;
    TSetting* AddField(const std::string& field, TSettingKind kind);  // nullptr for a kind outside 1-4
    void SetCaseFolding(bool on);

    int Count() const override { return static_cast<int>(Items.size()); }
    // Clamped like the plain lists: a request for 70000 records yields 65536, and Clear drops them
    // all.
    void SetCount(int n) override;
    // An unknown field, a field of another type, or an index outside the list reads as empty or 0.
    // Unlike the plain lists, an index out of range does not fall back to the field default.
    std::string GetString(int index, const std::string& field) const override;
    void SetString(int index, const std::string& field, const std::string& value) override;
    int32_t GetInt(int index, const std::string& field) const override;
    void SetInt(int index, const std::string& field, int32_t value) override;
    bool GetBool(int index, const std::string& field) const override;
    void SetBool(int index, const std::string& field, bool value) override;
    float GetFloat(int index, const std::string& field) const override;
    void SetFloat(int index, const std::string& field, float value) override;
    // Defaults are kept per field, not per item.
    bool GetDefaultBool(const std::string& field) const override;
    void SetDefaultBool(const std::string& field, bool value) override;
    int32_t GetDefaultInt(const std::string& field) const override;
    void SetDefaultInt(const std::string& field, int32_t value) override;
    std::string GetDefaultString(const std::string& field) const override;
    void SetDefaultString(const std::string& field, const std::string& value) override;
    float GetDefaultFloat(const std::string& field) const override;
    void SetDefaultFloat(const std::string& field, float value) override;
    // Removes one record with its fields and shifts the later ones down, so after Delete(0) the
    // former item 1 is read at index 0.
    void Delete(int index) override;
    void Clear() override { SetCount(0); }

private:
    // Deletes the TSetting objects held in a field list, which owns them as the Template comment
    // states.
    static void FreeFields(TAbcStringlist& fields);
};

// Holds the declared settings by name and offers typed reads and writes on them. Load and Save do
// nothing at this level, so on its own it is a purely in-memory store.
class TCustomSettings {
public:
    TCustomSettings();
    virtual ~TCustomSettings();
    TCustomSettings(const TCustomSettings&) = delete;
    TCustomSettings& operator=(const TCustomSettings&) = delete;

    // Returns the existing setting when the name is already declared with the same kind. Returns
    // nullptr when the kind differs or lies outside 1-9. The duplicate check ignores case.
    virtual TSetting* AddSetting(const std::string& name, TSettingKind kind);
    virtual TSetting* AddRecordField(const std::string& list, const std::string& field, TSettingKind kind);
    virtual TSetting* FindSetting(const std::string& name);
    // Affects only lookups made afterwards: with it on, a name declared as "Later" is found as
    // "LATER".
    virtual void SetCaseInsensitive(bool on);
    virtual void Load() {}
    virtual void Save() {}
    virtual void ResetAll();

    bool CaseInsensitive() const { return FCaseInsensitive; }
    const TAbcStringlist& Names() const { return FNames; }

    // Each Declare returns false when the name exists with another kind. Declaring again with the
    // same kind only replaces the default, so a value already set stays.
    bool DeclareBool(const std::string& name, bool def);
    bool DeclareInt(const std::string& name, int32_t def);
    bool DeclareString(const std::string& name, const std::string& def);
    bool DeclareFloat(const std::string& name, float def);
    bool DeclareList(const std::string& name, TSettingKind kind);
    bool DeclareRecordList(const std::string& name);
    // False when the list is undeclared, is not a record list, or already has the field with
    // another type.
    bool DeclareRecordString(const std::string& list, const std::string& field, const std::string& def);
    bool DeclareRecordInt(const std::string& list, const std::string& field, int32_t def);

    bool GetBool(const std::string& name);
    int32_t GetInt(const std::string& name);
    std::string GetString(const std::string& name);
    float GetFloat(const std::string& name);
    // 1 for a scalar, the item count for a list, 0 for an undeclared name.
    int GetCount(const std::string& name);
    std::string GetRecordString(const std::string& list, const std::string& field, int index);
    int32_t GetRecordInt(const std::string& list, const std::string& field, int index);
    void SetBool(const std::string& name, bool value);
    void SetInt(const std::string& name, int32_t value);
    void SetString(const std::string& name, const std::string& value);
    void SetFloat(const std::string& name, float value);
    void SetCount(const std::string& name, int n);
    void SetRecordString(const std::string& list, const std::string& field, const std::string& value, int index);
    void SetRecordInt(const std::string& list, const std::string& field, int32_t value, int index);
    void ClearList(const std::string& name);
    // Removes every declared setting, so afterwards every name reads as undeclared.
    void ClearSettings();

protected:
    // Declared names, each linked to its TSetting.
    TAbcStringlist FNames;
    bool FCaseInsensitive = false;
    TSetting* FLastFound = nullptr;

private:
    // New scalars start at their default, so reads before Load make sense.
    template <typename F>
    bool Declare(const std::string& name, TSettingKind kind, F setDefault);
};

// Where one setting lives in the store: the root, the key path, and the value name taken from the
// last segment of the name.
struct TResolvedKey {
    TRegRoot Root = TRegRoot::CurrentUser;
    std::string ValueName;
    std::string KeyPath;
    // Key holding a list's Count and items. KeyPath "Software\\Base" with ValueName "Downloads"
    // gives "Software\\Base\\Downloads"; with an empty KeyPath it is the ValueName alone.
    std::string ListKey() const { return KeyPath.empty() ? ValueName : KeyPath + "\\" + ValueName; }
};

class TRegSettings : public TCustomSettings {
public:
    TRegSettings(std::shared_ptr<TSettingsRegistry> registry, TRegRoot root, std::string baseKey);

    TRegRoot RootKey;
    std::string BaseKey;

    // A value stored with the wrong type leaves the setting at its default, even if it was set
    // before Load. Bools read any non-zero integer as true, and a stored list Count is clamped to
    // 0..MaxSettingListCount.
    void Load() override;
    // Writes every declared setting, defaults included. Each record item's key is deleted and
    // rebuilt, while item keys past the current Count stay in place; Load ignores them because
    // Count bounds the read.
    void Save() override;
    void ResetAll() override { TCustomSettings::ResetAll(); }
    // A name without a leading backslash is relative to BaseKey, and one leading backslash makes
    // it a path from the root. A leading double backslash names the root, HKLM or HKCU in any
    // case, and an unknown word there is skipped. The last segment becomes ValueName, so
    // "Window\\Left" under "Software\\Base" gives key "Software\\Base\\Window" and value "Left".
    virtual bool ResolveKey(const std::string& name, TResolvedKey& out) const;

private:
    // Takes the index and field that TSetting's accessors take, so the same call can serve plain
    // values, list items and record fields.
    void ReadScalar(TSettingsKey& key, const std::string& valueName, TSetting& s, int index, const std::string& field);
    void WriteScalar(TSettingsKey& key, const std::string& valueName, const TSetting& s, int index,
                     const std::string& field);
    // A list gets its own key (ListKey) holding a Count value; plain list items are values named
    // "0", "1" and so on, while record items each get a subkey named by index.
    void ReadList(TSetting& s, const TResolvedKey& where);
    void WriteList(const TSetting& s, const TResolvedKey& where);

    std::shared_ptr<TSettingsRegistry> FRegistry;
};

extern const char* const MySettingsKey;
// Where the update check asks (the key it verifies with is in update_key.h).
extern const char* const UpdateServiceSetting;         // base address for freely available files
extern const char* const UpdatePackageServiceSetting;  // base address of the update package
// Defaults for the two update address settings above.
extern const char* const DefaultUpdateService;
extern const char* const DefaultUpdatePackageService;

// The manager's own collection; the base key is injectable so tests keep to keys of their own.
class TMySettings : public TRegSettings {
public:
    // Declares the manager's settings with their defaults, so they read sensibly even before Load.
    explicit TMySettings(std::shared_ptr<TSettingsRegistry> registry, std::string baseKey = MySettingsKey);
};
