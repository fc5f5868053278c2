# The update key: built-in public key and the setting that may replace it.
add_library(dm_update_key STATIC ${CMAKE_CURRENT_LIST_DIR}/update_key.cpp)
vex_add_gtest(update_key_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_key_test.cpp LIBS dm_update_key)
