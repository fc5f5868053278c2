/*
 * Finds the module holding this code by asking which module contains a function's address, and
 * finds the program's folder by cutting the running program's path after its last slash.
 */
#include "platform/module.h"

#include <vector>

HMODULE CodeModule() {
    // This function's own address lies in the module that links it.
    static const HMODULE module = [] {
        HMODULE m = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&CodeModule), &m);
        // The unchanged-refcount flag adds no reference, so nothing has to free the handle; if the
        // lookup fails, the program's own handle is used.
        return m ? m : GetModuleHandleA(nullptr);
    }();
    return module;
}

std::string ProgramFolder() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::string();
        if (n < path.size()) {
            std::string p(path.data(), n);
            size_t cut = p.find_last_of("\\/");
            // C:\App\x.exe gives C:\App\.
            return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
        }
        // A result equal to the buffer size means the path was cut short, so the buffer doubles
        // (260, 520, ...) and the call repeats.
        path.resize(path.size() * 2);
    }
}
