add_library(brevant_core STATIC ${CMAKE_CURRENT_LIST_DIR}/analyser.cpp ${CMAKE_CURRENT_LIST_DIR}/analyser_accurate.cpp)
target_link_libraries(brevant_core PUBLIC brevant_accurate brevant_onset brevant_tempo brevant_tracker brevant_dsp brevant_event_list)

vex_add_gtest(analyser_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/analyser_test.cpp LIBS brevant_core)
