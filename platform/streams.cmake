# Byte streams (portable) and the graphics error types.
add_library(platform_streams STATIC ${CMAKE_CURRENT_LIST_DIR}/streams.cpp)

vex_add_gtest(streams_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/streams_test.cpp LIBS platform_streams)
