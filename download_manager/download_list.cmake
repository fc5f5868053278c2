# The ordered download list, independent of any window.
add_library(dm_download_list STATIC ${CMAKE_CURRENT_LIST_DIR}/download_list.cpp)
target_link_libraries(dm_download_list PUBLIC dm_download_item)
vex_add_gtest(download_list_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_list_test.cpp LIBS dm_download_list)
