if(WIN32)
  add_executable(download_client ${CMAKE_CURRENT_LIST_DIR}/download_client/main.cpp)
  target_link_libraries(download_client PRIVATE dm_client_link)
endif()

# With a 32-bit tree beside it that this machine can run, its client drives this tree's manager
# side: the two ends of the link need not share a bitness.
set(VEX_WIN32_BIN "" CACHE PATH "bin folder of a built 32-bit tree, for the cross-bitness link test")
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8 AND VEX_WIN32_BIN)
  vex_add_test(NAME download_client.cross_bitness
               COMMAND ${CMAKE_CURRENT_LIST_DIR}/download_client/cross_bitness_test.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                       ${VEX_WIN32_BIN}/download_client.exe $<TARGET_FILE:link_manager_host>)
endif()
