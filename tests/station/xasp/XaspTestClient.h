#pragma once
// A CXASPClient aimed at a test server on 127.0.0.1, with waits short enough
// that a test that goes wrong fails in seconds rather than minutes.
#include "xasp/XASPClient.h"

inline void AimXaspClient(CXASPClient& client, int port, int waitMs = 2000)
{
    client.SetCommandPort(port);
    XaspReplyWaits waits;
    waits.headMs = waitMs;
    waits.loginHeadMs = waitMs;
    waits.logoutHeadMs = waitMs;
    waits.snapshotHeadMs = waitMs;
    waits.bodyMs = waitMs;
    client.SetReplyWaits(waits);
}
