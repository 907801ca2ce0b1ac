/*
 * Keeps one playback client per key in a map guarded by a recursive lock. Clients are made on
 * demand by the derived class and handed out as leases that keep the lock. A single saved map can
 * be set aside and later brought back, which deletes the clients that replaced it.
 */
#include "station/bridge/XAPPClientComm.h"

ClientLease XAPPClientComm::GetClient(const XAPPClientKey& key)
{
    std::unique_lock<std::recursive_mutex> lock(m_clientsLock);
    auto found = m_clients.find(key);
    if (found == m_clients.end() || found->second == nullptr) {
        // CreateClient runs under the recursive lock and may reach the map itself, so the key is
        // looked up again afterwards; a client stored meanwhile wins and the new one is deleted.
        IRPBClient* created = CreateClient(key);
        found = m_clients.find(key);
        if (found == m_clients.end())
            found = m_clients.emplace(key, nullptr).first;
        if (found->second == nullptr)
            found->second = created;
        else
            delete created;
    }
    IRPBClient* client = found->second;
    if (client == nullptr)
        return {};
    return ClientLease(std::move(lock), client);
}

void XAPPClientComm::SaveClients()
{
    std::lock_guard<std::recursive_mutex> lock(m_clientsLock);
    if (!m_saved.empty())
        return;
    m_saved.push_back(std::move(m_clients));
    m_clients.clear();
}

void XAPPClientComm::RestoreClients()
{
    std::lock_guard<std::recursive_mutex> lock(m_clientsLock);
    if (m_saved.empty())
        return;
    for (auto& entry : m_clients)
        delete entry.second;
    m_clients = std::move(m_saved.back());
    m_saved.pop_back();
}

void XAPPClientComm::CloseClients()
{
    std::lock_guard<std::recursive_mutex> lock(m_clientsLock);
    for (auto& entry : m_clients) {
        delete entry.second;
        entry.second = nullptr;
    }
}

size_t XAPPClientComm::KeyCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_clientsLock);
    return m_clients.size();
}

bool XAPPClientComm::HasSavedClients()
{
    std::lock_guard<std::recursive_mutex> lock(m_clientsLock);
    return !m_saved.empty();
}
