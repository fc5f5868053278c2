# Settings store: portable rules, with the system registry behind them on Windows.
add_library(dm_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/abc_stringlist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp)
target_link_libraries(dm_settings PUBLIC dm_update_key)

vex_add_gtest(settings_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp LIBS dm_settings)

if(WIN32)
  add_library(dm_settings_registry STATIC ${CMAKE_CURRENT_LIST_DIR}/settings_registry.cpp)
  target_link_libraries(dm_settings_registry PUBLIC dm_settings platform_registry)
  vex_add_gtest(settings_registry_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_registry_test.cpp
                LIBS dm_settings_registry)
endif()
