#pragma once
// Bank files for tests. Parameter k of file entry e holds BankValue(tag, e, k), so every value
// says which file and entry it came from.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drum_plugin/param_model.h"

inline int32_t BankValue(int tag, int e, int k) { return tag * 10000 + e * 100 + k; }

inline void PutBankInt(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// 24 patches named "v1 <tag>.<e>", but the last, whose name fills all 24 bytes with 'z'.
inline std::vector<uint8_t> Version1Bank(int tag, int32_t version = 1) {
    std::vector<uint8_t> b;
    PutBankInt(b, version);
    PutBankInt(b, 77);
    for (int e = 0; e < 24; ++e) {
        char name[24];
        std::memset(name, e == 23 ? 'z' : 0, sizeof name);
        if (e < 23) std::snprintf(name, sizeof name, "v1 %d.%d", tag, e);
        b.insert(b.end(), name, name + 24);
    }
    for (int e = 0; e < 24; ++e)
        for (int k = 0; k < kParamsPerPatch; ++k) PutBankInt(b, BankValue(tag, e, k));
    return b;
}

// The name of entry e of Version2Bank(tag): empty for every fifth, 255 'L's for entry 7.
inline std::string Version2Name(int tag, int e) {
    if (e == 7) return std::string(255, 'L');
    return e % 5 == 4 ? std::string() : "v2 " + std::to_string(tag) + "." + std::to_string(e);
}

inline std::vector<uint8_t> Version2Bank(int tag, int32_t version = 2) {
    std::vector<uint8_t> b;
    PutBankInt(b, version);
    PutBankInt(b, 60);
    for (int e = 0; e < 120; ++e) {
        const std::string name = Version2Name(tag, e);
        b.push_back(static_cast<uint8_t>(name.size()));
        b.insert(b.end(), name.begin(), name.end());
    }
    for (int e = 0; e < 120; ++e)
        for (int k = 0; k < kParamsPerPatch; ++k) PutBankInt(b, BankValue(tag, e, k));
    return b;
}
