if(WIN32)
  add_library(dm_download_engine STATIC ${CMAKE_CURRENT_LIST_DIR}/download_engine.cpp)
  target_link_libraries(dm_download_engine PUBLIC platform_module)

  # A stand-in engine for the binding tests, placed as VexDownload.dll in a folder of its own
  # so that it never meets the real engine library of the build folder.
  add_library(test_engine SHARED ${CMAKE_CURRENT_LIST_DIR}/test_engine/test_engine.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/test_engine/test_engine.rc)
  vex_windows_dll(test_engine ${CMAKE_CURRENT_LIST_DIR}/test_engine/test_engine.def)
  vex_check_exports(test_engine addinstance engine_calls engine_next_without_table)
  add_custom_command(TARGET test_engine POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/test_engine
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:test_engine> ${CMAKE_BINARY_DIR}/bin/test_engine/VexDownload.dll)

  add_library(test_engine_no_export SHARED ${CMAKE_CURRENT_LIST_DIR}/test_engine/no_export.cpp)
  vex_windows_dll(test_engine_no_export ${CMAKE_CURRENT_LIST_DIR}/test_engine/no_export.def)
  add_custom_command(TARGET test_engine_no_export POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/test_engine_no_export
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:test_engine_no_export>
            ${CMAKE_BINARY_DIR}/bin/test_engine_no_export/VexDownload.dll)

  vex_add_gtest(download_engine_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_engine_test.cpp
                LIBS dm_download_engine)
  add_dependencies(download_engine_test test_engine test_engine_no_export)
endif()
