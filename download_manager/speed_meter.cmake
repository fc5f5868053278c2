# Download speed and time left over a fixed ring of samples.
add_library(dm_speed_meter STATIC ${CMAKE_CURRENT_LIST_DIR}/speed_meter.cpp)
vex_add_gtest(speed_meter_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/speed_meter_test.cpp LIBS dm_speed_meter)
