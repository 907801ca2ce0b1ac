/*
 * Implements the recording XASP client and its factory. Construction marks the id alive in the
 * shared ledger and destruction removes it and notes "deleted <id>", so tests can count live
 * clients and see reaping. Login first waits at the ledger's gate, then notes the URL and command
 * port and returns the ledger's current result; only a zero result hands out a session number and
 * the stored reply. The factory numbers its clients from 1 in creation order.
 */
#include "tests/station/command/fakes/FakeXASPClient.h"

namespace xatest {

FakeXASPClient::FakeXASPClient(std::shared_ptr<ClientLedger> ledger, int id, std::string serverType)
    : m_ledger(std::move(ledger)), m_id(id), m_serverType(std::move(serverType))
{
    // Receivers poll every 10 ms, so the real live sessions this client opens react quickly in
    // tests.
    XaspLiveClientSettings quick;
    quick.receiver.pollMs = 10;
    SetLiveClientSettings(quick);
    std::lock_guard<std::mutex> lock(m_ledger->mutex);
    m_ledger->alive.insert(id);
}

ILiveClient* FakeXASPClient::OpenLiveStream(std::string uri, uint64_t serverId, uint64_t deviceId)
{
    if (uri.rfind("xasp://127.", 0) != 0)
        return nullptr;
    return CXASPClient::OpenLiveStream(std::move(uri), serverId, deviceId);
}

FakeXASPClient::~FakeXASPClient()
{
    std::lock_guard<std::mutex> lock(m_ledger->mutex);
    m_ledger->alive.erase(m_id);
    m_ledger->events.push_back("deleted " + std::to_string(m_id));
}

int FakeXASPClient::Login(std::string url, std::string, std::string, std::string&, uint32_t& session,
                          IXaspTextSession*, XaspLoginRequest&, XaspLoginV1Lists&, XaspLoginReply& reply, bool)
{
    // The gate comes before the note, so a held login leaves no "login" event until the test
    // releases it.
    m_ledger->PassGate(url);
    m_ledger->Note("login " + url + " " + std::to_string(m_port));
    const int result = m_ledger->loginResult.load();
    if (result == 0) {
        // nextHandle is atomic, so concurrent logins get distinct numbers (100, 101, ...). The
        // reply copy takes the ledger mutex because SetLoginReply may replace it meanwhile.
        session = static_cast<uint32_t>(m_ledger->nextHandle++);
        std::lock_guard<std::mutex> lock(m_ledger->mutex);
        reply = m_ledger->loginReply;
    }
    return result;
}

bool FakeXASPClient::Logout(std::string url, uint32_t session, IXaspTextSession*)
{
    m_ledger->Note("logout " + url + " " + std::to_string(session));
    return true;
}

bool FakeXASPClient::GetPrivacyMaskInfo(std::string, uint32_t, std::string& body)
{
    std::lock_guard<std::mutex> lock(m_ledger->mutex);
    body = m_ledger->privacyMaskText;
    return true;
}

void FakeClientFactory::CreateClient(const ServerClientSpec& server, SlotClient& client)
{
    const int id = ++created;
    client.Reset(new FakeXASPClient(ledger, id, server.serverType));
}

} // namespace xatest
