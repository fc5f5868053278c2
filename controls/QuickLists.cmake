add_library(vex_quick_lists STATIC ${CMAKE_CURRENT_LIST_DIR}/QuickLists.cpp)

vex_add_gtest(QuickLists_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickLists_test.cpp LIBS vex_quick_lists)
