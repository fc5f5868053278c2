if(WIN32)
  add_library(platform_module STATIC ${CMAKE_CURRENT_LIST_DIR}/module.cpp)
  vex_add_gtest(module_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/module_test.cpp LIBS platform_module)
endif()
