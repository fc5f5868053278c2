# The library's own popup menus; the rules of layout, keys, accelerators and colours are portable.
add_library(quick_popup_model STATIC ${CMAKE_CURRENT_LIST_DIR}/QuickPopupModel.cpp)
target_link_libraries(quick_popup_model PUBLIC quick_controls_core quick_btn_model)
vex_add_gtest(QuickPopupModel_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickPopupModel_test.cpp LIBS quick_popup_model)
