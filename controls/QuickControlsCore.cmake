add_library(quick_controls_core STATIC ${CMAKE_CURRENT_LIST_DIR}/QuickControlsCore.cpp
            ${CMAKE_CURRENT_LIST_DIR}/SelectorModel.cpp ${CMAKE_CURRENT_LIST_DIR}/DragModel.cpp)
vex_add_gtest(QuickControlsCore_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickControlsCore_test.cpp
              ${CMAKE_CURRENT_LIST_DIR}/SelectorModel_test.cpp ${CMAKE_CURRENT_LIST_DIR}/DragModel_test.cpp
              LIBS quick_controls_core)
