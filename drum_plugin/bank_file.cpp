/*
 * Parses a bank file held in memory and builds the shared entry arrays and the "Set to default
 * patch" menu model from parsed banks. ReadBankFile goes header, names, parameters through a
 * reader that refuses any read past the end, and it hands the result over only once every part has
 * been read. AddBank appends a parsed bank after entry 0 and the banks before it. DefaultPatchMenu
 * later slices the arrays back into banks using the first entries recorded in BankList.
 */
#include "drum_plugin/bank_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Width of a name field in the version-1 layout.
constexpr size_t kOldNameSize = 24;

// Reads forward through the file and never past its end.
class TReader {
public:
    // FPos moves only through Take, which never lets it pass FSize, so Left() cannot wrap around.
    TReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    size_t Left() const { return FSize - FPos; }
    size_t Pos() const { return FPos; }
    const uint8_t* Take(size_t count) {
        // Comparing against Left() rather than adding count to FPos keeps a huge count from
        // overflowing.
        if (count > Left()) return nullptr;
        const uint8_t* p = FData + FPos;
        FPos += count;
        return p;
    }
    bool Int(int32_t& value) {
        const uint8_t* b = Take(4);
        if (!b) return false;
        value = IntAt(b);
        return true;
    }
    static int32_t IntAt(const uint8_t* b) {
        // Little-endian: the bytes 01 02 00 00 give 0x0201 = 513.
        return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                    static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

std::string SizeText(size_t size) { return "(" + std::to_string(size) + " bytes)"; }

// One bounds check covers the whole block: 120 patches need 120 × 38 × 4 = 18,240 bytes, and 24
// patches need 3,648. params is resized only once the block is known to be there.
bool ReadParams(TReader& in, int count, std::vector<int32_t>& params) {
    const size_t values = static_cast<size_t>(count) * kParamsPerPatch;
    const uint8_t* b = in.Take(values * 4);
    if (!b) return false;
    params.resize(values);
    for (size_t i = 0; i < values; ++i) params[i] = TReader::IntAt(b + 4 * i);
    return true;
}

}  // namespace

bool ReadBankFile(const uint8_t* data, size_t size, TBankFile& bank, std::string& why) {
    if (size > kMaxBankFileSize) {
        why = "larger than any patch bank " + SizeText(size);
        return false;
    }
    TReader in(data, size);
    // Everything is parsed into read, and bank is assigned only at the end, so any failure leaves
    // the caller's bank as it was.
    TBankFile read;
    int32_t unused;
    if (!in.Int(read.Version) || !in.Int(unused)) {
        why = "too short to be a patch bank " + SizeText(size);
        return false;
    }
    // Version 0 and negative versions also take the old 24-patch layout.
    const bool old = read.Version <= 1;
    const int count = old ? kOldBankEntries : kBankEntries;
    read.Names.resize(static_cast<size_t>(count));
    for (std::string& name : read.Names) {
        const uint8_t* b;
        if (old) {
            b = in.Take(kOldNameSize);
            if (b)
                name.assign(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), kOldNameSize));
        } else {
            const uint8_t* length = in.Take(1);
            // A length of 0 gives an empty name. A name can be at most 255 bytes long.
            b = length ? in.Take(*length) : nullptr;
            if (b) name.assign(reinterpret_cast<const char*>(b), *length);
        }
        if (!b) {
            why = "cut short inside its patch names " + SizeText(size);
            return false;
        }
    }
    if (!ReadParams(in, count, read.Params)) {
        why = "cut short inside its parameters " + SizeText(size);
        return false;
    }
    bank = std::move(read);
    return true;
}

// Strips the folder (either slash) and only the last extension: "a.b.bfl" gives "a.b", and ".bfl"
// gives an empty name.
std::string BankNameOf(const std::string& fileName) {
    const size_t slash = fileName.find_last_of("\\/");
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::vector<std::string> OrderBankFiles(const std::vector<std::string>& found) {
    std::vector<std::string> order;
    for (const std::string& f : found) {
        std::string lower = f;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Only the whole name matches, so "mydefault.bfl" stays in place. Each match goes to the
        // front, so several matches end up in reverse order of finding.
        if (lower == "default.bfl")
            order.insert(order.begin(), f);
        else
            order.push_back(f);
    }
    return order;
}

// Entry 0 starts the arrays: one patch of zeros, one empty name, and ("", 0) in BankList.
TBankArrays::TBankArrays() : BankParams(kParamsPerPatch, 0), BankNames(1), BankList{{std::string(), 0}} {}

const int32_t* TBankArrays::EntryParams(int entry) const {
    // An entry out of range falls back to entry 0's zeros, so the pointer is always valid for
    // kParamsPerPatch values.
    return &BankParams[static_cast<size_t>(HasEntry(entry) ? entry : 0) * kParamsPerPatch];
}

std::string TBankArrays::EntryName(int entry) const { return HasEntry(entry) ? BankNames[entry] : std::string(); }

void TBankArrays::AddBank(const std::string& name, const TBankFile& bank) {
    // The new bank's entries start at the current count, which is also what BankList records for
    // it.
    const int first = EntryCount();
    BankList.emplace_back(name, first);
    BankNames.insert(BankNames.end(), bank.Names.begin(), bank.Names.end());
    BankParams.insert(BankParams.end(), bank.Params.begin(), bank.Params.end());
    // Example: a version-1 bank added at entry 145 gives entry 145 the target 290 and entry 168
    // the target 313.
    if (bank.Version <= 1) {
        for (int i = first; i < first + bank.Count(); ++i)
            BankParams[static_cast<size_t>(i) * kParamsPerPatch + kParamMorphTo] = first + i;
    }
}

int InitialFillCount(const TBankArrays& banks) {
    // Compares the number of stored values against kParamCount. An empty arrays plus one 24-patch
    // bank (25 entries) gives 24.
    return banks.BankParams.size() >= static_cast<size_t>(kParamCount) ? kBankEntries : kOldBankEntries;
}

std::vector<TPatchMenuGroup> DefaultPatchMenu(const TBankArrays& banks, int currentNote) {
    std::vector<TPatchMenuGroup> groups;
    // Bank groups become submenus only when at least two banks follow the empty entry.
    const bool grouped = banks.BankList.size() > 2;
    for (size_t b = 0; b < banks.BankList.size(); ++b) {
        const auto& [name, first] = banks.BankList[b];
        // A bank runs up to the next bank's first entry, and the last one runs up to EntryCount().
        const int end = b + 1 < banks.BankList.size() ? banks.BankList[b + 1].second : banks.EntryCount();
        // A bank whose file name left an empty name stays flat even when others are grouped.
        TPatchMenuGroup group{name, grouped && !name.empty(), {}};
        for (int e = first; e < end; ++e)
            group.Entries.push_back({banks.BankNames[e].empty() ? "(empty)" : banks.BankNames[e], e, e == currentNote});
        groups.push_back(std::move(group));
    }
    return groups;
}
