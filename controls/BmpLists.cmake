# The shared bitmap strip component (Windows).
if(WIN32)
  add_library(controls_bmplists STATIC ${CMAKE_CURRENT_LIST_DIR}/BmpLists.cpp)
  target_link_libraries(controls_bmplists PUBLIC controls_dibmp)
  vex_add_gtest(bmplists_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/BmpLists_test.cpp LIBS controls_bmplists)
endif()
