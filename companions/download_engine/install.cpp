#include "companions/download_engine/install.h"

#include "companions/download_engine/engine.h"

int32_t StartInstall(TEngineObject*, const std::string&, const std::string&) { return -2; }
