/*
 * Bridges one agent stream client to the live view's ILiveClient interface. Play registers the
 * adapter's slots with the video client and with each collected metadata client, and Pause, Stop,
 * Disconnect, PrepareClose and the destructor unregister them, waiting or not for a signal under
 * way. Decoded pictures are checked against the I420 size of their dimensions before the video
 * callback sees them. Metadata packets become text and then POS records for the POS callback.
 * Stream errors are posted as window messages through one poster shared by the whole process.
 */
#include "station/bridge/AgentLiveStreamAdapter.h"

#include <cstring>
#include <mutex>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDeviceManager.h"
#include "agent/api/ILiveMetadataStreamClient.h"
#include "agent/api/IMetadataAgent.h"
#include "common/I420Picture.h"
#include "common/Logger.h"
#include "station/bridge/LocalTimeSource.h"
#include "station/bridge/PosTextSplit.h"

namespace {

Logger* AdapterLogger()
{
    // Looked up once, on first use, and kept for the rest of the process.
    static Logger* logger = LoggerMgr::Instance().GetLogger("AGENT_LIVE");
    return logger;
}

WindowMessagePoster& Poster()
{
    // One poster for every adapter; SetMessageSink replaces its sink for all of them at once.
    static WindowMessagePoster poster;
    return poster;
}

// The signatures the slots are attached under, normalized as SLOT() makes them.
const char* const kVideoSlot = SLOT(OnVideoUpdated(time64_t, SysUtils::RefcntPointer, int, int, int,
                                                   IPBPlayer::frameInfo, IStreamClient*));
// Play passes these strings to RegisterReceiver; each must name a slot declared in the class with
// exactly these parameter types.
const char* const kAudioSlot = SLOT(OnAudioUpdated(time64_t, char*, int, int, int, int, IStreamClient*));
const char* const kErrorSlot = SLOT(OnError(IStreamClient::ErrorType, IStreamClient*));
const char* const kMetadataSlot = SLOT(OnGotMetadataData(time64_t, SysUtils::RefcntPointer, int, int, int,
                                                         IPBPlayer::frameInfo, IStreamClient*));
const char* const kMetadataErrorSlot = SLOT(OnGotMetadataError(IStreamClient::ErrorType, IStreamClient*));

} // namespace

CLiveStreamClientAdapter::CLiveStreamClientAdapter(IStreamClient* videoClient, ICameraAgent* cameraAgent,
                                                   IDeviceManager* deviceManager, PosTransactionCallback posCallback,
                                                   void* posUser)
    : QObject(nullptr), m_videoClient(videoClient), m_cameraAgent(cameraAgent), m_posCallback(posCallback),
      m_posUser(posUser)
{
    // Without a camera agent or a device manager no metadata clients are collected, and the
    // adapter carries video and audio only.
    if (m_cameraAgent == nullptr || deviceManager == nullptr)
        return;
    // The camera's metadata devices (point of sale and the like) are its
    // fourth kind of association.
    for (const SDeviceIDItem& device : m_cameraAgent->GetAssociationListG()) {
        // The dynamic_cast skips agents that are not metadata agents, and also a null returned by
        // GetDeviceAgent.
        auto* metadata = dynamic_cast<IMetadataAgent*>(deviceManager->GetDeviceAgent(device.serverId,
                                                                                    device.deviceId));
        if (metadata == nullptr)
            continue;
        if (ILiveMetadataStreamClient* client = metadata->GetLiveMetadataStreamClient())
            m_metadataClients.push_back(client);
    }
}

CLiveStreamClientAdapter::~CLiveStreamClientAdapter()
{
    // Detaches with waiting, so a slot already under way finishes before the object is destroyed.
    Stop();
}

void CLiveStreamClientAdapter::SetMessageSink(WindowMessageSink sink)
{
    Poster().SetSink(std::move(sink));
}

void CLiveStreamClientAdapter::SetCallbacks(LiveVideoCallback video, LiveAudioCallback audio, void* context)
{
    m_videoCallback = video;
    m_audioCallback = audio;
    m_callbackContext = context;
}

void CLiveStreamClientAdapter::Disconnect()
{
    Detach(true);
}

void CLiveStreamClientAdapter::PrepareClose()
{
    // Leaving the stream clients is all its close does, and it is local.
    Detach(true);
}

bool CLiveStreamClientAdapter::Play()
{
    // Cleared before registering, so HasMedia and IsReceiverFailed describe only this play until
    // the first picture or error sets them again.
    m_hasMedia = false;
    m_receiverFailed = false;
    if (m_videoClient != nullptr)
        m_videoClient->RegisterReceiver(this, kVideoSlot, kAudioSlot, kErrorSlot);
    for (IStreamClient* client : m_metadataClients)
        client->RegisterReceiver(this, kMetadataSlot, nullptr, kMetadataErrorSlot);
    // Always true; nothing here reports whether registration succeeded.
    return true;
}

bool CLiveStreamClientAdapter::Pause()
{
    // Does not wait, so a picture already being delivered can still reach the video callback after
    // Pause returns.
    Detach(false);
    return true;
}

bool CLiveStreamClientAdapter::Stop()
{
    Detach(true);
    return true;
}

void CLiveStreamClientAdapter::Detach(bool wait)
{
    if (m_videoClient != nullptr)
        m_videoClient->UnregisterReceiver(this, wait);
    for (IStreamClient* client : m_metadataClients)
        client->UnregisterReceiver(this, wait);
}

bool CLiveStreamClientAdapter::EnableAudio(bool audio)
{
    if (m_videoClient != nullptr)
        m_videoClient->EnableAudio(audio);
    return true;
}

bool CLiveStreamClientAdapter::SetSkipKeyFrameWait(int skip)
{
    // Only the hand-off to the callback is gated; OnVideoUpdated still sets m_hasMedia for
    // suppressed pictures.
    m_suppressPictures = skip != 0;
    return m_suppressPictures;
}

float CLiveStreamClientAdapter::GetFrameRate()
{
    return m_videoClient != nullptr ? static_cast<float>(m_videoClient->GetFrameRate()) : 0.0f;
}

float CLiveStreamClientAdapter::GetBitrate()
{
    // The client's figure divided by 1000: for example 2500000 gives 2500.0.
    return m_videoClient != nullptr ? static_cast<float>(m_videoClient->GetBitrate() / 1000.0) : 0.0f;
}

LiveVideoSize CLiveStreamClientAdapter::GetVideoSize()
{
    // A default-constructed size without a video client.
    if (m_videoClient == nullptr)
        return {};
    return {m_videoClient->GetFrameWidth(), m_videoClient->GetFrameHeight()};
}

void CLiveStreamClientAdapter::GetCodecName(std::string& name)
{
    name.clear();
    if (m_videoClient == nullptr)
        return;
    const std::string codec = m_videoClient->GetCodecName().toStdString();
    // The client's name is mapped to the display form; "G265" counts as H.265, as in the playback
    // adapter, and an unknown name leaves name empty.
    if (codec == "H264")
        name = "H.264";
    else if (codec == "MPEG4" || codec == "MJPEG" || codec == "MxPEG")
        name = codec;
    else if (codec == "H265" || codec == "G265")
        name = "H.265";
    else
        DebugTrace(241, 5, "Unknown codec: %s\n", codec.c_str());
}

// ---- the stream clients' signals (on the agent library's threads)

void CLiveStreamClientAdapter::OnVideoUpdated(time64_t, SysUtils::RefcntPointer picture, int length, int width,
                                              int height, IPBPlayer::frameInfo info, IStreamClient*)
{
    // Every picture, even one dropped below, marks media present and clears an earlier failure.
    m_hasMedia = true;
    m_receiverFailed = false;
    // Read once into a local, so the null check and the call use the same value even if
    // SetCallbacks runs on another thread meanwhile.
    const LiveVideoCallback callback = m_videoCallback;
    const void* bytes = picture.Data();
    if (callback != nullptr && !m_suppressPictures) {
        // The callback reads a whole I420 picture of that size: anything
        // shorter would be read past its end.
        const size_t needed = GetI420BufferSize(width, height);
        // A null buffer, a size IsPictureSizeAllowed refuses, a negative length or a length below
        // the I420 size drops the picture with a log line.
        if (bytes == nullptr || !IsPictureSizeAllowed(width, height) || length < 0 ||
            static_cast<size_t>(length) < needed) {
            LogStream(AdapterLogger()) << "channel " << m_channel << ": picture of " << length << " bytes for "
                                       << width << " x " << height << " (" << needed << " needed) dropped";
        } else {
            // When both a context and a holder check exist, the callback runs only if the check
            // confirms the context still holds this adapter on this channel; if either is missing,
            // it runs.
            const LiveClientHolderCheck holds = GetLiveClientHolderCheck();
            if (m_callbackContext == nullptr || holds == nullptr || holds(m_callbackContext, m_channel, this))
                callback(m_channel, static_cast<const uint8_t*>(bytes), width, height, m_callbackContext);
        }
    }
    // Released on every path, whether the picture was delivered or not.
    picture.Reset();
    info.object.Reset();
}

void CLiveStreamClientAdapter::OnAudioUpdated(time64_t, char* data, int length, int bitsPerSample,
                                              int samplesPerSecond, int channels, IStreamClient*)
{
    // Not affected by picture suppression; the callback gets channels before bits per sample and
    // rate, an order unlike the slot's.
    if (m_audioCallback != nullptr)
        m_audioCallback(m_channel, reinterpret_cast<const uint8_t*>(data), length, channels, bitsPerSample,
                        samplesPerSecond, m_callbackContext);
}

void CLiveStreamClientAdapter::OnError(IStreamClient::ErrorType, IStreamClient*)
{
    // The owner data goes through unsigned before becoming a window id, so a negative value wraps
    // instead of being sign-extended; without an installed sink the poster posts nothing.
    m_receiverFailed = true;
    Poster().Post(static_cast<platform::NativeWindow>(static_cast<unsigned>(m_ownerData)), kMsgStreamError,
                  static_cast<uintptr_t>(m_channel), -1);
}

void CLiveStreamClientAdapter::OnGotMetadataData(time64_t time, SysUtils::RefcntPointer data, int length, int,
                                                 int, IPBPlayer::frameInfo info, IStreamClient*)
{
    // A zero or negative length, or a null buffer, gives empty text. The copy into the string
    // keeps the text independent of the packet, which is released below.
    const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
    std::string text(size, '\0');
    if (size > 0 && data.Data() != nullptr)
        std::memcpy(text.data(), data.Data(), size);
    else
        text.clear();
    // Both the callback and its user pointer must be set here, although MakePOSTransaction itself
    // checks only the callback.
    if (m_posCallback != nullptr && m_posUser != nullptr)
        MakePOSTransaction(time, text.data(), static_cast<int>(text.size()));
    data.Reset();
    info.object.Reset();
}

// Metadata errors set no flag and post nothing.
void CLiveStreamClientAdapter::OnGotMetadataError(IStreamClient::ErrorType, IStreamClient*) {}

PosTransactionInfo CLiveStreamClientAdapter::MakePOSTransaction(time64_t time, const char* text, int length)
{
    PosTransactionInfo record;
    // The POS and server ids come from the first metadata client only, even when several devices
    // are associated.
    if (!m_metadataClients.empty()) {
        record.posId = m_metadataClients.front()->GetDeviceId();
        record.secondId = m_metadataClients.front()->GetOriginalServerId();
    }
    if (m_videoClient != nullptr)
        record.cameraId = m_videoClient->GetDeviceId();
    bool started = false;
    bool ended = false;
    // Fills record.text from the packet and sets started and ended when a transaction block begins
    // or ends in it.
    SplitPOSTextBlocks(record.text, static_cast<uint64_t>(time), text, length, started, ended);
    record.newTransaction = started ? 1 : 0;
    // A new transaction resets the scroll position; the completion time is taken from the local
    // clock only when the block ended.
    if (started)
        record.scrollStarted = 0;
    record.complete = ended ? 1 : 0;
    if (ended)
        record.completionTime = SystemLocalTime()();
    record.lineCount = CountPosLines(record.text);
    record.displayTimeout = kPosDisplayTimeout;
    record.useDefaultRect = 1;
    // The rectangle is zeroed, with useDefaultRect set.
    record.top = record.bottom = record.left = record.right = 0;
    if (m_posCallback != nullptr)
        m_posCallback(record, m_posUser);
    return record;
}
