// libFuzzer entry: any bytes as a bank file. A bank read whole must hold 24 or 120 patches,
// write back to bytes the reader takes again unchanged, and join the shared arrays and the
// menu model; a refused one must leave the result untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "drum_plugin/bank_file.h"

namespace {

void PutInt(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

std::vector<uint8_t> Written(const TBankFile& bank) {
    std::vector<uint8_t> b;
    PutInt(b, bank.Version);
    PutInt(b, 0);
    for (const std::string& name : bank.Names) {
        if (bank.Version <= 1) {
            char fixed[24] = {};
            std::memcpy(fixed, name.data(), name.size());
            b.insert(b.end(), fixed, fixed + 24);
        } else {
            b.push_back(static_cast<uint8_t>(name.size()));
            b.insert(b.end(), name.begin(), name.end());
        }
    }
    for (int32_t v : bank.Params) PutInt(b, v);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the end is caught.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);
    TBankFile bank;
    bank.Names = {"untouched"};
    std::string why;
    if (!ReadBankFile(exact.get(), size, bank, why)) {
        if (why.empty() || bank.Names.size() != 1 || bank.Names[0] != "untouched" || !bank.Params.empty()) std::abort();
        return 0;
    }
    const int expected = bank.Version <= 1 ? kOldBankEntries : kBankEntries;
    if (bank.Count() != expected || bank.Params.size() != static_cast<size_t>(expected) * kParamsPerPatch) std::abort();
    const std::vector<uint8_t> again = Written(bank);
    TBankFile back;
    if (!ReadBankFile(again.data(), again.size(), back, why) || back.Names != bank.Names || back.Params != bank.Params)
        std::abort();
    TBankArrays banks;
    banks.AddBank("a", bank);
    banks.AddBank("b", bank);
    if (banks.EntryCount() != 1 + 2 * expected) std::abort();
    size_t listed = 0;
    for (const TPatchMenuGroup& g : DefaultPatchMenu(banks, 48)) listed += g.Entries.size();
    if (listed != static_cast<size_t>(banks.EntryCount())) std::abort();
    return 0;
}
