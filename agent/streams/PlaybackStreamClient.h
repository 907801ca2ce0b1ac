#pragma once
// The playback stream clients: one device's recorded video (with audio),
// recorded metadata or thumbnails from a playback player that the playback
// controller owns. The clients only open and close their session on that
// player and pass its media on; play, pause, seek and speed are the
// controller's.
#include <atomic>

#include <QMutex>

#include "agent/api/IPlaybackStreamClient.h"
#include "agent/streams/StreamClient.h"

class CDeviceAgent;

class CPlaybackStreamClient : public CStreamClient, public IPlaybackStreamClient {
public:
    // The player is not owned; `owner` is the device agent the record was
    // filled from (null: the client never opens).
    CPlaybackStreamClient(IPBPlayer* player, CDeviceAgent* owner, const SConnectSessionInfo& record);
    // Closes the session.
    ~CPlaybackStreamClient() override;

    void RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                          const char* errorSlot) override;
    void UnregisterReceiver(QObject* receiver, bool wait) override;

    std::string& GetHostAddress(std::string& address) const override;
    int GetPort() const override;
    quint64 GetOriginalServerId() const override;
    quint64 GetParentId() const override;
    quint64 GetDeviceId() const override;
    int GetStreamProfileNumber() const override;
    IDeviceAgent* GetDeviceAgent() const override;
    double GetBitrate() const override;
    double GetFrameRate() const override;
    void ResetCounters() override;
    void EnableAudio(bool enable) override;
    bool IsAudioEnabled() const override;

    int GetSessionHandle() const override { return m_handle.load(); }
    void SetPlayerOption(int value) override;

    // A copy of the held record.
    virtual void GetConnectSession(SConnectSessionInfo& record) const;
    // Ends the session on the player (the handle goes to 0).
    void Close() override;

    CDeviceAgent* Owner() const { return m_owner; }
    IPBPlayer* Player() const { return m_player; }

protected:
    bool IsSessionOpen() const override { return m_handle.load() != 0; }
    // Keeps the handle a successful open wrote.
    void KeepHandle(bool opened);
    // Error signals for the engine's status codes 14 (all clients).
    void EmitRefused() { emit ErrorOccurred(ErrorSessionRefused, this); }

    IPBPlayer* const m_player;
    CDeviceAgent* const m_owner;
    // Written by the player's open and close.
    int m_engineHandle = 0;
    // The same handle for readers on other threads.
    std::atomic<int> m_handle{0};
};

// Recorded video and audio of one camera and profile. Keeps the last picture
// so that a receiver joining a paused playback gets it at once (time 0).
class CPlaybackVideoStreamClient : public CPlaybackStreamClient {
public:
    CPlaybackVideoStreamClient(IPBPlayer* player, CDeviceAgent* owner, const SConnectSessionInfo& record);
    ~CPlaybackVideoStreamClient() override;

    void RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                          const char* errorSlot) override;
    void Open() override;
    // Emits the last picture again (time 0) when one with a size is held.
    void ReEmitLastFrame();

private:
    static void OnVideo(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                        IPBPlayer::frameInfo info, void* context);
    static void OnAudio(time64_t time, SysUtils::RefcntPointer data, int size, int bitsPerSample,
                        int samplesPerSecond, int channels, void* context);
    static void OnEngineStatus(int status, void* context);

    // Guards the last picture, its record and size; FrameGot is emitted
    // while it is held.
    mutable QMutex m_frameLock;
    IPBPlayer::frameInfo m_lastInfo;
    SysUtils::RefcntPointer m_lastFrame;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    int m_lastSize = 0;
    // Touched only by the audio callback.
    SysUtils::RefcntPointer m_lastAudio;
};

// Recorded metadata of one metadata or IVS device (session type 3, profile 1).
class CPlaybackMetadataStreamClient : public CPlaybackStreamClient {
public:
    using CPlaybackStreamClient::CPlaybackStreamClient;
    ~CPlaybackMetadataStreamClient() override;
    int GetStreamProfileNumber() const override { return 1; }
    void Open() override;

private:
    static void OnMetadata(time64_t time, SysUtils::RefcntPointer data, int size, int width, int height,
                           IPBPlayer::frameInfo info, void* context);
    static void OnEngineStatus(int status, void* context);
};

// 320x240 pictures of one camera at asked times. REST and Xaxp servers have
// no thumbnails: there the client never opens.
class CPlaybackThumbnailStreamClient : public CPlaybackStreamClient {
public:
    static constexpr int kThumbnailWidth = 320;
    static constexpr int kThumbnailHeight = 240;

    using CPlaybackStreamClient::CPlaybackStreamClient;
    ~CPlaybackThumbnailStreamClient() override;
    void Open() override;
    // What the engine-status handler reports for status 1, 5 and 7.
    void ReportNoStream() { emit ErrorOccurred(ErrorStreamLost, this); }

private:
    static void OnThumbnail(time64_t time, SysUtils::RefcntPointer data, int size, int width, int height,
                            IPBPlayer::frameInfo info, void* context);
    static void OnEngineStatus(int status, void* context);
};
