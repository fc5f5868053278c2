add_library(wheel_geometry STATIC ${CMAKE_CURRENT_LIST_DIR}/WheelGeometry.cpp)
target_link_libraries(wheel_geometry PUBLIC quick_controls_core)
vex_add_gtest(WheelGeometry_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/WheelGeometry_test.cpp LIBS wheel_geometry)
