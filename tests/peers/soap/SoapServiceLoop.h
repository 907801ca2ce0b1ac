#pragma once
// Serves a generated gSOAP service class (soapcpp2 -S -j) on 127.0.0.1 (or
// another loopback address the fake names) at a port the system picks, on a thread of its own. The fake servers derive
// from it: they call Start() at the end of their constructor, once their
// overrides exist, and Stop() first thing in their destructor, so no request
// reaches a half-built or half-destroyed fake. A connection accepted
// elsewhere (a front that serves several protocols on one port) is served
// with ServeSocket, one request at a time with the loop's own.
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "agent/soap/SoapNamespaces.h"

namespace xatest {

template <class Service>
class SoapServiceLoop : protected Service {
public:
    bool IsListening() const { return m_port != 0; }
    int Port() const { return m_port; }

protected:
    void Start(const char* bindAddress = "127.0.0.1")
    {
        soap_set_namespaces(this->soap, xasoap::SoapNamespaceTable());
        // Strings are UTF-8 both ways, as the servers hold them.
        soap_set_mode(this->soap, SOAP_C_UTFSTRING);
        // A client that hangs up before the answer is sent gives an error
        // here, not a SIGPIPE that ends the test.
        this->soap->socket_flags = MSG_NOSIGNAL;
        this->soap->accept_timeout = -kAcceptSliceMicroseconds;
        this->soap->bind_flags = SO_REUSEADDR;
        if (!soap_valid_socket(Service::bind(bindAddress, 0, 16)))
            return;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (getsockname(this->soap->master, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Loop(); });
    }

    // Serves the requests of a connection accepted elsewhere on the
    // caller's thread; the caller keeps (and closes) `fd`.
    void ServeSocket(int fd)
    {
        ++m_waiting;
        std::lock_guard lock(m_serveLock);
        --m_waiting;
        if (m_stop)
            return;
        this->soap->socket = ::dup(fd);
        if (!soap_valid_socket(this->soap->socket))
            return;
        Service::serve();
        Service::destroy();
        soap_force_closesock(this->soap);
    }

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Accepts wait this long before the loop looks at the stop flag again.
    static constexpr int kAcceptSliceMicroseconds = 100000;

    void Loop()
    {
        while (!m_stop) {
            // A handed connection goes first.
            while (m_waiting > 0 && !m_stop)
                std::this_thread::yield();
            std::lock_guard lock(m_serveLock);
            if (!soap_valid_socket(Service::accept()))
                continue;
            Service::serve();
            Service::destroy();
        }
    }

    std::atomic<bool> m_stop{false};
    // One request at a time on the context: the loop's or a handed one's.
    std::mutex m_serveLock;
    std::atomic<int> m_waiting{0};
    int m_port = 0;
    std::thread m_thread;
};

} // namespace xatest
