# The window-class layer, one class family per file behind platform/controls.h.
if(WIN32)
  add_library(vex_controls STATIC
    ${CMAKE_CURRENT_LIST_DIR}/control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win_control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_proc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/application.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hint_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen.cpp)
  target_link_libraries(vex_controls PUBLIC vex_canvas platform_module user32 gdi32)
endif()

if(WIN32)
  vex_add_gtest(controls_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_test.cpp LIBS vex_controls)
endif()

if(WIN32)
  vex_add_gtest(focus_hint_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/focus_hint_test.cpp LIBS vex_controls)
endif()
