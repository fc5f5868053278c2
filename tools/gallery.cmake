if(WIN32)
  add_executable(gallery WIN32 ${CMAKE_CURRENT_LIST_DIR}/gallery/gallery.cpp)
  target_link_libraries(gallery PRIVATE quick_common_controls quick_wheels quick_btnframes controls_dibmp
                        platform_png_writer)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    vex_add_test(NAME gallery.png
                 COMMAND ${CMAKE_CURRENT_LIST_DIR}/gallery/check_png.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                         $<TARGET_FILE:gallery> ${CMAKE_BINARY_DIR}/gallery-test.png 860 580)
    vex_add_test(NAME gallery-wheels.png
                 COMMAND ${CMAKE_CURRENT_LIST_DIR}/gallery/check_png.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                         $<TARGET_FILE:gallery> ${CMAKE_BINARY_DIR}/gallery-wheels-test.png 860 470 --page wheels)
  endif()
endif()
