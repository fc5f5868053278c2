# The download list kept in the settings across runs.
add_library(dm_download_store STATIC ${CMAKE_CURRENT_LIST_DIR}/download_store.cpp)
target_link_libraries(dm_download_store PUBLIC dm_download_list dm_url_secret dm_settings)
vex_add_gtest(download_store_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_store_test.cpp LIBS dm_download_store)
