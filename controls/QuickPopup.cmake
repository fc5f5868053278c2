# The library's own popup menus; the rules of layout, keys, accelerators and colours are portable.
add_library(quick_popup_model STATIC ${CMAKE_CURRENT_LIST_DIR}/QuickPopupModel.cpp)
target_link_libraries(quick_popup_model PUBLIC quick_controls_core quick_btn_model)
vex_add_gtest(QuickPopupModel_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickPopupModel_test.cpp LIBS quick_popup_model)
if(WIN32)
  # The property record on its own: the download manager links only this.
  add_library(quick_popup_prop STATIC ${CMAKE_CURRENT_LIST_DIR}/QuickPopupProp.cpp)
  target_link_libraries(quick_popup_prop PUBLIC quick_popup_model vex_canvas)
  add_library(quick_popup STATIC ${CMAKE_CURRENT_LIST_DIR}/QuickPopup.cpp ${CMAKE_CURRENT_LIST_DIR}/QuickPopupWindow.cpp)
  target_link_libraries(quick_popup PUBLIC quick_popup_prop quick_numb quick_wp_controls quick_btnframes vex_quick_lists vex_std_controls)
  vex_add_gtest(QuickPopup_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickPopup_test.cpp LIBS quick_popup)
endif()
