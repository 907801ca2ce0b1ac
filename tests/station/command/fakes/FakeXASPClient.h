#pragma once
// Server clients for the matrix server's tests: a recording fake of
// IXASPClient whose login answers what the test says, and the factory that
// puts them into server slots. The factory keeps a ledger of the clients it
// made and of those deleted since, so tests see retirement and reaping.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "station/command/IServerClientFactory.h"
#include "station/command/MatrixServerSlot.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspLoginReply.h"

namespace xatest {

struct ClientLedger {
    std::mutex mutex;
    std::vector<std::string> events;  // "login <url> <port>", "logout <url> <handle>", "deleted <id>"
    std::set<int> alive;
    std::atomic<int> loginResult{0};
    std::atomic<int> nextHandle{100};
    // What every login reports of the server's cameras (fisheye identities,
    // mounts, lens types) and what the privacy-mask query answers.
    XaspLoginReply loginReply;
    std::string privacyMaskText;

    void SetLoginReply(XaspLoginReply reply, std::string maskText)
    {
        std::lock_guard<std::mutex> lock(mutex);
        loginReply = std::move(reply);
        privacyMaskText = std::move(maskText);
    }
    // While held, every login (or only those of `heldUrl` when set) waits
    // until released, as at a server that accepted the connection and does
    // not answer.
    std::condition_variable gateChanged;
    bool gateHeld = false;
    std::string heldUrl;
    int waitingAtGate = 0;

    void HoldLogins(std::string url = {})
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateHeld = true;
        heldUrl = std::move(url);
    }
    void ReleaseLogins()
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateHeld = false;
        gateChanged.notify_all();
    }
    void PassGate(const std::string& url)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!heldUrl.empty() && url != heldUrl)
            return;
        ++waitingAtGate;
        gateChanged.notify_all();
        gateChanged.wait(lock, [this] { return !gateHeld; });
        --waitingAtGate;
    }
    bool WaitUntilWaitingAtGate(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return gateChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return waitingAtGate > 0; });
    }

    void Note(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    size_t Alive()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return alive.size();
    }
    int Count(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int count = 0;
        for (const std::string& event : events)
            count += event.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
};

// A real XASP client whose login, logout and privacy-mask query only write
// to the ledger. Its live sessions are real, but only to servers on this
// machine (127.0.0.0/8): the tests' cameras at other addresses get none, so
// no test reaches into the network.
class FakeXASPClient : public CXASPClient {
public:
    FakeXASPClient(std::shared_ptr<ClientLedger> ledger, int id, std::string serverType);
    ~FakeXASPClient() override;

    ILiveClient* OpenLiveStream(std::string uri, uint64_t serverId, uint64_t deviceId) override;

    void SetCommandPort(int port) override { m_port = port; }
    void SetConnectTimeout(int milliseconds) override { m_connectTimeout = milliseconds; }
    int Login(std::string url, std::string user, std::string password, std::string& dualPassword,
              uint32_t& sessionNo, IXaspTextSession* textSession, XaspLoginRequest& request,
              XaspLoginV1Lists& v1Lists, XaspLoginReply& reply, bool withDualPassword) override;
    bool Logout(std::string url, uint32_t session, IXaspTextSession* text) override;
    bool GetPrivacyMaskInfo(std::string url, uint32_t session, std::string& body) override;

    int Id() const { return m_id; }
    const std::string& ServerType() const { return m_serverType; }
    int ConnectTimeout() const { return m_connectTimeout; }

private:
    std::shared_ptr<ClientLedger> m_ledger;
    int m_id;
    std::string m_serverType;
    int m_port = 5150;
    int m_connectTimeout = 3000;
};

class FakeClientFactory : public IServerClientFactory {
public:
    FakeClientFactory() : ledger(std::make_shared<ClientLedger>()) {}
    void CreateClient(const ServerClientSpec& server, SlotClient& client) override;

    std::shared_ptr<ClientLedger> ledger;
    std::atomic<int> created{0};
};

} // namespace xatest
