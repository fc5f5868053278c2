# Size, duration, version, status and progress texts.
add_library(dm_formatting STATIC ${CMAKE_CURRENT_LIST_DIR}/formatting.cpp)
target_link_libraries(dm_formatting PUBLIC dm_download_item)
vex_add_gtest(formatting_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/formatting_test.cpp LIBS dm_formatting)
