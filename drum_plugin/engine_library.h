#pragma once
// The synthesis engine library Boomforge_Eng.dll: loaded once per process from the plug-in's
// folder and held until the plug-in library unloads. Its engine objects are Velvo plug-ins.
#include <string>

#include "drum_plugin/velvo.h"

enum class TEngineLoad { Loaded, NoLibrary, NoFactory };

// Loads the library and finds its factory once; later calls answer what the first found.
TEngineLoad LoadEngineLibrary(const std::string& folder, TCreatePlugInstance& factory);
void UnloadEngineLibrary();

extern const char* const kEngineLibraryName;
