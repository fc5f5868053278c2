# Shared by the two Windows toolchain files; each sets vex_mingw_triple and the processor first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${vex_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vex_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${vex_mingw_triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${vex_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static runtime: no libstdc++/libgcc/winpthread DLL ships beside the binaries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
