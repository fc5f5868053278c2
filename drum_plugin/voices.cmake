# The engine bridge and voice list (portable: host and engine are reached through the Velvo tables).
add_library(dp_voices STATIC ${CMAKE_CURRENT_LIST_DIR}/voices.cpp)
target_link_libraries(dp_voices PUBLIC dp_param_model quick_controls_core)
vex_add_gtest(voices_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/voices_test.cpp LIBS dp_voices)
