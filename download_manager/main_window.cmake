# The main window over its portable logic, and the program VexDownloadManager.exe.
if(WIN32)
  add_library(dm_main_window STATIC ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp)
  target_link_libraries(dm_main_window PUBLIC dm_main_window_model dm_client_link dm_download_engine
                        dm_download_store dm_settings_registry dm_error_reply dm_formatting dm_options_dialog dm_updates vex_std_controls
                        platform_data_protection platform_version_info platform_registry platform_module)

  add_executable(VexDownloadManager WIN32 ${CMAKE_CURRENT_LIST_DIR}/program/main.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/program/VexDownloadManager.rc)
  target_link_libraries(VexDownloadManager PRIVATE dm_main_window quick_popup_prop)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/program/VexDownloadManager.rc APPEND PROPERTY
               OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/platform/common_controls.manifest)

  # The program beside the stand-in engine, for tests that run it as a process.
  add_custom_command(TARGET VexDownloadManager POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/manager_with_test_engine
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:VexDownloadManager>
            ${CMAKE_BINARY_DIR}/bin/manager_with_test_engine/VexDownloadManager.exe)
  add_custom_command(TARGET test_engine POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/manager_with_test_engine
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:test_engine>
            ${CMAKE_BINARY_DIR}/bin/manager_with_test_engine/VexDownload.dll)

  vex_add_gtest(main_window_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/program/VexDownloadManager.rc LIBS dm_main_window)
  add_dependencies(main_window_test test_engine download_client VexDownloadManager)
endif()

if(WIN32)
  add_executable(main_window_bench ${CMAKE_CURRENT_LIST_DIR}/main_window_bench.cpp)
  target_link_libraries(main_window_bench PRIVATE dm_main_window)
  add_dependencies(main_window_bench test_engine)
endif()

if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  # Needs the loopback server that the engine's test script starts, so it runs as one test.
  add_executable(main_window_http_test ${CMAKE_CURRENT_LIST_DIR}/main_window_http_test.cpp)
  target_link_libraries(main_window_http_test PRIVATE dm_main_window GTest::gtest GTest::gtest_main)
  add_dependencies(main_window_http_test VexDownload download_client)
  vex_add_test(NAME main_window_http
               COMMAND sh ${CMAKE_SOURCE_DIR}/companions/download_engine/serve_test.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                       $<TARGET_FILE:main_window_http_test>)
  set_tests_properties(main_window_http PROPERTIES TIMEOUT 300 RESOURCE_LOCK display)
endif()
