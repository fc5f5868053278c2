# Graphic base, shared images, pictures with their loader registry, and PNG decoding.
if(WIN32)
  add_library(platform_graphics STATIC ${CMAKE_CURRENT_LIST_DIR}/graphics.cpp)
  target_link_libraries(platform_graphics PUBLIC platform_streams vex_canvas windowscodecs ole32 uuid gdi32)
  vex_add_gtest(graphics_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphics_test.cpp LIBS platform_graphics)
endif()
