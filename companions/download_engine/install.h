#pragma once
// Installing a downloaded package: a zip archive unpacked into the install folder.
#include <cstdint>
#include <string>

struct TEngineObject;

// Below -1 when the package cannot be opened; else 0, and the events follow from a worker.
int32_t StartInstall(TEngineObject* self, const std::string& folder, const std::string& package);
