# The piano keyboard control.
if(WIN32)
  add_library(quick_music_controls STATIC ${CMAKE_CURRENT_LIST_DIR}/MusicControls.cpp)
  target_link_libraries(quick_music_controls PUBLIC quick_controls quick_btnframes controls_bmplists vex_quick_lists
                        quick_kb_layout)
  vex_add_gtest(MusicControls_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/MusicControls_test.cpp
                LIBS quick_music_controls)
endif()

if(WIN32)
  # Run by hand under Wine: build/win32/wine-run build/win32/bin/keyboard_bench.exe
  add_executable(keyboard_bench ${CMAKE_CURRENT_LIST_DIR}/MusicControls_bench.cpp)
  target_link_libraries(keyboard_bench PRIVATE quick_music_controls)
endif()
