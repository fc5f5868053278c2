# brevant: the command-line analyser (native only; reads audio through libsndfile).
if(NOT WIN32 AND TARGET brevant_shared)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(brevant_sndfile REQUIRED IMPORTED_TARGET sndfile)

  add_library(brevant_cli_lib STATIC
    ${CMAKE_CURRENT_LIST_DIR}/brevant/state_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/brevant/svg_plot.cpp)

  add_executable(brevant ${CMAKE_CURRENT_LIST_DIR}/brevant/main.cpp)
  target_link_libraries(brevant PRIVATE brevant_cli_lib brevant_shared PkgConfig::brevant_sndfile)

  vex_add_gtest(brevant_cli_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/brevant/brevant_cli_test.cpp
                LIBS brevant_cli_lib PkgConfig::brevant_sndfile)
  target_compile_definitions(brevant_cli_test PRIVATE BREVANT_EXE="$<TARGET_FILE:brevant>")
  add_dependencies(brevant_cli_test brevant)
endif()

# Timed whole-library run; it counts heap calls by replacing malloc, which sanitizers forbid.
if(NOT WIN32 AND TARGET brevant_shared AND NOT VEX_SANITIZE)
  add_executable(brevant_bench ${CMAKE_CURRENT_LIST_DIR}/brevant/brevant_bench.cpp)
  target_link_libraries(brevant_bench PRIVATE brevant_shared PkgConfig::brevant_sndfile)
endif()
