#pragma once
// The login record that a server slot's login hands to the slot's client. The
// XASP login reads the handshake key, the code-page capability and the
// failover server from it and writes the rest; a version-2 login overwrites
// the time-zone record with the server's.
#include <cstdint>
#include <string>

#include "common/TimeZoneRecord.h"

struct XaspLoginRequest {
    // Reads the station's time zone now.
    XaspLoginRequest();

    std::string version;
    std::string serverType;
    TimeZoneRecordBytes timeZoneInformation{};
    std::string modelType;
    uint32_t clientCodePageCapability = 0;
    uint32_t serverCodePage = 0;
    uint32_t handshakeKey = 0;  // 0 = none
    // Set by the slot login when the slot's server is redirected for failover.
    std::string failoverLoginServer;
    int failoverLoginServerPort = 5220;
    int allowedChannels = 0;
    int emapRight = 0;
    int emapEditRight = 0;
    int posRight = 0;
    int smartGuardRight = 0;
    int countingRight = 0;
    int ioControlRight = 0;
};
