// The profile, privacy-mask and snapshot requests of CXASPClient:
// GETPROFILES, GETCAMERAPROFILES, GETPRIVACYMASKINFO, SETPRIVACYMASKINFO and
// GETSNAPSHOT. Mask texts carry the server's "PassWord" values: nothing here
// logs a body.
#include <string>

#include "common/HeaderReaders.h"
#include "common/NetHelper.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspLog.h"

bool CXASPClient::GetBodyText(XaspCommand command, std::string& body)
{
    // Forces version 2 whatever the caller set, so every request routed through here goes out as
    // version 2.
    command.version = kXaspVersion2;
    XaspReply reply;
    if (!ExecuteOk(command, reply))
        return false;
    // The body is used as a text: it ends at its first NUL byte.
    body = std::string(UpToFirstNul(reply.body));
    return true;
}

bool CXASPClient::GetProfiles(std::string url, uint32_t sessionNo, std::string& body)
{
    XaspCommand command;
    command.method = "GETPROFILES";
    command.url = std::move(url);
    // Headers go out in this order: Support-Record2 first, then the session number.
    command.headers = {{"Support-Record2", "1"}, {"User-Session-No", std::to_string(sessionNo)}};
    return GetBodyText(std::move(command), body);
}

bool CXASPClient::GetCameraProfiles(std::string url, uint32_t sessionNo, uint64_t, uint64_t deviceId,
                                    std::string& body)
{
    XaspCommand command;
    command.method = "GETCAMERAPROFILES";
    command.url = std::move(url);
    // The device id is sent as unsigned decimal text.
    command.headers = {{"DeviceID", std::to_string(deviceId)}, {"User-Session-No", std::to_string(sessionNo)}};
    return GetBodyText(std::move(command), body);
}

bool CXASPClient::GetPrivacyMaskInfo(std::string url, uint32_t sessionNo, std::string& body)
{
    XaspCommand command;
    command.method = "GETPRIVACYMASKINFO";
    command.url = std::move(url);
    command.headers = {{"User-Session-No", std::to_string(sessionNo)}};
    return GetBodyText(std::move(command), body);
}

bool CXASPClient::SetPrivacyMaskInfo(std::string url, uint32_t sessionNo, const std::string& body)
{
    // Refused before connecting: a body larger than the biggest reply body this client reads is
    // not sent either.
    if (static_cast<int64_t>(body.size()) > kXaspMaxReplyBodyBytes) {
        LogStream(XaspLogger()) << "SETPRIVACYMASKINFO not sent: a body of " << body.size()
                                << " bytes is more than a server reads";
        return false;
    }
    XaspCommand command;
    command.method = "SETPRIVACYMASKINFO";
    command.url = std::move(url);
    command.version = kXaspVersion2;
    // The reply body is not read; success rests on the reply head alone.
    command.readBody = false;
    // Servers read the mask text from the segment that carries the head.
    command.bodyWithHead = true;
    // Content-Length is the exact byte count of the mask text carried after the head.
    command.headers = {{"User-Session-No", std::to_string(sessionNo)},
                       {"Content-Length", std::to_string(body.size())}};
    command.body = body;
    XaspReply reply;
    return ExecuteOk(command, reply);
}

bool CXASPClient::GetSnapshot(uint32_t deviceId, int resolution, uint32_t sessionNo, std::vector<uint8_t>& picture,
                              uint32_t& size)
{
    // The snapshot names no server: it goes to the one of the request
    // before, and its sequence number is taken whether or not that server
    // answers the connect.
    CNetHelper socket;
    const bool connected = ConnectToLastHost(socket);
    const int cseq = TakeCSeq();
    if (!connected) {
        LogStream(XaspLogger()) << "GETSNAPSHOT: no connection to \"" << m_host << "\":" << m_commandPort;
        NoteOutcome("GETSNAPSHOT", XaspTransport::NoConnection);
        return false;
    }
    // Ties the socket to m_cancel for the life of the request; a scope that is not kept is
    // recorded as no connection.
    const RequestCancel::Scope request(m_cancel, socket);
    if (!request.Kept()) {
        NoteOutcome("GETSNAPSHOT", XaspTransport::NoConnection);
        return false;
    }
    // The session number is sent as signed: 4294967295 goes out as "-1".
    const std::string head =
        ComposeRequestHead("GETSNAPSHOT", m_lastUrl, kXaspVersion2, cseq,
                           {{"User-Session-No", std::to_string(static_cast<int32_t>(sessionNo))},
                            {"DeviceID", std::to_string(deviceId)},
                            {"Resolution", std::to_string(resolution)}});
    XaspRequestStep step;
    try {
        socket.SendText(head);
        std::string replyHead;
        // The step is updated before each phase, so the catch below logs the phase that failed.
        step = HeadStep(XaspReplyWait::Snapshot);
        ReadReplyHead(socket, XaspReplyWait::Snapshot, replyHead);
        // The outcome is recorded before the status check, so a non-200 reply still counts as
        // replied.
        NoteOutcome("GETSNAPSHOT", XaspTransport::Replied, replyHead);
        int status = 0;
        if (!GetXaspStatus(replyHead, kXaspVersion2, status) || status != 200)
            return false;
        int length = 0;
        // Only Invalid is refused. Any other result goes on with the length it leaves, so a length
        // of 0 gives an empty picture and a true return.
        if (GetXaspContentLength(replyHead, length) == XaspBodyLength::Invalid) {
            LogStream(XaspLogger()) << "GETSNAPSHOT: picture length out of range (0 to " << kXaspMaxReplyBodyBytes
                                    << " bytes); reply dropped";
            return false;
        }
        size = static_cast<uint32_t>(length);
        // Size is set and the buffer zero-filled before the read, so after a failed read size
        // still holds the announced length.
        picture.assign(static_cast<size_t>(length), 0);
        step = BodyStep("reading the picture");
        // Waits for exactly the announced number of bytes within the body timeout; a short read
        // throws and ends up in the catch below.
        socket.RecvExact(picture.data(), length, ReplyWaits().bodyMs);
    } catch (int code) {
        LogSocketFailure("GETSNAPSHOT", code, step);
        NoteOutcome("GETSNAPSHOT", XaspTransport::SocketError);
        return false;
    }
    return true;
}
