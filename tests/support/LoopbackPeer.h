#pragma once
// Loopback TCP peers for end-to-end tests: a connection that can connect from
// a chosen source address (any 127.x.y.z works on Linux's loopback), send,
// and read with a time-out; and a server on 127.0.0.1 at a port the system
// picks, handing every accepted connection to a handler on its own thread.
// Sends never raise SIGPIPE.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace xatest {

struct ReadResult {
    std::string bytes;
    bool closed = false;    // the peer closed (orderly or by reset)
    bool reset = false;     // ... by a reset
    bool timedOut = false;  // the time-out ran out first
};

class LoopbackConnection {
public:
    LoopbackConnection() = default;
    explicit LoopbackConnection(int fd) : m_fd(fd) {}
    ~LoopbackConnection();
    LoopbackConnection(LoopbackConnection&& other) noexcept;
    LoopbackConnection& operator=(LoopbackConnection&& other) noexcept;
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    // Connects to host:port with the given source address bound first.
    bool Connect(int port, const std::string& sourceAddress = "127.0.0.1", int timeoutMs = 5000,
                 const std::string& host = "127.0.0.1");
    // Sends every byte; false when the connection failed.
    bool Send(std::string_view bytes);
    // Reads until the received bytes end with the terminator, the peer closes
    // or timeoutMs passes.
    ReadResult ReadUntil(std::string_view terminator, int timeoutMs);
    // Reads until the peer closes or timeoutMs passes.
    ReadResult ReadUntilClose(int timeoutMs);
    // Exactly n bytes (fewer when the peer closes or the time runs out).
    ReadResult ReadExactly(size_t n, int timeoutMs);
    void ShutdownWrite();
    // Ends both directions; a reader blocked on the other side wakes up.
    void Shutdown();
    // Closes with a reset instead of an orderly close.
    void CloseWithReset();
    void Close();

    int Fd() const { return m_fd.load(); }
    bool IsOpen() const { return m_fd.load() >= 0; }
    // Local port of the connection (0 when not connected).
    int LocalPort() const;

private:
    ReadResult Read(std::string_view terminator, size_t wanted, int timeoutMs);

    // Atomic because a stopping server shuts a connection down from its own
    // thread while the handler may close it.
    std::atomic<int> m_fd{-1};
};

// The handler runs on a thread of its own for each accepted connection; the
// connection is closed when the handler returns (or shut down when the server
// stops while the handler still runs).
class LoopbackServer {
public:
    using Handler = std::function<void(LoopbackConnection&)>;

    // Listens on bindAddress at port 0 (or `port`) and serves until destroyed.
    explicit LoopbackServer(Handler handler, const std::string& bindAddress = "127.0.0.1", int port = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool IsListening() const { return m_listener >= 0; }
    int Port() const { return m_port; }
    int Accepted() const { return m_accepted.load(); }
    // Stops accepting (a client not yet accepted is dropped), shuts every
    // open connection down and waits for the handlers to return. To wait for
    // what a handler saw, have it hand its result over (a promise) instead.
    void Stop();

private:
    void AcceptLoop();

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::thread m_acceptThread;
    std::mutex m_lock;
    std::vector<std::shared_ptr<LoopbackConnection>> m_connections;
    std::vector<std::thread> m_handlers;
};

// A loopback port nothing listens on for as long as the holder lives: bound,
// never listening, so connects to it are refused.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace xatest
