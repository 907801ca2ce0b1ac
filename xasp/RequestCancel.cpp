/*
 * Keeps the descriptors of running requests under one lock so Cancel, on another thread, can shut
 * them down. A Scope registers its socket when made and removes it when destroyed. A Scope made
 * after Cancel closes the socket instead of registering it.
 */
#include "xasp/RequestCancel.h"

#include <sys/socket.h>

#include <algorithm>

#include "common/SocketHelper.h"

RequestCancel::Scope::Scope(RequestCancel& owner, CSocketHelper& socket) : m_owner(owner)
{
    std::lock_guard lock(m_owner.m_lock);
    if (m_owner.m_cancelled) {
        socket.Close();
        return;
    }
    m_socket = socket.Socket();
    if (m_socket >= 0)
        m_owner.m_sockets.push_back(m_socket);
}

RequestCancel::Scope::~Scope()
{
    if (m_socket < 0)
        return;
    std::lock_guard lock(m_owner.m_lock);
    const auto it = std::find(m_owner.m_sockets.begin(), m_owner.m_sockets.end(), m_socket);
    if (it != m_owner.m_sockets.end())
        m_owner.m_sockets.erase(it);
}

void RequestCancel::Cancel()
{
    std::lock_guard lock(m_lock);
    m_cancelled = true;
    // This is shutdown, not close, so each descriptor stays open for its owning request to close.
    for (int socket : m_sockets)
        ::shutdown(socket, SHUT_RDWR);
}

bool RequestCancel::Cancelled() const
{
    std::lock_guard lock(m_lock);
    return m_cancelled;
}
