// The server query and the login requests of CXASPClient: QUERYSERVER,
// GETLOGINHANDSHAKINGKEY, USERLOGIN (with the hand-over of its connection to
// the server's text session) and USERLOGOUT.
//
// Passwords leave this file only in their encoded form, and every copy made
// here is wiped after use. Nothing here logs a request body, a
// "DualPwdContent" value or a password.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/GridText.h"
#include "common/NetHelper.h"
#include "xasp/IXaspTextSession.h"
#include "xasp/LoginHeaders.h"
#include "xasp/PasswordCipher.h"
#include "xasp/TextHeaderBlock.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspLog.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

namespace {

// A server never has more cameras than this; a larger count in a reply head
// (which holds 64 KiB at most) is cut here rather than read key by key.
constexpr int kMaxLoginCameras = 1024;
// Bytes of an over-long time-zone record that are read and dropped; a reply
// announcing more cannot be followed on its connection.
constexpr int kMaxTimeZoneExtraBytes = 64 * 1024;

// The status of a login reply: after "XASP/1.0" when that token has one,
// else after "XASP/2.0" (then the server speaks version 2).
bool LoginStatus(const std::string& head, int& status, bool& version2)
{
    // Cleared first, so a reply read under XASP/1.0 reports false whatever the caller's flag held.
    // A false return means neither token carried a status, and callers treat that as no
    // connection.
    version2 = false;
    if (GetXaspStatus(head, kXaspVersion1, status))
        return true;
    // The second try decides both results, so a false return always leaves version2 false as well.
    version2 = GetXaspStatus(head, kXaspVersion2, status);
    return version2;
}

// The password text followed by the handshake key in decimal, when there is
// a key.
std::string WithHandshakeKey(const std::string& password, uint32_t key)
{
    // A key of 0 means no key, and the password text is returned unchanged. For example, password
    // "abc" with key 123 gives "abc123".
    std::string text = password;
    if (key != 0)
        text += std::to_string(key);
    return text;
}

std::string KeyOf(const char* name, int index)
{
    // Builds per-camera header keys. For example, KeyOf("Camera-ID_", 3) gives "Camera-ID_3:",
    // with the trailing colon the head readers are given elsewhere in this file.
    return std::string(name) + std::to_string(index) + ":";
}

int LensTypeOf(const std::string& word)
{
    // Only these two words are told apart. Any other word, the empty one included, maps to the
    // ImmerVision type.
    if (word == "Korvel")
        return kLensTypeKorvel;
    if (word == "Generic")
        return kLensTypeGeneric;
    return kLensTypeImmerVision;
}

// Wipes the secret texts a request was built from when the scope ends, on
// every path.
class SecretTexts {
public:
    // Holds pointers, not copies, so each text must outlive this object. Both users declare it
    // after the texts it names, so it is destroyed and wipes before they are.
    SecretTexts(std::initializer_list<std::string*> texts) : m_texts(texts) {}
    ~SecretTexts()
    {
        for (std::string* text : m_texts)
            WipeSecret(*text);
    }
    // Not copyable, so exactly one object wipes each listed text.
    SecretTexts(const SecretTexts&) = delete;
    SecretTexts& operator=(const SecretTexts&) = delete;

private:
    std::vector<std::string*> m_texts;
};

} // namespace

bool CXASPClient::QueryServer(std::string url, int& cameraCount, std::string& channelNumbers,
                              std::string& cameraNames)
{
    // No session number is sent. If Camera-Count is missing or negative, nothing is written to the
    // outputs. A count of 0 is accepted.
    XaspCommand command;
    command.method = "QUERYSERVER";
    command.url = std::move(url);
    command.readBody = false;
    XaspReply reply;
    if (!ExecuteOk(command, reply))
        return false;
    int count = 0;
    if (!GetXaspInt(reply.head, "Camera-Count:", count) || count < 0)
        return false;
    GetXaspLine(reply.head, "Channel-Numbers:", channelNumbers);
    GetXaspLine(reply.head, "Camera-Names:", cameraNames);
    // The count is stored last, and only after the head has been read.
    cameraCount = count;
    return true;
}

// Returns kXaspNoConnection when there is no reply or no readable status, the server's status when
// it is not 200, and kXaspResultOk otherwise.
int CXASPClient::GetLoginHandshakingKey(std::string url, std::string user, std::string password,
                                        std::string dualPassword, uint32_t& key)
{
    XaspCommand command;
    // Declared right after command, so the body holding the encoded passwords is wiped on every
    // return path, including the early ones.
    SecretTexts secrets{&password, &dualPassword, &command.body};
    command.method = "GETLOGINHANDSHAKINGKEY";
    command.url = std::move(url);
    command.version = kXaspVersion2;
    // The request line carries version 2 while XASP/1.0 is the expected token. LoginStatus below
    // still accepts either token.
    command.expectedToken = kXaspVersion1;
    command.wait = XaspReplyWait::Login;
    command.readBody = false;
    // Both lengths are those of the plain passwords, measured before they are encoded into the
    // body.
    command.headers = {{"Username", user},
                       {"Password-Length", std::to_string(password.size())},
                       {"DualPassword-Length", std::to_string(dualPassword.size())},
                       {"XASP-Version", "2.0"}};
    command.body = PasswordCipherString(password) + PasswordCipherString(dualPassword);
    XaspReply reply;
    if (Execute(command, reply) != XaspTransport::Replied)
        return kXaspNoConnection;
    int status = 0;
    bool version2 = false;
    if (!LoginStatus(reply.head, status, version2))
        return kXaspNoConnection;
    // A reply without a status is handled above, so only a real non-200 status reaches the caller
    // here. A 200 that lacks the key still returns ok.
    if (status != 200)
        return status;
    GetXaspUIntKeep(reply.head, "Login-HandShaking-Key:", key);
    return kXaspResultOk;
}

int CXASPClient::Login(std::string url, std::string user, std::string password, std::string& dualPassword,
                       uint32_t& sessionNo, IXaspTextSession* textSession, XaspLoginRequest& request,
                       XaspLoginV1Lists& v1Lists, XaspLoginReply& reply, bool withDualPassword)
{
    // Unlike the other requests, USERLOGIN runs on its own socket rather than through Execute. The
    // steps are: encode the passwords, connect, send the head and then the encoded password, read
    // the reply head, read the version-2 time-zone record from the same connection, and finally
    // hand that connection to the text session.
    std::string passwordText = WithHandshakeKey(password, request.handshakeKey);
    std::string encodedPassword = PasswordCipherString(passwordText);
    std::string dualText;
    std::string dualContent;
    std::string head;
    CTextHeaderBlock block;
    SecretTexts secrets{&password, &passwordText, &encodedPassword, &dualText, &dualContent, &head};
    if (withDualPassword) {
        dualText = WithHandshakeKey(dualPassword, request.handshakeKey);
        dualContent = PasswordCipherBase64(dualText);
        // An empty result from a non-empty text is taken to mean the input was too long to encode.
        if (dualContent.empty() && !dualText.empty()) {
            // Sent empty, the server would check a password nobody typed.
            LogStream(XaspLogger()) << "USERLOGIN to " << url << " not sent: the dual password is longer than "
                                    << kMaxPasswordBase64Input << " bytes";
            return kXaspNoConnection;
        }
    }

    CNetHelper socket;
    if (!ConnectForRequest(url, socket))
        return kXaspNoConnection;
    const RequestCancel::Scope cancellable(m_cancel, socket);
    // When the cancel scope is not kept, the login stops before anything is sent.
    if (!cancellable.Kept())
        return kXaspNoConnection;
    BuildRequestLine(block, "USERLOGIN", url, kXaspVersion1);
    SetHeaderFieldText(block, "XASP-Version", "2.0");
    SetHeaderFieldInt(block, "CSeq", TakeCSeq());
    SetHeaderFieldString(block, "Username", user);
    SetHeaderFieldString(block, "Client-GUID", m_clientGuid);
    SetHeaderFieldUInt(block, "ClientCodepageCap", request.clientCodePageCapability);
    // The name is spelled so on the wire.
    SetHeaderFieldText(block, "Accept-Encodeing", "lz4");
    SetHeaderFieldInt(block, "HasLoginHandShakingKey", request.handshakeKey != 0 ? 1 : 0);
    SetHeaderFieldInt(block, "HasTextSession", 1);
    SetHeaderFieldInt(block, "SupportDualPwd", 1);
    SetHeaderFieldInt(block, "SupportIVSObjectScramble", 1);
    SetHeaderFieldInt(block, "SupportIVSRender", 1);
    SetHeaderFieldInt(block, "SupportMetadataMultipart", 1);
    SetHeaderFieldInt(block, "SupportMetadataExtension", 1);
    // This is the length of the encoded password that follows the head, not of the typed one.
    SetHeaderFieldSize(block, "Password-Length", encodedPassword.size());
    if (withDualPassword)
        SetHeaderFieldString(block, "DualPwdContent", dualContent);
    if (!request.failoverLoginServer.empty()) {
        SetHeaderFieldString(block, "Failover-Login-Server", request.failoverLoginServer);
        SetHeaderFieldUInt(block, "Failover-Login-Server-Port",
                           static_cast<uint32_t>(request.failoverLoginServerPort));
    }
    // The head is formatted before the dual-password field is wiped in the block. The formatted
    // copy in head is wiped after sending, and again by secrets.
    block.Format(head);
    block.WipeHeader("DualPwdContent");
    // The blank line ends the head, and the encoded password is sent directly after it as the
    // body.
    head += "\r\n";

    std::string replyHead;
    // Until the head step is set, a send failure is logged with step in its initial state. Once
    // set, a failure is logged as a failure reading the head.
    XaspRequestStep step;
    try {
        socket.SendStdString(head);
        socket.SendStdString(encodedPassword);
        WipeSecret(head);
        step = HeadStep(XaspReplyWait::Login);
        ReadReplyHead(socket, XaspReplyWait::Login, replyHead);
    } catch (int code) {
        LogSocketFailure("USERLOGIN", code, step);
        return kXaspNoConnection;
    }

    int status = 0;
    bool version2 = false;
    if (!LoginStatus(replyHead, status, version2))
        return kXaspNoConnection;
    if (status != 200)
        return status;
    // The server is marked as version 2 only after a 200.
    if (version2)
        SetVersion2Server();
    // The result may be kXaspUserNotValid. Even then, the time-zone record is read and the
    // connection may be handed over before that result is returned.
    const int result = ReadLoginValues(replyHead, version2, sessionNo, request, v1Lists, reply);
    // The record's bytes follow the head on this connection, so they must be read before any
    // hand-over. Otherwise the text session would start mid-record.
    if (version2 && !ReadTimeZoneRecord(socket, replyHead, request))
        return kXaspNoConnection;
    uint32_t hasTextSession = 0;
    GetXaspUIntKeep(replyHead, "HasTextSession:", hasTextSession);
    uint32_t metadataExtension = 0;
    GetXaspUIntKeep(replyHead, "SupportMetadataExtension:", metadataExtension);
    // The hand-over happens only when the server announces a text session and the caller supplied
    // one.
    if (hasTextSession == 1 && textSession != nullptr)
        HandOverToTextSession(socket, *textSession, metadataExtension, request);
    return result;
}

int CXASPClient::ReadLoginValues(const std::string& head, bool version2, uint32_t& sessionNo,
                                 XaspLoginRequest& request, XaspLoginV1Lists& v1Lists, XaspLoginReply& reply)
{
    GetXaspLine(head, "Server-Type:", request.serverType);
    int userValid = 0;
    // Valid only when User-Valid is present and equals 1. Every other value is read either way.
    const bool valid = GetXaspInt(head, "User-Valid:", userValid) && userValid == 1;
    GetXaspLine(head, "Model-Type:", request.modelType);
    GetXaspUInt(head, "User-Session-No:", sessionNo);
    uint32_t codePage = 0;
    if (!GetXaspUInt(head, "ServerCodePageCap:", codePage))
        codePage = request.serverType.find("Podline") != std::string::npos ? 65001 : 0;
    // The client keeps its copy for ConvertServerText and QueryIODevices. The request's copy goes
    // to the text session.
    m_serverCodePage = static_cast<int>(codePage);
    request.serverCodePage = codePage;

    if (version2)
        ReadVersion2Cameras(head, reply);
    else
        ReadVersion1Cameras(head, v1Lists);

    GetXaspInt(head, "Allow-Channels:", request.allowedChannels);
    GetXaspInt(head, "EMap:", request.emapRight);
    uint32_t emapEdit = static_cast<uint32_t>(request.emapEditRight);
    // Written back only when the key is found, otherwise the request keeps the value it came in
    // with.
    if (GetXaspUIntKeep(head, "Edit-EMap:", emapEdit))
        request.emapEditRight = static_cast<int>(emapEdit);
    // Reset on every login, so a value left by an earlier login on the same request is not carried
    // over.
    request.smartGuardRight = -1;
    request.posRight = -1;
    request.countingRight = -1;
    GetXaspInt(head, "AllowSmartGuard:", request.smartGuardRight);
    GetXaspInt(head, "AllowPOS:", request.posRight);
    GetXaspInt(head, "AllowCounting:", request.countingRight);
    GetXaspLine(head, "Version:", request.version);
    std::string ioControl;
    // A missing or empty IO-Control grants the right (1). Otherwise atoi is used, so a non-numeric
    // word such as "abc" gives 0.
    if (!GetXaspWord(head, "IO-Control:", ioControl) || ioControl.empty())
        request.ioControlRight = 1;
    else
        request.ioControlRight = std::atoi(ioControl.c_str());
    return valid ? kXaspResultOk : kXaspUserNotValid;
}

void CXASPClient::ReadVersion1Cameras(const std::string& head, XaspLoginV1Lists& lists)
{
    // Version 1 sends each list as one line, which is kept raw for the caller to split.
    GetXaspLine(head, "Channel-Numbers:", lists.channelNumbers);
    GetXaspLine(head, "Camera-Names:", lists.cameraNames);
    GetXaspLine(head, "Camera-Models:", lists.cameraModels);
    GetXaspLine(head, "Camera-PTZs:", lists.cameraPTZs);
    GetXaspLine(head, "Camera-ID:", lists.cameraIds);
    GetXaspLine(head, "ImmerVision-CameraPosition:", lists.cameraPositions);
}

void CXASPClient::ReadVersion2Cameras(const std::string& head, XaspLoginReply& reply)
{
    int count = 0;
    GetXaspInt(head, "Camera-Count:", count);
    // Keys are indexed from 0, e.g. "Camera-Names_0:". Each vector filled below gets one entry per
    // camera read.
    if (count > kMaxLoginCameras) {
        LogStream(XaspLogger()) << "login reply of " << m_host << " names " << count << " cameras; the first "
                                << kMaxLoginCameras << " are read";
        count = kMaxLoginCameras;
    }
    // Built once. Every camera id is made from this host and port, 0, and the camera's own id.
    const std::string hostPort = FormatHostPort(m_host, static_cast<unsigned>(m_commandPort));
    for (int i = 0; i < count; ++i) {
        int channel = 0;
        GetXaspInt(head, KeyOf("Channel-Numbers_", i), channel);
        reply.channelNumbers.push_back(channel);
        uint32_t cameraId = 0;
        GetXaspUInt(head, KeyOf("Camera-ID_", i), cameraId);
        DeviceUniqueId id;
        id.Set(hostPort, 0, cameraId);
        reply.cameraIds.push_back(id);
        int type = 0;
        GetXaspInt(head, KeyOf("Camera-Type_", i), type);
        reply.cameraTypes.push_back(type);
        std::string name;
        GetXaspLine(head, KeyOf("Camera-Names_", i), name);
        // Only names are converted from the server's code page. Models are stored as sent.
        ConvertServerText(m_serverCodePage, name);
        reply.names.push_back(name);
        std::string model;
        GetXaspLine(head, KeyOf("Camera-Models_", i), model);
        reply.models.push_back(model);
        uint32_t flag = 0;
        // A flag is true only when its key is present and non-zero.
        reply.talkFlags.push_back(GetXaspUInt(head, KeyOf("Camera-Talk_", i), flag) && flag != 0);
        flag = 0;
        reply.ptzFlags.push_back(GetXaspUInt(head, KeyOf("Camera-PTZs_", i), flag) && flag != 0);
        ReadCameraLens(head, i, reply);
        std::string description;
        GetXaspLine(head, KeyOf("Camera-ImmerLensDescription_", i), description);
        reply.lensDescriptions.push_back(description);
    }
}

void CXASPClient::ReadCameraLens(const std::string& head, int index, XaspLoginReply& reply)
{
    std::string position;
    // A camera with Camera-LensPosition_ gets only a position and a type. The other layout also
    // fills openCLEnable, fieldOfView and fisheyeFactors, so those vectors gain entries only for
    // cameras read that way.
    if (GetXaspLine(head, KeyOf("Camera-LensPosition_", index), position)) {
        reply.lensPositions.push_back(position);
        std::string lensType;
        // The type comes from the word when one is sent, and defaults to ImmerVision otherwise.
        reply.lensTypes.push_back(GetXaspLine(head, KeyOf("Camera-LensType_", index), lensType)
                                      ? LensTypeOf(lensType)
                                      : kLensTypeImmerVision);
        return;
    }
    GetXaspLine(head, KeyOf("Camera-ImmerVisionCameraPosition_", index), position);
    reply.lensPositions.push_back(position);
    int modelType = 0;
    GetXaspInt(head, KeyOf("Camera-ImmerModelType_", index), modelType);
    reply.lensTypes.push_back(modelType);
    // Defaults of 1 and 180 are the values stored when the server leaves these keys out.
    uint32_t openCL = 1;
    GetXaspUIntKeep(head, KeyOf("Camera-EnableOpenCL_", index), openCL);
    reply.openCLEnable.push_back(static_cast<int>(openCL));
    int fieldOfView = 180;
    GetXaspInt(head, KeyOf("Camera-FOV_", index), fieldOfView);
    reply.fieldOfView.push_back(fieldOfView);
    XaspFisheyeFactors factors;
    GetXaspFloat(head, KeyOf("Camera-fXFactor_", index), factors.xFactor);
    GetXaspFloat(head, KeyOf("Camera-fYFactor_", index), factors.yFactor);
    GetXaspFloat(head, KeyOf("Camera-fSemiHorizontalAxisFactor_", index), factors.semiHorizontalAxisFactor);
    GetXaspFloat(head, KeyOf("Camera-fSemiVerticalAxisFactor_", index), factors.semiVerticalAxisFactor);
    GetXaspFloat(head, KeyOf("Camera-fRotateAngle_", index), factors.rotateAngle);
    reply.fisheyeFactors.push_back(factors);
}

bool CXASPClient::ReadTimeZoneRecord(CSocketHelper& socket, const std::string& head, XaspLoginRequest& request)
{
    int size = 0;
    GetXaspInt(head, "TimeZoneInfoSize:", size);
    // A size of 0 or less means no record follows, and nothing is read from the socket.
    if (size <= 0)
        return true;
    const int extra = size - static_cast<int>(kTimeZoneRecordSize);
    // Sizes up to the record plus kMaxTimeZoneExtraBytes are read. Anything larger fails the
    // login, since the bytes could not be skipped on this connection.
    if (extra > kMaxTimeZoneExtraBytes) {
        LogStream(XaspLogger()) << "login reply of " << m_host << " announces a time-zone record of " << size
                                << " bytes; login given up";
        return false;
    }
    try {
        // The record is 172 bytes; what a server sends beyond it is read and
        // dropped, so the connection stays in step for the text session.
        TimeZoneRecordBytes record{};
        // With size 200, 172 bytes are kept and 28 dropped. With size 100, only 100 bytes are
        // copied, and the rest of request.timeZoneInformation keeps its earlier contents.
        const int kept = std::min(size, static_cast<int>(kTimeZoneRecordSize));
        // Each read waits up to the body timeout.
        socket.RecvExact(record.data(), kept, ReplyWaits().bodyMs);
        std::copy(record.begin(), record.begin() + kept, request.timeZoneInformation.begin());
        if (extra > 0) {
            std::string dropped(static_cast<size_t>(extra), '\0');
            socket.RecvExact(dropped.data(), extra, ReplyWaits().bodyMs);
            LogStream(XaspLogger()) << "login reply of " << m_host << ": time-zone record of " << size
                                    << " bytes, the first " << kTimeZoneRecordSize << " kept";
        }
    } catch (int code) {
        LogSocketFailure("USERLOGIN", code, BodyStep("reading the time-zone record"));
        return false;
    }
    return true;
}

void CXASPClient::HandOverToTextSession(CSocketHelper& socket, IXaspTextSession& session,
                                        uint32_t metadataExtension, const XaspLoginRequest& request)
{
    // Only a session that has not started or has ended is given this connection.
    switch (session.State()) {
    case IXaspTextSession::kNotStarted:
        session.SetMetadataExtension(metadataExtension);
        session.SetClientName(request.serverType);
        session.SetServerCodePage(static_cast<int>(request.serverCodePage));
        break;
    case IXaspTextSession::kEnded:
        // An ended session is disconnected first, and only its metadata extension is refreshed.
        // The client name and code page keep their earlier values.
        session.Disconnect();
        session.SetMetadataExtension(metadataExtension);
        break;
    default:
        // A running session keeps its own connection; this one is closed.
        return;
    }
    // Refused when another login's session started meanwhile: this
    // connection stays with the login's socket, which closes it.
    session.Start(socket);
}

bool CXASPClient::Logout(std::string url, uint32_t sessionNo, IXaspTextSession* textSession)
{
    // The request carries only the session number, and no body is read.
    XaspCommand command;
    command.method = "USERLOGOUT";
    command.url = std::move(url);
    command.wait = XaspReplyWait::Logout;
    command.readBody = false;
    command.headers = {{"User-Session-No", std::to_string(sessionNo)}};
    XaspReply reply;
    const XaspTransport transport = Execute(command, reply);
    // The text session ends with the user session, whatever the server said.
    if (textSession != nullptr) {
        textSession->Logout();
        textSession->Disconnect();
    }
    // The result reflects only the server's reply. The text session is ended even when no reply
    // came.
    return transport == XaspTransport::Replied && reply.IsOk();
}
