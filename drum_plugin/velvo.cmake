# The Velvo interface records: their layout checks compile in every tree.
add_library(dp_velvo INTERFACE)
add_library(dp_velvo_check OBJECT ${CMAKE_CURRENT_LIST_DIR}/velvo_check.cpp)
