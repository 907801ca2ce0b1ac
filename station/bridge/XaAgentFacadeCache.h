#pragma once
// The station's agent facades, one per server reached through the agent
// library (address and port tell servers apart; addresses compare as exact
// texts). The configuration's "FacadeCache" entries come in through
// SetEntries and go back through TakeEntries; LoginAll logs every entry in
// on a thread of its own when the matrix server starts and drops the entries
// whose login failed; GetFacade hands a facade to a server slot, which logs
// it in. The cache owns its facades: ReleaseAll logs them out and deletes
// them before the cache goes. Every operation runs under one lock, but for
// CancelLogins and StopLogins, which must reach the logins that LoginAll
// waits for while it holds that lock.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "station/bridge/IXaAgentFacadeCache.h"
#include "station/core/FacadeCacheEntries.h"

class CXaAgentFacde;

class CXaAgentFacadeCache : public IXaAgentFacadeCache, public IFacadeCacheEntries {
public:
    // Connect time-out of cached facades.
    static constexpr int kFacadeConnectTimeoutMs = 500;

    CXaAgentFacadeCache() = default;
    // Deletes no facade: ReleaseAll comes first.
    ~CXaAgentFacadeCache();
    CXaAgentFacadeCache(const CXaAgentFacadeCache&) = delete;
    CXaAgentFacadeCache& operator=(const CXaAgentFacadeCache&) = delete;

    // Bound of each facade's login wait (facades made after the call).
    void SetLoginWaitMs(int milliseconds);

    // IFacadeCacheEntries
    void SetEntries(const std::vector<FacadeCacheEntry>& entries) override;
    void TakeEntries(std::vector<FacadeCacheEntry>& entries) override;

    // IXaAgentFacadeCache
    void LoginAll() override;
    IXASPClient* GetFacade(const std::string& host, int port, const std::string& userName,
                           const std::string& password) override;
    bool Contains(const IXASPClient* client) const override;
    // A login cancelled while LoginAll waits for it keeps its entry and its
    // facade (the server is no less configured for it).
    void CancelLogins() override;
    void StopLogins() override;

    // The typed facade (the station sets its POS callback on it).
    CXaAgentFacde* GetAgentFacade(const std::string& host, int port, const std::string& userName,
                                  const std::string& password);
    // Logs every facade out and deletes it, each on a thread of its own;
    // returns when all are gone. The entries stay.
    void ReleaseAll();
    size_t Size() const;

private:
    struct Entry {
        CXaAgentFacde* facade = nullptr;
        std::string address;
        int port = 5250;
        std::string userName;
        std::string password;
    };

    // Under the lock.
    Entry* FindLocked(const std::string& address, int port);
    CXaAgentFacde* NewFacadeLocked();
    // Deletes a facade of the cache (the entry's pointer is the caller's).
    void DeleteFacade(CXaAgentFacde* facade);
    void ReleaseFacade(CXaAgentFacde* facade);
    void LoginEntry(Entry& entry);

    mutable std::recursive_mutex m_lock;
    std::vector<Entry> m_entries;
    int m_loginWaitMs = 0;  // 0: the facade's default

    // Every facade the cache made and has not deleted, under its own lock
    // (taken after m_lock, never held while a facade is deleted).
    std::mutex m_facadesLock;
    std::set<CXaAgentFacde*> m_facades;
    // Raised by every CancelLogins; set for good by StopLogins.
    std::atomic<uint64_t> m_cancelEpoch{0};
    std::atomic<bool> m_stopped{false};
};
