/*
 * Loads the engine library from the folder on first use and keeps its module and its
 * CreatePlugInstance factory in process globals. A failed load leaves the module null, so the next
 * call tries again. A loaded library without the factory keeps answering NoFactory.
 * UnloadEngineLibrary frees the module and clears both globals, so the next load starts over.
 */
#include "drum_plugin/engine_library.h"

#include <windows.h>

const char* const kEngineLibraryName = "Boomforge_Eng.dll";

namespace {

HMODULE gEngine = nullptr;
TCreatePlugInstance gFactory = nullptr;

}  // namespace

TEngineLoad LoadEngineLibrary(const std::string& folder, TCreatePlugInstance& factory) {
    if (!gEngine) {
        // A missing file is our report to give, not a system dialog in the host's face.
        UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        gEngine = LoadLibraryA((folder + kEngineLibraryName).c_str());
        SetErrorMode(oldMode);
        if (!gEngine) return TEngineLoad::NoLibrary;
        gFactory = reinterpret_cast<TCreatePlugInstance>(
            reinterpret_cast<void*>(GetProcAddress(gEngine, "CreatePlugInstance")));
    }
    factory = gFactory;
    return gFactory ? TEngineLoad::Loaded : TEngineLoad::NoFactory;
}

void UnloadEngineLibrary() {
    if (gEngine) FreeLibrary(gEngine);
    gEngine = nullptr;
    gFactory = nullptr;
}
