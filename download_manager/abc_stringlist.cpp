/*
 * Keeps TAbcStringlist entries in ordinal byte order of their folded text, so that adding and
 * lookup can both binary-search the vector. With CaseFolding on, only ASCII a–z are uppercased,
 * and that folded form is what gets stored, so Strings returns uppercased text. Both searches
 * probe the upper middle of the remaining range.
 */
#include "download_manager/abc_stringlist.h"

#include <cstring>

std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool SameTextAscii(const std::string& a, const std::string& b) {
    return a.size() == b.size() && AsciiUpper(a) == AsciiUpper(b);
}

std::string TAbcStringlist::Folded(const std::string& text) const { return CaseFolding ? AsciiUpper(text) : text; }

namespace {

// Byte-wise comparison (bytes as unsigned), as ordinal ordering needs.
int CompareOrdinal(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    // memcmp orders bytes as unsigned char; when one string is a prefix of the other, the shorter
    // sorts first.
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

int TAbcStringlist::AddSortedObject(const std::string& text, void* object) {
    if (text.empty()) return -1;
    std::string key = Folded(text);
    int count = Count();
    int lo = 0, hi = count - 1;
    for (;;) {
        // When hi falls to lo-1, mid equals lo, which is the insertion point. For example, adding
        // "B" to ["A","C"] probes 1, then 0, then inserts at 1. An equal entry that is found is
        // shifted to sit after the new one.
        int mid = lo + (hi - lo + 1) / 2;
        if (mid == count) {
            FItems.push_back({std::move(key), object});
            return count;
        }
        if (hi >= lo) {
            int c = CompareOrdinal(FItems[mid].Text, key);
            if (c < 0) {
                lo = mid + 1;
                continue;
            }
            if (c > 0) {
                hi = mid - 1;
                continue;
            }
        }
        FItems.insert(FItems.begin() + mid, Entry{std::move(key), object});
        return mid;
    }
}

int TAbcStringlist::FindSorted(const std::string& text) const {
    std::string key = Folded(text);
    int count = Count();
    int lo = 0, hi = count - 1;
    for (;;) {
        int mid = lo + (hi - lo + 1) / 2;
        if (mid == count || hi < lo) return -1;
        int c = CompareOrdinal(FItems[mid].Text, key);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid - 1;
        else
            return mid;
    }
}
