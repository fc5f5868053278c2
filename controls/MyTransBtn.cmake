# The windowless button; its frame, placement, effect and accelerator rules are portable.
add_library(quick_btn_model STATIC ${CMAKE_CURRENT_LIST_DIR}/QuickBtnModel.cpp)
target_link_libraries(quick_btn_model PUBLIC quick_controls_core)
vex_add_gtest(QuickBtnModel_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickBtnModel_test.cpp LIBS quick_btn_model)
if(WIN32)
  add_library(quick_btn STATIC ${CMAKE_CURRENT_LIST_DIR}/MyTransBtn.cpp)
  target_link_libraries(quick_btn PUBLIC quick_common_controls quick_btnframes controls_bmplists vex_quick_timers
                        quick_btn_model)
  vex_add_gtest(MyTransBtn_test DISPLAY SOURCES ${CMAKE_CURRENT_LIST_DIR}/MyTransBtn_test.cpp LIBS quick_btn)
endif()
