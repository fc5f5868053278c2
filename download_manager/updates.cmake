# The update check on the window's side.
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

if(WIN32)
  # A later version of the program, packaged by the update test.
  add_executable(VexDownloadManager_next WIN32 ${CMAKE_CURRENT_LIST_DIR}/program/main.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/program/VexDownloadManager.rc)
  target_link_libraries(VexDownloadManager_next PRIVATE dm_main_window quick_popup_prop)
  target_compile_definitions(VexDownloadManager_next PRIVATE VEX_NEXT_VERSION)
  set_target_properties(VexDownloadManager_next PROPERTIES OUTPUT_NAME VexDownloadManager
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/next_version)
endif()

if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  # Needs the loopback server that the engine's test script starts, so it runs as one test.
  add_executable(update_e2e_test ${CMAKE_CURRENT_LIST_DIR}/update_e2e_test.cpp)
  target_link_libraries(update_e2e_test PRIVATE dm_client_link dm_settings platform_crypto platform_version_info
                        platform_registry platform_module versions_signing z GTest::gtest GTest::gtest_main)
  add_dependencies(update_e2e_test VexDownloadManager VexDownloadManager_next VexDownload vexinstaller download_client)
  vex_add_test(NAME update_e2e
               COMMAND sh ${CMAKE_SOURCE_DIR}/companions/download_engine/serve_test.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                       $<TARGET_FILE:update_e2e_test>)
  set_tests_properties(update_e2e PROPERTIES TIMEOUT 300 RESOURCE_LOCK display)
endif()
