#pragma once
// The socket holder every part of the station uses: the service's listening
// socket, each responder's connection and the XASP client's per-request
// connections. It adds nothing to CSocketHelper; it is the type those places
// name.
#include "common/SocketHelper.h"

class CNetHelper : public CSocketHelper {
public:
    CNetHelper() = default;
    ~CNetHelper() override = default;
};
