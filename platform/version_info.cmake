if(WIN32)
  add_library(platform_version_info STATIC ${CMAKE_CURRENT_LIST_DIR}/version_info.cpp)
  target_link_libraries(platform_version_info PUBLIC version)
  vex_add_gtest(version_info_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/version_info_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/version_info_test.rc LIBS platform_version_info platform_module)
endif()
