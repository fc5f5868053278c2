# BoomforgeLive.dll: the plug-in front-end over the portable parameter model.
if(WIN32)
  add_library(dp_plugin STATIC
    ${CMAKE_CURRENT_LIST_DIR}/vector_binding.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_library.cpp
    ${CMAKE_CURRENT_LIST_DIR}/velvo_plug.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_plug.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SynthForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SynthRes.cpp)
  target_link_libraries(dp_plugin PUBLIC dp_param_model dp_voices vex_controls vex_quick_timers controls_bmplists quick_music_controls quick_popup
    quick_wheels quick_slider quick_btn quick_combo quick_name_edit quick_wp_controls ole32 uuid)

  add_library(BoomforgeLive SHARED ${CMAKE_CURRENT_LIST_DIR}/plug_entry.cpp)
  vex_windows_dll(BoomforgeLive ${CMAKE_CURRENT_LIST_DIR}/BoomforgeLive.def)
  target_link_libraries(BoomforgeLive PRIVATE dp_plugin)
  vex_check_exports(BoomforgeLive CreatePlugInstance)
endif()

if(WIN32)
  # Stand-ins for the engine library in tests: one that answers plainly and one without a factory.
  add_library(stand_in_engine SHARED ${CMAKE_CURRENT_LIST_DIR}/stand_in_engine/stand_in_engine.cpp)
  vex_windows_dll(stand_in_engine ${CMAKE_CURRENT_LIST_DIR}/stand_in_engine/stand_in_engine.def)
  add_library(stand_in_no_factory SHARED ${CMAKE_CURRENT_LIST_DIR}/stand_in_engine/no_factory.cpp)
  vex_windows_dll(stand_in_no_factory ${CMAKE_CURRENT_LIST_DIR}/stand_in_engine/no_factory.def)
  # An engine whose voices render known numbers and that keeps what reached it.
  add_library(constant_engine SHARED ${CMAKE_CURRENT_LIST_DIR}/stand_in_engine/constant_engine.cpp)
  vex_windows_dll(constant_engine ${CMAKE_CURRENT_LIST_DIR}/stand_in_engine/constant_engine.def)

  # A vector library that lacks only the last name of the binding.
  file(STRINGS ${CMAKE_SOURCE_DIR}/companions/sigpack/SIGPACK.def _short_def)
  list(POP_BACK _short_def)
  list(JOIN _short_def "\n" _short_text)
  string(REPLACE "LIBRARY SIGPACK" "LIBRARY SIGPACK_short" _short_text "${_short_text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/SIGPACK_short.def.tmp "${_short_text}\n")
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/SIGPACK_short.def.tmp ${CMAKE_CURRENT_BINARY_DIR}/SIGPACK_short.def COPYONLY)
  add_library(SIGPACK_short SHARED ${CMAKE_SOURCE_DIR}/companions/sigpack/sigpack.cpp)
  vex_windows_dll(SIGPACK_short ${CMAKE_CURRENT_BINARY_DIR}/SIGPACK_short.def)

  # The plug-in with test-only entries that reach the keyboard menu without the editor.
  add_library(BoomforgeLive_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/plug_entry.cpp ${CMAKE_CURRENT_LIST_DIR}/patch_probe.cpp)
  vex_windows_dll(BoomforgeLive_probe ${CMAKE_CURRENT_LIST_DIR}/BoomforgeLive_probe.def)
  target_link_libraries(BoomforgeLive_probe PRIVATE dp_plugin)
  vex_add_gtest(patch_banks_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/patch_banks_test.cpp LIBS velvo_host_core dp_param_model)
  add_dependencies(patch_banks_test BoomforgeLive_probe SIGPACK stand_in_engine)

  vex_add_gtest(plugin_host_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugin_host_test.cpp LIBS velvo_host_core dp_param_model)
  add_dependencies(plugin_host_test BoomforgeLive SIGPACK SIGPACK_short stand_in_engine stand_in_no_factory velvo_host)

  vex_add_gtest(voices_host_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/voices_host_test.cpp LIBS velvo_host_core dp_param_model)
  add_dependencies(voices_host_test BoomforgeLive SIGPACK constant_engine)
endif()

if(WIN32)
  vex_add_gtest(editor_host_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_host_test.cpp
                LIBS velvo_host_core velvo_host_editor dp_param_model platform_png_writer)
  add_dependencies(editor_host_test BoomforgeLive SIGPACK stand_in_engine)
  vex_add_gtest(editor_form_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_form_test.cpp
                LIBS dp_plugin velvo_host_core platform_png_writer)
  add_dependencies(editor_form_test SIGPACK stand_in_engine)
endif()
