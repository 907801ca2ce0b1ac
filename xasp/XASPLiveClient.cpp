/*
 * Plays one live stream from an XASP server. Describe fetches the stream's format record on one
 * connection. Setup opens another, reads the session number and hands that socket to a
 * CXASPReceiver. PLAY, PAUSE, SEEK and TEARDOWN each go out on a fresh connection carrying the
 * session. Media flows from the receiver through StreamCallback into PushPayload and the decoder.
 * Decoded frames then return through DecodedFrameCallback or DecodedPictureTaker to the channel's
 * video and audio callbacks. m_receiverLock guards the receiver; m_decoderLock guards the decoder,
 * the format record and the payload observer; m_pictureLock guards the picture size and rate.
 */
#include "xasp/XASPLiveClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "common/CodecType.h"
#include "common/FormatStdString.h"
#include "common/HeaderReaders.h"
#include "common/NetHelper.h"
#include "common/ProcessHeap.h"
#include "decoder/AVDecoder.h"
#include "decoder/XaDecoder.h"
#include "decoder/XaMJPGDecoder.h"
#include "platform/DebugOutput.h"
#include "xasp/XaspLog.h"
#include "xasp/XaspReply.h"

// Without an explicit version the client speaks kXaspVersion1, so PlayRequest turns on no frame
// headers.
CXASPLiveClient::CXASPLiveClient(XaspLiveClientSettings settings)
    : CXASPLiveClient(std::move(settings), kXaspVersion1)
{
}

// A caller that leaves `ticks` empty gets the system tick source, which ShowPicture uses to time
// the frame rate.
CXASPLiveClient::CXASPLiveClient(XaspLiveClientSettings settings, const char* version)
    : m_settings(std::move(settings)), m_version(version)
{
    if (!m_settings.ticks)
        m_settings.ticks = platform::SystemTicks();
}

// Destruction runs the full Disconnect, including a TEARDOWN attempt. A TEARDOWN connect can wait
// up to the setup time-out.
CXASPLiveClient::~CXASPLiveClient()
{
    Disconnect();
}

// The context goes back to both callbacks and the video taker and pacer. StillHeld also uses it to
// check that the channel still holds this client.
void CXASPLiveClient::SetCallbacks(LiveVideoCallback video, LiveAudioCallback audio, void* context)
{
    m_videoCallback = video;
    m_audioCallback = audio;
    m_callbackContext = context;
}

// DESCRIBE always names XASP/1.0, whatever version the client was made with. Transact still
// matches the reply's status against Version().
std::string CXASPLiveClient::DescribeText(int cseq) const
{
    std::string text;
    return FormatStdString(text, "DESCRIBE %s XASP/1.0\r\nCSeq: %d\r\nAccept: application/h264\r\n\r\n", m_url.c_str(),
                           cseq);
}

std::string CXASPLiveClient::SetupText(int cseq) const
{
    std::string text;
    return FormatStdString(text,
                           "SETUP %s XASP/1.0\r\nCSeq: %d\r\nUser-Session-No: %u\r\nTransport: TCP\r\n"
                           "Client-GUID: %s\r\n\r\n",
                           m_url.c_str(), cseq, m_userSessionNo, m_clientGuid.c_str());
}

// The version is a parameter so PAUSE can go out as version 1 while PLAY and TEARDOWN use the
// client's own version.
std::string CXASPLiveClient::SessionText(const char* method, const char* version, int cseq, uint32_t session) const
{
    std::string text;
    return FormatStdString(text, "%s %s %s\r\nCSeq: %d\r\nSession: %u\r\n\r\n", method, m_url.c_str(), version,
                           cseq, session);
}

// m_lastReply shows kReplyNoConnection from a cancel or failed connect until a connection
// succeeds, and kReplyNone until a status arrives.
bool CXASPLiveClient::ConnectRequest(CSocketHelper& socket)
{
    m_lastReply = kReplyNoConnection;
    if (m_cancel.Cancelled())
        return false;
    // A connect without a time-out could hold a connect worker (and the
    // live view command behind it) for minutes on an unreachable server.
    const int timeout = m_setupTimeoutMs > 0 ? m_setupTimeoutMs : kDefaultSetupTimeoutMs;
    if (!socket.ConnectWithTimeout(m_host, m_port, static_cast<uint32_t>(timeout)))
        return false;
    m_lastReply = kReplyNone;
    return true;
}

void CXASPLiveClient::CancelConnect()
{
    m_cancel.Cancel();
}

// Socket failures come out as a thrown int, which every caller catches. A head without a status
// for `token` returns -1 and leaves m_lastReply as the connect set it.
int CXASPLiveClient::Transact(CSocketHelper& socket, const std::string& text, const char* token, std::string& head)
{
    socket.SendText(text);
    socket.SetMaxHeadBytes(kXaspMaxReplyHeadBytes);
    head.clear();
    socket.RecvHeadTimeout(head, m_settings.replyWaitMs);
    int status = -1;
    if (!GetXaspStatus(head, token, status))
        return -1;
    m_lastReply = status;
    return status;
}

// A result of 0 means there is no receiver. SessionRequest treats that as having no session and
// sends nothing.
uint32_t CXASPLiveClient::ReceiverSession()
{
    CScopedLock lock(m_receiverLock);
    return m_receiver ? m_receiver->GetSession() : 0;
}

// The connect is tried before the session is checked. A missing receiver therefore still costs one
// connect attempt, but its request is never sent. The CSeq advances only for a request that is
// actually sent.
bool CXASPLiveClient::SessionRequest(const std::function<std::string(int, uint32_t)>& text, const char* token,
                                     const std::function<void()>& beforeSend)
{
    CNetHelper socket;
    const bool connected = ConnectRequest(socket);
    const RequestCancel::Scope request(m_cancel, socket);
    const uint32_t session = ReceiverSession();
    if (!connected || !request.Kept() || session == 0)
        return false;
    // PLAY passes the receiver start here, so the receiver is already running on the media
    // connection before the server hears PLAY.
    if (beforeSend)
        beforeSend();
    try {
        std::string head;
        return Transact(socket, text(m_requestSequence++, session), token, head) == 200;
    } catch (int code) {
        LogStream(XaspLogger()) << "session request to " << m_host << ":" << m_port << " failed (code " << code
                                << ")";
        return false;
    }
}

// The URL and host are kept for every later request. The format record must be 1 to
// XaspStreamFormat::kCapacity bytes, so it always fits the stack buffer. It replaces m_format only
// under the decoder lock.
bool CXASPLiveClient::Describe(const std::string& url)
{
    m_url = url;
    GetUrlHost(url, m_host);
    CNetHelper socket;
    if (!ConnectRequest(socket))
        return false;
    const RequestCancel::Scope request(m_cancel, socket);
    if (!request.Kept())
        return false;
    try {
        std::string head;
        if (Transact(socket, DescribeText(m_requestSequence++), Version(), head) != 200)
            return false;
        int length = 0;
        if (GetXaspContentLength(head, length, XaspStreamFormat::kCapacity) != XaspBodyLength::Valid || length < 1)
            return false;
        uint8_t record[XaspStreamFormat::kCapacity];
        socket.RecvExact(record, length, m_settings.replyWaitMs);
        CScopedLock lock(m_decoderLock);
        return m_format.Assign(record, static_cast<uint32_t>(length));
    } catch (int code) {
        LogStream(XaspLogger()) << "DESCRIBE " << url << " failed (code " << code << ")";
        return false;
    }
}

// Returns 0 on success, kSetupNoConnection when no status came back, and otherwise the server's
// own status, such as 404. The new receiver is dropped on any failure, so an earlier receiver
// survives a failed Setup.
int CXASPLiveClient::Setup()
{
    CNetHelper socket;
    if (!ConnectRequest(socket))
        return kSetupNoConnection;
    const RequestCancel::Scope request(m_cancel, socket);
    if (!request.Kept())
        return kSetupNoConnection;
    auto receiver = std::make_unique<CXASPReceiver>(m_settings.receiver);
    receiver->SetHost(m_host);
    receiver->SetServerPort(m_port);
    std::string head;
    int status = -1;
    try {
        status = Transact(socket, SetupText(m_requestSequence++), Version(), head);
    } catch (int code) {
        LogStream(XaspLogger()) << "SETUP " << m_url << " failed (code " << code << ")";
        return kSetupNoConnection;
    }
    if (status < 0)
        return kSetupNoConnection;
    if (status != 200)
        return status;

    uint32_t session = 0;
    // The keep reader leaves the session at 0 when "Session:" is missing. Later session requests
    // then refuse to send.
    GetXaspUIntKeep(head, "Session:", session);
    receiver->SetSession(session);
    GetXaspUIntKeep(head, "Total-Time:", m_totalTime);
    const int on = 1;
    ::setsockopt(socket.Socket(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    socket.HandOverTo(*receiver);
    receiver->SetDataCallback(&CXASPLiveClient::StreamCallback, this);

    // The old receiver is released under the lock before the new one is stored. Readers of
    // m_receiver therefore never see a receiver between the two.
    CScopedLock lock(m_receiverLock);
    m_receiver.reset();
    m_receiver = std::move(receiver);
    return 0;
}

// This only ever switches frame-header mode on. Once set, OnStreamMessage keeps treating format
// records specially for the rest of this client's life.
void CXASPLiveClient::StartReceiver(bool frameHeaders)
{
    CScopedLock lock(m_receiverLock);
    if (!m_receiver)
        return;
    if (frameHeaders) {
        m_frameHeaderMode = true;
        m_receiver->EnableFrameHeader(true);
    }
    m_receiver->Start();
}

bool CXASPLiveClient::PlayRequest()
{
    // Only a version-2 client asks for frame headers. The comparison is on the version text, so
    // any other text counts as no.
    const bool frameHeaders = std::strcmp(Version(), kXaspVersion2) == 0;
    return SessionRequest([this](int cseq, uint32_t session) { return SessionText("PLAY", Version(), cseq, session); },
                          Version(), [this, frameHeaders] { StartReceiver(frameHeaders); });
}

bool CXASPLiveClient::Teardown()
{
    // The server closes the media connection once it has the request: that
    // close is the session's end, not a lost stream.
    {
        CScopedLock lock(m_receiverLock);
        if (m_receiver)
            m_receiver->ExpectClose();
    }
    return SessionRequest(
        [this](int cseq, uint32_t session) { return SessionText("TEARDOWN", Version(), cseq, session); }, Version());
}

// PAUSE is always sent as version 1, whatever the client's own version is.
bool CXASPLiveClient::PauseRequest()
{
    return SessionRequest(
        [this](int cseq, uint32_t session) { return SessionText("PAUSE", kXaspVersion1, cseq, session); },
        kXaspVersion1);
}

// The time goes out unchanged as an unsigned number in the "Time:" header. Its unit is whatever
// the server expects.
bool CXASPLiveClient::SeekRequest(uint32_t time)
{
    const auto text = [this, time](int cseq, uint32_t session) {
        std::string request;
        return FormatStdString(request, "SEEK %s XASP/1.0\r\nCSeq: %d\r\nSession: %u\r\nTime: %u\r\n\r\n",
                               m_url.c_str(), cseq, session, time);
    };
    return SessionRequest(text, kXaspVersion1);
}

// Returns kDescribeFailed when DESCRIBE fails, so Setup never runs without a fresh format record.
// Otherwise it returns Setup's code.
int CXASPLiveClient::Connect(const std::string& url)
{
    if (!Describe(url))
        return kDescribeFailed;
    return Setup();
}

// The decoder starts before the stream, so it is ready for the first payload. A failed reconnect
// is not reported here; the PLAY request then fails for lack of a session.
bool CXASPLiveClient::Play()
{
    {
        CScopedLock lock(m_decoderLock);
        if (m_decoder)
            m_decoder->Start();
    }
    bool hasReceiver = false;
    {
        CScopedLock lock(m_receiverLock);
        hasReceiver = m_receiver != nullptr;
    }
    if (!hasReceiver)
        Connect(m_url);
    return PlayRequest();
}

// The receiver is told about the seek even when the SEEK request failed.
void CXASPLiveClient::Seek(uint32_t time)
{
    SeekRequest(time);
    CScopedLock lock(m_receiverLock);
    if (m_receiver)
        m_receiver->OnSeek();
}

// TEARDOWN goes first while the receiver still holds the session, and ExpectClose marks the
// server's close as expected. The receiver goes next, so no payload reaches a decoder being
// released.
void CXASPLiveClient::Disconnect()
{
    Teardown();
    {
        CScopedLock lock(m_receiverLock);
        m_receiver.reset();
    }
    {
        CScopedLock lock(m_decoderLock);
        ReleaseDecoderLocked();
    }
    // The session's decoder threads are gone: their heap arenas hold freed
    // pictures the system can have back (not on a decoder re-create, which
    // would pay the trim under the lock for nothing).
    ReturnFreeHeapMemory();
}

// m_closePrepared makes OnFormatRecord ignore later records, so no decoder can be made again for
// this session after it is released.
void CXASPLiveClient::PrepareClose()
{
    {
        CScopedLock lock(m_receiverLock);
        if (m_receiver)
            m_receiver->ExpectClose();
    }
    // The decoder thread is joined here: no picture of this session reaches
    // the channel once this returns. The receiver drops what still comes.
    CScopedLock lock(m_decoderLock);
    m_closePrepared = true;
    ReleaseDecoderLocked();
}

bool CXASPLiveClient::EnableAudioVideo(bool audio, bool video)
{
    m_audio = audio;
    m_video = video;
    return EnableAudioVideoRequest();
}

// Only 1 enables skipping. The setting reaches a decoder only when CreateDecoderLocked makes the
// next one.
bool CXASPLiveClient::SetSkipKeyFrameWait(int skip)
{
    m_skipKeyFrameWait = skip == 1;
    return skip == 1;
}

bool CXASPLiveClient::IsStreamLost()
{
    CScopedLock lock(m_receiverLock);
    return m_receiver && m_receiver->IsStreamLost();
}

bool CXASPLiveClient::IsReceiverFailed()
{
    CScopedLock lock(m_receiverLock);
    return m_receiver && m_receiver->IsFailed();
}

// The result is also kept in m_mediaSeen. Without a receiver it is false.
bool CXASPLiveClient::CheckMedia()
{
    CScopedLock lock(m_receiverLock);
    m_mediaSeen = m_receiver && m_receiver->HasMedia();
    return m_mediaSeen;
}

float CXASPLiveClient::UpdateBitrate(uint32_t elapsedMs)
{
    CScopedLock lock(m_receiverLock);
    return m_receiver ? m_receiver->UpdateBitrate(elapsedMs) : 0.0f;
}

float CXASPLiveClient::GetBitrate()
{
    CScopedLock lock(m_receiverLock);
    return m_receiver ? m_receiver->GetBitrate() : 0.0f;
}

float CXASPLiveClient::GetFrameRate()
{
    std::lock_guard lock(m_pictureLock);
    return m_frameRate.Rate();
}

LiveVideoSize CXASPLiveClient::GetVideoSize()
{
    std::lock_guard lock(m_pictureLock);
    return {m_lastWidth, m_lastHeight};
}

int CXASPLiveClient::GetDecoderQueueCount()
{
    CScopedLock lock(m_decoderLock);
    return m_decoder ? static_cast<int>(m_decoder->GetQueueSpan()) : 0;
}

int CXASPLiveClient::GetQueuedItemCount()
{
    CScopedLock lock(m_decoderLock);
    return m_decoder ? m_decoder->GetQueueCount() : 0;
}

bool CXASPLiveClient::IsDecoderBuffering()
{
    CScopedLock lock(m_decoderLock);
    return m_decoder && m_decoder->IsBuffering();
}

// With no decoder every frame counts as due, so a caller's wait can never hang on one.
bool CXASPLiveClient::IsFrameDue(int time)
{
    CScopedLock lock(m_decoderLock);
    return !m_decoder || m_decoder->IsFrameDue(static_cast<uint32_t>(time));
}

void CXASPLiveClient::GetCodecName(std::string& name)
{
    CScopedLock lock(m_decoderLock);
    name = CodecTypeName(CodecTypeFromFourcc(m_format.Fourcc()));
}

// Copies at most `size` bytes. A null destination or an empty record copies nothing.
void CXASPLiveClient::CopyFormatRecord(void* destination, uint32_t size)
{
    CScopedLock lock(m_decoderLock);
    const uint32_t count = std::min(size, m_format.size);
    if (destination != nullptr && count != 0)
        std::memcpy(destination, m_format.bytes, count);
}

int CXASPLiveClient::GetFormatRecordSize()
{
    CScopedLock lock(m_decoderLock);
    return static_cast<int>(m_format.size);
}

bool CXASPLiveClient::DrainDecoder()
{
    // The decoder thread's callbacks take neither of this client's locks.
    CScopedLock lock(m_decoderLock);
    return m_decoder && m_decoder->Drain() == 1;
}

bool CXASPLiveClient::CreateDecoder()
{
    CScopedLock lock(m_decoderLock);
    return CreateDecoderLocked();
}

// Both CreateDecoder and OnFormatRecord call this with m_decoderLock held. "XAMJ" records get the
// MJPEG decoder; every other format gets CXaDecoder. Callbacks are attached only after Open
// succeeds.
bool CXASPLiveClient::CreateDecoderLocked()
{
    // A decoder made earlier would otherwise keep its thread and codec.
    ReleaseDecoderLocked();
    if (m_format.Fourcc() == "XAMJ")
        m_decoder = std::make_unique<CXaMJPGDecoder>(m_channel);
    else
        m_decoder = std::make_unique<CXaDecoder>(m_channel);
    if (m_decoder->Open(m_format.bytes, static_cast<int>(m_format.size)) != 1)
        return false;
    m_decoder->SetCallback(&CXASPLiveClient::DecodedFrameCallback, this);
    m_decoder->SetPictureTaker(&CXASPLiveClient::DecodedPictureTaker);
    m_decoder->SetPicturePacer(&CXASPLiveClient::DecodedPicturePacer);
    m_decoder->SetOption("Interlace", m_format.IsInterlaced() ? 1 : 0);
    m_decoder->SetSkipKeyFrameWait(m_skipKeyFrameWait);
    return true;
}

void CXASPLiveClient::ReleaseDecoderLocked()
{
    if (!m_decoder)
        return;
    m_decoder->StopDecoding();
    m_decoder->Close();
    m_decoder.reset();
}

void CXASPLiveClient::StreamCallback(const XaspMediaMessage& message, void* context)
{
    static_cast<CXASPLiveClient*>(context)->OnStreamMessage(message);
}

// Format records are intercepted only in frame-header mode. In every other case each message,
// format record or not, goes to PushPayload.
void CXASPLiveClient::OnStreamMessage(const XaspMediaMessage& message)
{
    if (m_frameHeaderMode && message.IsFormatRecord())
        return OnFormatRecord(message.payload, message.payloadLength);
    PushPayload(message.payload, message.payloadLength);
}

// The record is ignored when it is already the current one, or once PrepareClose has run, so
// repeated records do not rebuild the decoder.
void CXASPLiveClient::OnFormatRecord(const uint8_t* record, uint32_t length)
{
    CScopedLock lock(m_decoderLock);
    if (m_closePrepared || m_format.StartsWith(record, length))
        return;
    // A new picture size (or codec) mid-stream: the decoder starts over with
    // the new record.
    ReleaseDecoderLocked();
    if (!m_format.Assign(record, length))
        return;
    if (CreateDecoderLocked())
        m_decoder->Start();
}

void CXASPLiveClient::SetPayloadObserver(PayloadObserver observer, void* context)
{
    CScopedLock lock(m_decoderLock);
    m_payloadObserver = observer;
    m_payloadContext = context;
}

// The observer sees every payload, even with no decoder. The decoder gets a copy padded with
// kPayloadPadding zero bytes. Each frame's stamp adds an even share of info.time: a time of 100
// over 3 frames adds 33 each, so the accumulator grows by 99. A count of 0 or less counts as one
// frame.
void CXASPLiveClient::PushPayload(const uint8_t* payload, uint32_t length)
{
    CScopedLock lock(m_decoderLock);
    if (m_payloadObserver != nullptr)
        m_payloadObserver(m_format, payload, length, m_payloadContext);
    if (!m_decoder)
        return;
    m_payloadCopy.assign(static_cast<size_t>(length) + kPayloadPadding, 0);
    if (length != 0)
        std::memcpy(m_payloadCopy.data(), payload, length);
    PayloadFrameInfo info;
    m_decoder->GetFrameInfo(m_payloadCopy.data(), static_cast<int>(length), &info);
    const uint32_t count = info.count <= 0 ? 1 : static_cast<uint32_t>(info.count);
    std::vector<uint32_t> stamps;
    stamps.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_stampAccumulator += info.time / count;
        stamps.push_back(m_stampAccumulator);
    }
    m_decoder->PushData(m_payloadCopy.data(), static_cast<int>(length), 1, stamps, true);
    // Only payloads that reached a decoder are counted here.
    m_receivedBytes += length;
}

// Frames without info are dropped. The leading int argument is ignored because the client serves
// one channel.
void CXASPLiveClient::DecodedFrameCallback(int, const uint8_t* data, int size, const DecodedFrameInfo* info,
                                           int channels, int sampleRate, void* context)
{
    if (info != nullptr)
        static_cast<CXASPLiveClient*>(context)->OnDecodedFrame(data, size, *info, channels, sampleRate);
}

// Returns false when no video callback or taker is set. Otherwise it returns true, even when
// StillHeld drops the picture.
bool CXASPLiveClient::DecodedPictureTaker(int, std::vector<uint8_t>& picture, const DecodedFrameInfo& info,
                                          void* context)
{
    auto* self = static_cast<CXASPLiveClient*>(context);
    if (self->m_videoCallback == nullptr || self->m_videoTaker == nullptr)
        return false;
    if (self->StillHeld())
        self->ShowPicture(picture.data(), &picture, info);
    return true;
}

void CXASPLiveClient::DecodedPicturePacer(int, void* context)
{
    auto* self = static_cast<CXASPLiveClient*>(context);
    if (self->m_videoPacer != nullptr)
        self->m_videoPacer(self->m_channel, self->m_callbackContext);
}

// The holder check runs only when both the callback context and a registered check exist. Without
// them every frame passes.
bool CXASPLiveClient::StillHeld()
{
    const LiveClientHolderCheck holds = GetLiveClientHolderCheck();
    if (m_callbackContext != nullptr && holds != nullptr && !holds(m_callbackContext, m_channel, this)) {
        platform::DebugOutputF("CXASPLiveClient: channel %02d: the live client does not match; frame dropped",
                               m_channel);
        return false;
    }
    return true;
}

// Kind 1 is a picture. Any other kind is audio, sent with 1 channel, 16 bits and 16000 Hz wherever
// the decoder reported 0.
void CXASPLiveClient::OnDecodedFrame(const uint8_t* data, int size, const DecodedFrameInfo& info, int channels,
                                     int sampleRate)
{
    if (m_videoCallback == nullptr || !StillHeld())
        return;
    if (info.words[DecodedFrameInfo::kKind] == 1) {
        ShowPicture(data, nullptr, info);
        return;
    }
    if (m_audioCallback == nullptr)
        return;
    const int bits = static_cast<int>(info.words[DecodedFrameInfo::kBits]);
    m_audioCallback(m_channel, data, size, channels != 0 ? channels : 1, bits != 0 ? bits : 16,
                    sampleRate != 0 ? sampleRate : 16000, m_callbackContext);
}

// A picture the decoder hands over whole is offered to the taker first. The plain callback gets
// `data` when there is no whole buffer or the taker declines. The size and rate are updated either
// way, under the picture lock.
void CXASPLiveClient::ShowPicture(const uint8_t* data, std::vector<uint8_t>* whole, const DecodedFrameInfo& info)
{
    const uint32_t now = m_settings.ticks();
    const int width = static_cast<int>(info.words[DecodedFrameInfo::kWidth]);
    const int height = static_cast<int>(info.words[DecodedFrameInfo::kHeight]);
    // A taken picture leaves `data` pointing into the buffer given in exchange.
    if (whole == nullptr || !m_videoTaker(m_channel, *whole, width, height, m_callbackContext))
        m_videoCallback(m_channel, data, width, height, m_callbackContext);
    std::lock_guard lock(m_pictureLock);
    m_lastWidth = width;
    m_lastHeight = height;
    m_frameRate.Count(now);
}
