#include "common/SocketHelper.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "common/Logger.h"
#include "common/SocketError.h"

namespace {

using Clock = std::chrono::steady_clock;

Logger* SocketLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("SOCKET_LOGGER");
    return logger;
}

int NormalizeTimeout(int timeoutMs)
{
    return timeoutMs < 0 ? CSocketHelper::kDefaultTimeoutMs : timeoutMs;
}

// poll on one descriptor for at most timeoutMs (-1: no limit), resumed with
// the time that is left when a signal interrupts it. Returns what poll
// returns; the events seen go to *revents.
int PollOne(int fd, short events, int timeoutMs, short* revents)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int wait = timeoutMs;
    for (;;) {
        pollfd entry{fd, events, 0};
        const int rc = ::poll(&entry, 1, wait);
        if (rc >= 0 || errno != EINTR) {
            *revents = entry.revents;
            return rc;
        }
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
    }
}

// First IPv4 address of a host name or dotted address.
bool ResolveIPv4(const std::string& host, int port, sockaddr_in& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    std::memcpy(&address, found->ai_addr, sizeof(address));
    ::freeaddrinfo(found);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return true;
}

bool IsValidPort(int port)
{
    return port >= 0 && port <= 65535;
}

// A descriptor closed on scope exit unless released.
class PendingSocket {
public:
    explicit PendingSocket(int fd) : m_fd(fd) {}
    ~PendingSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PendingSocket(const PendingSocket&) = delete;
    PendingSocket& operator=(const PendingSocket&) = delete;
    int Get() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool SetBlocking(int fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, wanted) == 0;
}

// Outcome of a connect that is under way: 0 when it completed, else the
// errno that ended it (ETIMEDOUT when the wait ran out).
int FinishConnect(int fd, int timeoutMs)
{
    short revents = 0;
    const int ready = PollOne(fd, POLLOUT, timeoutMs, &revents);
    if (ready == 0)
        return ETIMEDOUT;
    if (ready < 0)
        return errno;
    // A refused or failed connect also wakes the wait; only SO_ERROR tells it
    // from a completed one.
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

std::string PeerText(int fd)
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return "an unknown peer";
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text));
    return std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
}

} // namespace

CSocketHelper::~CSocketHelper()
{
    Close();
}

void CSocketHelper::Store(int socket)
{
    m_socket = socket;
    m_ownsSocket = true;
}

void CSocketHelper::Attach(int socket)
{
    Close();
    Store(socket);
}

void CSocketHelper::HandOverTo(CSocketHelper& other)
{
    if (&other == this)
        return;
    other.Close();
    other.m_socket = m_socket;
    other.m_ownsSocket = m_socket != kNoSocket;
    m_ownsSocket = false;
}

void CSocketHelper::Close()
{
    if (m_socket != kNoSocket && m_ownsSocket)
        ::close(m_socket);
    m_socket = kNoSocket;
    m_ownsSocket = false;
}

void CSocketHelper::Shutdown()
{
    if (m_socket != kNoSocket)
        ::shutdown(m_socket, SHUT_RDWR);
}

int CSocketHelper::LocalPort() const
{
    if (m_socket == kNoSocket)
        return 0;
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool CSocketHelper::Connect(const std::string& host, int port)
{
    Close();
    sockaddr_in address{};
    if (!IsValidPort(port) || !ResolveIPv4(host, port, address))
        return false;
    PendingSocket fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd.IsValid())
        return false;
    m_lastError = 0;
    int error = 0;
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        error = errno;
        // An interrupted blocking connect goes on in the background.
        if (error == EINTR)
            error = FinishConnect(fd.Get(), -1);
    }
    if (error != 0) {
        m_lastError = xanet::WinsockErrorFromErrno(error);
        return false;
    }
    Store(fd.Release());
    return true;
}

bool CSocketHelper::ConnectWithTimeout(const std::string& host, int port, uint32_t timeoutMs)
{
    Close();
    sockaddr_in address{};
    if (!IsValidPort(port) || !ResolveIPv4(host, port, address))
        return false;
    PendingSocket fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP));
    if (!fd.IsValid())
        return false;
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        if (error != EINPROGRESS && error != EINTR) {
            // Linux reports some failures at once (a refused loopback
            // connect); they are stored like any other connect failure.
            m_lastError = xanet::WinsockErrorFromErrno(error);
            return false;
        }
        m_lastError = 0;
        const int wait = timeoutMs > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(timeoutMs);
        const int outcome = FinishConnect(fd.Get(), wait);
        if (outcome != 0) {
            m_lastError = xanet::WinsockErrorFromErrno(outcome);
            return false;
        }
    } else {
        m_lastError = 0;
    }
    if (!SetBlocking(fd.Get(), true))
        return false;
    Store(fd.Release());
    return true;
}

bool CSocketHelper::Listen(int port)
{
    if (!IsValidPort(port)) {
        m_lastError = xanet::kWsaInvalid;
        return false;
    }
    PendingSocket fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd.IsValid()) {
        m_lastError = xanet::LastSocketError();
        return false;
    }
    // Lets a restarted service bind its port again at once while connections
    // of the previous one sit in TIME_WAIT; a port that another socket still
    // listens on is refused all the same.
    const int on = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(fd.Get(), SOMAXCONN) != 0) {
        m_lastError = xanet::LastSocketError();
        return false;
    }
    Close();
    Store(fd.Release());
    return true;
}

bool CSocketHelper::WaitReadable(int timeoutMs, bool* failed, int* code)
{
    if (failed != nullptr)
        *failed = false;
    if (code != nullptr)
        *code = 0;
    short revents = 0;
    const int ready = PollOne(m_socket, POLLIN, NormalizeTimeout(timeoutMs), &revents);
    int error = 0;
    if (ready < 0)
        error = xanet::LastSocketError();
    else if (ready > 0 && (revents & POLLNVAL) != 0)
        error = xanet::kWsaNotSocket;
    if (error != 0) {
        if (failed != nullptr)
            *failed = true;
        if (code != nullptr)
            *code = error;
        return false;
    }
    // A closed or failed connection counts as readable: the next receive
    // reports it.
    return ready > 0;
}

void CSocketHelper::SendAll(const void* data, int length)
{
    const auto* next = static_cast<const char*>(data);
    int left = length;
    while (left > 0) {
        // MSG_NOSIGNAL: a peer that has gone must give an error here, not a
        // SIGPIPE that ends the station.
        const ssize_t sent = ::send(m_socket, next, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            throw xanet::LastSocketError();
        }
        if (sent == 0)
            throw xanet::kTimedOutThrow;
        next += sent;
        left -= static_cast<int>(sent);
    }
}

void CSocketHelper::SendStdString(const std::string& bytes)
{
    SendAll(bytes.data(), static_cast<int>(bytes.size()));
}

void CSocketHelper::SendText(const std::string& text)
{
    SendAll(text.c_str(), static_cast<int>(std::strlen(text.c_str())));
}

void CSocketHelper::WaitForData(int timeoutMs)
{
    short revents = 0;
    const int ready = PollOne(m_socket, POLLIN, timeoutMs, &revents);
    if (ready < 0)
        throw xanet::LastSocketError();
    if (ready == 0)
        throw xanet::kTimedOutThrow;
    if ((revents & POLLNVAL) != 0)
        throw xanet::kWsaNotSocket;
}

void CSocketHelper::RecvExact(void* buffer, int length, int timeoutMs)
{
    const int wait = NormalizeTimeout(timeoutMs);
    auto* next = static_cast<char*>(buffer);
    int left = length;
    while (left > 0) {
        WaitForData(wait);
        const ssize_t got = ::recv(m_socket, next, static_cast<size_t>(left), 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw xanet::LastSocketError();
        }
        if (got == 0)
            throw xanet::kWsaConnReset;
        next += got;
        left -= static_cast<int>(got);
    }
}

int CSocketHelper::RecvSome(void* buffer, int capacity, int timeoutMs)
{
    const int wait = NormalizeTimeout(timeoutMs);
    for (;;) {
        const ssize_t got = ::recv(m_socket, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT);
        if (got > 0)
            return static_cast<int>(got);
        if (got == 0)
            throw xanet::kWsaConnReset;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            WaitForData(wait);
        else if (errno != EINTR)
            throw xanet::LastSocketError();
    }
}

void CSocketHelper::RecvUntil(std::string& out, const std::string& terminator, int timeoutMs)
{
    RecvUntilBy(out, terminator, timeoutMs, Clock::time_point{});
}

void CSocketHelper::RecvUntilBy(std::string& out, const std::string& terminator, int timeoutMs,
                                Clock::time_point deadline)
{
    const int wait = NormalizeTimeout(timeoutMs);
    const bool hasDeadline = deadline != Clock::time_point{};
    // Counts every byte taken from the socket, dropped NULs included, so a
    // peer cannot stretch a head past the limit with NULs.
    size_t taken = out.size();
    char block[4096];
    for (;;) {
        int thisWait = wait;
        if (hasDeadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                throw xanet::kTimedOutThrow;
            thisWait = static_cast<int>(std::min<long long>(left, wait));
        }
        WaitForData(thisWait);
        // Look at what is waiting without taking it; only the bytes up to
        // the terminator are taken afterwards.
        const ssize_t seen = ::recv(m_socket, block, sizeof block, MSG_PEEK);
        if (seen < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw xanet::LastSocketError();
        }
        if (seen == 0)
            throw xanet::kWsaConnReset;
        size_t used = 0;
        bool complete = false;
        bool overlong = false;
        while (used < static_cast<size_t>(seen)) {
            const char byte = block[used++];
            ++taken;
            if (byte != '\0')
                out.push_back(byte);
            if (out.size() >= terminator.size()
                && out.compare(out.size() - terminator.size(), terminator.size(), terminator) == 0) {
                complete = true;
                break;
            }
            if (m_maxHeadBytes != 0 && taken >= m_maxHeadBytes) {
                overlong = true;
                break;
            }
        }
        // The peeked bytes are in the socket's buffer, so this takes them all.
        RecvExact(block, static_cast<int>(used), wait);
        if (complete)
            return;
        if (overlong) {
            LogStream(SocketLogger()) << "head from " << PeerText(m_socket) << " longer than " << m_maxHeadBytes
                                      << " bytes without its end; connection ended";
            throw xanet::kWsaMsgSize;
        }
    }
}

void CSocketHelper::RecvHead(std::string& head)
{
    RecvHeadTimeout(head, m_headTimeoutMs);
}

void CSocketHelper::RecvHeadTimeout(std::string& head, int timeoutMs)
{
    // A partial head is not stored back: the caller's text is only replaced
    // by a complete one.
    std::string received = head;
    RecvUntilBy(received, kHeadTerminator, timeoutMs, m_headDeadline);
    head = std::move(received);
}
