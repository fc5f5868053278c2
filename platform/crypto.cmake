# SHA-256 and ECDSA P-256 through the system's cryptography.
if(WIN32)
  add_library(platform_crypto STATIC ${CMAKE_CURRENT_LIST_DIR}/crypto.cpp)
  target_link_libraries(platform_crypto PUBLIC bcrypt)
  vex_add_gtest(crypto_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/crypto_test.cpp LIBS platform_crypto platform_streams)
endif()
