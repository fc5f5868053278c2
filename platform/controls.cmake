if(WIN32)
  add_library(vex_controls STATIC ${CMAKE_CURRENT_LIST_DIR}/controls.cpp)
  target_include_directories(vex_controls PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(vex_controls PUBLIC vex_canvas user32 gdi32)
endif()

# vex_add_display_gtest(<target> SOURCES ... LIBS ...): like vex_add_gtest, for tests
# that use the shared display's cursor, capture or screen pixels; they never overlap.
function(vex_add_display_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(props TIMEOUT 120 RESOURCE_LOCK display)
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

if(WIN32)
  vex_add_display_gtest(controls_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_test.cpp LIBS vex_controls)
endif()
