# The download engine library VexDownload.dll: a portable zip reader, and the WinHTTP engine around it.
add_library(dl_zip STATIC ${CMAKE_CURRENT_LIST_DIR}/download_engine/zip_reader.cpp)
target_link_libraries(dl_zip PUBLIC z)
vex_add_gtest(zip_reader_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_engine/zip_reader_test.cpp LIBS dl_zip)

add_library(dl_http_rules STATIC ${CMAKE_CURRENT_LIST_DIR}/download_engine/http_rules.cpp)
vex_add_gtest(http_rules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_engine/http_rules_test.cpp LIBS dl_http_rules)

if(NOT WIN32)
  option(VEX_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
  if(VEX_FUZZ)
    # The reader is compiled into the fuzzer itself, so that its branches are instrumented.
    add_executable(zip_fuzz ${CMAKE_CURRENT_LIST_DIR}/download_engine/zip_fuzz.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/download_engine/zip_reader.cpp)
    target_compile_options(zip_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_libraries(zip_fuzz PRIVATE z -fsanitize=fuzzer)
  endif()
endif()

if(WIN32)
  # The archive read from a file and folder removal, shared with the installer program.
  add_library(dl_package_files STATIC ${CMAKE_CURRENT_LIST_DIR}/download_engine/package_files.cpp)
  target_link_libraries(dl_package_files PUBLIC dl_zip)

  add_library(VexDownload SHARED
    ${CMAKE_CURRENT_LIST_DIR}/download_engine/engine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/download_engine/transfer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/download_engine/install.cpp
    ${CMAKE_CURRENT_LIST_DIR}/download_engine/VexDownload.rc)
  vex_windows_dll(VexDownload ${CMAKE_CURRENT_LIST_DIR}/download_engine/VexDownload.def)
  target_link_libraries(VexDownload PRIVATE dl_package_files dl_http_rules platform_data_protection winhttp)
  vex_check_exports(VexDownload addinstance)

  vex_add_gtest(download_engine_lib_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_engine/engine_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/download_engine/install_test.cpp
                LIBS dm_download_engine version crypt32 ws2_32 z)
  add_dependencies(download_engine_lib_test VexDownload)

  add_executable(download_bench ${CMAKE_CURRENT_LIST_DIR}/download_engine/download_bench.cpp)
  target_link_libraries(download_bench PRIVATE dm_download_engine winhttp)
  add_dependencies(download_bench VexDownload)

  # Needs the loopback servers that the script starts, so it runs as one test.
  add_executable(download_engine_http_test ${CMAKE_CURRENT_LIST_DIR}/download_engine/http_test.cpp)
  target_link_libraries(download_engine_http_test PRIVATE dm_download_engine advapi32 crypt32 GTest::gtest GTest::gtest_main)
  add_dependencies(download_engine_http_test VexDownload)
  vex_add_test(NAME download_engine_http
               COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/download_engine/serve_test.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                       $<TARGET_FILE:download_engine_http_test>)
  set_tests_properties(download_engine_http PROPERTIES TIMEOUT 300)
endif()
