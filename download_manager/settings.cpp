/*
 * Holds the program's settings as typed objects kept by name and stores them under a registry key.
 * TCustomSettings owns one TSetting per name in a sorted list and offers declare, get and set by
 * name; an undeclared name reads as zero, false or empty and ignores writes. A record list keeps a
 * template of scalar field settings and gives each item its own copies, made from the template as
 * the count grows. TRegSettings resolves each name to a root, key path and value name, and Load
 * and Save walk every declared setting, writing a list as a Count value plus one numbered value or
 * subkey per item, so settings must be declared before Load.
 */
#include "download_manager/settings.h"

#include "download_manager/update_key.h"

#include <cfloat>
#include <cmath>

const char* const MySettingsKey = "Software\\Quorvane\\Vex Download Manager";
// Names of the two update-service settings declared by TMySettings, which take the two following
// constants as their defaults.
const char* const UpdateServiceSetting = "Update service";
const char* const UpdatePackageServiceSetting = "Update package service";
const char* const DefaultUpdateService = "https://downloads.quorvane.com/service/files";
const char* const DefaultUpdatePackageService = "https://downloads.quorvane.com/service/updates";

// Makes a setting of the given kind; an unknown kind gives null, which AddSetting treats as
// failure.
std::unique_ptr<TSetting> CreateSetting(const std::string& name, TSettingKind kind) {
    switch (kind) {
        case skString:
            return std::make_unique<TStringSetting>(name);
        case skInt:
            return std::make_unique<TIntSetting>(name);
        case skBool:
            return std::make_unique<TBoolSetting>(name);
        case skFloat:
            return std::make_unique<TFloatSetting>(name);
        case skStringList:
            return std::make_unique<TStringListSetting>(name);
        case skIntList:
            return std::make_unique<TIntListSetting>(name);
        case skBoolList:
            return std::make_unique<TBoolListSetting>(name);
        case skFloatList:
            return std::make_unique<TFloatListSetting>(name);
        case skRecordList:
            return std::make_unique<TRecordListSetting>(name);
        default:
            return nullptr;
    }
}

namespace {

// Clamps a requested list length to 0..MaxSettingListCount, so -3 becomes 0 and anything above the
// maximum becomes the maximum.
int ClampCount(int n) { return n < 0 ? 0 : (n > MaxSettingListCount ? MaxSettingListCount : n); }

// A copy of a template field: same name, kind and default, with the default as value.
std::unique_ptr<TSetting> CopyField(const TSetting& f) {
    auto copy = CreateSetting(f.Name, f.Kind);
    // AddField admits only kinds from skString to skFloat as record fields, so these four cases
    // cover every default a template field can hold.
    switch (f.Kind) {
        case skString:
            copy->SetDefaultString("", f.GetDefaultString(""));
            break;
        case skInt:
            copy->SetDefaultInt("", f.GetDefaultInt(""));
            break;
        case skBool:
            copy->SetDefaultBool("", f.GetDefaultBool(""));
            break;
        case skFloat:
            copy->SetDefaultFloat("", f.GetDefaultFloat(""));
            break;
        default:
            break;
    }
    // A new item thus starts from the template's current defaults, not from values held by other
    // items.
    copy->Reset();
    return copy;
}

float ToSingle(double d) {
    // NaN passes through; doubles beyond float's range become an infinity of the same sign instead
    // of being narrowed, so 1e300 read from the registry gives +INFINITY.
    if (std::isnan(d)) return static_cast<float>(d);
    if (d > FLT_MAX) return INFINITY;
    if (d < -FLT_MAX) return -INFINITY;
    return static_cast<float>(d);
}

}  // namespace

// ---- TSetting ----

void TSetting::SetCount(int) {}
// The base class answers every typed read with zero, false or empty and ignores every write, so an
// accessor that does not fit a setting's kind is a quiet no-op; subclasses override the accessors
// they support, as TRecordListSetting does below.
std::string TSetting::GetString(int, const std::string&) const { return {}; }
void TSetting::SetString(int, const std::string&, const std::string&) {}
int32_t TSetting::GetInt(int, const std::string&) const { return 0; }
void TSetting::SetInt(int, const std::string&, int32_t) {}
bool TSetting::GetBool(int, const std::string&) const { return false; }
void TSetting::SetBool(int, const std::string&, bool) {}
float TSetting::GetFloat(int, const std::string&) const { return 0; }
void TSetting::SetFloat(int, const std::string&, float) {}
bool TSetting::GetDefaultBool(const std::string&) const { return false; }
void TSetting::SetDefaultBool(const std::string&, bool) {}
int32_t TSetting::GetDefaultInt(const std::string&) const { return 0; }
void TSetting::SetDefaultInt(const std::string&, int32_t) {}
std::string TSetting::GetDefaultString(const std::string&) const { return {}; }
void TSetting::SetDefaultString(const std::string&, const std::string&) {}
float TSetting::GetDefaultFloat(const std::string&) const { return 0; }
void TSetting::SetDefaultFloat(const std::string&, float) {}
void TSetting::Delete(int) {}

// ---- TRecordListSetting ----

void TRecordListSetting::FreeFields(TAbcStringlist& fields) {
    // Each field setting is owned through its list entry's object pointer, so it is deleted here
    // before the entries are cleared.
    for (int i = 0; i < fields.Count(); ++i) delete static_cast<TSetting*>(fields.Objects(i));
    fields.Clear();
}

TRecordListSetting::~TRecordListSetting() {
    SetCount(0);
    FreeFields(Template);
}

TSetting* TRecordListSetting::TemplateField(const std::string& field) const {
    // The template is sorted by field name, so lookups use its sorted search and follow its
    // case-folding mode.
    int i = Template.FindSorted(field);
    return i < 0 ? nullptr : static_cast<TSetting*>(Template.Objects(i));
}

TSetting* TRecordListSetting::ItemField(int index, const std::string& field) const {
    // Out-of-range indexes and unknown fields both give null, which the accessor macros below turn
    // into an empty result or an ignored write.
    if (index < 0 || index >= Count()) return nullptr;
    const TAbcStringlist& item = *Items[index];
    int i = item.FindSorted(field);
    return i < 0 ? nullptr : static_cast<TSetting*>(item.Objects(i));
}

TSetting* TRecordListSetting::AddField(const std::string& field, TSettingKind kind) {
    // Only scalar kinds may be record fields. When the template already holds the name,
    // AddSortedObject fails and the unique_ptr deletes the new setting; on success the template
    // owns it and the pointer is released.
    if (kind < skString || kind > skFloat) return nullptr;
    auto s = CreateSetting(field, kind);
    if (Template.AddSortedObject(field, s.get()) < 0) return nullptr;
    return s.release();
}

void TRecordListSetting::SetCaseFolding(bool on) {
    // Items copy the template's mode only when created, so this also switches every existing item
    // to keep them in step.
    Template.CaseFolding = on;
    for (auto& item : Items) item->CaseFolding = on;
}

void TRecordListSetting::SetCount(int n) {
    // Shrinking drops items from the end and frees their fields; growing appends items built from
    // the template, e.g. going from 2 to 5 adds items 2, 3 and 4 holding default values.
    n = ClampCount(n);
    while (Count() > n) {
        FreeFields(*Items.back());
        Items.pop_back();
    }
    while (Count() < n) {
        auto item = std::make_unique<TAbcStringlist>();
        item->CaseFolding = Template.CaseFolding;
        for (int i = 0; i < Template.Count(); ++i) {
            auto copy = CopyField(*static_cast<TSetting*>(Template.Objects(i)));
            // A field name the item already holds is rejected, and its copy is then deleted by the
            // unique_ptr.
            if (item->AddSortedObject(copy->Name, copy.get()) >= 0) copy.release();
        }
        Items.push_back(std::move(item));
    }
}

void TRecordListSetting::Delete(int index) {
    // Removing an item shifts every later item down one index.
    if (index < 0 || index >= Count()) return;
    FreeFields(*Items[index]);
    Items.erase(Items.begin() + index);
}

// Each record field is itself a scalar setting, so it is read at index 0 with no field name; a
// missing item or field gives the empty value.
#define ITEM_GET(method, empty)                                 \
    if (TSetting* s = ItemField(i, f)) return s->method(0, ""); \
    return empty;
#define ITEM_SET(method) \
    if (TSetting* s = ItemField(i, f)) s->method(0, "", v);

std::string TRecordListSetting::GetString(int i, const std::string& f) const { ITEM_GET(GetString, std::string()) }
void TRecordListSetting::SetString(int i, const std::string& f, const std::string& v){
    ITEM_SET(SetString)} int32_t TRecordListSetting::GetInt(int i, const std::string& f) const {
    ITEM_GET(GetInt, 0)
}
void TRecordListSetting::SetInt(int i, const std::string& f, int32_t v) { ITEM_SET(SetInt) }
bool TRecordListSetting::GetBool(int i, const std::string& f) const { ITEM_GET(GetBool, false) }
void TRecordListSetting::SetBool(int i, const std::string& f, bool v) { ITEM_SET(SetBool) }
float TRecordListSetting::GetFloat(int i, const std::string& f) const { ITEM_GET(GetFloat, 0.0f) }
void TRecordListSetting::SetFloat(int i, const std::string& f, float v) { ITEM_SET(SetFloat) }

// Defaults live on the template's fields; a changed default reaches only items created afterwards
// by SetCount, because existing items hold their own copies.
#define TEMPLATE_GET(method, empty)                           \
    if (TSetting* s = TemplateField(f)) return s->method(""); \
    return empty;
#define TEMPLATE_SET(method) \
    if (TSetting* s = TemplateField(f)) s->method("", v);

bool TRecordListSetting::GetDefaultBool(const std::string& f) const { TEMPLATE_GET(GetDefaultBool, false) }
void TRecordListSetting::SetDefaultBool(const std::string& f, bool v){
    TEMPLATE_SET(SetDefaultBool)} int32_t TRecordListSetting::GetDefaultInt(const std::string& f) const {
    TEMPLATE_GET(GetDefaultInt, 0)
}
void TRecordListSetting::SetDefaultInt(const std::string& f, int32_t v){
    TEMPLATE_SET(SetDefaultInt)} std::string TRecordListSetting::GetDefaultString(const std::string& f) const {
    TEMPLATE_GET(GetDefaultString, std::string())
}
void TRecordListSetting::SetDefaultString(const std::string& f, const std::string& v) { TEMPLATE_SET(SetDefaultString) }
float TRecordListSetting::GetDefaultFloat(const std::string& f) const { TEMPLATE_GET(GetDefaultFloat, 0.0f) }
void TRecordListSetting::SetDefaultFloat(const std::string& f, float v){TEMPLATE_SET(SetDefaultFloat)}

// ---- TCustomSettings ----

TCustomSettings::TCustomSettings() {
    // Names start out compared with case; SetCaseInsensitive changes this.
    FNames.CaseFolding = false;
}

TCustomSettings::~TCustomSettings() { ClearSettings(); }

TSetting* TCustomSettings::AddSetting(const std::string& name, TSettingKind kind) {
    // The duplicate check ignores ASCII case whatever the list's mode, so "Foo" and "foo" never
    // name two settings; a match of another kind is refused with null rather than replaced.
    for (int i = 0; i < FNames.Count(); ++i) {
        auto* s = static_cast<TSetting*>(FNames.Objects(i));
        if (SameTextAscii(s->Name, name)) return s->Kind == kind ? s : nullptr;
    }
    auto s = CreateSetting(name, kind);
    if (!s || FNames.AddSortedObject(name, s.get()) < 0) return nullptr;
    // A new record list takes the container's case mode, since SetCaseInsensitive reaches only
    // record lists that already exist.
    if (kind == skRecordList) static_cast<TRecordListSetting*>(s.get())->SetCaseFolding(FCaseInsensitive);
    return s.release();
}

TSetting* TCustomSettings::AddRecordField(const std::string& list, const std::string& field, TSettingKind kind) {
    TSetting* s = FindSetting(list);
    if (!s || s->Kind != skRecordList) return nullptr;
    auto* records = static_cast<TRecordListSetting*>(s);
    // Declaring an existing field again returns it when the kind matches, so its default can be
    // set anew, and null when the kind differs.
    if (TSetting* f = records->TemplateField(field)) return f->Kind == kind ? f : nullptr;
    return records->AddField(field, kind);
}

TSetting* TCustomSettings::FindSetting(const std::string& name) {
    // The last hit is cached and compared with exact case, so repeated reads of one name skip the
    // sorted search; a differently cased name falls through to the search, which follows the
    // list's mode.
    if (FLastFound && FLastFound->Name == name) return FLastFound;
    int i = FNames.FindSorted(name);
    if (i < 0) return nullptr;
    FLastFound = static_cast<TSetting*>(FNames.Objects(i));
    return FLastFound;
}

void TCustomSettings::SetCaseInsensitive(bool on) {
    // Asking for the current mode does nothing; otherwise the name list and every record list,
    // items included, switch together.
    if (on == FCaseInsensitive) return;
    FCaseInsensitive = on;
    FNames.CaseFolding = on;
    for (int i = 0; i < FNames.Count(); ++i) {
        auto* s = static_cast<TSetting*>(FNames.Objects(i));
        if (s->Kind == skRecordList) static_cast<TRecordListSetting*>(s)->SetCaseFolding(on);
    }
}

void TCustomSettings::ResetAll() {
    for (int i = 0; i < FNames.Count(); ++i) static_cast<TSetting*>(FNames.Objects(i))->Reset();
}

void TCustomSettings::ClearSettings() {
    for (int i = 0; i < FNames.Count(); ++i) delete static_cast<TSetting*>(FNames.Objects(i));
    FNames.Clear();
    // Cleared with the list, because it would otherwise point at a deleted setting.
    FLastFound = nullptr;
}

template <typename F>
bool TCustomSettings::Declare(const std::string& name, TSettingKind kind, F setDefault) {
    // AddSetting matches names ignoring case, so only a grown list means a new setting;
    // an existing one keeps the value it holds.
    const int before = FNames.Count();
    TSetting* s = AddSetting(name, kind);
    if (!s) return false;
    setDefault(*s);
    if (FNames.Count() > before) s->Reset();
    return true;
}

bool TCustomSettings::DeclareBool(const std::string& name, bool def) {
    return Declare(name, skBool, [&](TSetting& s) { s.SetDefaultBool("", def); });
}
bool TCustomSettings::DeclareInt(const std::string& name, int32_t def) {
    return Declare(name, skInt, [&](TSetting& s) { s.SetDefaultInt("", def); });
}
bool TCustomSettings::DeclareString(const std::string& name, const std::string& def) {
    return Declare(name, skString, [&](TSetting& s) { s.SetDefaultString("", def); });
}
bool TCustomSettings::DeclareFloat(const std::string& name, float def) {
    return Declare(name, skFloat, [&](TSetting& s) { s.SetDefaultFloat("", def); });
}
bool TCustomSettings::DeclareList(const std::string& name, TSettingKind kind) {
    // Only the four plain list kinds are accepted here; record lists go through DeclareRecordList.
    return kind >= skStringList && kind <= skFloatList && AddSetting(name, kind) != nullptr;
}
bool TCustomSettings::DeclareRecordList(const std::string& name) { return AddSetting(name, skRecordList) != nullptr; }
bool TCustomSettings::DeclareRecordString(const std::string& list, const std::string& field, const std::string& def) {
    TSetting* f = AddRecordField(list, field, skString);
    // The default lands on the template field, so it shapes items added after this call.
    if (f) f->SetDefaultString("", def);
    return f != nullptr;
}
bool TCustomSettings::DeclareRecordInt(const std::string& list, const std::string& field, int32_t def) {
    TSetting* f = AddRecordField(list, field, skInt);
    if (f) f->SetDefaultInt("", def);
    return f != nullptr;
}

bool TCustomSettings::GetBool(const std::string& name) {
    TSetting* s = FindSetting(name);
    // Scalars are read at index 0 with no field name; a name never declared reads as false.
    return s ? s->GetBool(0, "") : false;
}
int32_t TCustomSettings::GetInt(const std::string& name) {
    TSetting* s = FindSetting(name);
    return s ? s->GetInt(0, "") : 0;
}
std::string TCustomSettings::GetString(const std::string& name) {
    TSetting* s = FindSetting(name);
    return s ? s->GetString(0, "") : std::string();
}
float TCustomSettings::GetFloat(const std::string& name) {
    TSetting* s = FindSetting(name);
    return s ? s->GetFloat(0, "") : 0.0f;
}
int TCustomSettings::GetCount(const std::string& name) {
    TSetting* s = FindSetting(name);
    return s ? s->Count() : 0;
}
std::string TCustomSettings::GetRecordString(const std::string& list, const std::string& field, int index) {
    TSetting* s = FindSetting(list);
    // Index and field pass straight to the setting; for a record list an out-of-range index or
    // unknown field reads as empty.
    return s ? s->GetString(index, field) : std::string();
}
int32_t TCustomSettings::GetRecordInt(const std::string& list, const std::string& field, int index) {
    TSetting* s = FindSetting(list);
    return s ? s->GetInt(index, field) : 0;
}
void TCustomSettings::SetBool(const std::string& name, bool value) {
    // Writing to an undeclared name does nothing; it must be declared first.
    if (TSetting* s = FindSetting(name)) s->SetBool(0, "", value);
}
void TCustomSettings::SetInt(const std::string& name, int32_t value) {
    if (TSetting* s = FindSetting(name)) s->SetInt(0, "", value);
}
void TCustomSettings::SetString(const std::string& name, const std::string& value) {
    if (TSetting* s = FindSetting(name)) s->SetString(0, "", value);
}
void TCustomSettings::SetFloat(const std::string& name, float value) {
    if (TSetting* s = FindSetting(name)) s->SetFloat(0, "", value);
}
void TCustomSettings::SetCount(const std::string& name, int n) {
    // For a record list the count is clamped to 0..MaxSettingListCount and new items take the
    // template's defaults.
    if (TSetting* s = FindSetting(name)) s->SetCount(n);
}
void TCustomSettings::SetRecordString(const std::string& list, const std::string& field, const std::string& value,
                                      int index) {
    if (TSetting* s = FindSetting(list)) s->SetString(index, field, value);
}
void TCustomSettings::SetRecordInt(const std::string& list, const std::string& field, int32_t value, int index) {
    if (TSetting* s = FindSetting(list)) s->SetInt(index, field, value);
}
void TCustomSettings::ClearList(const std::string& name) {
    if (TSetting* s = FindSetting(name)) s->Clear();
}

// ---- TRegSettings ----

TRegSettings::TRegSettings(std::shared_ptr<TSettingsRegistry> registry, TRegRoot root, std::string baseKey)
    : RootKey(root), BaseKey(std::move(baseKey)), FRegistry(std::move(registry)) {}

// Names resolve in three forms: \\HKLM\Path\Value takes the root from its first segment, where
// only HKLM (in any case) selects LocalMachine and any other text CurrentUser; \Path\Value starts
// at RootKey; any other name lies below BaseKey. The last backslash then splits key path from
// value name, so Window\Left gives key BaseKey\Window and value Left. An empty name names the base
// key itself with no value.
bool TRegSettings::ResolveKey(const std::string& name, TResolvedKey& out) const {
    out.Root = RootKey;
    if (name.empty()) {
        out.KeyPath = BaseKey;
        out.ValueName.clear();
        return true;
    }
    std::string full;
    if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') {
        size_t end = name.find('\\', 2);
        // Without a further backslash the whole rest is root text and the path is empty, which
        // leaves both key path and value name empty.
        std::string root = name.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        out.Root = SameTextAscii(root, "HKLM") ? TRegRoot::LocalMachine : TRegRoot::CurrentUser;
        full = end == std::string::npos ? std::string() : name.substr(end + 1);
    } else if (name[0] == '\\') {
        full = name.substr(1);
    } else {
        full = BaseKey + "\\" + name;
    }
    size_t cut = full.rfind('\\');
    // A name with no backslash left, possible only in the two root-relative forms, names a value
    // directly in the root.
    if (cut == std::string::npos) {
        out.KeyPath.clear();
        out.ValueName = full;
    } else {
        out.KeyPath = full.substr(0, cut);
        out.ValueName = full.substr(cut + 1);
    }
    return true;
}

namespace {

// The kind of one item of a plain list; other kinds are their own.
TSettingKind ScalarKindOf(TSettingKind kind) {
    // Subtracting 4 maps each plain list kind to the scalar kind of its items, so list items and
    // scalars share one read and write path; other kinds map to themselves.
    return kind >= skStringList && kind <= skFloatList ? static_cast<TSettingKind>(kind - 4) : kind;
}

}  // namespace

void TRegSettings::ReadScalar(TSettingsKey& key, const std::string& valueName, TSetting& s, int index,
                              const std::string& field) {
    // When a read fails the setting keeps what it held, which during Load is its default.
    switch (ScalarKindOf(s.Kind)) {
        case skString: {
            std::string v;
            if (key.ReadString(valueName, v)) s.SetString(index, field, v);
            break;
        }
        case skInt: {
            int32_t v;
            if (key.ReadInteger(valueName, v)) s.SetInt(index, field, v);
            break;
        }
        case skBool: {
            int32_t v;
            // Booleans are stored as integers; any non-zero number reads as true, and true is
            // written as 1.
            if (key.ReadInteger(valueName, v)) s.SetBool(index, field, v != 0);
            break;
        }
        case skFloat: {
            double v;
            // Floats are stored as doubles and narrowed through ToSingle on the way in.
            if (key.ReadDouble(valueName, v)) s.SetFloat(index, field, ToSingle(v));
            break;
        }
        default:
            break;
    }
}

void TRegSettings::WriteScalar(TSettingsKey& key, const std::string& valueName, const TSetting& s, int index,
                               const std::string& field) {
    switch (ScalarKindOf(s.Kind)) {
        case skString:
            key.WriteString(valueName, s.GetString(index, field));
            break;
        case skInt:
            key.WriteInteger(valueName, s.GetInt(index, field));
            break;
        case skBool:
            key.WriteInteger(valueName, s.GetBool(index, field) ? 1 : 0);
            break;
        case skFloat:
            key.WriteDouble(valueName, s.GetFloat(index, field));
            break;
        default:
            break;
    }
}

void TRegSettings::ReadList(TSetting& s, const TResolvedKey& where) {
    // The list is reset first, so a missing list key leaves it at its defaults.
    s.Reset();
    const std::string listKey = where.ListKey();
    auto key = FRegistry->OpenKeyReadOnly(where.Root, listKey);
    if (!key) return;
    int32_t count = 0;
    // A missing Count reads as 0; n is taken back from the setting after SetCount, so the loops
    // follow the length the setting accepted rather than the stored number.
    if (!key->ReadInteger("Count", count)) count = 0;
    s.SetCount(count);
    const int n = s.Count();
    if (s.Kind != skRecordList) {
        // Plain list items are values named "0", "1" and so on inside the list key.
        for (int i = 0; i < n; ++i) ReadScalar(*key, std::to_string(i), s, i, "");
        return;
    }
    auto& records = static_cast<TRecordListSetting&>(s);
    for (int i = 0; i < n; ++i) {
        // Each record is a numbered subkey whose values are named after the template's fields; a
        // missing subkey leaves that item at its defaults.
        auto item = FRegistry->OpenKeyReadOnly(where.Root, listKey + "\\" + std::to_string(i));
        if (!item) continue;
        for (int f = 0; f < records.Template.Count(); ++f) {
            const std::string& field = static_cast<TSetting*>(records.Template.Objects(f))->Name;
            if (TSetting* target = records.ItemField(i, field)) ReadScalar(*item, field, *target, 0, "");
        }
    }
}

void TRegSettings::WriteList(const TSetting& s, const TResolvedKey& where) {
    const std::string listKey = where.ListKey();
    auto key = FRegistry->OpenKey(where.Root, listKey, true);
    if (!key) return;
    const int n = s.Count();
    key->WriteInteger("Count", n);
    if (s.Kind != skRecordList) {
        for (int i = 0; i < n; ++i) WriteScalar(*key, std::to_string(i), s, i, "");
        return;
    }
    auto& records = static_cast<const TRecordListSetting&>(s);
    for (int i = 0; i < n; ++i) {
        const std::string itemKey = listKey + "\\" + std::to_string(i);
        // The item subkey is deleted before being rewritten, so values of fields no longer in the
        // template do not survive in it.
        FRegistry->DeleteKey(where.Root, itemKey);
        auto item = FRegistry->OpenKey(where.Root, itemKey, true);
        if (!item) continue;
        for (int f = 0; f < records.Template.Count(); ++f) {
            const std::string& field = static_cast<TSetting*>(records.Template.Objects(f))->Name;
            if (TSetting* source = records.ItemField(i, field)) WriteScalar(*item, field, *source, 0, "");
        }
    }
}

void TRegSettings::Load() {
    // Every setting falls back to its default first, so one missing from the registry, or no
    // registry at all, reads as its default.
    ResetAll();
    if (!FRegistry) return;
    for (int i = 0; i < FNames.Count(); ++i) {
        auto& s = *static_cast<TSetting*>(FNames.Objects(i));
        TResolvedKey where;
        ResolveKey(s.Name, where);
        // Kinds from skStringList upward are lists stored below their own key; a scalar is a
        // single value in its resolved key.
        if (s.Kind >= skStringList) {
            ReadList(s, where);
            continue;
        }
        // A key that cannot be opened leaves the setting at its default.
        if (auto key = FRegistry->OpenKeyReadOnly(where.Root, where.KeyPath))
            ReadScalar(*key, where.ValueName, s, 0, "");
    }
}

void TRegSettings::Save() {
    if (!FRegistry) return;
    for (int i = 0; i < FNames.Count(); ++i) {
        auto& s = *static_cast<TSetting*>(FNames.Objects(i));
        TResolvedKey where;
        ResolveKey(s.Name, where);
        if (s.Kind >= skStringList) {
            WriteList(s, where);
            continue;
        }
        // Each scalar goes to its value name in its resolved key, e.g. Window\Width to value Width
        // in the Window subkey of the base key.
        if (auto key = FRegistry->OpenKey(where.Root, where.KeyPath, true))
            WriteScalar(*key, where.ValueName, s, 0, "");
    }
}

// ---- TMySettings ----

TMySettings::TMySettings(std::shared_ptr<TSettingsRegistry> registry, std::string baseKey)
    : TRegSettings(std::move(registry), TRegRoot::CurrentUser, std::move(baseKey)) {
    // Downloads is a record list with one numbered subkey per download, each holding these named
    // fields.
    DeclareRecordList("Downloads");
    DeclareRecordString("Downloads", "URL", "");
    DeclareRecordString("Downloads", "Destination", "");
    DeclareRecordString("Downloads", "Info", "");
    DeclareRecordString("Downloads", "SubPath", "");
    DeclareRecordInt("Downloads", "Flags", 0);
    DeclareRecordInt("Downloads", "Status", 0);
    DeclareRecordString("Downloads", "Error", "");
    DeclareRecordString("Downloads", "VexPath", "");
    DeclareRecordInt("Downloads", "Total size", 0);
    DeclareBool("Auto close", false);
    DeclareBool("Add completed", true);
    DeclareInt("Window\\State", 0);
    DeclareInt("Window\\Left", 100);
    DeclareInt("Window\\Top", 100);
    DeclareInt("Window\\Width", 340);
    DeclareInt("Window\\Height", 375);
    DeclareInt("Last update check", 0);
    DeclareString(UpdateServiceSetting, DefaultUpdateService);
    DeclareString(UpdatePackageServiceSetting, DefaultUpdatePackageService);
    DeclareString(kUpdatePublicKeyValue, "");
}
