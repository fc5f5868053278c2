add_library(brevant_event_list STATIC ${CMAKE_CURRENT_LIST_DIR}/event_list.cpp)

vex_add_gtest(event_list_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/event_list_test.cpp LIBS brevant_event_list)
