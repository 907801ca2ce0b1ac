/*
 * Holds one XASP login and at most one stream opened through it. Login prepares the client and
 * keeps the server URL and session number that OpenStream and Close reuse, so Login has to come
 * before OpenStream. OpenStream first closes any stream already open, then wires the callbacks
 * before it connects. Close tears the stream down before it logs out.
 */
#include "outside/xaclientengine/XaspStreamConnection.h"

#include "xasp/XASPLiveClient.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

namespace xaengine {

void WipeText(std::string& text)
{
    // Writing through a volatile pointer keeps the compiler from dropping the zero stores as dead
    // writes to a string that is about to be discarded.
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = 0;
}

XaspTarget TargetOf(const SConnectSessionInfo& record)
{
    return {std::string(record.HostAddress()), record.port, std::string(record.UserName()),
            std::string(record.Password()), record.targetServerId, record.deviceId};
}

std::string CodecNameOf(const std::string& clientName)
{
    // The station's live client spells MxPEG in capitals; the agents' stream
    // clients and the station's adapters know it as "MxPEG".
    if (clientName == "MXPEG")
        return "MxPEG";
    return clientName;
}

XaspStreamConnection::~XaspStreamConnection() { Close(); }

bool XaspStreamConnection::Login(XaspTarget& target)
{
    XaspLiveClientSettings settings;
    m_client.SetLiveClientSettings(settings);
    m_client.SetCommandPort(target.port);
    m_client.SetConnectTimeout(kXaspConnectTimeoutMs);
    m_serverUrl = "xasp://" + target.host;
    std::string dualPassword;
    XaspLoginRequest request;
    XaspLoginV1Lists v1Lists;
    XaspLoginReply reply;
    // The client reports success as 0 and fills m_sessionNo, which OpenStream later hands to each
    // live stream.
    const int login = m_client.Login(m_serverUrl, target.user, target.password, dualPassword, m_sessionNo, nullptr,
                                     request, v1Lists, reply, false);
    // The wipe runs after the call whatever its result, so the caller's target never keeps the
    // password past a login attempt.
    WipeText(target.password);
    m_loggedIn = login == 0;
    return m_loggedIn;
}

int XaspStreamConnection::OpenStream(const std::string& url, const XaspTarget& target, LiveVideoCallback video,
                                     LiveAudioCallback audio, void* context, bool audioOn, std::string& codec,
                                     CXASPLiveClient::PayloadObserver payloads, void* payloadContext)
{
    CloseStream();
    ILiveClient* live = m_client.OpenLiveStream(url, target.serverId, target.deviceId);
    // The stream is stored before Connect, so a stream whose connect or decoder fails is still
    // torn down by the next CloseStream or Close.
    m_live = live;
    live->SetUserSessionNo(m_sessionNo);
    live->SetPort(target.port);
    live->SetChannelIndex(0);
    live->SetCallbacks(video, audio, context);
    // Only a CXASPLiveClient can take the observer; with any other live client the observer is
    // ignored without an error.
    if (payloads != nullptr) {
        if (auto* client = dynamic_cast<CXASPLiveClient*>(live))
            client->SetPayloadObserver(payloads, payloadContext);
    }
    live->EnableAudioVideo(audioOn, true);
    live->SetSetupTimeout(kXaspConnectTimeoutMs);
    live->SetStreamEncryptType(1);
    const int connect = live->Connect(url);
    // Only the client's no-connection result maps to kConnectFailed; any other connect failure, or
    // a decoder that cannot be made, counts as refused.
    if (connect == CXASPLiveClient::kSetupNoConnection)
        return EngineStatus::kConnectFailed;
    if (connect != 0 || !live->CreateDecoder())
        return EngineStatus::kSessionRefused;
    std::string clientName;
    live->GetCodecName(clientName);
    codec = CodecNameOf(clientName);
    return 0;
}

void XaspStreamConnection::CloseStream()
{
    // CloseLiveStream is given the pointer's address; clearing it here as well keeps a repeated
    // CloseStream from closing the same stream twice.
    if (m_live != nullptr)
        m_client.CloseLiveStream(&m_live);
    m_live = nullptr;
}

void XaspStreamConnection::Close()
{
    CloseStream();
    if (m_loggedIn) {
        // The logout has a short reply wait of its own, so a server that
        // stopped answering does not hold the session's end for the minute
        // a login may take, and the next login keeps that minute.
        m_client.Logout(m_serverUrl, m_sessionNo, nullptr);
    }
    // The flag is cleared after the logout, so a second Close, or the destructor after Close,
    // sends no further logout.
    m_loggedIn = false;
}

} // namespace xaengine
