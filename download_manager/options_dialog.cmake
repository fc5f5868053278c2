# The settings dialog of the download manager.
if(WIN32)
  add_library(dm_options_dialog STATIC ${CMAKE_CURRENT_LIST_DIR}/options_dialog.cpp)
  target_link_libraries(dm_options_dialog PUBLIC vex_std_controls)

  vex_add_gtest(options_dialog_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_dialog_test.cpp
                ${CMAKE_SOURCE_DIR}/platform/common_controls.rc LIBS dm_options_dialog)
endif()
