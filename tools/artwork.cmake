# artwork: the plug-in editor's background and picture lists, drawn by code (native only).
# Its output is kept in drum_plugin/artwork/ (scripts/make-artwork writes it there).
if(NOT WIN32)
  find_package(Freetype)
  find_package(PNG)
  if(FREETYPE_FOUND AND PNG_FOUND)
    add_library(artwork_lib STATIC
      ${CMAKE_CURRENT_LIST_DIR}/artwork/raster.cpp
      ${CMAKE_CURRENT_LIST_DIR}/artwork/text.cpp
      ${CMAKE_CURRENT_LIST_DIR}/artwork/image_files.cpp
      ${CMAKE_CURRENT_LIST_DIR}/artwork/parts.cpp
      ${CMAKE_CURRENT_LIST_DIR}/artwork/lists.cpp
      ${CMAKE_CURRENT_LIST_DIR}/artwork/background.cpp
      ${CMAKE_CURRENT_LIST_DIR}/artwork/sheet.cpp
      ${CMAKE_CURRENT_LIST_DIR}/artwork/artwork.cpp)
    target_link_libraries(artwork_lib PUBLIC Freetype::Freetype PNG::PNG)
    add_executable(artwork ${CMAKE_CURRENT_LIST_DIR}/artwork/main.cpp)
    target_link_libraries(artwork PRIVATE artwork_lib)
  else()
    message(WARNING "FreeType or libpng missing: the artwork generator is not built")
  endif()
endif()

if(TARGET artwork_lib)
  vex_add_gtest(artwork_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/artwork/artwork_test.cpp LIBS artwork_lib)
  target_compile_definitions(artwork_test PRIVATE VEX_ARTWORK_DIR="${CMAKE_SOURCE_DIR}/drum_plugin/artwork"
                             VEX_ARTWORK_EXE="$<TARGET_FILE:artwork>")
  add_dependencies(artwork_test artwork)
endif()
