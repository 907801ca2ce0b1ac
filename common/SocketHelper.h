#pragma once
// The station's one set of blocking TCP helpers, used by the command service
// on the server side and by the XASP and text-session clients.
//
// Connect and Listen never throw: they leave the holder without a socket (-1)
// and say why in LastError(). Receive and send failures are thrown as a plain
// int: 0 when a wait ran out, 10054 when the peer closed the connection,
// otherwise the Winsock number of the failure (common/SocketError.h).
// Whatever was received before a throw stays in the caller's string.
//
// Sockets are close-on-exec, sends never raise SIGPIPE (MSG_NOSIGNAL), waits
// use poll. A holder belongs to one thread at a time; the one exception is
// Shutdown, which another thread may call to wake a blocked reader.
#include <chrono>
#include <cstdint>
#include <string>

class CSocketHelper {
public:
    static constexpr int kNoSocket = -1;
    // A time-out of -1 (all bits set) stands for this many milliseconds.
    static constexpr int kDefaultTimeoutMs = 5000;
    // Terminator of a text head: the first empty line.
    static constexpr const char* kHeadTerminator = "\r\n\r\n";

    CSocketHelper() = default;
    virtual ~CSocketHelper();
    CSocketHelper(const CSocketHelper&) = delete;
    CSocketHelper& operator=(const CSocketHelper&) = delete;

    // Resolves the host (name or dotted IPv4, first IPv4 address taken) and
    // connects blocking. True when a socket is held afterwards. A host that
    // does not resolve leaves LastError() unchanged; a refused or unreachable
    // connect stores its Winsock number there.
    bool Connect(const std::string& host, int port);
    // As Connect, waiting at most timeoutMs for the connection. No answer in
    // time stores 10060. A refusal the kernel reports before the time-out (a
    // closed port on a reachable host) fails at once and stores 10061.
    bool ConnectWithTimeout(const std::string& host, int port, uint32_t timeoutMs);
    // Listens on every local IPv4 address at the port (0: the system picks
    // one, see LocalPort). Address reuse is on, so a restarted service gets its
    // port back while old connections linger in TIME_WAIT; a port another
    // socket listens on still fails, with LastError() 10048. On failure the
    // holder keeps its earlier socket.
    bool Listen(int port);

    // True when the socket is readable within timeoutMs (-1: 5000). When the
    // wait itself fails, *failed is set and *code holds the Winsock number.
    bool WaitReadable(int timeoutMs, bool* failed = nullptr, int* code = nullptr);

    // Send every byte (throw int on failure; nothing for a length <= 0).
    void SendAll(const void* data, int length);
    void SendStdString(const std::string& bytes);
    // Sends the text up to its first NUL, as a C string would end.
    void SendText(const std::string& text);

    // Receive exactly `length` bytes; each wait for data may last timeoutMs
    // (-1: 5000), the time-out does not cover the whole call.
    void RecvExact(void* buffer, int length, int timeoutMs = -1);
    // Receive at least one byte and at most `capacity`: what is waiting, at
    // once; when nothing is, after a wait of at most timeoutMs (-1: 5000).
    // Returns the count; throws like RecvExact.
    int RecvSome(void* buffer, int capacity, int timeoutMs = -1);
    // Appends bytes until `out` ends with the terminator, and consumes
    // nothing after it: whatever follows a head (a body, media) stays in the
    // socket. The bytes waiting are looked at in blocks and only the head's
    // own are taken, so a long head costs a few calls, not one per byte. NUL
    // bytes are dropped. With a head limit set (SetMaxHeadBytes), a head that
    // grows past it without the terminator throws 10040 and logs a line.
    void RecvUntil(std::string& out, const std::string& terminator, int timeoutMs = -1);
    // Receives a head up to and including "\r\n\r\n", starting from what
    // `head` already holds, waiting at most HeadTimeout() (5000 ms unless set)
    // for each block of bytes, and ending at the head deadline when one is
    // set. `head` is only written when the whole head arrived.
    void RecvHead(std::string& head);
    void RecvHeadTimeout(std::string& head, int timeoutMs);

    int Socket() const { return m_socket; }
    bool IsValid() const { return m_socket != kNoSocket; }
    bool OwnsSocket() const { return m_ownsSocket; }
    int LastError() const { return m_lastError; }

    // Takes a connected socket over (accepted by a service); it is closed with
    // the holder.
    void Attach(int socket);
    // Hands the socket to `other`, which owns (and closes) it from now on;
    // this holder keeps the value but no longer owns it.
    void HandOverTo(CSocketHelper& other);
    // Closes an owned socket (a borrowed one is only forgotten).
    void Close();
    // Ends both directions without closing: a thread blocked in a receive or
    // send on this socket returns at once (the receive throws 10054).
    void Shutdown();
    // Local port of the held socket (the one the system picked for port 0);
    // 0 without a socket.
    int LocalPort() const;

    // Per-byte wait of RecvHead; the command service sets its own so tests can
    // shorten it.
    void SetHeadTimeout(int timeoutMs) { m_headTimeoutMs = timeoutMs; }
    int HeadTimeout() const { return m_headTimeoutMs; }
    // Upper bound on a head received by RecvUntil/RecvHead (0: none). A peer
    // that never sends the terminator would otherwise grow it without end.
    void SetMaxHeadBytes(size_t bytes) { m_maxHeadBytes = bytes; }
    size_t MaxHeadBytes() const { return m_maxHeadBytes; }
    // The time by which RecvHead must have the whole head, however the peer
    // spaces its bytes; it throws 0 then. A server sets it from the accept,
    // so a peer that trickles a byte now and then cannot hold a connection.
    using Clock = std::chrono::steady_clock;
    void SetHeadDeadline(Clock::time_point deadline) { m_headDeadline = deadline; }

private:
    void Store(int socket);
    // Waits until the socket has data (or the peer's end); throws 0 when the
    // wait runs out and the Winsock number when it fails.
    void WaitForData(int timeoutMs);
    // RecvUntil, ending at `deadline` unless it is the clock's epoch (none).
    void RecvUntilBy(std::string& out, const std::string& terminator, int timeoutMs, Clock::time_point deadline);

    bool m_ownsSocket = false;
    int m_lastError = 0;
    int m_socket = kNoSocket;
    int m_headTimeoutMs = kDefaultTimeoutMs;
    size_t m_maxHeadBytes = 0;
    Clock::time_point m_headDeadline{};
};
