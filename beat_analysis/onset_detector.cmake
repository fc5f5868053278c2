add_library(brevant_onset STATIC ${CMAKE_CURRENT_LIST_DIR}/onset_detector.cpp)
target_link_libraries(brevant_onset PUBLIC brevant_dsp brevant_event_list)

vex_add_gtest(onset_detector_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/onset_detector_test.cpp LIBS brevant_onset)
