#pragma once
// Cancelling the requests of a client from another thread. A request's socket
// is registered while the request runs (RequestCancel::Scope); Cancel shuts
// every registered socket down, so a reply wait in progress ends at once, and
// refuses every request after it. The descriptors stay their requests' to
// close: a scope ends before its socket is closed.
#include <mutex>
#include <vector>

class CSocketHelper;

class RequestCancel {
public:
    // Registers the connected socket of a request for its lifetime; not
    // registered (Kept() false, the socket closed) once cancelled.
    class Scope {
    public:
        Scope(RequestCancel& owner, CSocketHelper& socket);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        bool Kept() const { return m_socket >= 0; }

    private:
        RequestCancel& m_owner;
        int m_socket = -1;
    };

    void Cancel();
    bool Cancelled() const;

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
    std::vector<int> m_sockets;
};
