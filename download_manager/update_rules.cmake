#The update check's rules: service addresses, the versions file, versions, days, the hand-off texts.
add_library(dm_update_rules STATIC ${CMAKE_CURRENT_LIST_DIR} / update_rules.cpp)
    vex_add_gtest(update_rules_test SOURCES ${CMAKE_CURRENT_LIST_DIR} /
                  update_rules_test.cpp LIBS dm_update_rules dm_download_item)
