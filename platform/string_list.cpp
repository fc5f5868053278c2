/*
 * An ordered, index-addressed list of strings that can be edited by position, searched ignoring
 * case, and turned to and from text. Insert and Delete never fail on a bad index: Insert clamps it
 * and Delete ignores it. Text always ends each line with CR LF, while SetText accepts CR LF, LF or
 * CR.
 */
#include "platform/string_list.h"

#include <algorithm>
#include <cctype>

int TStringList::Add(const std::string& s) {
    FItems.push_back(s);
    // The new item is always last, so its index is the new count minus one.
    return Count() - 1;
}

void TStringList::Insert(int index, const std::string& s) {
    // Out-of-range positions are clamped rather than rejected: with 3 items, 99 appends at 3 and
    // -5 inserts at 0.
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, s);
}

void TStringList::Delete(int index) {
    if (index >= 0 && index < Count()) FItems.erase(FItems.begin() + index);
}

int TStringList::IndexOf(const std::string& s) const {
    auto same = [&s](const std::string& t) {
        // The size test comes first so that std::equal never reads past the end of s. Passing
        // unsigned char keeps std::toupper defined for bytes above 127.
        return t.size() == s.size() && std::equal(t.begin(), t.end(), s.begin(), [](unsigned char a, unsigned char b) {
                   return std::toupper(a) == std::toupper(b);
               });
    };
    auto it = std::find_if(FItems.begin(), FItems.end(), same);
    // The first match wins when the list holds duplicates.
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

std::string TStringList::Text() const {
    std::string out;
    for (const auto& s : FItems) {
        out += s;
        // The last line is terminated too, so an empty list gives an empty string.
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(const std::string& text) {
    FItems.clear();
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            FItems.push_back(line);
            line.clear();
            // A CR directly followed by LF ends only one line, but "\r\r" ends two, the second of
            // them empty.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // A trailing terminator adds no empty item, which lets SetText(Text()) give back the same
    // list.
    if (!line.empty()) FItems.push_back(line);
}
