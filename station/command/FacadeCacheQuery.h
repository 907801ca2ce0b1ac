#pragma once
// The one question the grid records ask of the agent facade cache: is this
// server client one of its facades? The cache owns its facades, so whoever
// holds a client deletes it only when the answer is no. The application
// installs its cache here when it builds it; with no cache installed there
// are no facades and every client belongs to its holder.
class IXASPClient;

class IFacadeCacheQuery {
public:
    virtual bool Contains(const IXASPClient* client) const = 0;

protected:
    ~IFacadeCacheQuery() = default;
};

// Installs the cache (nullptr removes it); the cache must stay alive until it
// is removed again.
void SetFacadeCacheQuery(const IFacadeCacheQuery* cache);

// False when no cache is installed.
bool IsFacadeCacheClient(const IXASPClient* client);
