// An ordered list of 8-bit strings.
#pragma once

#include <string>
#include <vector>

class TStringList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& operator[](int i) const { return FItems.at(static_cast<size_t>(i)); }
    std::string& operator[](int i) { return FItems.at(static_cast<size_t>(i)); }
    int Add(const std::string& s);
    void Insert(int index, const std::string& s);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    // Case-insensitive, as file and item names are compared here.
    int IndexOf(const std::string& s) const;
    // Lines joined with CR LF; setting splits on CR LF, LF or CR.
    std::string Text() const;
    void SetText(const std::string& text);
    const std::vector<std::string>& Items() const { return FItems; }

private:
    std::vector<std::string> FItems;
};
