if(WIN32)
  add_library(quick_controls STATIC ${CMAKE_CURRENT_LIST_DIR}/QuickControls.cpp)
  target_link_libraries(quick_controls PUBLIC quick_controls_core vex_controls vex_string_list
                        platform_registry platform_module controls_dibmp shell32)
  # The cursors belong to the module that uses the controls, so every program or
  # library linking this compiles the resource script itself.
  target_sources(quick_controls INTERFACE ${CMAKE_CURRENT_LIST_DIR}/QuickControls.rc)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/QuickControls.rc APPEND PROPERTY
               OBJECT_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/cursors/seldown.cur
               ${CMAKE_CURRENT_LIST_DIR}/cursors/selupdown.cur ${CMAKE_CURRENT_LIST_DIR}/cursors/selup.cur)
  vex_add_gtest(QuickControls_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickControls_test.cpp LIBS quick_controls)
endif()
