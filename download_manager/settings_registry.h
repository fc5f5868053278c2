#pragma once
// The settings store's view of the system registry.
#include "download_manager/settings.h"

std::shared_ptr<TSettingsRegistry> CreateSystemSettingsRegistry();
