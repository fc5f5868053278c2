# The drum-synthesis engine: a portable core, tested natively, and Boomforge_Eng.dll over it.
add_library(de_drum_synth STATIC
  ${CMAKE_CURRENT_LIST_DIR}/drum_engine/drum_waves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drum_engine/drum_voice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drum_engine/drum_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drum_engine/vector_ops.cpp)

vex_add_gtest(drum_synth_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/drum_engine/drum_synth_test.cpp LIBS de_drum_synth dp_param_model)

if(NOT WIN32)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(drum_engine_bench ${CMAKE_CURRENT_LIST_DIR}/drum_engine/drum_engine_bench.cpp)
    target_link_libraries(drum_engine_bench PRIVATE de_drum_synth benchmark::benchmark)
  endif()
endif()

if(WIN32)
  add_library(Boomforge_Eng SHARED ${CMAKE_CURRENT_LIST_DIR}/drum_engine/engine_plug.cpp)
  vex_windows_dll(Boomforge_Eng ${CMAKE_CURRENT_LIST_DIR}/drum_engine/Boomforge_Eng.def)
  target_link_libraries(Boomforge_Eng PRIVATE de_drum_synth)
  vex_check_exports(Boomforge_Eng CreatePlugInstance)

  vex_add_gtest(drum_engine_dll_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/drum_engine/engine_dll_test.cpp)
  add_dependencies(drum_engine_dll_test Boomforge_Eng SIGPACK)
endif()
