if(WIN32)
  add_library(platform_data_protection STATIC ${CMAKE_CURRENT_LIST_DIR}/data_protection.cpp)
  target_link_libraries(platform_data_protection PUBLIC crypt32)
  vex_add_gtest(data_protection_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_protection_test.cpp
                LIBS platform_data_protection)
endif()
