add_library(brevant_tempo STATIC ${CMAKE_CURRENT_LIST_DIR}/tempo_estimator.cpp)
target_link_libraries(brevant_tempo PUBLIC brevant_dsp)

vex_add_gtest(tempo_estimator_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tempo_estimator_test.cpp LIBS brevant_tempo)
