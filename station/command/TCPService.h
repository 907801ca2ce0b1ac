#pragma once
// Base of a small multi-threaded TCP server: one accept thread checks each
// client's IPv4 address against the allow/deny filter and hands every
// accepted connection to a new responder (CreateResponder), which serves it on
// its own thread. The base knows nothing of the protocol.
//
// Starting is the subclass's job: Listen() on Port(), and only when that
// succeeds StartAccepting(). A subclass's destructor calls Stop() first: the
// accept thread calls the subclass's CreateResponder and OnIdle.
//
// Linux form: the accept loop waits with poll (500 ms), so stop commands,
// OnIdle and the reaping of finished responders run at least that often. At
// most MaxResponders() connections are served at once, and at most
// MaxRespondersPerAddress() of them for one client address, so that one peer
// (a slow or hostile one) cannot take every place from the management
// client; a client beyond either is closed at once with a log line. A
// connection must deliver its whole request head within
// ResponderReceiveTimeout() of its accept, however it spaces its bytes. Stop
// gives open connections a grace period (StopDeadline()) to finish, then
// shuts their sockets down so a blocked receive ends at once; the listening
// socket is closed first, so the port is free as soon as Stop has ended the
// accept thread.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/NetHelper.h"
#include "common/XaThread.h"
#include "station/command/IPFilter.h"
#include "station/command/MsgOut.h"
#include "station/command/TCPResponder.h"

class CTCPService : public CXaThread, public CMsgOut, public CIPFilter {
public:
    // The accept loop's wait for a client.
    static constexpr int kAcceptWaitMs = 500;
    // Time from the accept by which a responder must have the whole head.
    static constexpr int kDefaultReceiveTimeoutMs = 5000;
    // A request head longer than this ends its connection.
    static constexpr size_t kMaxRequestHeadBytes = 64 * 1024;
    static constexpr size_t kDefaultMaxResponders = 64;
    static constexpr size_t kDefaultMaxRespondersPerAddress = kDefaultMaxResponders / 2;
    // Grace period of open connections when the service stops.
    static constexpr uint32_t kDefaultStopDeadlineMs = 1000;

    ~CTCPService() override;

    // True while the accept thread is held (started and not yet stopped).
    virtual bool IsRunning() const;

    // Ends the accept thread, frees the port, then ends every connection
    // (after the grace period their sockets are shut down) and deletes the
    // responders. Called from a thread other than the accept thread; the
    // service may be started again afterwards.
    void Stop();

    int Port() const { return m_port; }
    void SetPort(int port) { m_port = port; }

    // Listens on Port() (0: a port the system picks, see BoundPort). False
    // with a log line naming the port and the reason when it cannot, for
    // example when another program holds the port (ListenError() 10048).
    bool Listen();
    int ListenError() const { return m_listener.LastError(); }
    // Port the listener is bound to; 0 when not listening.
    int BoundPort() const { return m_listener.LocalPort(); }
    // Starts the accept thread (after a successful Listen).
    bool StartAccepting() { return Start(); }

    // Settings read by the accept thread; set them before StartAccepting.
    void SetResponderReceiveTimeout(int timeoutMs) { m_receiveTimeoutMs = timeoutMs; }
    int ResponderReceiveTimeout() const { return m_receiveTimeoutMs; }
    void SetMaxResponders(size_t count) { m_maxResponders = count == 0 ? 1 : count; }
    size_t MaxResponders() const { return m_maxResponders; }
    void SetMaxRespondersPerAddress(size_t count) { m_maxPerAddress = count == 0 ? 1 : count; }
    size_t MaxRespondersPerAddress() const { return m_maxPerAddress; }
    void SetStopDeadline(uint32_t milliseconds) { m_stopDeadlineMs = milliseconds; }
    uint32_t StopDeadline() const { return m_stopDeadlineMs; }

    // Responders created and not yet deleted (any thread may ask).
    size_t ResponderCount() const { return m_responderCount.load(); }

protected:
    CTCPService();

    // A new responder for an accepted connection (null refuses it).
    virtual std::unique_ptr<CTCPResponder> CreateResponder() = 0;
    // Periodic work, once per pass of the accept loop; not run in a pass that
    // refused a client by its address.
    virtual void OnIdle() {}

    uint32_t Run() override;

    // Deletes every responder whose thread has finished (accept thread, or
    // Stop once the accept thread has ended).
    void ReapResponders();
    // Ends and deletes every responder (Stop).
    void CloseResponders();

    CNetHelper m_listener;
    int m_port = 0;

private:
    enum class Pass { Idle, Served, Refused };

    Pass AcceptOne();
    bool HasRoomForResponder();
    bool HasRoomForAddress(uint32_t address);
    size_t RespondersOf(uint32_t address) const;
    void StartResponder(int socket, uint32_t address, std::chrono::steady_clock::time_point acceptedAt);
    void LogClosed(uint32_t address, size_t limit, const char* why);
    void UpdateCount() { m_responderCount.store(m_responders.size()); }

    // Touched only by the accept thread while it runs and by Stop after it
    // has ended, so it needs no lock.
    std::vector<std::unique_ptr<CTCPResponder>> m_responders;
    std::atomic<size_t> m_responderCount{0};
    int m_receiveTimeoutMs = kDefaultReceiveTimeoutMs;
    size_t m_maxResponders = kDefaultMaxResponders;
    size_t m_maxPerAddress = kDefaultMaxRespondersPerAddress;
    uint32_t m_stopDeadlineMs = kDefaultStopDeadlineMs;
    // A flood of refused clients writes one log line a second, not one each.
    std::chrono::steady_clock::time_point m_lastClosedLog{};
    size_t m_closedSinceLog = 0;
};
