#pragma once
// The direct XASP live session of one channel. DESCRIBE fetches the stream
// format record, SETUP opens the connection that then carries the media and
// hands it to a receiver, PLAY starts the receiver and the stream; every
// received payload goes into the channel's decoder, and decoded pictures and
// audio go to the live view's callbacks.
//
// Each request is one TCP connection: the request text, the reply head read
// byte by byte up to the empty line, the status after the request's token;
// only a successful SETUP keeps its connection (for the media).
//
// Locks: the receiver lock guards the receiver pointer and every call into
// the receiver; the decoder lock guards the decoder, the payload copy, the
// time-stamp accumulator and the format record. The stream callback runs on
// the receiver's thread and takes the decoder lock; the decoded-frame routine
// runs on the decoder's thread and takes neither. No path holds both locks.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/XaThread.h"
#include "platform/Ticks.h"
#include "xasp/FrameRateMeter.h"
#include "xasp/ILiveClient.h"
#include "xasp/RequestCancel.h"
#include "xasp/XASPReceiver.h"
#include "xasp/XaspStreamFormat.h"

class CAVDecoder;
class CSocketHelper;
struct DecodedFrameInfo;

struct XaspLiveClientSettings {
    // Each byte of a reply head, and each read of the DESCRIBE body.
    int replyWaitMs = 5000;
    // Handed to every receiver the session makes.
    XaspReceiverSettings receiver;
    // Clock of the frame-rate window.
    platform::TickSource ticks = platform::SystemTicks();
};

class CXASPLiveClient : public ILiveClient {
public:
    static constexpr int kDefaultPort = 5150;
    static constexpr int kDefaultSetupTimeoutMs = 3000;
    // Result of a set-up that could not connect or was cut off.
    static constexpr int kSetupNoConnection = 600;
    // Result of Connect when the description fails.
    static constexpr int kDescribeFailed = 606;
    // Zero bytes kept behind the payload copy, so a short payload's sub-frame
    // header reads as zeros rather than past the end.
    static constexpr uint32_t kPayloadPadding = 128;

    explicit CXASPLiveClient(XaspLiveClientSettings settings = {});
    // Ends the session with TEARDOWN in the session's own version: the
    // version is data, not a virtual call, because the destructor of this
    // class runs after the version-2 session's part is gone.
    ~CXASPLiveClient() override;
    CXASPLiveClient(const CXASPLiveClient&) = delete;
    CXASPLiveClient& operator=(const CXASPLiveClient&) = delete;

    // ILiveClient
    bool CreateDecoder() override;
    void SetUserSessionNo(uint32_t sessionNo) override { m_userSessionNo = sessionNo; }
    void SetPort(int port) override { m_port = port; }
    void SetChannelIndex(int channel) override { m_channel = channel; }
    void SetOwnerData(int ownerData) override { m_ownerData = ownerData; }
    void SetCallbacks(LiveVideoCallback video, LiveAudioCallback audio, void* context) override;
    void SetVideoTaker(LiveVideoTaker taker) override { m_videoTaker = taker; }
    void SetVideoPacer(LiveVideoPacer pacer) override { m_videoPacer = pacer; }
    void Disconnect() override;
    void PrepareClose() override;
    int Connect(const std::string& url) override;
    void CancelConnect() override;
    bool Play() override;
    bool Pause() override { return PauseRequest(); }
    bool Stop() override { return Teardown(); }
    void Seek(uint32_t time) override;
    bool IsStreamLost() override;
    bool HasMedia() override { return m_mediaSeen; }
    bool CheckMedia() override;
    bool EnableAudioVideo(bool audio, bool video) override;
    bool EnableAudio(bool audio) override { return EnableAudioVideo(audio, m_video); }
    void SetSetupTimeout(int milliseconds) override { m_setupTimeoutMs = milliseconds; }
    void SetClientGUID(const std::string& guid) override { m_clientGuid = guid; }
    bool SetSkipKeyFrameWait(int skip) override;
    bool IsReceiverFailed() override;
    uint32_t GetReceivedBytes() override { return m_receivedBytes; }
    float GetFrameRate() override;
    int GetDecoderQueueCount() override;
    // Payloads queued for the decoder and not yet taken.
    int GetQueuedItemCount();
    // The end of the stream (a recording's last picture has come): the
    // decoder decodes what is queued and hands out the pictures it still
    // holds back for reordering, through the callbacks, before this returns.
    // False without a decoder.
    bool DrainDecoder();
    // Sees every media payload as it arrives, before the decoder does, with
    // the stream's format record; set before Connect. Runs on the receiver
    // thread.
    using PayloadObserver = void (*)(const XaspStreamFormat& format, const uint8_t* payload, uint32_t length,
                                     void* context);
    void SetPayloadObserver(PayloadObserver observer, void* context);
    bool IsDecoderBuffering() override;
    bool IsFrameDue(int time) override;
    LiveVideoSize GetVideoSize() override;
    void GetCodecName(std::string& name) override;
    float UpdateBitrate(uint32_t elapsedMs) override;
    float GetBitrate() override;
    void CopyFormatRecord(void* destination, uint32_t size) override;
    int GetFormatRecordSize() override;
    void SetStreamEncryptType(int type) override { m_streamEncryptType = type; }

    // The protocol operations.
    virtual bool Describe(const std::string& url);
    virtual int Setup();
    virtual bool PlayRequest();
    virtual bool Teardown();
    // XASP/1.0 has no such request: true, nothing sent.
    virtual bool EnableAudioVideoRequest() { return true; }
    // Both sessions send these in XASP/1.0.
    bool PauseRequest();
    bool SeekRequest(uint32_t time);

    // What became of the last request sent on a command connection:
    // kReplyNoConnection when no connection was made, kReplyNone when no
    // reply came (time-out, cut connection), else the reply's status. Tells
    // a server that answered a request with an error from one that is gone.
    static constexpr int kReplyNoConnection = -2;
    static constexpr int kReplyNone = -1;
    int LastReply() const { return m_lastReply; }

    int OwnerData() const { return m_ownerData; }
    int Channel() const { return m_channel; }
    uint32_t TotalTime() const { return m_totalTime; }
    const std::string& Url() const { return m_url; }
    const std::string& Host() const { return m_host; }

protected:
    CXASPLiveClient(XaspLiveClientSettings settings, const char* version);

    // The version-specific texts; the version-2 session replaces them.
    virtual std::string DescribeText(int cseq) const;
    virtual std::string SetupText(int cseq) const;
    // The session's protocol token ("XASP/1.0" or "XASP/2.0").
    const char* Version() const { return m_version; }
    // A request that names only the session (PLAY, PAUSE, TEARDOWN): the
    // request line in `version`, "CSeq", "Session" and the empty line.
    std::string SessionText(const char* method, const char* version, int cseq, uint32_t session) const;

    // Connects a request's socket to the session's host and port; false
    // once cancelled. The caller registers the connected socket with
    // m_cancel for the request's lifetime.
    bool ConnectRequest(CSocketHelper& socket);

    // Sends a request on a connected socket and reads the reply head; the
    // status after `token`, or -1 when there is none. Throws the socket's int
    // codes.
    int Transact(CSocketHelper& socket, const std::string& text, const char* token, std::string& head);
    // A session request (PLAY, PAUSE, SEEK, TEARDOWN, ENABLEAUDIOVIDEO):
    // connects, takes the receiver's session, and without a connection or a
    // session sends nothing; otherwise runs `beforeSend`, sends the text and
    // answers whether the status after `token` is 200.
    bool SessionRequest(const std::function<std::string(int cseq, uint32_t session)>& text, const char* token,
                        const std::function<void()>& beforeSend = {});
    uint32_t ReceiverSession();
    // Starts the receiver's thread, in frame-header mode when asked.
    void StartReceiver(bool frameHeaders);

    bool AudioEnabled() const { return m_audio; }
    bool VideoEnabled() const { return m_video; }
    int StreamEncryptType() const { return m_streamEncryptType; }
    uint32_t UserSessionNo() const { return m_userSessionNo; }
    const std::string& ClientGuid() const { return m_clientGuid; }

private:
    static void StreamCallback(const XaspMediaMessage& message, void* context);
    static void DecodedFrameCallback(int channel, const uint8_t* data, int size, const DecodedFrameInfo* info,
                                     int channels, int sampleRate, void* context);
    void OnStreamMessage(const XaspMediaMessage& message);
    void OnFormatRecord(const uint8_t* record, uint32_t length);
    void PushPayload(const uint8_t* payload, uint32_t length);
    static bool DecodedPictureTaker(int channel, std::vector<uint8_t>& picture, const DecodedFrameInfo& info,
                                    void* context);
    static void DecodedPicturePacer(int channel, void* context);
    void OnDecodedFrame(const uint8_t* data, int size, const DecodedFrameInfo& info, int channels, int sampleRate);
    // False when the live view no longer holds this client for the channel.
    bool StillHeld();
    // A picture to the live view: `whole` (its buffer) is offered to the
    // taker first.
    void ShowPicture(const uint8_t* data, std::vector<uint8_t>* whole, const DecodedFrameInfo& info);
    // Under the decoder lock.
    bool CreateDecoderLocked();
    void ReleaseDecoderLocked();

    XaspLiveClientSettings m_settings;
    const char* const m_version;
    RequestCancel m_cancel;
    std::atomic<int> m_lastReply{kReplyNone};
    int m_port = kDefaultPort;
    std::atomic<uint32_t> m_receivedBytes{0};
    int m_ownerData = 0;
    std::string m_host;
    std::string m_clientGuid;
    std::vector<uint8_t> m_payloadCopy;
    bool m_audio = false;
    bool m_video = true;
    std::atomic<bool> m_mediaSeen{false};
    std::atomic<bool> m_skipKeyFrameWait{false};
    int m_requestSequence = 0;
    int m_channel = 0;
    int m_setupTimeoutMs = kDefaultSetupTimeoutMs;

    std::mutex m_pictureLock; // the frame-rate window and the last size
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    CFrameRateMeter m_frameRate;

    uint32_t m_stampAccumulator = 0;
    bool m_frameHeaderMode = false;
    CCriticalSectionObject m_decoderLock;
    std::unique_ptr<CAVDecoder> m_decoder;
    // PrepareClose ran: a new stream format makes no decoder any more.
    bool m_closePrepared = false;
    CCriticalSectionObject m_receiverLock;
    std::unique_ptr<CXASPReceiver> m_receiver;
    std::string m_url;
    XaspStreamFormat m_format;
    PayloadObserver m_payloadObserver = nullptr;
    void* m_payloadContext = nullptr;
    uint32_t m_totalTime = 0;
    uint32_t m_userSessionNo = 0;
    LiveVideoCallback m_videoCallback = nullptr;
    LiveVideoTaker m_videoTaker = nullptr;
    LiveVideoPacer m_videoPacer = nullptr;
    LiveAudioCallback m_audioCallback = nullptr;
    void* m_callbackContext = nullptr;
    int m_streamEncryptType = 1;
};
