add_library(brevant_dsp STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dsp_layer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_cpu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_vector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_fft_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_split_radix.cpp)

vex_add_gtest(dsp_layer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/dsp_layer_test.cpp LIBS brevant_dsp)

if(NOT WIN32)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(dsp_bench ${CMAKE_CURRENT_LIST_DIR}/dsp_bench.cpp)
    target_link_libraries(dsp_bench PRIVATE brevant_onset brevant_dsp benchmark::benchmark)
  endif()
endif()
