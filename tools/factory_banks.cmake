# factory_banks: writes the factory bank files (drum_plugin/data/*.bfl) from patches chosen by
# rendering them through the synthesis core (native only).
if(NOT WIN32)
  add_library(factory_banks_lib STATIC
    ${CMAKE_CURRENT_LIST_DIR}/factory_banks/patch_families.cpp
    ${CMAKE_CURRENT_LIST_DIR}/factory_banks/banks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/factory_banks/audition.cpp)
  target_link_libraries(factory_banks_lib PUBLIC de_drum_synth dp_param_model)
  add_executable(factory_banks ${CMAKE_CURRENT_LIST_DIR}/factory_banks/main.cpp)
  target_link_libraries(factory_banks PRIVATE factory_banks_lib)
endif()

if(NOT WIN32)
  vex_add_gtest(factory_banks_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/factory_banks/factory_banks_test.cpp
                LIBS factory_banks_lib)
  target_compile_definitions(factory_banks_test PRIVATE FACTORY_DATA_DIR="${CMAKE_SOURCE_DIR}/drum_plugin/data")
endif()
