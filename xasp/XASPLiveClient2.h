#pragma once
// The live session for servers that answered the login in XASP/2.0: its
// DESCRIBE, SETUP, PLAY, TEARDOWN and ENABLEAUDIOVIDEO carry the version-2
// token and headers (the audio and video switches, H.265 support and the
// scramble type travel with SETUP), and its PLAY switches the receiver to
// frame headers. PAUSE and SEEK stay XASP/1.0 requests.
#include "xasp/XASPLiveClient.h"

class CXASPLiveClient2 : public CXASPLiveClient {
public:
    explicit CXASPLiveClient2(XaspLiveClientSettings settings = {});

    bool EnableAudioVideoRequest() override;

protected:
    std::string DescribeText(int cseq) const override;
    std::string SetupText(int cseq) const override;
};
