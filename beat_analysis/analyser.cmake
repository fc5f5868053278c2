# The analyser needs every stage; until they all exist the library is not defined.
set(analyser_stages onset_detector tempo_estimator beat_tracker dsp_layer)
set(analyser_ready ON)
foreach(_s ${analyser_stages})
  if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/${_s}.cmake)
    set(analyser_ready OFF)
  endif()
endforeach()

if(analyser_ready)
  add_library(brevant_core STATIC ${CMAKE_CURRENT_LIST_DIR}/analyser.cpp)
  target_include_directories(brevant_core PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/include)
  target_link_libraries(brevant_core PUBLIC brevant_onset brevant_tempo brevant_tracker brevant_dsp brevant_event_list)

  vex_add_gtest(analyser_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/analyser_test.cpp LIBS brevant_core)
endif()
