# 32-bit Windows: the target that today's hosts and clients load.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(vex_mingw_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
