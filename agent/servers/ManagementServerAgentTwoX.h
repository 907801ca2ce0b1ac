#pragma once
// The management-server agent of the 2.x and 3.x servers: it talks to the
// management service at "http://host:port/api/RPC". Every call it makes goes
// through one frame (ManagementCallFrame.h): a context of its own per read or
// per write transaction with the login's credentials and the operation's
// time-outs, the login's session id as the first request value, the begin
// and failure texts, and the agent result code.
//
// The reads, the writes, the server text of layouts and carousels, the
// privilege checks and the e-map image agent come with their own pieces; until
// then the base answers, and the e-map image agent slot stays empty (the base
// answers the e-map id-list reads with 1000 then).
#include <string_view>

#include "agent/servers/ManagementCallFrame.h"
#include "agent/servers/ManagementServerAgent.h"

class CManagementServerAgentTwoX : public CManagementServerAgent {
public:
    explicit CManagementServerAgentTwoX(IDeviceManagerOperations* owner, const QString& cacheKeyFile = {});
    // Stops the request thread first: a request being handled finishes, the
    // queued ones are dropped, and none runs against a half-destroyed agent.
    ~CManagementServerAgentTwoX() override;

    int GetServerKind() override { return ServerKindTwoX; }

protected:
    // What every call of this agent is made with: the server's host and port,
    // the login's user name, password and session id, as they are now.
    SManagementCallTarget CallTarget();
    // The frame of one read of `operation` ("getDeviceList"), and of one
    // write transaction (np:beginCommit ... np:endCommit).
    CManagementCallFrame ReadFrame(std::string_view operation);
    CManagementCallFrame WriteFrame();
};
