#pragma once
// The part every live client shares: the engine session handle, the owning
// device agent, and the one live player of the process. The player is made
// by the first open and released with the last live session (a later open
// makes it again); it is made and released under a mutex, and the count of
// open sessions is atomic.
#include <atomic>

#include "agent/streams/StreamClient.h"

class CDeviceAgent;

class CLiveStreamClient : public CStreamClient {
public:
    CLiveStreamClient(CDeviceAgent* owner, const SConnectSessionInfo& record);
    // Closes the session.
    ~CLiveStreamClient() override;

    void RegisterReceiver(QObject* receiver, const char* frameSlot, const char* audioSlot,
                          const char* errorSlot) override;
    void UnregisterReceiver(QObject* receiver, bool wait) override;

    std::string& GetHostAddress(std::string& address) const override;
    int GetPort() const override;
    quint64 GetOriginalServerId() const override;
    quint64 GetParentId() const override;
    quint64 GetDeviceId() const override;
    IDeviceAgent* GetDeviceAgent() const override;
    double GetBitrate() const override;
    double GetFrameRate() const override;
    void ResetCounters() override;
    void EnableAudio(bool enable) override;
    bool IsAudioEnabled() const override;

    // Makes the live player when there is none, opens the engine session
    // and counts it; a refused session (handle 0) is not counted.
    void Open() override;
    // Ends the engine session; the last live session releases the player.
    void Close() override;
    // Fills the record from the owner and asks the player for the session.
    virtual void OpenEngineSession() = 0;

    // The live player of the process (null while no live session is open)
    // and the number of open live sessions.
    static ILiveViewPlayer* GetLivePlayer();
    static int GetOpenCount();

protected:
    bool IsSessionOpen() const override { return m_handle.load() != 0; }
    // The engine's handle, as the callbacks use it.
    int SessionHandle() const { return m_engineHandle; }
    // Status codes both live clients share (2, 6, 7, 11).
    void OnStatus(int status);

    // Written by the player's open and close.
    int m_engineHandle = 0;
    // The same handle for readers on other threads.
    std::atomic<int> m_handle{0};
    CDeviceAgent* const m_owner;
};
