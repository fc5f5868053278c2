# The update check on the window's side, and the key its versions files are signed with.
add_library(dm_update_key STATIC ${CMAKE_CURRENT_LIST_DIR}/update_key.cpp)

if(WIN32)
  add_library(dm_updates STATIC ${CMAKE_CURRENT_LIST_DIR}/updates.cpp)
  target_link_libraries(dm_updates PUBLIC dm_update_rules dm_update_key dm_download_engine dm_settings dm_download_item
                        platform_crypto platform_version_info shell32)
endif()

if(WIN32)
  # Stands in for the installer: records how it was started.
  add_executable(args_recorder ${CMAKE_CURRENT_LIST_DIR}/test_engine/args_recorder.cpp)

  vex_add_gtest(updates_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/updates_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/program/VexDownloadManager.rc LIBS dm_main_window versions_signing)
  add_dependencies(updates_test test_engine args_recorder)
endif()
