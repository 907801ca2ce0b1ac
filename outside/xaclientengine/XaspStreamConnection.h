#pragma once
// One login to an XASP recording server and the stream opened through it
// with the station's live client and decoders: what the live and the
// playback players share. Pictures (packed I420) and audio come through the
// given callbacks on the client's decoder thread.
#include <cstdint>
#include <string>

#include "agent/api/ClientEngine.h"
#include "xasp/ILiveClient.h"
#include "xasp/XASPClient.h"

namespace xaengine {

// Each login and each media connection must be made within this.
inline constexpr int kXaspConnectTimeoutMs = 5000;

struct XaspTarget {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    uint64_t serverId = 0;
    uint64_t deviceId = 0;
};

// The record's server, account and device as a connection takes them.
XaspTarget TargetOf(const SConnectSessionInfo& record);

class XaspStreamConnection {
public:
    XaspStreamConnection() = default;
    ~XaspStreamConnection();
    XaspStreamConnection(const XaspStreamConnection&) = delete;
    XaspStreamConnection& operator=(const XaspStreamConnection&) = delete;

    // Logs in; false when refused or unreachable. The password is wiped
    // from `target` either way.
    bool Login(XaspTarget& target);
    // Opens `url` (DESCRIBE, SETUP) and its decoder without playing it; 0,
    // or the failure as an engine status (2 no connection, 11 refused).
    // Writes the codec's name. With `payloads`, every media payload is also
    // shown to it as it arrives, before decoding.
    int OpenStream(const std::string& url, const XaspTarget& target, LiveVideoCallback video,
                   LiveAudioCallback audio, void* context, bool audioOn, std::string& codec,
                   CXASPLiveClient::PayloadObserver payloads = nullptr, void* payloadContext = nullptr);
    // The open stream, or null.
    ILiveClient* Stream() const { return m_live; }
    // Tears the stream down (TEARDOWN) and ends its decoder thread: no
    // callback runs after it returns.
    void CloseStream();
    // Closes the stream and logs out, waiting for the logout's reply no
    // longer than the client's logout wait (5 s); the login wait stays.
    void Close();

private:
    CXASPClient m_client;
    std::string m_serverUrl;
    uint32_t m_sessionNo = 0;
    bool m_loggedIn = false;
    ILiveClient* m_live = nullptr;
};

// Overwrites the text's bytes with zeros.
void WipeText(std::string& text);

// The engine's name of a stream's codec from the name the station's live
// client gives it: "H264", "H265", "G265", "MPEG4", "MJPEG" as they are, and
// "MxPEG" (the spelling the agents' stream clients and the station's adapters
// know) for the client's "MXPEG".
std::string CodecNameOf(const std::string& clientName);

} // namespace xaengine
