# Works a running download manager's window for the demo's pictures.
if(WIN32)
  add_executable(manager_driver ${CMAKE_CURRENT_LIST_DIR}/manager_driver/manager_driver.cpp)
endif()
