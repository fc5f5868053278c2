if(WIN32)
  add_library(platform_registry STATIC ${CMAKE_CURRENT_LIST_DIR}/registry.cpp)
  target_link_libraries(platform_registry PUBLIC advapi32)

  vex_add_gtest(registry_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry_test.cpp LIBS platform_registry)
endif()
