if(WIN32)
  add_library(platform_png_writer STATIC ${CMAKE_CURRENT_LIST_DIR}/png_writer.cpp)
  target_link_libraries(platform_png_writer PUBLIC windowscodecs ole32 uuid gdi32 user32)
endif()
