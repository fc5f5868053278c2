// The plug-in library's one export and its load and unload.
#include <windows.h>

#include "drum_plugin/SynthRes.h"
#include "drum_plugin/engine_library.h"
#include "drum_plugin/test_plug.h"
#include "drum_plugin/vector_binding.h"
#include "platform/module.h"

namespace {

std::string gPluginFolder;

std::string FolderOfModule(HMODULE module) {
    char path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    if (n == 0 || n >= sizeof path) return std::string();
    std::string p(path, n);
    size_t cut = p.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

}  // namespace

const std::string& PluginFolder() { return gPluginFolder; }

// A creation that cannot finish is undone and told to the host as one error hint text
// ("CreatePlugInstance: <why>"); the host then gets no instance.
extern "C" TVelvoPlug* VELVO_CALL CreatePlugInstance(TVelvoHost* host, int32_t tag) {
    if (!host || !host->Ops) return nullptr;
    try {
        return new TTestPlug(host, tag);
    } catch (const std::exception& e) {
        try {
            std::string text = std::string(kVelvoErrorMarker) + "CreatePlugInstance: " + e.what();
            host->Ops->ShowHintText(host, tag, text.c_str());
        } catch (...) {}
    } catch (...) {}
    return nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            // Number texts are formatted in the C locale ("." as separator), which this
            // library's own run-time keeps whatever the host sets in its own.
            DisableThreadLibraryCalls(instance);
            gPluginFolder = FolderOfModule(instance);
            break;
        case DLL_PROCESS_DETACH:
            // At process exit the libraries may be gone already: only an unload gives them back.
            if (!reserved) {
                Application().SetHandle(nullptr);
                FreeSynthRes();
                ReleaseVectorLibrary();
                UnloadEngineLibrary();
            }
            break;
    }
    return TRUE;
}
