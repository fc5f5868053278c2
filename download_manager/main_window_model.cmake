# The main window's logic behind view, engine, file and clock seams; portable, so it is tested natively.
add_library(dm_main_window_model STATIC ${CMAKE_CURRENT_LIST_DIR}/main_window_model.cpp)
target_link_libraries(dm_main_window_model PUBLIC dm_download_list dm_settings dm_formatting
                      PRIVATE dm_speed_meter dm_error_reply dm_url_secret)
vex_add_gtest(main_window_model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_model_test.cpp
              LIBS dm_main_window_model)

if(NOT WIN32)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(main_window_model_bench ${CMAKE_CURRENT_LIST_DIR}/main_window_model_bench.cpp)
    target_link_libraries(main_window_model_bench PRIVATE dm_main_window_model benchmark::benchmark)
  endif()
endif()
