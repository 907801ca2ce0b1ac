/*
 * Keeps one facade per configured server (address and port) along with its account, and owns every
 * facade it makes. SetEntries and GetAgentFacade fill the entry list. LoginAll logs in every entry
 * on its own thread and drops the entries whose login failed. ReleaseAll logs out and deletes
 * every facade. Two locks are used: m_lock guards the entries, and m_facadesLock guards the set of
 * live facades. CancelLogins and StopLogins take only the second lock, so they can reach the
 * facades while LoginAll holds m_lock through its joins.
 */
#include "station/bridge/XaAgentFacadeCache.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "station/bridge/XaAgentFacade.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

CXaAgentFacadeCache::~CXaAgentFacadeCache() = default;

void CXaAgentFacadeCache::SetLoginWaitMs(int milliseconds)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_loginWaitMs = milliseconds;
}

CXaAgentFacadeCache::Entry* CXaAgentFacadeCache::FindLocked(const std::string& address, int port)
{
    for (Entry& entry : m_entries)
        if (entry.address == address && entry.port == port)
            return &entry;
    return nullptr;
}

// A cache wait of zero or less leaves the facade's own default wait. The stopped check and the
// insert share m_facadesLock, so either StopLogins finds this facade in the set or the facade sees
// m_stopped here and its logins fail at once.
CXaAgentFacde* CXaAgentFacadeCache::NewFacadeLocked()
{
    auto* facade = new CXaAgentFacde;
    if (m_loginWaitMs > 0)
        facade->SetLoginWaitMs(m_loginWaitMs);
    std::lock_guard<std::mutex> facades(m_facadesLock);
    if (m_stopped)
        facade->StopLogins();
    m_facades.insert(facade);
    return facade;
}

// The facade leaves the set before it is deleted, so CancelLogins and StopLogins never reach a
// deleted facade.
void CXaAgentFacadeCache::DeleteFacade(CXaAgentFacde* facade)
{
    {
        std::lock_guard<std::mutex> facades(m_facadesLock);
        m_facades.erase(facade);
    }
    delete facade;
}

// Raising m_cancelEpoch lets each LoginEntry under way tell a login whose wait was cut short from
// one that failed.
void CXaAgentFacadeCache::CancelLogins()
{
    std::lock_guard<std::mutex> facades(m_facadesLock);
    ++m_cancelEpoch;
    for (CXaAgentFacde* facade : m_facades)
        facade->CancelLoginWaits();
}

void CXaAgentFacadeCache::StopLogins()
{
    std::lock_guard<std::mutex> facades(m_facadesLock);
    m_stopped = true;
    ++m_cancelEpoch;
    for (CXaAgentFacde* facade : m_facades)
        facade->StopLogins();
}

// Configured servers already cached keep their facade and only take the new account; new ones are
// appended. Entries missing from `entries` are not removed.
void CXaAgentFacadeCache::SetEntries(const std::vector<FacadeCacheEntry>& entries)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const FacadeCacheEntry& configured : entries) {
        if (Entry* entry = FindLocked(configured.address, configured.port)) {
            if (entry->facade == nullptr)
                entry->facade = NewFacadeLocked();
            entry->userName = configured.userName;
            entry->password = configured.password;
            continue;
        }
        m_entries.push_back(
            {NewFacadeLocked(), configured.address, configured.port, configured.userName, configured.password});
    }
}

// Copies address, port and account of each entry, without facades; the cache itself is left
// unchanged.
void CXaAgentFacadeCache::TakeEntries(std::vector<FacadeCacheEntry>& entries)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    entries.clear();
    for (const Entry& entry : m_entries)
        entries.push_back({nullptr, entry.address, entry.port, entry.userName, entry.password});
}

// Reuses the entry of the same address and port, replacing its account, or appends a new entry. An
// entry emptied by ReleaseAll gets a fresh facade here.
CXaAgentFacde* CXaAgentFacadeCache::GetAgentFacade(const std::string& host, int port, const std::string& userName,
                                                   const std::string& password)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (Entry* entry = FindLocked(host, port)) {
        if (entry->facade == nullptr)
            entry->facade = NewFacadeLocked();
        entry->userName = userName;
        entry->password = password;
        return entry->facade;
    }
    CXaAgentFacde* facade = NewFacadeLocked();
    facade->SetConnectTimeout(kFacadeConnectTimeoutMs);
    m_entries.push_back({facade, host, port, userName, password});
    return facade;
}

IXASPClient* CXaAgentFacadeCache::GetFacade(const std::string& host, int port, const std::string& userName,
                                            const std::string& password)
{
    return GetAgentFacade(host, port, userName, password);
}

bool CXaAgentFacadeCache::Contains(const IXASPClient* client) const
{
    // Compared by address only: the client may be one that is already gone.
    if (client == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return std::any_of(m_entries.begin(), m_entries.end(), [client](const Entry& entry) {
        return entry.facade != nullptr && static_cast<const IXASPClient*>(entry.facade) == client;
    });
}

size_t CXaAgentFacadeCache::Size() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_entries.size();
}

void CXaAgentFacadeCache::LoginEntry(Entry& entry)
{
    CXaAgentFacde* facade = entry.facade;
    if (facade == nullptr)
        return;
    const std::string url = "xasp://" + entry.address;
    XaspLoginRequest request;
    XaspLoginV1Lists v1Lists;
    XaspLoginReply reply;
    std::string dualPassword;
    uint32_t sessionNo = 0;
    facade->SetCommandPort(entry.port);
    facade->SetConnectTimeout(kFacadeConnectTimeoutMs);
    // The epoch is read before the login, so a CancelLogins or StopLogins that comes during the
    // login changes it.
    const uint64_t epoch = m_cancelEpoch;
    if (facade->Login(url, entry.userName, entry.password, dualPassword, sessionNo, nullptr, request, v1Lists, reply,
                      false)
        == kXaspResultOk)
        return;
    // A login the station stopped waiting for did not fail: its server stays
    // configured, and its facade, whose dispatcher may still be talking to
    // the server, goes with the others at ReleaseAll.
    if (m_cancelEpoch != epoch)
        return;
    // A login that failed on its own loses its facade; the null facade marks the entry for removal
    // in LoginAll.
    DeleteFacade(facade);
    entry.facade = nullptr;
}

// Each worker holds a reference into m_entries, which stays unchanged because m_lock is held until
// every worker has been joined. Other threads calling into the cache wait for the whole round.
void CXaAgentFacadeCache::LoginAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::vector<std::thread> workers;
    for (Entry& entry : m_entries) {
        try {
            workers.emplace_back(&CXaAgentFacadeCache::LoginEntry, this, std::ref(entry));
        } catch (const std::system_error&) {
            // No thread: this entry is not logged in; its facade stays.
        }
    }
    // Each login ends within its facade's bounded wait, or at once when
    // CancelLogins or StopLogins comes.
    for (std::thread& worker : workers)
        worker.join();
    // Removes exactly the entries whose login failed without a cancel.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry& entry) { return entry.facade == nullptr; }),
                    m_entries.end());
}

// Order of release: the metadata listener first, then playback clients, then the logout, and
// finally the delete.
void CXaAgentFacadeCache::ReleaseFacade(CXaAgentFacde* facade)
{
    facade->ReleaseAgentObjects();
    facade->CloseAllClients();
    facade->Logout();
    DeleteFacade(facade);
}

// Entries stay in the list with a null facade, so a later GetAgentFacade or SetEntries makes a new
// facade for them.
void CXaAgentFacadeCache::ReleaseAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // One thread per facade: a facade whose agent still talks to a server
    // that does not answer holds only its own release, and the servers that
    // do answer are logged out meanwhile.
    std::vector<std::thread> releases;
    for (Entry& entry : m_entries) {
        CXaAgentFacde* facade = entry.facade;
        if (facade == nullptr)
            continue;
        entry.facade = nullptr;
        try {
            releases.emplace_back(&CXaAgentFacadeCache::ReleaseFacade, this, facade);
        } catch (const std::system_error&) {
            // Without a thread, the facade is released on this thread before the loop goes on.
            ReleaseFacade(facade);
        }
    }
    for (std::thread& release : releases)
        release.join();
}
