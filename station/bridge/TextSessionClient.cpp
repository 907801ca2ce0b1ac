/*
 * Runs the station end of a text session on a socket handed over by a login. Start launches a
 * thread whose Run loop expires POS texts, sends keep-alives, checks the server's silence, reads
 * at most one message per round and then sleeps on the socket and the waker until the next time
 * rule is due. Do reads a message through ReadMessage and DecodeBody, then Dispatch hands it to a
 * handler by its method word. Handlers store POS records in the list, update the fields guarded by
 * the text lock, call observers copied out of their slots under the observer lock, or post
 * messages through the owner's sink. A failed read, a silence past the limit or a kick from the
 * server ends the loop, and the thread then waits for Disconnect's stop command.
 */
#include "station/bridge/TextSessionClient.h"

#include <lz4.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <new>
#include <sstream>

#include "common/FormatStdString.h"
#include "common/HeaderReaders.h"
#include "common/SocketError.h"
#include "station/bridge/TextSessionValues.h"
#include "xasp/TextHeaderBlock.h"

namespace {

// The text of a body as the handlers read it: up to its first NUL, as the
// server's texts never hold one.
std::string BodyText(const std::string& body)
{
    // c_str stops at the first NUL, so a body "AB\0CD" yields "AB"; a body without a NUL is copied
    // whole.
    return std::string(body.c_str());
}

// "%s %s" of the request line: the method word, then the protocol word.
void SplitRequestLine(const std::string& line, std::string& method, std::string& protocol)
{
    // Whitespace-separated words: "ACK XATEXTSESSION/1.0 200 OK" gives method "ACK" and protocol
    // "XATEXTSESSION/1.0", and later words are ignored. A missing word leaves its string as it
    // was, empty for a fresh Message.
    std::istringstream words(line);
    words >> method >> protocol;
}

} // namespace

Logger* CTextSessionClient::Log()
{
    // The function-local static is initialised once, even when several threads call Log at the
    // same time.
    static Logger* logger = LoggerMgr::Instance().GetLogger(kLoggerName);
    return logger;
}

CTextSessionClient::CTextSessionClient()
{
    // Fetches the logger on the constructing thread, before the session thread first logs.
    Log();
    // The POS list runs on the session's clock, so text time-outs and the keep-alive rules are
    // measured by the same time source.
    m_posList.SetClock(m_clock);
}

CTextSessionClient::~CTextSessionClient()
{
    Disconnect();
}

void CTextSessionClient::SetClock(LocalTimeSource clock)
{
    m_clock = clock;
    m_posList.SetClock(std::move(clock));
    // The next rule may be due at a different moment by the new clock, so a sleeping session
    // thread is woken to compute its sleep again.
    m_waker.Wake();
}

CFileDateTime CTextSessionClient::Now() const
{
    return m_clock();
}

bool CTextSessionClient::Start(CSocketHelper& connection)
{
    std::lock_guard start(m_startLock);
    // A thread that has ended but has not been joined yet still counts, so a restart waits for
    // Disconnect.
    if (m_state.load() == kRunning || m_thread.HasThread())
        return false;
    connection.HandOverTo(*this);
    // The Mdx count starts again at zero for each session.
    m_mdxReceived = 0;
    const CFileDateTime now = Now();
    {
        std::lock_guard lock(m_textLock);
        // Both rules are measured from the start: the first keep-alive goes out 60 s later, and
        // the server has 180 s to acknowledge one.
        m_keepAliveTime = now;
        m_replyTime = now;
    }
    // Cleared before the thread runs, so failures of this new session are reported again after an
    // earlier Disconnect.
    m_stopping.store(false);
    // Set before the thread starts, so a second Start from another login is refused even while the
    // thread is still being created.
    m_state.store(kRunning);
    if (!m_waker.Open())
        LogStream(Log()) << "no eventfd for the text session of server " << ServerId()
                         << "; its thread looks at its socket every " << platform::PollWaker::kPaceMs << " ms";
    if (m_thread.Start())
        return true;
    // The thread could not be started: the state returns to kNotStarted and the handed-over socket
    // is closed.
    m_state.store(kNotStarted);
    Close();
    return false;
}

void CTextSessionClient::SetClientName(const std::string& serverType)
{
    // An empty type keeps the current one, which starts as kDefaultServerType.
    if (serverType.empty())
        return;
    std::lock_guard lock(m_textLock);
    m_serverType = serverType;
}

std::string CTextSessionClient::ServerType() const
{
    std::lock_guard lock(m_textLock);
    return m_serverType;
}

CFileDateTime CTextSessionClient::ReplyTime() const
{
    std::lock_guard lock(m_textLock);
    return m_replyTime;
}

std::string CTextSessionClient::TalkText() const
{
    std::lock_guard lock(m_textLock);
    return m_talkText;
}

CXaOsdFormat CTextSessionClient::GetOsdFormat() const
{
    std::lock_guard lock(m_textLock);
    return m_osdFormat;
}

void CTextSessionClient::SetMessageSink(TextSessionMessageSink sink)
{
    std::lock_guard lock(m_sinkLock);
    m_sink = std::move(sink);
}

// ---- POS list --------------------------------------------------------------

void CTextSessionClient::StoreTransaction(const PosTransactionInfo& record)
{
    // The slot is copied under the observer lock and its observer is then called without that lock
    // held.
    const auto slot = GetSlot(m_transaction);
    if (slot.observer != nullptr)
        slot.observer(record, slot.user);
    m_posList.Store(record);
    // A text with a time-out may be due before the session thread's next
    // wake-up (a record of an agent stream, stored on its thread).
    if (record.complete != 0 && record.displayTimeout > 0)
        m_waker.Wake();
}

bool CTextSessionClient::GetPOSSetting(uint64_t cameraId, PosTransactionInfo& record)
{
    // The record is copied out under the list's own lock; no session lock is taken.
    return m_posList.Get(cameraId, record);
}

bool CTextSessionClient::GetPOSDisplayRect(uint64_t cameraId, int& firstLine, int& firstScrollingLine, PosRect& rect,
                                           PosPoint& origin, int lineHeight)
{
    return m_posList.GetDisplayRect(cameraId, firstLine, firstScrollingLine, rect, origin, lineHeight);
}

void CTextSessionClient::ExpirePOSText()
{
    m_posList.Expire();
}

void ForwardPOSTransaction(const PosTransactionInfo& record, void* session)
{
    // Agent streams pass the session as an untyped user value; a null value stores nothing.
    if (session != nullptr)
        static_cast<CTextSessionClient*>(session)->StoreTransaction(record);
}

// ---- sending and posting -------------------------------------------------

bool CTextSessionClient::SendWhole(const std::string& bytes)
{
    // Sends of the session thread (ACK, KEEPALIVE) and of the owner's thread (USERLOGOUT) hold
    // this lock, so one message is written whole before the next one starts.
    std::lock_guard lock(m_sendLock);
    try {
        SendStdString(bytes);
        return true;
    } catch (int) {
        return false;
    }
}

bool CTextSessionClient::SendAck(bool ok, const std::string& text)
{
    std::string message;
    // For ok false and text "WRONGMETHOD" this gives "ACK XATEXTSESSION/1.0 606
    // FAIL\r\nContent-Length:11\r\n\r\nWRONGMETHOD"; Content-Length counts the body bytes appended
    // after the empty line.
    FormatStdString(message, "ACK %s %d %s\r\nContent-Length:%d\r\n\r\n", kProtocol, ok ? 200 : 606,
                    ok ? "OK" : "FAIL", static_cast<int>(text.size()));
    return SendWhole(message + text);
}

bool CTextSessionClient::SendKeepAlive()
{
    const CFileDateTime now = Now();
    {
        std::lock_guard lock(m_textLock);
        // Stamped before the send, so a failed send is not retried by every following round of the
        // loop; the next attempt comes a full period later.
        m_keepAliveTime = now;
    }
    std::string message;
    FormatStdString(message, "KEEPALIVE %s \r\nContent-Length:0\r\n\r\n", kProtocol);
    if (SendWhole(message))
        return true;
    // Posts a kick unless the station is stopping; KeepAliveRound ignores the result, and the loop
    // continues until the silence check or a read ends it.
    ReportTimeout();
    return false;
}

bool CTextSessionClient::Logout()
{
    std::string message;
    FormatStdString(message, "USERLOGOUT %s\r\nContent-Length:0\r\n\r\n", kProtocol);
    // On a failed send the session stays connected and its thread keeps running.
    if (!SendWhole(message))
        return false;
    Disconnect();
    return true;
}

void CTextSessionClient::Disconnect()
{
    // The connect-data observer is cleared first, so no connect data reaches it while the session
    // is being torn down.
    SetSlot(m_connectData, ConnectDataObserver{nullptr}, nullptr);
    // Shut down before joining: the reader wakes at once instead of waiting
    // out its read time-out, and the descriptor stays ours until the thread
    // has ended, so it cannot be reused under a read in progress.
    std::lock_guard start(m_startLock);
    // Set before Shutdown, so the read failure Shutdown causes is not posted as a kick.
    m_stopping.store(true);
    Shutdown();
    // Without a thread there is nothing to stop; with one, Stop's command wakes the thread through
    // OnCommandPosted and is acknowledged in Run or WaitForStop.
    if (m_thread.HasThread())
        m_thread.Stop();
    Close();
    // The state is reset only after the thread has been joined, so Start cannot begin a new thread
    // while the old one still holds the socket.
    m_state.store(kNotStarted);
}

bool CTextSessionClient::CanPost() const
{
    std::lock_guard lock(m_sinkLock);
    // Requires both a sink and a server id other than -1, the same test Post makes itself.
    return m_sink && ServerId() != -1;
}

void CTextSessionClient::Post(TextSessionMessage message)
{
    TextSessionMessageSink sink;
    {
        std::lock_guard lock(m_sinkLock);
        // The sink is copied so it runs without the sink lock held; SetMessageSink may replace it
        // meanwhile.
        sink = m_sink;
    }
    if (!sink || ServerId() == -1)
        return;
    sink(message);
}

void CTextSessionClient::ReportTimeout()
{
    if (!CanPost() || m_stopping.load())
        return;
    LogStream(Log()) << "KICKBYSERVER Reason : Kick_TextSessionTimeout ServerID: " << ServerId() << "\n";
    PostKick(TextSessionKick::kTimeout);
}

void CTextSessionClient::PostKick(int reason)
{
    TextSessionMessage message;
    message.message = TextSessionMsg::kKicked;
    // The id is widened through uint32_t, so wParam holds the 32-bit pattern of the id without
    // sign extension.
    message.wParam = static_cast<uint64_t>(static_cast<uint32_t>(ServerId()));
    message.lParam = reason;
    Post(std::move(message));
}

// ---- the session thread ----------------------------------------------------

uint32_t CTextSessionClient::Run()
{
    // Start has set the state and started the keep-alive clocks.
    for (;;) {
        // A zero wait only looks for a command. Code 0 is the stop command: it breaks the loop
        // without being acknowledged here. Any other code is acknowledged and otherwise ignored.
        if (m_thread.IsCommandPending(0)) {
            if (m_thread.CommandCode() == 0)
                break;
            m_thread.Acknowledge(0);
        }
        // Expires first, so NextExpiry in MsUntilNextRule sees only the texts that are still
        // shown.
        ExpirePOSText();
        KeepAliveRound();
        // Checked after the keep-alive round: at 180 s without an acknowledged keep-alive the
        // session ends, even when a keep-alive has just been sent.
        if (!CheckKeepAliveTimeout())
            break;
        // Do returns false on a read failure or a server kick, and true when nothing was read or a
        // message was handled.
        if (!Do())
            break;
        // Sleep until the server sends, the station wakes the thread (a
        // command, a POS text of another thread, a clock that was set) or
        // the next time rule is due. A message is handled as soon as its
        // first bytes arrive: shape overlays come with every frame.
        m_waker.Wait(Socket(), MsUntilNextRule());
    }
    // Marked kEnded before the observer hears of the end, so State already reports it when the
    // observer looks.
    m_state.store(kEnded);
    // An empty stream status tells the observer that the session has ended.
    NotifyStreamStatus(std::string());
    // The thread does not return until the stop command arrives, so HasThread stays true and Start
    // refuses a new session until Disconnect has joined this one.
    WaitForStop();
    return 0;
}

void CTextSessionClient::WaitForStop()
{
    // The socket stays open until Disconnect; the owner logs in again and
    // the next hand-over restarts the thread.
    for (;;) {
        // An infinite wait that returns without a command simply waits again.
        if (!m_thread.IsCommandPending(platform::kInfinite))
            continue;
        const int code = m_thread.CommandCode();
        // Each command is acknowledged, including the stop command, so the thread that posted it
        // is not left waiting.
        m_thread.Acknowledge(0);
        if (code == 0)
            return;
    }
}

void CTextSessionClient::KeepAliveRound()
{
    const CFileDateTime now = Now();
    CFileDateTime last(0);
    {
        std::lock_guard lock(m_textLock);
        last = m_keepAliveTime;
    }
    // The keep-alive time starts Null and is set by Start; for example, last at 10:00:00 and now
    // at 10:01:00 gives 60 seconds, which is not below kKeepAliveSeconds, so a keep-alive is sent.
    if (WholeSecondsBetween(last, now) >= kKeepAliveSeconds)
        SendKeepAlive();
}

int CTextSessionClient::MsUntilNextRule()
{
    const CFileDateTime now = Now();
    // An invalid clock reading cannot be compared with the rule times, so the thread sleeps the
    // longest period and looks again.
    if (now.GetStatus() != DateTimeStatus::Valid)
        return kMaxSleepMs;
    // The latest possible wake-up; each rule due earlier moves it forward.
    int64_t due = now.GetTicks() + static_cast<int64_t>(kMaxSleepMs) * kTicksPerMillisecond;
    // The rules count whole seconds since a time: each holds from that time
    // plus its seconds on.
    const auto dueAfter = [&due](const CFileDateTime& since, int64_t seconds) {
        // A Null time, as before Start, sets no rule.
        if (since.GetStatus() == DateTimeStatus::Valid)
            due = std::min(due, since.GetTicks() + seconds * kTicksPerSecond);
    };
    {
        std::lock_guard lock(m_textLock);
        dueAfter(m_keepAliveTime, kKeepAliveSeconds);
        dueAfter(m_replyTime, kReplyTimeoutSeconds);
    }
    int64_t expiry = 0;
    // Ticks of the earliest time-out among the texts still shown, on the same clock as now.
    if (m_posList.NextExpiry(expiry))
        due = std::min(due, expiry);
    const int64_t left = due - now.GetTicks();
    // A rule already due makes the wait poll the socket without sleeping.
    if (left <= 0)
        return 0;
    // Rounded up: waking a little early would only cost another round.
    return static_cast<int>((left + kTicksPerMillisecond - 1) / kTicksPerMillisecond);
}

bool CTextSessionClient::CheckKeepAliveTimeout()
{
    const CFileDateTime now = Now();
    CFileDateTime reply(0);
    {
        std::lock_guard lock(m_textLock);
        // Only an acknowledged KEEPALIVE moves the reply time forward (OnAck); other messages from
        // the server do not.
        reply = m_replyTime;
    }
    if (WholeSecondsBetween(reply, now) < kReplyTimeoutSeconds)
        return true;
    ReportTimeout();
    return false;
}

bool CTextSessionClient::Do()
{
    bool failed = false;
    int error = 0;
    Message message;
    try {
        // A zero wait only polls: no data and no failure means nothing has arrived, and the loop
        // goes on to sleep.
        if (!WaitReadable(0, &failed, &error)) {
            if (!failed)
                return true;
            // Rethrown so the socket error joins the int handler below and reaches the kick's log
            // line.
            throw error;
        }
        // A message without a usable Content-Length, or with a body that does not decode, is
        // dropped and the session continues.
        if (!ReadMessage(message))
            return true;
    } catch (const OverLimit& limit) {
        LogStream(Log()) << "message from server " << ServerId() << " over the limit of its " << limit.what
                         << "; session ended";
        // An over-limit body or Raw-Length is reported with the same error code as an over-limit
        // request line or head.
        error = xanet::kWsaMsgSize;
        failed = true;
    } catch (int code) {
        if (code == xanet::kWsaMsgSize)
            LogStream(Log()) << "message from server " << ServerId() << " with a request line or head over the limit"
                             << "; session ended";
        error = code;
        failed = true;
    } catch (const std::bad_alloc&) {
        // A failed allocation, for example while resizing the buffer for a large body, ends the
        // session instead of escaping the thread.
        error = xanet::kWsaNoBufs;
        failed = true;
    }
    if (failed) {
        // A failure during Disconnect, or without a sink or a server id, ends the loop silently.
        if (CanPost() && !m_stopping.load()) {
            std::string line;
            FormatStdString(line, "KICKBYSERVER Reason : Kick_TextSessionFailed ServerID: %d Last Error: %d \n",
                            ServerId(), error);
            LogStream(Log()) << line;
            PostKick(TextSessionKick::kReceiveFailed);
        }
        return false;
    }
    // Only Dispatch can end the session for a message that was read whole.
    return Dispatch(message);
}

bool CTextSessionClient::ReadMessage(Message& message)
{
    // Each part gets its own cap: a request line longer than kMaxRequestLineBytes makes RecvUntil
    // fail, which Do logs as over the limit.
    SetMaxHeadBytes(kMaxRequestLineBytes);
    RecvUntil(message.requestLine, "\r\n", m_readTimeoutMs);
    LogStream(Log()) << "CTEXTSESSION::Do() RequestLine=" << message.requestLine << "\n";
    SplitRequestLine(message.requestLine, message.method, message.protocol);

    SetMaxHeadBytes(kMaxHeadBytes);
    RecvUntil(message.head, kHeadTerminator, m_readTimeoutMs);
    int contentLength = -1;
    // A header that is absent or does not parse leaves -1, which drops the message below.
    if (!GetHeaderInt(message.head, "Content-Length:", contentLength))
        contentLength = -1;
    std::string line;
    FormatStdString(line, "m_sReceiveHeader = %s\nsProtocol = %s\nsMethod = %s\niContentLength = %d\n",
                    message.head.c_str(), message.protocol.c_str(), message.method.c_str(), contentLength);
    LogStream(Log()) << line;

    // Without a usable length the message cannot be framed; it is skipped.
    if (contentLength < 0)
        return false;
    // Checked before resize, so a huge declared length never allocates.
    if (contentLength > kMaxBodyBytes)
        throw OverLimit{"body"};
    // A Content-Length of 0 reads nothing and leaves hasBody false.
    if (contentLength > 0) {
        message.body.resize(static_cast<size_t>(contentLength));
        // Every body byte must arrive within the read timeout, or the read fails and Do ends the
        // session.
        RecvExact(message.body.data(), contentLength, m_readTimeoutMs);
        message.hasBody = true;
    }
    return DecodeBody(message);
}

bool CTextSessionClient::DecodeBody(Message& message)
{
    std::string encoding;
    // Bodies without a Content-Encoding, or with another encoding, are passed on unchanged.
    if (!GetHeaderWordString(message.head, "Content-Encoding:", encoding) || encoding != "lz4")
        return true;
    uint32_t rawLength = 0;
    if (!GetHeaderUInt32(message.head, "Raw-Length:", rawLength)) {
        LogStream(Log()) << "lz4 body of " << message.body.size() << " bytes from server " << ServerId()
                         << " without a Raw-Length; message " << message.method << " dropped";
        return false;
    }
    // Checked before decoded is allocated with rawLength bytes.
    if (rawLength > kMaxRawLength)
        throw OverLimit{"Raw-Length"};
    std::string decoded(rawLength, '\0');
    int produced = -1;
    // LZ4_decompress_safe returns the number of bytes it wrote, or a negative value for malformed
    // input, and writes at most rawLength bytes.
    if (message.hasBody)
        produced = LZ4_decompress_safe(message.body.data(), decoded.data(), static_cast<int>(message.body.size()),
                                       static_cast<int>(rawLength));
    else if (rawLength == 0)
        produced = 0;
    // The output must fill Raw-Length exactly: a 10-byte body that decodes to 90 bytes against a
    // Raw-Length of 100 is dropped.
    if (produced < 0 || static_cast<uint32_t>(produced) != rawLength) {
        LogStream(Log()) << "lz4 body of " << message.body.size() << " bytes from server " << ServerId()
                         << " does not decode to its Raw-Length " << rawLength << "; message " << message.method
                         << " dropped";
        return false;
    }
    message.body = std::move(decoded);
    return true;
}

bool CTextSessionClient::Dispatch(const Message& message)
{
    const std::string& method = message.method;
    // A kick ends the session whatever protocol word it carries.
    if (method == "KICKBYSERVER") {
        OnKickByServer(message);
        // Returning false ends the Run loop after the kick has been posted.
        return false;
    }
    if (message.protocol != kProtocol) {
        // The server hears of the wrong protocol, but the session continues with the next message.
        SendAck(false, "WRONGPROTOCOLVERSION");
        return true;
    }
    if (method == "METADATATRANSACTION")
        OnMetadataTransaction(message);
    else if (method == "TEXTTRANSACTION")
        OnTextTransaction(message);
    else if (method == "TEXTOSDINFO")
        OnTextOSDInfo(message);
    else if (method == "TEXTCONNECTDATA")
        OnConnectData(message);
    else if (method == "ACK")
        OnAck(message);
    else if (method == "PROFILEINFO")
        CallBodyObserver(m_profile, message);
    else if (method == "PRIVACYMASKINFO")
        CallBodyObserver(m_privacyMask, message);
    else if (method == "IODEVICEINFO")
        CallBodyObserver(m_ioDevice, message);
    else if (method == "UPDATELOCKPTZINFO")
        CallBodyObserver(m_ptzLock, message);
    else if (method == "TALKBYSOMEONE")
        OnTalkBySomeone(message);
    else if (method == "IMVCAMERAPOSITION")
        OnIMVCameraPosition(message);
    else if (method == "UPDATEFAILOVERINFO")
        OnUpdateFailoverInfo(message);
    else if (method == "UPDATEIVSINFO")
        OnUpdateIVSInfo(message);
    else if (method == "UPDATESTREAMSTATUS")
        NotifyStreamStatus(BodyText(message.body));
    else if (method == "EVENTACTIONINFO")
        OnEventActionInfo(message);
    else if (method == "METADATAEXTENSION")
        OnMetadataExtension(message);
    else
        SendAck(false, "WRONGMETHOD");
    return true;
}

// ---- handlers --------------------------------------------------------------

PosTransactionInfo CTextSessionClient::ReadTransactionHeaders(const std::string& head)
{
    PosTransactionInfo record;
    // Each header absent from the head leaves the record's default for its field.
    GetHeaderUInt64(head, "PosID:", record.posId);
    GetHeaderUInt64(head, "CameraID:", record.cameraId);
    uint32_t flag = 0;
    // The flags are read as unsigned and stored as int; a missing flag keeps its default.
    if (GetHeaderUInt32(head, "NewTransaction:", flag))
        record.newTransaction = static_cast<int>(flag);
    if (GetHeaderUInt32(head, "CompleteTransaction:", flag))
        record.complete = static_cast<int>(flag);
    if (GetHeaderUInt32(head, "UseDefaultRect:", flag))
        record.useDefaultRect = static_cast<int>(flag);
    GetHeaderInt(head, "Top:", record.top);
    GetHeaderInt(head, "Bottom:", record.bottom);
    GetHeaderInt(head, "Left:", record.left);
    GetHeaderInt(head, "Right:", record.right);
    GetHeaderInt(head, "DisplayTimeout:", record.displayTimeout);
    int codePage = 0;
    // Read through an int and stored as uint32_t, so the bit pattern is kept.
    GetHeaderUInt(head, "Codepage:", codePage);
    record.codePage = static_cast<uint32_t>(codePage);
    return record;
}

void CTextSessionClient::OnTextTransaction(const Message& message)
{
    PosTransactionInfo record = ReadTransactionHeaders(message.head);
    record.text = BodyText(message.body);
    // A replaced record scrolls from its first line again.
    record.scrollStarted = 0;
    if (record.complete != 0)
        record.completionTime = Now();
    // The line count is stored with the record, so the list can tell whether the text scrolls
    // without counting lines again.
    record.lineCount = CountPosLines(record.text);
    StoreTransaction(record);
}

void CTextSessionClient::OnMetadataTransaction(const Message& message)
{
    PosTransactionInfo record = ReadTransactionHeaders(message.head);
    record.serverId = ServerId();
    const std::string body = BodyText(message.body);
    record.text = body;
    std::string contentType;
    GetHeaderString(message.head, "Content-Type:", contentType);
    // For a Content-Type of "multipart/mixed; boundary=XYZ" the marker is "--XYZ" (9 skips
    // "boundary="). The text before the first marker becomes the POS text, and the formatted
    // Content-Type header, an empty line and the body from the marker on form the multipart
    // document.
    const size_t boundaryAt = contentType.find("boundary=");
    if (boundaryAt != std::string::npos) {
        const std::string marker = "--" + contentType.substr(boundaryAt + 9);
        const size_t markerAt = body.find(marker);
        if (markerAt != std::string::npos) {
            // Without a boundary parameter or a marker in the body, the whole body stays the text
            // and the multipart document is left unset.
            record.text = body.substr(0, markerAt);
            CTextHeaderBlock block;
            block.SetHeader("Content-Type", contentType);
            block.Format(record.multipartDocument);
            record.multipartDocument += "\r\n";
            record.multipartDocument += body.substr(markerAt);
        }
    }
    record.scrollStarted = 0;
    if (record.complete != 0)
        record.completionTime = Now();
    record.lineCount = CountPosLines(record.text);
    StoreTransaction(record);
}

void CTextSessionClient::OnTextOSDInfo(const Message& message)
{
    std::string face;
    GetHeaderWordString(message.head, "Font-Name:", face);
    int size = 0;
    int bold = 0;
    int italic = 0;
    int edge = 0;
    int opacity = 0;
    GetHeaderInt(message.head, "Font-Size:", size);
    GetHeaderInt(message.head, "Is-Bold:", bold);
    GetHeaderInt(message.head, "Is-Italic:", italic);
    GetHeaderInt(message.head, "Is-Edge:", edge);
    GetHeaderInt(message.head, "BG-Opacity:", opacity);
    std::string textColor;
    std::string backgroundColor;
    GetHeaderWordString(message.head, "Font-Color:", textColor);
    GetHeaderWordString(message.head, "BG-Color:", backgroundColor);
    bool fontMade = false;
    {
        // Font, colours and opacity change under one lock, so GetOsdFormat never copies a
        // half-updated format.
        std::lock_guard lock(m_textLock);
        fontMade = m_osdFormat.CreateScaledFont(face, size, bold != 0 ? 1 : 0, italic != 0 ? 1 : 0, edge, 0);
        // Colours are decimal numbers; a missing header gives an empty string, which strtoul turns
        // into 0.
        m_osdFormat.SetTextColor(static_cast<uint32_t>(std::strtoul(textColor.c_str(), nullptr, 10)));
        m_osdFormat.SetBackgroundColor(static_cast<uint32_t>(std::strtoul(backgroundColor.c_str(), nullptr, 10)));
        m_osdFormat.SetOpacity(opacity);
    }
    // The server learns whether the font could be created; the colours and opacity are applied in
    // either case.
    SendAck(fontMade, "TEXTOSDINFO");
}

void CTextSessionClient::OnAck(const Message& message)
{
    // Acks without a body name no request and are ignored.
    if (!message.hasBody)
        return;
    const bool ok = message.requestLine.find("200 OK") != std::string::npos;
    // A request line with neither "200 OK" nor "606 FAIL" changes nothing.
    const bool failed = !ok && message.requestLine.find("606 FAIL") != std::string::npos;
    const std::string what = BodyText(message.body);
    if (ok) {
        if (what == "TEXTTESTCONNECT") {
            m_testConnect.store(1);
        } else if (what == "TEXTCONNECT") {
            m_connectState.store(1);
        } else if (what == "KEEPALIVE") {
            const CFileDateTime now = Now();
            std::lock_guard lock(m_textLock);
            // Refreshes the silence rule of CheckKeepAliveTimeout.
            m_replyTime = now;
        }
    } else if (failed) {
        if (what == "TEXTTESTCONNECT")
            m_testConnect.store(0);
        else if (what == "TEXTCONNECT")
            m_connectState.store(2);
    }
}

void CTextSessionClient::CallBodyObserver(const ObserverSlot<BodyObserver>& slot, const Message& message)
{
    // The body is copied before the observer lock is taken, which keeps the time spent under that
    // lock short.
    const std::string body = BodyText(message.body);
    // These observers run under the observer lock: the owner may replace
    // them while the session runs.
    CScopedLock lock(m_observerLock);
    if (slot.observer != nullptr)
        slot.observer(body, slot.user);
}

void CTextSessionClient::OnUpdateIVSInfo(const Message& message)
{
    const auto slot = GetSlot(m_ivs);
    const auto observer = slot.observer;
    void* const user = slot.user;
    // Nothing is parsed without an observer, a user value and a body.
    if (observer == nullptr || user == nullptr || !message.hasBody)
        return;
    const std::string body = BodyText(message.body);
    std::string type;
    GetHeaderString(body, "IVSInfoType:", type);
    int count = 0;
    GetHeaderInt(body, "IVSChannelCount:", count);
    // The keys carry four digits, so indexes beyond kMaxIVSChannels cannot be named; a count of 0
    // or less reads no entries.
    if (count > kMaxIVSChannels) {
        LogStream(Log()) << "UPDATEIVSINFO from server " << ServerId() << " names " << count << " channels; first "
                         << kMaxIVSChannels << " read";
        count = kMaxIVSChannels;
    }
    const bool config = type == "Config";
    const bool result = type == "Result";
    if (!config && !result)
        return;
    char key[64];
    const auto keyOf = [&key](const char* format, int index) {
        // keyOf("IVSConfigData%04d:", 7) gives "IVSConfigData0007:".
        std::snprintf(key, sizeof key, format, index);
        return std::string(key);
    };
    for (int i = 0; i < count; ++i) {
        int cameraId = -1;  // all ones
        GetHeaderUInt(body, keyOf("IVSAssociatedCameraID%04d:", i), cameraId);
        // A missing camera id header leaves -1, passed on as 0xFFFFFFFF.
        const uint32_t camera = static_cast<uint32_t>(cameraId);
        if (config) {
            int calibration = 0;
            int privilege = 0;
            int length = 0;
            std::string data;
            GetHeaderUInt(body, keyOf("IVSSupportCalibration%04d:", i), calibration);
            GetHeaderUInt(body, keyOf("IVSFunctionsPrivilege%04d:", i), privilege);
            GetHeaderInt(body, keyOf("IVSConfigDataLength%04d:", i), length);
            GetHeaderStringN(body, keyOf("IVSConfigData%04d:", i), data, length);
            // Only a calibration value of exactly 1 counts as calibrated; any other value gives 0.
            const int calibrated = calibration == 1 ? 1 : 0;
            const uint32_t functions = static_cast<uint32_t>(privilege);
            // Config entries fill the config, calibration and function arguments; Result entries
            // fill only the last two strings.
            observer(camera, 0, &data, &calibrated, &functions, nullptr, nullptr, user);
        } else {
            int resultLength = 0;
            int scrambleLength = 0;
            std::string resultText;
            std::string scrambleText;
            GetHeaderInt(body, keyOf("IVSResultDataLength%04d:", i), resultLength);
            GetHeaderStringN(body, keyOf("IVSResultData%04d:", i), resultText, resultLength);
            GetHeaderInt(body, keyOf("IVSObjectScrambleRectDataLength%04d:", i), scrambleLength);
            GetHeaderStringN(body, keyOf("IVSObjectScrambleRectData%04d:", i), scrambleText, scrambleLength);
            observer(camera, 0, nullptr, nullptr, nullptr, &resultText, &scrambleText, user);
        }
    }
}

void CTextSessionClient::OnTalkBySomeone(const Message& message)
{
    const std::string text = BodyText(message.body);
    {
        std::lock_guard lock(m_textLock);
        // Stored under the text lock for TalkText, then posted to the owner as well.
        m_talkText = text;
    }
    TextSessionMessage posted;
    posted.message = TextSessionMsg::kTalkBySomeone;
    posted.wParam = static_cast<uint64_t>(static_cast<uint32_t>(ServerId()));
    posted.text = text;
    Post(std::move(posted));
}

void CTextSessionClient::OnIMVCameraPosition(const Message& message)
{
    int cameraId = -1;
    int position = -1;
    const bool haveCamera = GetHeaderUInt(message.head, "CameraID:", cameraId);
    GetHeaderUInt(message.head, "CameraPosition:", position);
    // Without a camera id nothing is posted; a missing position leaves -1, posted as 0xFFFFFFFF.
    if (!haveCamera)
        return;
    const uint32_t server = static_cast<uint32_t>(ServerId()) & 0xFFFFu;
    TextSessionMessage posted;
    posted.message = TextSessionMsg::kCameraPosition;
    // Server and camera each keep their low 16 bits: server 3 and camera 0x12345 give wParam
    // 0x32345.
    posted.wParam = (server << 16) | (static_cast<uint32_t>(cameraId) & 0xFFFFu);
    posted.lParam = static_cast<int64_t>(static_cast<uint32_t>(position));
    Post(std::move(posted));
}

void CTextSessionClient::OnUpdateFailoverInfo(const Message& message)
{
    // Checked before parsing; Post repeats the test.
    if (!CanPost())
        return;
    const std::string body = BodyText(message.body);
    std::string address;
    int port = 0;
    GetHeaderString(body, "FailoverIP:", address);
    GetHeaderUInt(body, "FailoverPort:", port);
    char text[128];
    // Formats "host:port"; snprintf cuts the text to 127 characters, and a missing port gives 0.
    std::snprintf(text, sizeof text, "%s:%d", address.c_str(), port);
    TextSessionMessage posted;
    posted.message = TextSessionMsg::kFailoverInfo;
    posted.wParam = static_cast<uint64_t>(static_cast<uint32_t>(ServerId()));
    posted.text = text;
    Post(std::move(posted));
}

void CTextSessionClient::OnKickByServer(const Message& message)
{
    int reason = 0;
    // Without a body, or without a KickReason header, the reason is 0.
    if (message.hasBody)
        GetHeaderInt(BodyText(message.body), "KickReason:", reason);
    if (CanPost())
        LogStream(Log()) << "KICKBYSERVER Reason : " << reason << " ServerID: " << ServerId() << "\n";
    // Posted unconditionally; Post drops it without a sink or a server id.
    PostKick(reason);
}

void CTextSessionClient::NotifyStreamStatus(const std::string& body)
{
    const auto slot = GetSlot(m_streamStatus);
    const auto observer = slot.observer;
    void* const user = slot.user;
    // Both the observer and a non-null user value are required.
    if (observer == nullptr || user == nullptr)
        return;
    const int serverId = ServerId();
    // The observer gets a pointer to a local copy of the id, valid only during the call.
    observer(body, &serverId, user);
}

void CTextSessionClient::OnConnectData(const Message& message)
{
    const auto slot = GetSlot(m_connectData);
    const auto observer = slot.observer;
    void* const user = slot.user;
    if (observer == nullptr)
        return;
    // The body is passed as bytes with its length, NULs included; a message without a body gives
    // null and 0.
    if (message.hasBody)
        observer(message.body.data(), static_cast<int>(message.body.size()), user);
    else
        observer(nullptr, 0, user);
}
