# The system's standard controls, list view, popup menus, timer, message boxes and
# clipboard, behind platform/std_controls.h, list_view.h, menus.h, timer.h,
# message_dlg.h and clipboard.h.
if(WIN32)
  add_library(vex_std_controls STATIC
    ${CMAKE_CURRENT_LIST_DIR}/std_control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/label.cpp
    ${CMAKE_CURRENT_LIST_DIR}/button.cpp
    ${CMAKE_CURRENT_LIST_DIR}/edit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/progress_bar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/status_bar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/timer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/message_dlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clipboard.cpp)
  target_link_libraries(vex_std_controls PUBLIC vex_controls comctl32 user32 gdi32)

  # The test program carries the manifest, so the controls under test are version 6.
  vex_add_gtest(std_controls_test DISPLAY SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/std_controls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/common_controls.rc
    LIBS vex_std_controls windowscodecs ole32 uuid)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/common_controls.rc APPEND PROPERTY
               OBJECT_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/common_controls.manifest)
endif()
