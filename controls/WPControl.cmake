# The wallpaper panel and forms, and the caption bar that goes with them.
if(WIN32)
  add_library(quick_wp_controls STATIC ${CMAKE_CURRENT_LIST_DIR}/WPControl.cpp ${CMAKE_CURRENT_LIST_DIR}/NewCaption.cpp)
  target_link_libraries(quick_wp_controls PUBLIC quick_controls quick_btnframes controls_dibmp quick_wp_geometry)
  vex_add_gtest(WPControl_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/WPControl_test.cpp LIBS quick_wp_controls)
endif()
