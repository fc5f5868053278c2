#pragma once
// Event and command numbers of the download engine library; portable, so that the window
// logic can be built and tested without the library.
#include <cstdint>

enum TEngineEvent : int32_t {
    DE_None = 0,
    DE_Start = 1,
    DE_Progress = 2,
    DE_End = 3,
    DE_TotalSize = 4,
    DE_InstallStart = 5,
    DE_InstallProgress = 6,
    DE_InstallEnd = 7,
    DE_InstallTotal = 8,
};

enum TEngineCommand : int32_t {
    EC_Cancel = 1,
    EC_FirstAccount = 9,
    EC_SecondAccount = 10,
    EC_SetProxy = 11,
    EC_Pause = 12,
};
