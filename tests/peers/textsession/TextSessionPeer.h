#pragma once
// The C++ text-session peer. It listens on 127.0.0.1 for one connection, or
// takes over a connection accepted elsewhere (the fake XASP server hands it
// its login connection after a reply with "HasTextSession: 1").
#include <condition_variable>
#include <memory>
#include <mutex>

#include "tests/peers/textsession/ITextSessionPeer.h"
#include "tests/support/LoopbackPeer.h"

namespace xatest {

class TextSessionPeer : public ITextSessionPeer {
public:
    TextSessionPeer();
    explicit TextSessionPeer(LoopbackConnection connection);
    ~TextSessionPeer() override;

    std::string Name() const override { return "C++"; }
    int Port() const override;
    bool WaitConnected(int timeoutMs) override;
    bool Send(const TextSessionOutgoing& message) override;
    bool SendRaw(const std::string& bytes) override;
    bool Read(TextSessionIncoming& message, int timeoutMs) override;
    bool WaitClosed(int timeoutMs) override;
    void Close() override;

    // True once a read found the connection closed by the other side.
    bool SawClose() const { return m_sawClose; }

    // The wire form of a request, as Send writes it.
    static std::string Encode(const TextSessionOutgoing& message);

private:
    std::unique_ptr<LoopbackServer> m_server;
    std::mutex m_mutex;
    std::condition_variable m_connected;
    LoopbackConnection m_connection;
    bool m_hasConnection = false;
    bool m_sawClose = false;
};

} // namespace xatest
