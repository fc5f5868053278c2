# Portable bitmap code: formats, stream reading, RLE, frame geometry and pixel operations.
add_library(controls_dibformat STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DIBFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DIBFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelOps.cpp)
target_link_libraries(controls_dibformat PUBLIC platform_streams quick_controls_core)

vex_add_gtest(dibformat_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DIBFormat_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PixelOps_test.cpp
  LIBS controls_dibformat)

if(NOT WIN32)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(pixelops_bench ${CMAKE_CURRENT_LIST_DIR}/PixelOps_bench.cpp)
    target_link_libraries(pixelops_bench PRIVATE controls_dibformat benchmark::benchmark)
  endif()
  option(VEX_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
  if(VEX_FUZZ)
    add_executable(dibstream_fuzz ${CMAKE_CURRENT_LIST_DIR}/DIBStream_fuzz.cpp)
    target_compile_options(dibstream_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_libraries(dibstream_fuzz PRIVATE controls_dibformat -fsanitize=fuzzer)
  endif()
endif()
