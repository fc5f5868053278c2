// Test-only entries of BoomforgeLive_probe.dll, a build of the plug-in for the bank tests: they
// reach what a user reaches through the editor (the keyboard menu, choosing a patch) without
// the editor. Nothing here is in the shipped library. No exception leaves these functions.
#include <cstdint>
#include <cstring>
#include <sstream>

#include "drum_plugin/SynthRes.h"
#include "drum_plugin/test_plug.h"

namespace {

TTestPlug& PlugOf(TVelvoPlug* p) { return *static_cast<TTestPlug*>(p); }

void Dump(std::ostringstream& out, const TMenuItem& parent, int depth) {
    for (int i = 0; i < parent.Count(); ++i) {
        const TMenuItem* item = parent.Items(i);
        out << std::string(2 * depth, ' ') << item->Caption;
        if (item->Count() > 0)
            out << " >";
        else if (item->Parent() != nullptr && depth > 0)
            out << " #" << item->Tag;
        if (item->Default) out << " [default]";
        if (!item->Enabled) out << " [disabled]";
        out << "\n";
        Dump(out, *item, depth + 1);
    }
}

int32_t CopyOut(const std::string& text, char* out, int32_t size) {
    if (out && size > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
        std::memcpy(out, text.data(), n);
        out[n] = 0;
    }
    return static_cast<int32_t>(text.size());
}

}  // namespace

// Opens the keyboard menu as the editor does (rebuilt for this instance) and writes its items,
// one a line, indented by level: "caption >" for a submenu, "caption #entry" for a patch,
// then " [default]" and " [disabled]". Answers the text's full length.
extern "C" int32_t VELVO_CALL ProbeKeyboardMenu(TVelvoPlug* p, char* out, int32_t size) {
    try {
        FillDefaultPatchMenu(PlugOf(p));
        std::ostringstream text;
        Dump(text, SynthRes().PianoKbMenu.Items(), 0);
        return CopyOut(text.str(), out, size);
    } catch (...) {
        return -1;
    }
}

// Chooses the keyboard menu's item at path (captions joined by "/"), as a click on it does.
// 1 when it was there and enabled.
extern "C" int32_t VELVO_CALL ProbeChooseMenuItem(TVelvoPlug*, const char* path) {
    try {
        TMenuItem* item = &SynthRes().PianoKbMenu.Items();
        std::string rest = path;
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string caption = rest.substr(0, slash);
            rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
            TMenuItem* next = nullptr;
            for (int i = 0; i < item->Count() && !next; ++i)
                if (item->Items(i)->Caption == caption) next = item->Items(i);
            if (!next) return 0;
            item = next;
        }
        if (!item->Enabled || item->Count() > 0) return 0;
        item->Click();
        return 1;
    } catch (...) {
        return 0;
    }
}

// What the test keyboard does when a key is played.
extern "C" void VELVO_CALL ProbeSelectPatch(TVelvoPlug* p, int32_t note) {
    try {
        PlugOf(p).SelectPatch(note);
    } catch (...) {}
}

// The shared arrays: one line "name first" per BankList entry, then "entries N".
extern "C" int32_t VELVO_CALL ProbeBanks(char* out, int32_t size) {
    try {
        std::ostringstream text;
        const TSynthResModule& res = SynthRes();
        for (const auto& [name, first] : res.BankList) text << name << " " << first << "\n";
        text << "entries " << res.EntryCount() << "\n";
        return CopyOut(text.str(), out, size);
    } catch (...) {
        return -1;
    }
}
