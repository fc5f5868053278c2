#pragma once
// Sorted string list with an object pointer per entry; duplicates allowed.
#include <string>
#include <vector>

class TAbcStringlist {
public:
    struct Entry {
        std::string Text;
        void* Object = nullptr;
    };

    bool CaseFolding = true;

    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& Strings(int index) const { return FItems[index].Text; }
    void* Objects(int index) const { return FItems[index].Object; }
    void SetObject(int index, void* object) { FItems[index].Object = object; }
    void Delete(int index) { FItems.erase(FItems.begin() + index); }
    void Clear() { FItems.clear(); }

    // Index of the new entry; an empty text is not added and gives -1.
    int AddSorted(const std::string& text) { return AddSortedObject(text, nullptr); }
    int AddSortedObject(const std::string& text, void* object);
    // Index of an entry equal to text (folded when CaseFolding), or -1.
    int FindSorted(const std::string& text) const;

    std::string Folded(const std::string& text) const;

private:
    std::vector<Entry> FItems;
};

inline int FindSorted(const TAbcStringlist& list, const std::string& text) { return list.FindSorted(text); }

std::string AsciiUpper(std::string text);
bool SameTextAscii(const std::string& a, const std::string& b);
