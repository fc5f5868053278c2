add_library(brevant_tracker STATIC ${CMAKE_CURRENT_LIST_DIR}/beat_tracker.cpp)
target_link_libraries(brevant_tracker PUBLIC brevant_event_list)

vex_add_gtest(beat_tracker_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/beat_tracker_test.cpp LIBS brevant_tracker)
