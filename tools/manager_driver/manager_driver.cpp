// manager_driver.exe STEP [TEXT]: works a running download manager's window as a person would,
// for the demo's pictures. Steps:
//   settings   press Options and choose "Settings..." from its menu with the arrow keys
//   host TEXT  type TEXT into the settings dialog's host field, after what is there
//   clear      empty the host field, as select-all and Delete would
//   cancel     press Escape in the settings dialog
//   updates    press Options and choose "Check for updates now"
//   answer yes|no|ok|cancel   press that button in the message box the manager shows
// Ends with 0 once the window it needs was there, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const ManagerCaption = "ZE Rorodire Rezoviz";
const char* const SettingsCaption = "Settings...";

HWND WaitForWindow(const char* caption, DWORD ms = 10000) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(50))
        if (HWND w = FindWindowA(nullptr, caption); w && IsWindowVisible(w)) return w;
    std::fprintf(stderr, "manager_driver: no window \"%s\"\n", caption);
    return nullptr;
}

struct TChildSearch {
    const char* ClassName;
    const char* Text;  // nullptr: any
    HWND Found;
};

BOOL CALLBACK MatchChild(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<TChildSearch*>(lp);
    char cls[64] = "", text[128] = "";
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, text, sizeof text);
    if (_stricmp(cls, s->ClassName) != 0 || (s->Text && std::strcmp(text, s->Text) != 0)) return TRUE;
    s->Found = w;
    return FALSE;
}

// The first child, in creation order, of that class (and text).
HWND Child(HWND parent, const char* className, const char* text = nullptr) {
    TChildSearch s{className, text, nullptr};
    if (parent) EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&s));
    if (!s.Found) std::fprintf(stderr, "manager_driver: no %s \"%s\"\n", className, text ? text : "");
    return s.Found;
}

void Key(HWND to, WORD key) {
    const UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    PostMessageA(to, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageA(to, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
    Sleep(60);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string step = argc > 1 ? argv[1] : "";
    if (step == "settings" || step == "updates") {
        HWND options = Child(WaitForWindow(ManagerCaption), "Button", "Options");
        if (!options) return 1;
        PostMessageA(options, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        Sleep(500);  // the menu opens on the manager's own time
        // Clear, Add completed items, Close when done, Settings..., Check for updates now
        // (separators are passed over).
        const int downs = step == "settings" ? 4 : 5;
        for (int i = 0; i < downs; ++i) Key(options, VK_DOWN);
        Key(options, VK_RETURN);
        return step == "updates" || WaitForWindow(SettingsCaption) ? 0 : 1;
    }
    if (step == "answer" && argc > 2) {
        const std::string button = argv[2];
        const WPARAM id = button == "yes" ? IDYES : button == "no" ? IDNO : button == "cancel" ? IDCANCEL : IDOK;
        for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(50)) {
            if (HWND box = FindWindowA("#32770", nullptr); box && IsWindowVisible(box)) {
                PostMessageA(box, WM_COMMAND, id, 0);
                return 0;
            }
        }
        std::fprintf(stderr, "manager_driver: no message box\n");
        return 1;
    }
    HWND dialog = WaitForWindow(SettingsCaption);
    HWND host = Child(dialog, "Edit");
    if (!host) return 1;
    if (step == "host" && argc > 2) {
        for (const char* c = argv[2]; *c; ++c) PostMessageA(host, WM_CHAR, static_cast<unsigned char>(*c), 1);
    } else if (step == "clear") {
        PostMessageA(host, EM_SETSEL, 0, -1);
        PostMessageA(host, WM_CLEAR, 0, 0);
    } else if (step == "cancel") {
        Key(host, VK_ESCAPE);
    } else {
        std::fprintf(stderr, "usage: manager_driver settings | host TEXT | clear | cancel | updates | answer BUTTON\n");
        return 2;
    }
    Sleep(200);
    return 0;
}
