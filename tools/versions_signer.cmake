# versions_signer.exe: makes the update check's key pair and signs versions files.
if(WIN32)
  add_library(versions_signing STATIC ${CMAKE_CURRENT_LIST_DIR}/versions_signer/versions_signing.cpp)
  target_link_libraries(versions_signing PUBLIC platform_crypto dm_update_rules)

  add_executable(versions_signer ${CMAKE_CURRENT_LIST_DIR}/versions_signer/main.cpp)
  target_link_libraries(versions_signer PRIVATE versions_signing)

  vex_add_gtest(versions_signer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/versions_signer/versions_signer_test.cpp
                LIBS versions_signing platform_streams platform_module)
  add_dependencies(versions_signer_test versions_signer)
endif()
