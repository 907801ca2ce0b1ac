#pragma once
// Serves a generated gSOAP service class (soapcpp2 -S -j) on 127.0.0.1 (or
// another loopback address the fake names) at a port the system picks, on a thread of its own. The fake servers derive
// from it: they call Start() at the end of their constructor, once their
// overrides exist, and Stop() first thing in their destructor, so no request
// reaches a half-built or half-destroyed fake. A connection accepted
// elsewhere (a front that serves several protocols on one port) is served
// with ServeSocket, one request at a time with the loop's own.
//
// Every byte a connection brings is kept until its request is taken
// (TakeRequestBody): a request is framed by its head's "Content-Length:" or
// by its chunks, so a request that reaches no operation (one the service
// does not have: a fault, and the connection closes) never runs into the
// next one's head and its credentials. Such a request is read to its end
// before the connection closes, so the client gets the fault, not a reset.
// The context's `user` is the loop's (Self() finds the fake from it).
#include <arpa/inet.h>
#include <poll.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "agent/soap/SoapNamespaces.h"

namespace xatest {

template <class Service>
class SoapServiceLoop : protected Service {
public:
    // The service's own destructor runs after this one and closes the
    // context's socket through its close callback: by then this loop's
    // members are gone, so the context gets its own callbacks back first.
    ~SoapServiceLoop()
    {
        Stop();
        if (m_close == nullptr)
            return;
        this->soap->frecv = m_receive;
        this->soap->fclose = m_close;
        this->soap->fserveloop = nullptr;
    }

    bool IsListening() const { return m_port != 0; }
    int Port() const { return m_port; }

protected:
    // The fake whose loop serves `context` (one of its callbacks').
    template <class Fake>
    static Fake* Self(struct soap* context)
    {
        return static_cast<Fake*>(static_cast<SoapServiceLoop*>(context->user));
    }

    // The body of the request being served, as it came (chunks joined), and
    // the value of its "Connection:" header; forgets that request's bytes
    // (a request no one takes is forgotten once it is answered).
    std::string TakeRequestBody(std::string* connectionHeader = nullptr)
    {
        const size_t headEnd = m_received.find("\r\n\r\n");
        if (connectionHeader != nullptr)
            *connectionHeader = HeadValue(m_received.substr(0, headEnd == std::string::npos ? 0 : headEnd + 2),
                                          "Connection");
        const RequestFrame frame = Frame(m_received);
        m_received.erase(0, frame.complete ? frame.size : m_received.size());
        m_taken = true;
        return frame.body;
    }

    void Start(const char* bindAddress = "127.0.0.1")
    {
        this->soap->user = this;
        m_receive = this->soap->frecv;
        this->soap->frecv = &SoapServiceLoop::Receive;
        m_close = this->soap->fclose;
        this->soap->fclose = &SoapServiceLoop::Close;
        this->soap->fserveloop = &SoapServiceLoop::Served;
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
        m_received.clear();
        m_taken = false;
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
    // The rest of a request left unread is read for at most this long, and
    // only up to this size; beyond, the connection just closes.
    static constexpr int kDrainMs = 5000;
    static constexpr size_t kDrainMax = 64u << 20;

    // One request at the start of the bytes: its size on the wire once it
    // is all there, and its body so far.
    struct RequestFrame {
        bool complete = false;
        size_t size = 0;
        std::string body;
    };

    // The value of the head's line "Name: value", or empty.
    static std::string HeadValue(const std::string& head, const char* name)
    {
        const size_t length = std::char_traits<char>::length(name);
        for (size_t line = head.find("\r\n"); line != std::string::npos; line = head.find("\r\n", line + 2)) {
            const size_t start = line + 2;
            if (strncasecmp(head.c_str() + start, name, length) != 0 || head.compare(start + length, 1, ":") != 0)
                continue;
            const size_t value = head.find_first_not_of(' ', start + length + 1);
            return value == std::string::npos ? std::string() : head.substr(value, head.find("\r\n", start) - value);
        }
        return {};
    }

    static RequestFrame Frame(const std::string& bytes)
    {
        RequestFrame frame;
        const size_t headEnd = bytes.find("\r\n\r\n");
        if (headEnd == std::string::npos)
            return frame;
        const std::string head = bytes.substr(0, headEnd + 2);
        const size_t bodyStart = headEnd + 4;
        if (strcasecmp(HeadValue(head, "Transfer-Encoding").c_str(), "chunked") == 0)
            return Chunks(bytes, bodyStart);
        const size_t length = std::strtoull(HeadValue(head, "Content-Length").c_str(), nullptr, 10);
        frame.body = bytes.substr(bodyStart, length);
        frame.complete = bytes.size() - bodyStart >= length;
        frame.size = bodyStart + length;
        return frame;
    }

    // A chunked body: "size\r\n" bytes "\r\n" ..., ended by a chunk of 0
    // and the empty line after the trailers.
    static RequestFrame Chunks(const std::string& bytes, size_t at)
    {
        RequestFrame frame;
        for (;;) {
            const size_t line = bytes.find("\r\n", at);
            if (line == std::string::npos)
                return frame;
            const size_t size = std::strtoull(bytes.c_str() + at, nullptr, 16);
            if (size == 0) {
                const size_t end = bytes.find("\r\n\r\n", line);
                frame.complete = end != std::string::npos;
                frame.size = end + 4;
                return frame;
            }
            if (bytes.size() < line + 2 + size + 2)
                return frame;
            frame.body.append(bytes, line + 2, size);
            at = line + 2 + size + 2;
        }
    }

    static int Served(struct soap* context)
    {
        SoapServiceLoop* self = Self<SoapServiceLoop>(context);
        if (!self->m_taken)
            self->TakeRequestBody();
        self->m_taken = false;
        return SOAP_OK;
    }

    static size_t Receive(struct soap* context, char* bytes, size_t length)
    {
        SoapServiceLoop* self = Self<SoapServiceLoop>(context);
        const size_t got = self->m_receive(context, bytes, length);
        self->m_received.append(bytes, got);
        return got;
    }

    // Before the connection closes: the rest of the request being served,
    // when the service stopped reading it (a fault).
    static int Close(struct soap* context)
    {
        SoapServiceLoop* self = Self<SoapServiceLoop>(context);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
        char buffer[4096];
        while (soap_valid_socket(context->socket) && !self->m_received.empty()
               && !Frame(self->m_received).complete && self->m_received.size() < kDrainMax) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd wait{context->socket, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                break;
            const ssize_t got = ::recv(context->socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            self->m_received.append(buffer, static_cast<size_t>(got));
        }
        self->m_received.clear();
        self->m_taken = false;
        return self->m_close(context);
    }

    void Loop()
    {
        while (!m_stop) {
            // A handed connection goes first.
            while (m_waiting > 0 && !m_stop)
                std::this_thread::yield();
            std::lock_guard lock(m_serveLock);
            if (!soap_valid_socket(Service::accept()))
                continue;
            m_received.clear();
            m_taken = false;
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
    // The serving thread's: the bytes of the connection not yet taken.
    std::string m_received;
    bool m_taken = false;
    size_t (*m_receive)(struct soap*, char*, size_t) = nullptr;
    int (*m_close)(struct soap*) = nullptr;
};

} // namespace xatest
