#pragma once
// The video client a playback controller attaches for a camera: a pair of
// playback video clients of which one is current and the other, the
// standby, can be opened with another recording (a failover server, another
// stream profile) while the current one plays, so that the controller
// switches between them without a gap. The station registers on the dual
// client only; it relays the current client's media.
#include <QMutex>

#include "agent/streams/PlaybackStreamClient.h"

class CDualStreamClient : public CPlaybackStreamClient {
public:
    CDualStreamClient(IPBPlayer* player, CDeviceAgent* owner, const SConnectSessionInfo& record);
    // Closes both inner clients and deletes them.
    ~CDualStreamClient() override;

    void RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                          const char* errorSlot) override;
    void UnregisterReceiver(QObject* receiver, bool wait) override;
    void PauseSignals() override;
    void ResumeSignals() override;
    void Reconnect() override;
    bool HasReceivers() const override;

    std::string& GetHostAddress(std::string& address) const override;
    int GetPort() const override;
    quint64 GetOriginalServerId() const override;
    quint64 GetParentId() const override;
    quint64 GetDeviceId() const override;
    int GetStreamProfileNumber() const override;
    IDeviceAgent* GetDeviceAgent() const override;
    double GetBitrate() const override;
    double GetFrameRate() const override;
    int GetFrameWidth() const override;
    int GetFrameHeight() const override;
    QString GetCodecName() const override;
    void ResetCounters() override;
    void EnableAudio(bool enable) override;
    bool SetSessionValue(int) override { return false; }
    // Answered by the current client, as every other media operation.
    bool IsAudioEnabled() const override;

    int GetSessionHandle() const override;
    void SetPlayerOption(int value) override;
    void GetConnectSession(SConnectSessionInfo& record) const override;
    void SetConnectSession(const SConnectSessionInfo& record) override;
    // The current client's media, relayed through the receiver protocol (a
    // leaving receiver is awaited as on any client).
    void OnFrameGot(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                    IPBPlayer::frameInfo info, IStreamClient* client) override;
    void OnAudioGot(time64_t time, char* data, int size, int bitsPerSample, int samplesPerSecond, int channels,
                    IStreamClient* client) override;

    // Registers on the current client (which opens its session).
    void Open() override;
    // Leaves both inner clients, waiting for their callbacks.
    void Close() override;

    CPlaybackVideoStreamClient* GetCurrentClient() const;
    CPlaybackVideoStreamClient* GetStandbyClient() const;
    // The current client's record and the standby client's record.
    void GetConnectSessions(SConnectSessionInfo& current, SConnectSessionInfo& standby) const;
    // Opens the standby client with `record` (no signal of it connected).
    void PrepareStandby(const SConnectSessionInfo& record);
    // Prepared for that target server, and for that device unless 0.
    bool IsStandbyPrepared(quint64 targetServerId, quint64 deviceId) const;
    // The standby client carries that profile and is open.
    bool IsStandbyReadyForProfile(int profile) const;
    // Makes the standby client current, keeping the audio switch; the
    // station's receivers stay registered here.
    void SwitchToStandby();

protected:
    bool IsSessionOpen() const override;

private:
    // Registers this client on `client` with the relaying slots and connects
    // the size and codec signals.
    void AttachTo(CPlaybackVideoStreamClient* client);
    void DetachFrom(CPlaybackVideoStreamClient* client, bool wait);
    void AnnounceFormat(CPlaybackVideoStreamClient* client);

    int m_active = 1;
    CPlaybackVideoStreamClient* const m_clientA;
    CPlaybackVideoStreamClient* const m_clientB;
    // Serialises registration, opening and switching.
    mutable QRecursiveMutex m_receiverLock;
    mutable QMutex m_activeLock;
    mutable QMutex m_recordLock;
    // Whether this client is registered on its current client.
    bool m_open = false;
    bool m_prepared = false;
    quint64 m_preparedServerId = 0;
    quint64 m_preparedDeviceId = 0;
};
