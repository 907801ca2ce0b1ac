#pragma once
// Serves a generated gSOAP service class (soapcpp2 -S -j) on 127.0.0.1 (or
// another loopback address the fake names) at a port the system picks, on a thread of its own. The fake servers derive
// from it: they call Start() at the end of their constructor, once their
// overrides exist, and Stop() first thing in their destructor, so no request
// reaches a half-built or half-destroyed fake.
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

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
            if (!soap_valid_socket(Service::accept()))
                continue;
            Service::serve();
            Service::destroy();
        }
    }

    std::atomic<bool> m_stop{false};
    int m_port = 0;
    std::thread m_thread;
};

} // namespace xatest
