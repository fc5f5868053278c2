# wav_picture: draws a WAV file's waveform and spectrogram to a PNG (native only; libsndfile, zlib).
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(wav_picture_sndfile REQUIRED IMPORTED_TARGET sndfile)
  find_package(ZLIB REQUIRED)
  add_library(wav_picture_lib STATIC ${CMAKE_CURRENT_LIST_DIR}/wav_picture/wav_picture.cpp
              ${CMAKE_CURRENT_LIST_DIR}/wav_picture/png_file.cpp)
  target_link_libraries(wav_picture_lib PUBLIC brevant_dsp ZLIB::ZLIB)
  add_executable(wav_picture ${CMAKE_CURRENT_LIST_DIR}/wav_picture/main.cpp)
  target_link_libraries(wav_picture PRIVATE wav_picture_lib PkgConfig::wav_picture_sndfile)
  vex_add_gtest(wav_picture_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/wav_picture/wav_picture_test.cpp LIBS wav_picture_lib)
endif()
