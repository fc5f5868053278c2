# The track slider; its ticks and the number bar's smoothing are portable.
add_library(quick_slider_model STATIC ${CMAKE_CURRENT_LIST_DIR}/SliderModel.cpp)
target_link_libraries(quick_slider_model PUBLIC quick_controls_core)
vex_add_gtest(SliderModel_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/SliderModel_test.cpp LIBS quick_slider_model)
if(WIN32)
  add_library(quick_slider STATIC ${CMAKE_CURRENT_LIST_DIR}/Slider.cpp)
  target_link_libraries(quick_slider PUBLIC quick_controls quick_btnframes controls_bmplists vex_quick_timers
                        quick_slider_model)
  vex_add_gtest(Slider_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/Slider_test.cpp LIBS quick_slider)
  # A benchmark, run by hand under Wine; never a test.
  add_executable(slider_bench ${CMAKE_CURRENT_LIST_DIR}/Slider_bench.cpp)
  target_link_libraries(slider_bench PRIVATE quick_slider)
endif()
