# The combo box and the name dialog it renames through.
if(WIN32)
  add_library(quick_name_edit STATIC ${CMAKE_CURRENT_LIST_DIR}/NameEdit.cpp)
  target_link_libraries(quick_name_edit PUBLIC quick_wp_controls quick_btn quick_popup_model vex_std_controls)
  add_library(quick_combo STATIC ${CMAKE_CURRENT_LIST_DIR}/CommonQuickControls2.cpp)
  target_link_libraries(quick_combo PUBLIC quick_btn quick_popup quick_name_edit vex_string_list)
  vex_add_gtest(CommonQuickControls2_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommonQuickControls2_test.cpp
                LIBS quick_combo)
endif()
