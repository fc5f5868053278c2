#pragma once
// The process-wide binding of the vector library SIGPACK.dll: loaded once, from the folder
// the host names, with every one of its 214 functions resolved in a fixed order. The plug-in's
// own operations call none of them; the engine library uses the same library by itself.
#include <windows.h>

#include <string>

constexpr int kVectorNameCount = 214;
extern const char* const kVectorNames[kVectorNameCount];

// true when the library is bound (now or before). A missing library or name leaves it
// released and the table unusable; nothing is shown.
bool BindVectorLibrary(const std::string& path);
// Releases the library; the next BindVectorLibrary loads it again.
void ReleaseVectorLibrary();
// The loaded library, or nullptr.
HMODULE VectorLibrary();
// Resolved functions in binding order (entries may be set after a failed binding; unused then).
FARPROC VectorFunction(int i);
