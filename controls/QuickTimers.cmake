if(WIN32)
  add_library(vex_quick_timers STATIC ${CMAKE_CURRENT_LIST_DIR}/QuickTimers.cpp)
  target_link_libraries(vex_quick_timers PUBLIC vex_quick_lists platform_module winmm user32)

  vex_add_gtest(QuickTimers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickTimers_test.cpp LIBS vex_quick_timers)
endif()
