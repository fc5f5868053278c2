# Build and test helpers shared by every module.
include(CTest)
include(GoogleTest)

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

if(CMAKE_CROSSCOMPILING)
  # Cross-built programs run through Wine, in a prefix that belongs to this build tree.
  set(VEX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VEX_WINEARCH win64)
    find_program(VEX_WINE NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
    find_program(VEX_WINE NAMES wine64)
  else()
    set(VEX_WINEARCH win32)
    find_program(VEX_WINE NAMES wine)
  endif()
  if(NOT VEX_WINE)
    message(WARNING "No ${VEX_WINEARCH} Wine loader found: the Windows tests of this tree cannot run")
    set(VEX_WINE wine)
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

  # One warm wineserver (and, without a display, one Xvfb) for the whole run.
  add_test(NAME wine.setup COMMAND ${CMAKE_BINARY_DIR}/wine-run --setup)
  add_test(NAME wine.cleanup COMMAND ${CMAKE_BINARY_DIR}/wine-run --cleanup)
  set_tests_properties(wine.setup PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine.cleanup PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120)
  set(VEX_TEST_FIXTURE wine)
endif()

# vex_add_gtest(<target> [DISPLAY] SOURCES <files...> [LIBS <libs...>])
# A GoogleTest program whose cases each become a CTest test (run under Wine when cross-built).
# DISPLAY: its cases use the shared display's cursor, capture or screen pixels, so none of
# them overlaps another such case.
function(vex_add_gtest target)
  cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(props TIMEOUT 120)
  if(ARG_DISPLAY)
    list(APPEND props RESOURCE_LOCK display)
  endif()
  if(VEX_TEST_FIXTURE)
    list(APPEND props FIXTURES_REQUIRED ${VEX_TEST_FIXTURE})
  endif()
  gtest_discover_tests(${target}
    TEST_PREFIX "${target}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES ${props})
endfunction()

# vex_add_test(NAME <name> COMMAND <cmd...>): a plain test; Windows programs run under Wine.
function(vex_add_test)
  cmake_parse_arguments(ARG "" "NAME" "COMMAND" ${ARGN})
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_COMMAND} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT 120)
  if(VEX_TEST_FIXTURE)
    set_tests_properties(${ARG_NAME} PROPERTIES FIXTURES_REQUIRED ${VEX_TEST_FIXTURE})
  endif()
endfunction()

# vex_windows_dll(<target> <def-file>): a DLL named exactly <target>.dll whose exports
# carry their plain names. The .def file maps each name to its decorated stdcall symbol
# ("CreateInstance = CreateInstance@4"); mark nothing __declspec(dllexport), or the
# decorated name is exported beside the plain one. x86_64 has one calling convention and
# no decoration, so there the aliases are dropped from a copy of the file.
function(vex_windows_dll target def_file)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${target})
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    file(READ ${def_file} def_text)
    string(REGEX REPLACE "[ \t]*=[ \t]*[A-Za-z_0-9]+@[0-9]+" "" def_text "${def_text}")
    get_filename_component(def_name ${def_file} NAME)
    set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${target}-${def_name})
    file(WRITE ${def_file}.tmp "${def_text}")
    configure_file(${def_file}.tmp ${def_file} COPYONLY)
  endif()
  target_sources(${target} PRIVATE ${def_file})
endfunction()

# vex_check_exports(<target> <name...>): the export table holds exactly these plain names.
function(vex_check_exports target)
  if(NOT WIN32)
    return()
  endif()
  add_test(NAME ${target}.exports
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-exports ${CMAKE_OBJDUMP} $<TARGET_FILE:${target}> ${ARGN})
endfunction()
