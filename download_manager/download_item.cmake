# One download item: status codes, flags and what its package descriptor yields.
add_library(dm_download_item STATIC ${CMAKE_CURRENT_LIST_DIR}/download_item.cpp)
vex_add_gtest(download_item_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_item_test.cpp LIBS dm_download_item)
