#pragma once
// One analytics (IVS) server of a recording server's QUERYIVSSETTING tree,
// with its analytics devices.
#include <cstdint>
#include <string>
#include <vector>

#include "xasp/IVSServerEntry.h"

struct XaspIVSServer {
    std::string name;
    std::string ipAddress;
    uint32_t port = 0;
    // The analytics server's password: never logged.
    std::string password;
    std::vector<CIVSServerEntry> devices;
};
