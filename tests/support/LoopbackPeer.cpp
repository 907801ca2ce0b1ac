/*
 * Test peers over IPv4 TCP. LoopbackConnection owns one socket and offers bounded reads (until a
 * terminator, a byte count or the peer's close), full sends and the ways to end a connection.
 * LoopbackServer accepts on its own thread and runs the handler for each connection on a thread of
 * its own. Stop ends accepting, shuts down every connection so blocked handlers return, and joins
 * them all. ClosedPort holds a bound, non-listening port, so connecting to it is refused.
 */
#include "tests/support/LoopbackPeer.h"
#include "tests/support/WaitUntil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace xatest {

namespace {

using Clock = std::chrono::steady_clock;

bool MakeAddress(const std::string& text, int port, sockaddr_in& address)
{
    // inet_pton answers 1 only for valid dotted text; port 0 leaves the choice of port to bind.
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    return ::inet_pton(AF_INET, text.c_str(), &address.sin_addr) == 1;
}

bool EndsWith(const std::string& text, std::string_view tail)
{
    // An empty tail never matches, so a Read without a terminator ends only on its byte count, the
    // peer's close or the deadline.
    return !tail.empty() && text.size() >= tail.size()
        && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

LoopbackConnection::~LoopbackConnection()
{
    Close();
}

// The descriptor moves by exchange(-1), so the moved-from object closes nothing when it is
// destroyed.
LoopbackConnection::LoopbackConnection(LoopbackConnection&& other) noexcept : m_fd(other.m_fd.exchange(-1)) {}

LoopbackConnection& LoopbackConnection::operator=(LoopbackConnection&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = other.m_fd.exchange(-1);
    }
    return *this;
}

bool LoopbackConnection::Connect(int port, const std::string& sourceAddress, int timeoutMs, const std::string& host)
{
    Close();
    sockaddr_in source{};
    sockaddr_in target{};
    // The source address gets port 0, so bind fixes which local address the connection comes from
    // and picks a free port.
    if (!MakeAddress(sourceAddress, 0, source) || !MakeAddress(host, port, target))
        return false;
    // The socket is non-blocking so that connect can be bounded by timeoutMs.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return false;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof(source)) != 0) {
        Close();
        return false;
    }
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
        if (errno != EINPROGRESS) {
            Close();
            return false;
        }
        // When connect is in progress, writability marks its end and SO_ERROR holds its result; a
        // poll result of 0 is the timeout.
        pollfd entry{m_fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof(error);
        if (::poll(&entry, 1, timeoutMs) != 1 || ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0
            || error != 0) {
            Close();
            return false;
        }
    }
    // Back to blocking for Send and recv; Read bounds its waiting with poll instead.
    const int flags = ::fcntl(m_fd, F_GETFL, 0);
    ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

bool LoopbackConnection::Send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE. The loop
        // resends the rest after partial sends, and a send of 0 counts as failure.
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

ReadResult LoopbackConnection::Read(std::string_view terminator, size_t wanted, int timeoutMs)
{
    ReadResult result;
    // One deadline covers every poll of this read, so timeoutMs bounds the whole call, not each
    // wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // A byte count caps each recv: with wanted 10 and 6 bytes held, at most 4 more are asked
        // for.
        if (EndsWith(result.bytes, terminator) || (wanted != 0 && result.bytes.size() >= wanted))
            return result;
        pollfd entry{m_fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // On a timeout the bytes read so far are still returned, marked timedOut.
        if (ready <= 0) {
            result.timedOut = true;
            return result;
        }
        // One byte at a time when a terminator is wanted, so nothing after
        // it is taken from the socket.
        char buffer[4096];
        size_t size = sizeof(buffer);
        if (!terminator.empty())
            size = 1;
        else if (wanted != 0)
            size = std::min(size, wanted - result.bytes.size());
        const ssize_t got = ::recv(m_fd, buffer, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 is the peer's orderly close; any recv error other than EINTR also sets reset.
        if (got <= 0) {
            result.closed = true;
            result.reset = got < 0;
            return result;
        }
        result.bytes.append(buffer, static_cast<size_t>(got));
    }
}

ReadResult LoopbackConnection::ReadUntil(std::string_view terminator, int timeoutMs)
{
    return Read(terminator, 0, timeoutMs);
}

ReadResult LoopbackConnection::ReadUntilClose(int timeoutMs)
{
    return Read({}, 0, timeoutMs);
}

ReadResult LoopbackConnection::ReadExactly(size_t n, int timeoutMs)
{
    // A count of 0 would mean no limit in Read, so it is answered empty at once.
    if (n == 0)
        return {};
    return Read({}, n, timeoutMs);
}

void LoopbackConnection::ShutdownWrite()
{
    // Sends end-of-stream to the peer while the connection can still read.
    const int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_WR);
}

void LoopbackConnection::Shutdown()
{
    const int fd = m_fd.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void LoopbackConnection::CloseWithReset()
{
    const int fd = m_fd.load();
    if (fd < 0)
        return;
    // SO_LINGER with a zero timeout makes close send a reset instead of the orderly close.
    const linger abortive{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
    Close();
}

void LoopbackConnection::Close()
{
    // exchange(-1) makes a second Close do nothing and lets only one caller close the descriptor.
    const int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

int LoopbackConnection::LocalPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    const int fd = m_fd.load();
    // 0 when no socket is open or its address cannot be read.
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

LoopbackServer::LoopbackServer(Handler handler, const std::string& bindAddress, int port)
    : m_handler(std::move(handler))
{
    sockaddr_in address{};
    // On any failure below the listener stays -1 and no accept thread starts.
    if (!MakeAddress(bindAddress, port, address))
        return;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets a port be bound again while old connections linger; for port 0,
    // getsockname reads back the port chosen.
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    socklen_t length = sizeof(address);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(m_listener, SOMAXCONN) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    Stop();
}

void LoopbackServer::AcceptLoop()
{
    while (!m_stopping.load()) {
        pollfd entry{m_listener, POLLIN, 0};
        // The 50 ms poll bounds how long Stop waits for this loop to see m_stopping.
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_accepted;
        // Shared between m_connections and the handler thread, so Stop can shut the connection
        // down while the handler still uses it.
        auto connection = std::make_shared<LoopbackConnection>(fd);
        std::lock_guard lock(m_lock);
        m_connections.push_back(connection);
        m_handlers.emplace_back([this, connection] {
            m_handler(*connection);
            connection->Close();
        });
    }
}

void LoopbackServer::Stop()
{
    // Only the first call does the work; the destructor after an explicit Stop returns at once.
    if (m_stopping.exchange(true))
        return;
    // The accept thread is joined before the listener closes, so the loop never polls a closed
    // descriptor and no handler is added afterwards.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
    std::vector<std::thread> handlers;
    {
        std::lock_guard lock(m_lock);
        // Shutting down each connection wakes handlers blocked in a read; the threads are taken
        // out under the lock and joined outside it.
        for (const auto& connection : m_connections)
            connection->Shutdown();
        handlers.swap(m_handlers);
    }
    for (auto& handler : handlers)
        handler.join();
    std::lock_guard lock(m_lock);
    m_connections.clear();
}

ClosedPort::ClosedPort()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort()
{
    // Closing releases the port.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace xatest
