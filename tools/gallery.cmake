if(WIN32)
  add_executable(gallery WIN32 ${CMAKE_CURRENT_LIST_DIR}/gallery/gallery.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/gallery/slider_page.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/gallery/keyboard_page.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/gallery/forms_page.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/gallery/button_page.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/gallery/menus_page.cpp)
  target_link_libraries(gallery PRIVATE quick_common_controls quick_wheels quick_btnframes controls_dibmp quick_slider
                        quick_numb
                        quick_music_controls
                        quick_wp_controls
                        quick_btn
                        quick_combo
                        platform_png_writer)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    vex_add_test(NAME gallery.png
                 COMMAND ${CMAKE_CURRENT_LIST_DIR}/gallery/check_png.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                         $<TARGET_FILE:gallery> ${CMAKE_BINARY_DIR}/gallery-test.png 860 580)
    vex_add_test(NAME gallery-wheels.png
                 COMMAND ${CMAKE_CURRENT_LIST_DIR}/gallery/check_png.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                         $<TARGET_FILE:gallery> ${CMAKE_BINARY_DIR}/gallery-wheels-test.png 860 470 --page wheels)
    vex_add_test(NAME gallery-sliders.png
                 COMMAND ${CMAKE_CURRENT_LIST_DIR}/gallery/check_png.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                         $<TARGET_FILE:gallery> ${CMAKE_BINARY_DIR}/gallery-sliders-test.png 860 400 --page sliders)
    set_tests_properties(gallery-sliders.png PROPERTIES RESOURCE_LOCK display)
    vex_add_test(NAME gallery-buttons.png
                 COMMAND ${CMAKE_CURRENT_LIST_DIR}/gallery/check_png.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                         $<TARGET_FILE:gallery> ${CMAKE_BINARY_DIR}/gallery-buttons-test.png 860 470 --page buttons)
    set_tests_properties(gallery-buttons.png PROPERTIES RESOURCE_LOCK display)
    vex_add_test(NAME gallery-keyboard.png
                 COMMAND ${CMAKE_CURRENT_LIST_DIR}/gallery/check_png.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                         $<TARGET_FILE:gallery> ${CMAKE_BINARY_DIR}/gallery-keyboard-test.png 860 380 --page keyboard)
    vex_add_test(NAME gallery-forms.png
                 COMMAND ${CMAKE_CURRENT_LIST_DIR}/gallery/check_png.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                         $<TARGET_FILE:gallery> ${CMAKE_BINARY_DIR}/gallery-forms-test.png 860 360 --page forms)
    # Its picture is taken from the screen.
    set_tests_properties(gallery-forms.png PROPERTIES RESOURCE_LOCK display)
    vex_add_test(NAME gallery-menus.png
                 COMMAND ${CMAKE_CURRENT_LIST_DIR}/gallery/check_png.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                         $<TARGET_FILE:gallery> ${CMAKE_BINARY_DIR}/gallery-menus-test.png 860 420 --page menus)
    set_tests_properties(gallery-menus.png PROPERTIES RESOURCE_LOCK display)
  endif()
endif()
