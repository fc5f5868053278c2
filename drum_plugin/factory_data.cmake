# The factory bank files (written by tools/factory_banks) go to the plug-in's data folder
# beside it, as they ship.
if(WIN32)
  file(GLOB _factory_banks CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/data/*.bfl)
  set(_factory_outputs "")
  foreach(_bank ${_factory_banks})
    get_filename_component(_name ${_bank} NAME)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/data/${_name}
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_bank} ${CMAKE_BINARY_DIR}/bin/data/${_name}
                       DEPENDS ${_bank})
    list(APPEND _factory_outputs ${CMAKE_BINARY_DIR}/bin/data/${_name})
  endforeach()
  add_custom_target(factory_bank_files ALL DEPENDS ${_factory_outputs})
endif()
