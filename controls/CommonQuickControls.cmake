if(WIN32)
  add_library(quick_common_controls STATIC ${CMAKE_CURRENT_LIST_DIR}/CommonQuickControls.cpp)
  target_link_libraries(quick_common_controls PUBLIC quick_controls quick_btnframes)
  vex_add_gtest(CommonQuickControls_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommonQuickControls_test.cpp
                LIBS quick_common_controls)
endif()
