#pragma once
// What the matrix server asks of the agent facade cache: the background
// logins at start, a logged-in facade for a server reached through the agent
// library, and whether a client is one of the cache's facades (the cache owns
// those; nobody else deletes or logs them out).
#include <string>

#include "station/command/FacadeCacheQuery.h"

class IXASPClient;

class IXaAgentFacadeCache : public IFacadeCacheQuery {
public:
    // Logs every configured server in, one background login each, and
    // returns when all of them have ended.
    virtual void LoginAll() = 0;
    // The cached facade of that server, created when there is none yet (the
    // caller logs it in); owned by the cache. Null when none can be made.
    virtual IXASPClient* GetFacade(const std::string& host, int port, const std::string& userName,
                                   const std::string& password) = 0;
    // Ends every login wait of the facades at once (RESET); the logins go on
    // in the agent library, later ones wait as before. Any thread, also
    // while LoginAll runs.
    virtual void CancelLogins() = 0;
    // The station is ending: CancelLogins, and every later login fails at
    // once. Any thread.
    virtual void StopLogins() = 0;

protected:
    ~IXaAgentFacadeCache() = default;
};
