/*
 * Builds the version-2 request texts that the base session sends. The constructor fixes the
 * session's token to XASP/2.0, and the DESCRIBE and SETUP texts and the ENABLEAUDIOVIDEO request
 * use it, with each switch written as a 0 or 1 header value.
 */
#include "xasp/XASPLiveClient2.h"

#include "common/FormatStdString.h"
#include "xasp/XaspReply.h"

namespace {

// Turns a switch into the 0 or 1 that the SETUP and ENABLEAUDIOVIDEO headers carry.
int Switch(bool on)
{
    return on ? 1 : 0;
}

} // namespace

// Passing the version-2 token makes the base class's own PLAY and TEARDOWN carry XASP/2.0,
// including the TEARDOWN the destructor sends.
CXASPLiveClient2::CXASPLiveClient2(XaspLiveClientSettings settings)
    : CXASPLiveClient(std::move(settings), kXaspVersion2)
{
}

std::string CXASPLiveClient2::DescribeText(int cseq) const
{
    std::string text;
    return FormatStdString(text,
                           "DESCRIBE %s XASP/2.0\r\nCSeq: %d\r\nUser-Session-No: %u\r\nAccept: application/h264\r\n"
                           "\r\n",
                           Url().c_str(), cseq, UserSessionNo());
}

std::string CXASPLiveClient2::SetupText(int cseq) const
{
    // The server is always told the station decodes H.265.
    std::string text;
    return FormatStdString(text,
                           "SETUP %s XASP/2.0\r\nCSeq: %d\r\nUser-Session-No: %u\r\nTransport: TCP\r\n"
                           "EnableAudio: %d\r\nEnableVideo: %d\r\nSupportH265Decoder: %d\r\n"
                           "SupportStreamEncryptType: %d\r\nClient-GUID: %s\r\n\r\n",
                           Url().c_str(), cseq, UserSessionNo(), Switch(AudioEnabled()), Switch(VideoEnabled()), 1,
                           StreamEncryptType(), ClientGuid().c_str());
}

bool CXASPLiveClient2::EnableAudioVideoRequest()
{
    // Without a connection or a receiver session nothing is sent; otherwise success means status
    // 200 after the XASP/2.0 token in the reply.
    return SessionRequest(
        [this](int cseq, uint32_t session) {
            std::string text;
            return FormatStdString(text,
                                   "ENABLEAUDIOVIDEO %s XASP/2.0\r\nCSeq: %d\r\nSession: %u\r\nEnableAudio: %d\r\n"
                                   "EnableVideo: %d\r\n\r\n",
                                   Url().c_str(), cseq, session, Switch(AudioEnabled()), Switch(VideoEnabled()));
        },
        kXaspVersion2);
}
