// Compiles the interface header on its own, so that its layout checks run in every tree.
#include "drum_plugin/velvo.h"
