#pragma once
// Where the running code lives: its own module, and the program's folder.
#include <windows.h>

#include <string>

// The module (program or library) that holds this code. Window classes and
// resources belong to it, not to the program: a plug-in library may be unloaded
// and loaded again, and a class left behind would send messages to code that is gone.
HMODULE CodeModule();

// The folder of the running program, ending in a backslash; empty when the system
// cannot say.
std::string ProgramFolder();
