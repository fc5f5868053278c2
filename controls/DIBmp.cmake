# Bitmaps, frame strips, palettes and the scratch image (Windows).
if(WIN32)
  add_library(controls_dibmp STATIC ${CMAKE_CURRENT_LIST_DIR}/DIBmp.cpp)
  target_link_libraries(controls_dibmp PUBLIC controls_dibformat platform_graphics vex_canvas gdi32 user32)
  vex_add_gtest(dibmp_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/DIBmp_test.cpp LIBS controls_dibmp)
endif()
