if(WIN32)
  add_executable(window_shot ${CMAKE_CURRENT_LIST_DIR}/window_shot/window_shot.cpp)
  target_link_libraries(window_shot PRIVATE platform_png_writer)
endif()
