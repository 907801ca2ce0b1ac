#pragma once
// Base of the object that serves one accepted connection on a thread of its
// own. The service creates it (CTCPService::CreateResponder), hands it the
// connection and starts it; the subclass's Handle serves the connection and
// returns, and the service deletes the responder, which closes the socket, on
// its next pass. Nobody posts commands to a responder.
//
// Handle must leave the connection to the responder (no Close or HandOverTo):
// the service shuts the socket down from its own thread when it stops.
#include <atomic>
#include <cstdint>

#include "common/NetHelper.h"
#include "common/XaThread.h"
#include "platform/Event.h"
#include "station/command/MsgOut.h"

class CTCPResponder : public CXaThread, public CNetHelper, public CMsgOut {
public:
    // Waits for the responder's own thread first, so the members Handle uses
    // outlive it. A subclass whose Handle uses its own members waits the same
    // way in its destructor; the service only deletes responders whose thread
    // has ended.
    ~CTCPResponder() override;

    // Client's IPv4 address (first octet most significant), set by the
    // service before the thread starts.
    uint32_t PeerAddress() const { return m_peerAddress; }
    void SetPeerAddress(uint32_t address) { m_peerAddress = address; }

    // The thread has begun its body / has finished it (Handle returned or
    // threw); tells a reapable responder from a running one without a lock.
    bool HasStarted() const { return m_started.load(); }
    bool HasFinished() const { return m_finished.IsSet(); }
    bool WaitFinished(uint32_t timeoutMs) { return m_finished.Wait(timeoutMs); }

protected:
    CTCPResponder();

    // Serves the connection. Socket failures arrive as thrown ints and end
    // the connection quietly.
    virtual void Handle() = 0;

    uint32_t Run() override;

    // Waits for the thread without a limit and closes it; used by the
    // destructors of this class and of subclasses.
    void WaitForOwnThread();

private:
    std::atomic<bool> m_started{false};
    platform::Event m_finished{platform::Event::Reset::Manual};
    uint32_t m_peerAddress = 0;
};
