/*
 * Carries out the request procedure that the client's commands share: remember the URL and host,
 * connect to the command port, register the socket for cancelling, take a CSeq, send head and
 * body, then read the reply head and, behind a 200, its body. Every exit goes through NoteOutcome,
 * which records the method, the transport result and the reply's status line for LastRequest.
 * Socket failures arrive as thrown int codes and are logged with the step that was running. The
 * file also makes and frees live sessions and converts server text by code page.
 */
#include "xasp/XASPClient.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/CodePage.h"
#include "common/HeaderReaders.h"
#include "common/NetHelper.h"
#include "common/SocketError.h"
#include "xasp/ILiveClient.h"
#include "xasp/XASPLiveClient2.h"
#include "xasp/XaspLog.h"

void CXASPClient::RememberUrl(const std::string& url)
{
    m_lastUrl = url;
    GetUrlHost(url, m_host);
}

bool CXASPClient::ConnectForRequest(const std::string& url, CSocketHelper& socket)
{
    // The URL is remembered even when the connect then fails, so GetServerUrl and Host show the
    // attempted server.
    RememberUrl(url);
    return ConnectToLastHost(socket);
}

bool CXASPClient::ConnectToLastHost(CSocketHelper& socket)
{
    // A cancelled client opens no new connection; a Cancel that comes during the connect is caught
    // by the Scope the caller makes next.
    if (m_cancel.Cancelled())
        return false;
    // A time-out of 0 selects the plain Connect rather than a zero wait.
    if (m_connectTimeoutMs != 0)
        return socket.ConnectWithTimeout(m_host, m_commandPort, static_cast<uint32_t>(m_connectTimeoutMs));
    return socket.Connect(m_host, m_commandPort);
}

std::string CXASPClient::ComposeRequestHead(const std::string& method, const std::string& url,
                                            const std::string& version, int cseq,
                                            const std::vector<std::pair<std::string, std::string>>& headers)
{
    // For example, method "M", url "u", version "V", cseq 7 and the header {"A","b"} give "M u
    // V\r\nCSeq: 7\r\nA: b\r\n\r\n". Headers keep their vector order, not a sorted one.
    std::string head = method + " " + url + " " + version + "\r\n";
    head += "CSeq: " + std::to_string(cseq) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    return head;
}

XaspCommand CXASPClient::SessionCommand(const char* method, std::string url, const char* version,
                                        uint32_t sessionNo)
{
    XaspCommand command;
    command.method = method;
    command.url = std::move(url);
    command.version = version;
    command.readBody = false;
    command.headers = {{"User-Session-No", std::to_string(sessionNo)}};
    return command;
}

int CXASPClient::QueryResult(XaspTransport transport, const XaspReply& reply)
{
    switch (transport) {
    case XaspTransport::NoConnection:
        return kXaspQueryNoConnection;
    case XaspTransport::SocketError:
        return kXaspQuerySocketError;
    case XaspTransport::Replied:
        break;
    }
    // A reply without a readable status yields 3, the same as a status other than 200.
    return reply.IsOk() ? kXaspQueryOk : kXaspQueryStatusNot200;
}

int CXASPClient::HeadWaitMs(XaspReplyWait wait) const
{
    switch (wait) {
    case XaspReplyWait::Login:
        return m_waits.loginHeadMs;
    case XaspReplyWait::Logout:
        return m_waits.logoutHeadMs;
    case XaspReplyWait::Snapshot:
        return m_waits.snapshotHeadMs;
    case XaspReplyWait::Standard:
        break;
    }
    return m_waits.headMs;
}

void CXASPClient::ReadReplyHead(CSocketHelper& socket, XaspReplyWait wait, std::string& head) const
{
    // A server that never ends its head must not grow it without bound.
    socket.SetMaxHeadBytes(kXaspMaxReplyHeadBytes);
    head.clear();
    socket.RecvHeadTimeout(head, HeadWaitMs(wait));
}

bool CXASPClient::ReadReplyBody(CSocketHelper& socket, std::string_view head, std::string& body,
                                int64_t cap) const
{
    body.clear();
    int length = 0;
    // A missing length means no body and success. A length that is negative or above the cap drops
    // the reply unread. Only a valid length reads exactly that many bytes with the body wait.
    switch (GetXaspContentLength(head, length, cap)) {
    case XaspBodyLength::Missing:
        return true;
    case XaspBodyLength::Invalid:
        LogStream(XaspLogger()) << "reply body length out of range (0 to " << cap
                                  << " bytes); reply dropped";
        return false;
    case XaspBodyLength::Valid:
        break;
    }
    body.resize(static_cast<size_t>(length));
    socket.RecvExact(body.data(), length, m_waits.bodyMs);
    return true;
}

void CXASPClient::LogSocketFailure(const std::string& method, int code, const XaspRequestStep& step) const
{
    LogStream line(XaspLogger());
    line << method << " to " << m_host << ":" << m_commandPort;
    // Only a read whose wait ran out gets its wait in the log; a negative wait is reported as the
    // socket's default. For example, a login head time-out with default waits logs "nothing
    // arrived for 60000 ms".
    if (code == xanet::kTimedOutThrow && step.reading) {
        const int waitMs = step.waitMs < 0 ? CSocketHelper::kDefaultTimeoutMs : step.waitMs;
        line << " timed out while " << step.what << ": nothing arrived for " << waitMs << " ms";
    } else {
        line << " failed with socket error " << code << " while " << step.what;
    }
}

bool CXASPClient::ExecuteOk(const XaspCommand& command, XaspReply& reply, CSocketHelper* keepSocket)
{
    return Execute(command, reply, keepSocket) == XaspTransport::Replied && reply.IsOk();
}

XaspTransport CXASPClient::NoteOutcome(const std::string& method, XaspTransport transport, const std::string& head)
{
    // Resetting first means no field of the previous request survives into this one.
    m_lastRequest = XaspRequestOutcome{};
    m_lastRequest.method = method;
    m_lastRequest.transport = transport;
    if (transport != XaspTransport::Replied)
        return transport;
    // The status is read after the version-2 token if it appears anywhere in the head, else after
    // the version-1 token.
    const std::string_view token = head.find(kXaspVersion2) != std::string::npos ? kXaspVersion2 : kXaspVersion1;
    m_lastRequest.hasStatus = GetXaspStatus(head, token, m_lastRequest.status);
    // The first line, shown as it came but without control characters.
    for (const char c : head.substr(0, std::min<size_t>(head.find_first_of("\r\n"), 200))) {
        const auto byte = static_cast<unsigned char>(c);
        // Each control byte and DEL becomes '?'. When there is no line end, find_first_of gives
        // npos and min caps the line at 200 bytes.
        m_lastRequest.statusLine.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
    return transport;
}

XaspTransport CXASPClient::Execute(const XaspCommand& command, XaspReply& reply, CSocketHelper* keepSocket)
{
    // Resetting first means a failed request leaves no field of an earlier reply in the caller's
    // object.
    reply = XaspReply{};
    CNetHelper socket;
    if (!ConnectForRequest(command.url, socket))
        return NoteOutcome(command.method, XaspTransport::NoConnection);
    // The Scope is declared after the socket, so it is destroyed first and unregisters the
    // descriptor before the socket is closed.
    const RequestCancel::Scope request(m_cancel, socket);
    if (!request.Kept())
        return NoteOutcome(command.method, XaspTransport::NoConnection);
    // The CSeq is taken only after the connect and registration succeed, so a NoConnection result
    // consumes no number.
    reply.cseq = TakeCSeq();
    // The step starts as "sending the request", so a failed send is logged as such.
    XaspRequestStep step;
    try {
        const std::string head =
            ComposeRequestHead(command.method, command.url, command.version, reply.cseq, command.headers);
        // bodyWithHead sends a single buffer; otherwise the head and body go in two sends.
        if (command.bodyWithHead) {
            socket.SendStdString(head + command.body);
        } else {
            socket.SendText(head);
            socket.SendStdString(command.body);
        }
        step = HeadStep(command.wait);
        ReadReplyHead(socket, command.wait, reply.head);
        // expectedToken lets a request read its status after a token other than the version it was
        // sent in.
        const std::string& token = command.expectedToken.empty() ? command.version : command.expectedToken;
        reply.hasStatus = GetXaspStatus(reply.head, token, reply.status);
        step = BodyStep();
        // The body is read only behind a 200 when readBody is set. An out-of-range length counts
        // as SocketError and keeps the head.
        if (reply.IsOk() && command.readBody && !ReadReplyBody(socket, reply.head, reply.body))
            return NoteOutcome(command.method, XaspTransport::SocketError, reply.head);
    } catch (int code) {
        LogSocketFailure(command.method, code, step);
        return NoteOutcome(command.method, XaspTransport::SocketError, reply.head);
    }
    // The connection is handed over only after a reply; on every other path it ends with the local
    // socket.
    if (keepSocket != nullptr)
        socket.HandOverTo(*keepSocket);
    return NoteOutcome(command.method, XaspTransport::Replied, reply.head);
}

void CXASPClient::Pause(int milliseconds) const
{
    if (m_partPause)
        m_partPause(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool CXASPClient::SendPausedParts(const char* method, const std::string& url, const std::string& headLines,
                                  const std::vector<std::string>& parts, int pauseMs)
{
    CNetHelper socket;
    if (!ConnectForRequest(url, socket)) {
        NoteOutcome(method, XaspTransport::NoConnection);
        return false;
    }
    const RequestCancel::Scope request(m_cancel, socket);
    if (!request.Kept()) {
        NoteOutcome(method, XaspTransport::NoConnection);
        return false;
    }
    // The head is always sent in version 2, and headLines must supply the empty line that ends it.
    const std::string head = std::string(method) + " " + url + " " + kXaspVersion2 + "\r\nCSeq: "
                           + std::to_string(TakeCSeq()) + "\r\n" + headLines;
    XaspRequestStep step;
    try {
        socket.SendText(head);
        for (const std::string& part : parts) {
            // The pause comes before every part, including the first.
            Pause(pauseMs);
            socket.SendStdString(part);
        }
        std::string replyHead;
        step = HeadStep(XaspReplyWait::Standard);
        ReadReplyHead(socket, XaspReplyWait::Standard, replyHead);
        // The outcome is noted before the status check, so a non-200 reply still shows in
        // LastRequest.
        NoteOutcome(method, XaspTransport::Replied, replyHead);
        int status = 0;
        return GetXaspStatus(replyHead, kXaspVersion2, status) && status == 200;
    } catch (int code) {
        LogSocketFailure(method, code, step);
        NoteOutcome(method, XaspTransport::SocketError);
        return false;
    }
}

ILiveClient* CXASPClient::OpenLiveStream(std::string, uint64_t, uint64_t)
{
    // The session speaks the protocol version the server answered the login in.
    if (m_version2)
        return new CXASPLiveClient2(m_liveSettings);
    return new CXASPLiveClient(m_liveSettings);
}

void CXASPClient::CloseLiveStream(ILiveClient** client)
{
    if (client == nullptr)
        return;
    // The pointer is nulled after delete, so a second close on the same pointer deletes nullptr
    // and does nothing.
    delete *client;
    *client = nullptr;
}

bool CXASPClient::ConvertServerText(int codePage, std::string& text)
{
    // Code page 0: the server writes the station's own code page. A text
    // that is not valid in the server's code page is kept as it came.
    if (codePage == 0)
        return false;
    return CodePageToAnsiInPlace(text, static_cast<uint32_t>(codePage));
}
