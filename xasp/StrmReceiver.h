#pragma once
// Base of the media receivers: a thread that reads one session's media and
// hands it to its live client, and the two signals the live view polls. The
// failed event is set once the receiving has failed and is never reset (only
// a new set-up, with a new receiver, receives again); the lost event is set
// together with it and cleared by reading it, so each loss is reported once.
#include <atomic>
#include <cstdint>
#include <string>

#include "common/XaThread.h"
#include "platform/Event.h"

class CStrmReceiver : public CXaThread {
public:
    ~CStrmReceiver() override = default;

    // Starts the thread unless it runs.
    void Start();
    // Posts the stop command and waits up to 10000 ms for the thread's end;
    // nothing when no thread runs.
    void Stop();
    virtual void Close() { Stop(); }

    bool IsFailed() const { return m_failed.IsSet(); }
    void EnableFrameHeader(bool enable) { m_frameHeader = enable; }
    bool IsFrameHeaderEnabled() const { return m_frameHeader; }
    // True once per loss: reading clears it.
    bool IsStreamLost() { return m_lost.Wait(0); }
    // True once a message that is not a format record arrived.
    bool HasMedia() const { return m_mediaArrived; }

    // "Session:" of the set-up reply; 0: no session.
    void SetSession(uint32_t session) { m_session = session; }
    uint32_t GetSession() const { return m_session; }
    const std::string& Host() const { return m_host; }

    virtual int GetKind() const = 0;
    virtual int SetHost(const std::string& host) = 0;
    virtual int ConnectHost(int port) = 0;
    virtual void OnSeek() = 0;

protected:
    CStrmReceiver() = default;

    // The end of every failure of the receive loop. The lost event goes
    // first: a poller that sees the receiver failed must find the loss too.
    void SignalFailed()
    {
        m_lost.Set();
        m_failed.Set();
    }
    void SetMediaArrived() { m_mediaArrived = true; }

    std::string m_host;

private:
    std::atomic<uint32_t> m_session{0};
    platform::Event m_failed{platform::Event::Reset::Manual};
    platform::Event m_lost{platform::Event::Reset::Auto};
    std::atomic<bool> m_mediaArrived{false};
    std::atomic<bool> m_frameHeader{false};
};
