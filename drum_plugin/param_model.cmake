# The portable parameter model and state record of the plug-in.
add_library(dp_param_model STATIC ${CMAKE_CURRENT_LIST_DIR}/param_model.cpp ${CMAKE_CURRENT_LIST_DIR}/plug_state.cpp)
vex_add_gtest(param_model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_model_test.cpp
              ${CMAKE_CURRENT_LIST_DIR}/plug_state_test.cpp LIBS dp_param_model)

if(NOT WIN32 AND VEX_FUZZ)
  # The reader is compiled into the fuzzer itself, so that its branches are instrumented.
  add_executable(plug_state_fuzz ${CMAKE_CURRENT_LIST_DIR}/plug_state_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/plug_state.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/param_model.cpp)
  target_compile_options(plug_state_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(plug_state_fuzz PRIVATE -fsanitize=fuzzer)
endif()
