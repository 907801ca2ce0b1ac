#pragma once
// The "FacadeCache" entries of the configuration store as they travel
// between the store and the agent facade cache, which logs every configured
// server in at start-up.
#include <string>
#include <vector>

class IXASPClient;

struct FacadeCacheEntry {
    IXASPClient* facade = nullptr;  // owned by the cache; always empty in the store's copies
    std::string address;
    int port = 5250;
    std::string userName;
    std::string password;
};

// What the store asks of the facade cache: Load hands the configured entries
// over, Save takes the cache's entries back (facade pointers cleared).
class IFacadeCacheEntries {
public:
    virtual void SetEntries(const std::vector<FacadeCacheEntry>& entries) = 0;
    virtual void TakeEntries(std::vector<FacadeCacheEntry>& entries) = 0;

protected:
    ~IFacadeCacheEntries() = default;
};
