if(WIN32)
  add_executable(download_client ${CMAKE_CURRENT_LIST_DIR}/download_client/main.cpp)
  target_link_libraries(download_client PRIVATE dm_client_link)
endif()
