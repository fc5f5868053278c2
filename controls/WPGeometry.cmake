# The wallpaper forms' tiling, border hit test, size steps and placement are portable.
add_library(quick_wp_geometry STATIC ${CMAKE_CURRENT_LIST_DIR}/WPGeometry.cpp)
vex_add_gtest(WPGeometry_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/WPGeometry_test.cpp LIBS quick_wp_geometry)
