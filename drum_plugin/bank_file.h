#pragma once
// Factory patch banks: the bank file reader and the arrays every instance of the plug-in
// shares. Portable: the plug-in finds and reads the files, this decides what they hold.
//
// A bank file, little-endian:
//   int32 version, int32 (unused),
//   version 1 and lower: 24 x 24-byte names (each ends at its first zero byte), 24 x 38 int32;
//   version 2 and higher: 120 x (uint8 length n, n bytes), 120 x 38 int32 (the state layout).
// Bytes after the parameters are not read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drum_plugin/param_model.h"

// Far above the largest bank (48,968 bytes); a larger file is not one.
constexpr size_t kMaxBankFileSize = 1u << 20;
constexpr int kOldBankEntries = 24;
constexpr int kBankEntries = 120;

struct TBankFile {
    int32_t Version = 0;
    std::vector<std::string> Names;  // 24 or 120
    std::vector<int32_t> Params;     // kParamsPerPatch per name
    int Count() const { return static_cast<int>(Names.size()); }
};

// Reads a whole file held in memory. On failure bank is left as it was and why says what is
// wrong ("cut short inside its parameters (4000 bytes)").
bool ReadBankFile(const uint8_t* data, size_t size, TBankFile& bank, std::string& why);

// The file name without folder and extension: "default" for "data\default.bfl".
std::string BankNameOf(const std::string& fileName);

// The order banks load in: every "default.bfl" (in any case) to the front, the rest as found.
std::vector<std::string> OrderBankFiles(const std::vector<std::string>& found);

// The shared arrays. Entry 0 is always the empty patch: all parameters zero, no name.
struct TBankArrays {
    TBankArrays();

    std::vector<int32_t> BankParams;                    // kParamsPerPatch per entry
    std::vector<std::string> BankNames;                 // one per entry
    std::vector<std::pair<std::string, int>> BankList;  // (bank name, first entry); first is ("", 0)

    int EntryCount() const { return static_cast<int>(BankNames.size()); }
    bool HasEntry(int entry) const { return entry >= 0 && entry < EntryCount(); }
    // The parameters of an entry; those of entry 0 for one the arrays do not hold.
    const int32_t* EntryParams(int entry) const;
    // Empty for an entry the arrays do not hold.
    std::string EntryName(int entry) const;

    // Appends a bank read whole under its name. A version-1 bank's morph targets are replaced
    // by first + i, with first the bank's first entry and i each entry's index in the arrays.
    void AddBank(const std::string& name, const TBankFile& bank);
};

// How many patches a new instance takes from the banks: 120 when the arrays hold at least 120
// entries (the empty one counted), else 24.
int InitialFillCount(const TBankArrays& banks);

// What "Set to default patch" lists: a group per bank that begins in BankList, in order.
struct TPatchMenuEntry {
    std::string Caption;  // the entry's name, or "(empty)"
    int Entry;
    bool Default;  // the entry index equals the current note
};
struct TPatchMenuGroup {
    std::string Caption;  // the bank's name when Submenu
    bool Submenu;         // false: the entries sit straight in "Set to default patch"
    std::vector<TPatchMenuEntry> Entries;
};
std::vector<TPatchMenuGroup> DefaultPatchMenu(const TBankArrays& banks, int currentNote);
