# The piano keyboard's geometry is portable.
add_library(quick_kb_layout STATIC ${CMAKE_CURRENT_LIST_DIR}/KbLayout.cpp)
target_link_libraries(quick_kb_layout PUBLIC quick_slider_model)
vex_add_gtest(KbLayout_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/KbLayout_test.cpp LIBS quick_kb_layout)
