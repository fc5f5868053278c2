# SIGPACK.dll, the vector library: one portable source, tested natively and under Wine.
add_library(sp_sigpack STATIC ${CMAKE_CURRENT_LIST_DIR}/sigpack/sigpack.cpp)
vex_add_gtest(sigpack_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sigpack/sigpack_test.cpp LIBS sp_sigpack)

if(WIN32)
  add_library(SIGPACK SHARED ${CMAKE_CURRENT_LIST_DIR}/sigpack/sigpack.cpp)
  vex_windows_dll(SIGPACK ${CMAKE_CURRENT_LIST_DIR}/sigpack/SIGPACK.def)
  # The export check takes its names from the .def file, which lists the binding's 214.
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/sigpack/SIGPACK.def _sp_lines REGEX "^  [A-Za-z]")
  set(_sp_names "")
  foreach(_l ${_sp_lines})
    string(REGEX REPLACE "^  ([A-Za-z0-9_]+).*" "\\1" _n "${_l}")
    list(APPEND _sp_names ${_n})
  endforeach()
  vex_check_exports(SIGPACK ${_sp_names})
endif()
