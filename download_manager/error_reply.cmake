# The download service's error reply.
add_library(dm_error_reply STATIC ${CMAKE_CURRENT_LIST_DIR}/error_reply.cpp)
target_link_libraries(dm_error_reply PUBLIC dm_download_item)
vex_add_gtest(error_reply_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/error_reply_test.cpp LIBS dm_error_reply)
