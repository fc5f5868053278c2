# The editor's pictures: the lists go into every module that holds the resource module
# (the plug-in and its tests) as resources; the background is read at run time from
# "Artwork\Back.bmp" beside the plug-in, where the build puts it.
if(WIN32)
  file(GLOB _dp_artwork_pngs ${CMAKE_CURRENT_LIST_DIR}/artwork/*.png)
  add_library(dp_artwork INTERFACE)
  target_sources(dp_artwork INTERFACE ${CMAKE_CURRENT_LIST_DIR}/BoomforgeLive.rc)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/BoomforgeLive.rc APPEND PROPERTY OBJECT_DEPENDS ${_dp_artwork_pngs})
  target_link_libraries(dp_plugin PUBLIC dp_artwork)

  add_custom_command(TARGET BoomforgeLive POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/Artwork
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/artwork/Back.bmp
            ${CMAKE_BINARY_DIR}/bin/Artwork/Back.bmp)
endif()

if(WIN32)
  vex_add_gtest(synthres_artwork_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/SynthRes_artwork_test.cpp LIBS dp_plugin platform_module)
  add_dependencies(synthres_artwork_test BoomforgeLive)
endif()
