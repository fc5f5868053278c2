# The installer vexinstaller.exe: its command line and its all-or-nothing placing are portable;
# waiting, checking, unpacking and starting are the system's.
add_library(installer_rules STATIC ${CMAKE_CURRENT_LIST_DIR}/installer/installer_command.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/installer/install_plan.cpp)
vex_add_gtest(installer_rules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/installer/installer_command_test.cpp
              ${CMAKE_CURRENT_LIST_DIR}/installer/install_plan_test.cpp LIBS installer_rules dm_update_rules)

if(WIN32)
  add_executable(vexinstaller WIN32
    ${CMAKE_CURRENT_LIST_DIR}/installer/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installer/installer_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installer/wait_for_program.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installer/package_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installer/install_package.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installer/restart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installer/vexinstaller.rc)
  target_link_libraries(vexinstaller PRIVATE installer_rules dl_package_files dm_update_rules dm_update_key dm_settings
                        platform_crypto platform_registry platform_module)

  add_executable(installer_stand_in ${CMAKE_CURRENT_LIST_DIR}/installer/stand_in_program.cpp)

  vex_add_gtest(installer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/installer/installer_test.cpp
                LIBS versions_signing dm_update_key dl_package_files platform_registry platform_module
                platform_version_info shell32 z)
  add_dependencies(installer_test vexinstaller installer_stand_in)
endif()
