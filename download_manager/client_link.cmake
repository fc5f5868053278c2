# Client link: the portable record layout, and the Windows message link over it.
add_library(dm_link_record STATIC ${CMAKE_CURRENT_LIST_DIR}/link_record.cpp)
vex_add_gtest(link_record_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_record_test.cpp LIBS dm_link_record)

if(WIN32)
  add_library(dm_client_link STATIC ${CMAKE_CURRENT_LIST_DIR}/client_link.cpp)
  target_link_libraries(dm_client_link PUBLIC dm_link_record platform_registry user32)

  add_executable(link_manager_host ${CMAKE_CURRENT_LIST_DIR}/link_manager_host/main.cpp)
  target_link_libraries(link_manager_host PRIVATE dm_client_link)

  vex_add_gtest(client_link_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/client_link_test.cpp
                LIBS dm_client_link platform_module)
  add_dependencies(client_link_test download_client link_manager_host)
endif()
