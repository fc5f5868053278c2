# velvo_host.exe, the command-line host of Velvo plug-ins, over a host core the tests share.
# What it plays (note lists, pattern files, MIDI files) and the WAV writer are portable.
add_library(velvo_host_events STATIC ${CMAKE_CURRENT_LIST_DIR}/host/note_events.cpp
            ${CMAKE_CURRENT_LIST_DIR}/host/wav_file.cpp)
vex_add_gtest(note_events_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/note_events_test.cpp LIBS velvo_host_events)

if(WIN32)
  add_library(velvo_host_core STATIC ${CMAKE_CURRENT_LIST_DIR}/host/host_core.cpp
              ${CMAKE_CURRENT_LIST_DIR}/host/player.cpp)
  target_link_libraries(velvo_host_core PUBLIC velvo_host_events platform_module ole32 uuid user32)

  # Shows and drives a plug-in's editor in the host's window, for velvo_host and the editor's tests.
  add_library(velvo_host_editor STATIC ${CMAKE_CURRENT_LIST_DIR}/host/editor_driver.cpp)
  target_link_libraries(velvo_host_editor PUBLIC velvo_host_core platform_png_writer user32)

  add_executable(velvo_host ${CMAKE_CURRENT_LIST_DIR}/host/main.cpp ${CMAKE_CURRENT_LIST_DIR}/host/play_commands.cpp)
  target_link_libraries(velvo_host PRIVATE velvo_host_core velvo_host_editor)
endif()

if(WIN32)
  vex_add_test(NAME velvo_host.cli COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/host/host_cli_test.sh
               ${CMAKE_CROSSCOMPILING_EMULATOR} ${CMAKE_BINARY_DIR}/bin)
endif()
