#pragma once
// The live video (and audio) of one stream profile of a camera. A receiver
// that registers here while it still watches another profile of the same
// camera is bridged: it keeps getting that profile's pictures until this
// client's first picture arrives, then leaves the other profile.
#include <mutex>

#include <QMutex>

#include "agent/api/ILiveVideoStreamClient.h"
#include "agent/streams/LiveStreamClient.h"

class CLiveVideoStreamClient : public CLiveStreamClient, public ILiveVideoStreamClient {
public:
    // `record` carries session type 2 and the profile number; `connectKind`
    // is the camera's server kind. `owner` is the camera agent.
    CLiveVideoStreamClient(CDeviceAgent* owner, const SConnectSessionInfo& record, int connectKind);
    ~CLiveVideoStreamClient() override;

    void RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                          const char* errorSlot) override;
    void UnregisterReceiver(QObject* receiver, bool wait) override;
    int GetStreamProfileNumber() const override { return m_profileNumber; }
    bool SetSessionValue(int value) override;
    bool GetLastFrame(SysUtils::RefcntPointer& frame, int& width, int& height) const override;

    void OpenEngineSession() override;
    // Leaves the profile the receiver was bridged from.
    void ReleaseBridge();

    // The profile number the engine is asked for: on Xaxp servers (kind 5)
    // 1 -> 2, 2 -> 3, anything else 0; elsewhere unchanged.
    static int EngineProfileOf(int connectKind, int profileNumber);

private:
    static void OnVideo(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                        int lensSetting, int lensSdkId, int unused, void* context);
    static void OnAudio(time64_t time, SysUtils::RefcntPointer data, int size, int bitsPerSample,
                        int samplesPerSecond, int channels, void* context);
    static void OnEngineStatus(int status, void* context);
    void HandleVideo(time64_t time, const SysUtils::RefcntPointer& frame, int size, int width, int height,
                     int lensSetting, int lensSdkId);

    // Guards the last picture and the size the callback compares with.
    mutable QMutex m_frameLock;
    SysUtils::RefcntPointer m_lastFrame;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    // Touched only by the audio callback.
    SysUtils::RefcntPointer m_lastAudio;
    const int m_profileNumber;
    const int m_connectKind;
    const bool m_bridgingEnabled = true;
    // The profile a receiver is bridged from, and that receiver.
    std::mutex m_bridgeLock;
    ILiveVideoStreamClient* m_bridgeSibling = nullptr;
    QObject* m_bridgedReceiver = nullptr;
};
