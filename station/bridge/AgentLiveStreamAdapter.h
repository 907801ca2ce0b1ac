#pragma once
// A live stream of the agent library, seen by the live view as one of its
// live sessions. The agent's video stream client delivers pictures already
// decoded: the adapter hands them with their size straight to the live view's
// video callback, audio blocks to its audio callback, and turns the text of
// the point-of-sale devices associated with the camera (their live metadata
// stream clients) into POS records for the station's text-session display.
//
// The agent facade makes one adapter per opened live stream and deletes it
// when the stream is closed. The adapter owns none of the stream clients or
// agents it is given.
//
// Threads: the stream clients' signals reach the slots below as direct
// connections, so the slots (and through them the video, audio and POS
// callbacks) run on the agent library's threads that emit them; the live view
// calls the ILiveClient operations on its own threads. The flags are single
// atomic bytes; no lock is taken.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <QObject>

#include "agent/api/AgentTypes.h"
#include "agent/api/ClientEngine.h"
#include "agent/api/IStreamClient.h"
#include "agent/api/RefcntPointer.h"
#include "station/bridge/PosTransactionInfo.h"
#include "station/video/LiveViewMessages.h"
#include "xasp/ILiveClient.h"

class ICameraAgent;
class IDeviceManager;

class CLiveStreamClientAdapter : public QObject, public ILiveClient {
    Q_OBJECT
public:
    // Posted to the owner window (the owner data) when the stream client
    // reports an error: wParam the channel, lParam -1.
    static constexpr uint32_t kMsgStreamError = kMsgLiveReconnectDone;
    // Seconds a POS text stays after its block ended.
    static constexpr int kPosDisplayTimeout = 10;

    // Collects the live metadata stream clients of the metadata devices
    // associated with the camera (through the device manager); devices that
    // are no metadata agents or have no stream client are skipped. Any
    // pointer may be null.
    CLiveStreamClientAdapter(IStreamClient* videoClient, ICameraAgent* cameraAgent, IDeviceManager* deviceManager,
                             PosTransactionCallback posCallback, void* posUser);
    // Stops (detaches from every client) first.
    ~CLiveStreamClientAdapter() override;
    CLiveStreamClientAdapter(const CLiveStreamClientAdapter&) = delete;
    CLiveStreamClientAdapter& operator=(const CLiveStreamClientAdapter&) = delete;

    // Where the error messages of every adapter of the process go (the
    // station installs the main window's router); posts nothing without one.
    static void SetMessageSink(WindowMessageSink sink);

    // ILiveClient
    // Pictures arrive decoded: nothing to make; true.
    bool CreateDecoder() override { return true; }
    void SetUserSessionNo(uint32_t) override {}
    void SetPort(int) override {}
    void SetChannelIndex(int channel) override { m_channel = channel; }
    void SetOwnerData(int ownerData) override { m_ownerData = ownerData; }
    void SetCallbacks(LiveVideoCallback video, LiveAudioCallback audio, void* context) override;
    // Detaches from every client, as Stop.
    void Disconnect() override;
    void PrepareClose() override;
    // Nothing to prepare: 0 whatever the URL; problems show through the
    // error signal and HasMedia only.
    int Connect(const std::string&) override { return 0; }
    void CancelConnect() override {}
    // Clears the has-media and receiver-failed flags and attaches the adapter
    // to the video client and to every metadata client; true.
    bool Play() override;
    // Detaches without waiting for a signal under way.
    bool Pause() override;
    // Detaches; no picture reaches the callbacks once it returns.
    bool Stop() override;
    void Seek(uint32_t) override {}
    bool IsStreamLost() override { return false; }
    bool HasMedia() override { return m_hasMedia; }
    bool CheckMedia() override { return m_hasMedia; }
    bool EnableAudioVideo(bool, bool) override { return true; }
    // Turns the video client's audio on or off.
    bool EnableAudio(bool audio) override;
    void SetSetupTimeout(int) override {}
    void SetClientGUID(const std::string&) override {}
    // Non-zero suppresses the pictures (the has-media flag still turns on);
    // answers whether they are suppressed. The live view passes 0.
    bool SetSkipKeyFrameWait(int skip) override;
    bool IsReceiverFailed() override { return m_receiverFailed; }
    uint32_t GetReceivedBytes() override { return 0; }
    float GetFrameRate() override;
    int GetDecoderQueueCount() override { return 0; }
    bool IsDecoderBuffering() override { return false; }
    bool IsFrameDue(int) override { return false; }
    LiveVideoSize GetVideoSize() override;
    // "H.264", "MPEG4", "MJPEG", "MxPEG", "H.265"; empty (and a debug line)
    // for any other name of the video client.
    void GetCodecName(std::string& name) override;
    float UpdateBitrate(uint32_t) override { return 0.0f; }
    // The video client's bit rate in kbit/s.
    float GetBitrate() override;
    void CopyFormatRecord(void*, uint32_t) override {}
    int GetFormatRecordSize() override { return 0; }
    void SetStreamEncryptType(int) override {}

    // The metadata text of one packet as a POS record, handed to the POS
    // callback; also returned.
    PosTransactionInfo MakePOSTransaction(time64_t time, const char* text, int length);

    const std::vector<IStreamClient*>& MetadataClients() const { return m_metadataClients; }
    int Channel() const { return m_channel; }
    int OwnerData() const { return m_ownerData; }

public slots:
    void OnVideoUpdated(time64_t time, SysUtils::RefcntPointer picture, int length, int width, int height,
                        IPBPlayer::frameInfo info, IStreamClient* client);
    void OnAudioUpdated(time64_t time, char* data, int length, int bitsPerSample, int samplesPerSecond,
                        int channels, IStreamClient* client);
    void OnError(IStreamClient::ErrorType error, IStreamClient* client);
    void OnGotMetadataData(time64_t time, SysUtils::RefcntPointer data, int length, int width, int height,
                           IPBPlayer::frameInfo info, IStreamClient* client);
    void OnGotMetadataError(IStreamClient::ErrorType error, IStreamClient* client);

private:
    void Detach(bool wait);

    IStreamClient* const m_videoClient;
    ICameraAgent* const m_cameraAgent;
    std::vector<IStreamClient*> m_metadataClients;
    LiveVideoCallback m_videoCallback = nullptr;
    LiveAudioCallback m_audioCallback = nullptr;
    void* m_callbackContext = nullptr;
    const PosTransactionCallback m_posCallback;
    void* const m_posUser;
    int m_channel = 0;
    std::atomic<bool> m_hasMedia{false};
    std::atomic<bool> m_receiverFailed{false};
    std::atomic<bool> m_suppressPictures{false};
    int m_ownerData = 0;
};
