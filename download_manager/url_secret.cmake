# Masking and protection of the secret in a download URL.
add_library(dm_url_secret STATIC ${CMAKE_CURRENT_LIST_DIR}/url_secret.cpp)
vex_add_gtest(url_secret_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/url_secret_test.cpp LIBS dm_url_secret)
