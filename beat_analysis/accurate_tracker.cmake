add_library(brevant_accurate STATIC ${CMAKE_CURRENT_LIST_DIR}/accurate_tracker.cpp)
target_link_libraries(brevant_accurate PUBLIC brevant_dsp brevant_event_list)

vex_add_gtest(accurate_tracker_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/accurate_tracker_test.cpp LIBS brevant_accurate)
