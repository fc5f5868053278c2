# Included by every module folder: one fragment per unit keeps units independent.
file(GLOB _vex_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
list(SORT _vex_fragments)
foreach(_f ${_vex_fragments})
  include(${_f})
endforeach()
