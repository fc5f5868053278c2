# The portable parameter model, state record and patch banks of the plug-in.
add_library(dp_param_model STATIC ${CMAKE_CURRENT_LIST_DIR}/param_model.cpp ${CMAKE_CURRENT_LIST_DIR}/plug_state.cpp
            ${CMAKE_CURRENT_LIST_DIR}/patch_ops.cpp ${CMAKE_CURRENT_LIST_DIR}/bank_file.cpp)
vex_add_gtest(param_model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_model_test.cpp
              ${CMAKE_CURRENT_LIST_DIR}/plug_state_test.cpp ${CMAKE_CURRENT_LIST_DIR}/bank_file_test.cpp LIBS dp_param_model)

if(NOT WIN32 AND VEX_FUZZ)
  # The readers are compiled into the fuzzers themselves, so that their branches are instrumented.
  add_executable(plug_state_fuzz ${CMAKE_CURRENT_LIST_DIR}/plug_state_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/plug_state.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/param_model.cpp ${CMAKE_CURRENT_LIST_DIR}/patch_ops.cpp)
  target_compile_options(plug_state_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(plug_state_fuzz PRIVATE -fsanitize=fuzzer)
  add_executable(bank_file_fuzz ${CMAKE_CURRENT_LIST_DIR}/bank_file_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/bank_file.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/param_model.cpp)
  target_compile_options(bank_file_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(bank_file_fuzz PRIVATE -fsanitize=fuzzer)
endif()
