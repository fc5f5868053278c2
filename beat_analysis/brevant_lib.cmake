# The shipped library: Brevant.dll (stdcall, one undecorated export) or libbrevant.so.
set(brevant_lib_stages brevant_accurate brevant_onset brevant_tempo brevant_tracker brevant_dsp brevant_event_list)
if(WIN32)
  add_library(Brevant SHARED ${CMAKE_CURRENT_LIST_DIR}/analyser.cpp ${CMAKE_CURRENT_LIST_DIR}/analyser_accurate.cpp)
  target_link_libraries(Brevant PRIVATE ${brevant_lib_stages})
  vex_windows_dll(Brevant ${CMAKE_CURRENT_LIST_DIR}/Brevant.def)
  vex_check_exports(Brevant CreateInstance CreateInstanceEx)
  set(brevant_lib_target Brevant)
  set(brevant_lib_file Brevant.dll)
else()
  add_library(brevant_shared SHARED ${CMAKE_CURRENT_LIST_DIR}/analyser.cpp ${CMAKE_CURRENT_LIST_DIR}/analyser_accurate.cpp)
  target_include_directories(brevant_shared INTERFACE ${CMAKE_CURRENT_LIST_DIR}/include)
  target_link_libraries(brevant_shared PRIVATE ${brevant_lib_stages})
  set_target_properties(brevant_shared PROPERTIES OUTPUT_NAME brevant
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/brevant.map)
  # The stages are static archives built with default visibility: the map keeps them private.
  target_link_options(brevant_shared PRIVATE -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/brevant.map)
  set(brevant_lib_target brevant_shared)
  set(brevant_lib_file $<TARGET_FILE:brevant_shared>)
  add_test(NAME brevant_shared.exports
           COMMAND sh -c "test \"$(nm -D --defined-only \"$0\" | awk '$2 == \"T\" { printf \"%s \", $3 }')\" = \"CreateInstance CreateInstanceEx \"" $<TARGET_FILE:brevant_shared>)
endif()

# Loads the shipped library by name and drives it only through the public header.
vex_add_gtest(brevant_lib_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/brevant_lib_test.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/brevant_header_check.c)
target_compile_definitions(brevant_lib_test PRIVATE
  BREVANT_LIB_FILE="${brevant_lib_file}"
  BREVANT_EXPECTED_FILE="${CMAKE_CURRENT_LIST_DIR}/testdata/brevant_expected.txt")
add_dependencies(brevant_lib_test ${brevant_lib_target})
if(NOT WIN32)
  target_link_libraries(brevant_lib_test PRIVATE ${CMAKE_DL_LIBS})
endif()
