#pragma once
// What a client (or the update check) asks the manager to fetch.
#include <cstdint>
#include <string>

struct TDownloadRequest {
    int32_t RequestTag = 0;
    uint32_t Flags = 0;
    std::string URL;
    std::string Destination;
    std::string EngineExtra;
    std::string Info;
    std::string VexPath;
    std::string SubPath;
};
