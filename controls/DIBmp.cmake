# Bitmaps, frame strips, palettes and the scratch image (Windows), one job per file
# behind controls/DIBmp.h.
if(WIN32)
  add_library(controls_dibmp STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DIBmp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DIBSharedImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DIB.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DIBLoaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DIBmpFrames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DIBPalettes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DIBScratch.cpp)
  target_link_libraries(controls_dibmp PUBLIC controls_dibformat platform_graphics vex_canvas gdi32 user32)
  vex_add_gtest(dibmp_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/DIBmp_test.cpp LIBS controls_dibmp)
endif()
