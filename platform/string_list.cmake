add_library(vex_string_list STATIC ${CMAKE_CURRENT_LIST_DIR}/string_list.cpp)
vex_add_gtest(string_list_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/string_list_test.cpp LIBS vex_string_list)
