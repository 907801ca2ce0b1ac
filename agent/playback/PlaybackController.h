#pragma once
// The playback controller: one playback player of the streaming engine, the
// playback stream clients attached to it (one per device and profile, owned
// here), at most one thumbnail client and an optional time range. The
// failover detector and the stream switch detector call it once a second;
// through them it opens a standby stream on the server (or profile) that
// serves next and switches to it without a gap.
//
// Lock order: client mutex, then callback mutex. Player operations run
// without a controller lock.
#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include <QMutex>
#include <QString>

#include "agent/api/IPlaybackController.h"
#include "agent/failover/IFailoverHandler.h"
#include "agent/failover/ISwitchStreamHandler.h"
#include "agent/servers/DeviceManager.h"

class CDynamicLibrary;
class CDeviceAgent;
class CDualStreamClient;
class CPlaybackStreamClient;
class CPlaybackThumbnailStreamClient;
struct SConnectSessionInfo;

// Resolves a recording server id to its host address and port; writes
// nothing for an unknown id.
using PlaybackAddressResolver = void (*)(quint64 serverId, std::string& host, int& port, void* context);

// How a controller gets and gives back its player. Tests hand in players of
// their own; a null create leaves the controller without a player.
struct SPlaybackEngineFunctions {
    std::function<IPBPlayer*()> create;
    std::function<void(IPBPlayer**)> release;
};

class CPlaybackController : public IFailoverHandler, public ISwitchStreamHandler,
                            public virtual IPlaybackController {
public:
    ~CPlaybackController() override;

    // The stream key "<original server id>_<device id>_<profile>".
    static QString StreamKey(quint64 originalServerId, quint64 deviceId, int profile);

    void ResetClientCounters() override;
    IPlaybackStreamClient* AttachStream(IDeviceAgent* agent, int profile) override;
    void DetachStreams(const std::vector<quint64>& serverIds) override;
    void PlayForward() override;
    void DetachAllStreams() override;
    void PlayReverse() override;
    void Suspend() override;
    void Seek(time64_t time) override;
    void StepForward(int handle) override;
    void StepBackward(int handle) override;
    void PlayerCommand16() override;
    void PlayerCommand17() override;
    void PlayerCommand20(int first, int second) override;
    void SetSpeed(double speed) override;
    double GetSpeed() override;
    time64_t GetPlayTime() override;
    qint64 GetPlayerValue28() override;
    void SetTimeRange(bool enabled, time64_t start, time64_t end) override;
    void GetTimeRange(bool* enabled, time64_t* start, time64_t* end) override;
    bool IsWithinTimeRange() override;
    bool PlayerRecordCommand(int handle, SExportItem item, qint32 a, qint32 b, qint32 c, qint32 d,
                             qint32 e) override;
    bool CloseEngineStream(quintptr handleAddress) override;
    IPlaybackStreamClient* CreateThumbnailClient(IDeviceAgent* agent) override;
    void ReleaseThumbnailClient() override;
    void RequestThumbnail(time64_t time) override;

    // IFailoverHandler
    bool GetTimePoint(STimePoint& point) override;
    void OnFailoverPeriods(QMap<quint64, quint64> preconnect) override;
    void OnFailoverSwitch(QMap<quint64, quint64> servingNow) override;
    // ISwitchStreamHandler
    bool GetPlaybackPosition(STimePoint& point) override;
    void OnStreamPeriodsAdded(SwitchStreamPeriods coming) override;
    void OnStreamPeriodsRemoved(SwitchStreamPeriods current) override;

    void SetResolvers(PlaybackAddressResolver address, void* addressContext, FailoverResolver segments,
                      void* segmentsContext);
    void ClearResolvers();

    IPBPlayer* Player() const { return m_player; }
    bool IsReverse() const { return m_reverse; }
    int ClientCount();

protected:
    // The player from the library's export `createExport` (none when the
    // library or the export is missing); released through the library's
    // release export, looked up by name when the player goes.
    CPlaybackController(std::unique_ptr<CDynamicLibrary> library, const char* createExport);
    // The player from `engine` (made now, or with `createNow` false only by
    // EnsurePlayer).
    CPlaybackController(std::unique_ptr<CDynamicLibrary> library, SPlaybackEngineFunctions engine,
                        bool createNow = true);
    // The player, made from the engine functions when there is none yet.
    IPBPlayer* EnsurePlayer();
    static SPlaybackEngineFunctions FromLibrary(const CDynamicLibrary* library, const char* createExport);
    // Calls `visit` for every attached client, in key order, under the
    // client mutex.
    void ForEachClient(const std::function<void(IPlaybackStreamClient*)>& visit);
    // Releases the player (when there is one) and makes a new one.
    void RecreatePlayer();

    IPBPlayer* m_player = nullptr;

private:
    // Under the client mutex: the dual stream clients in key order.
    std::vector<CDualStreamClient*> DualClientsLocked() const;
    CDualStreamClient* SwitchClientLocked(quint64 originalServerId, quint64 deviceId) const;
    // Writes the server's host and port into `record` (see the resolver).
    void ResolveAddress(quint64 serverId, SConnectSessionInfo& record);
    void FillTimePoint(STimePoint& point);

    std::unique_ptr<CDynamicLibrary> m_library;
    SPlaybackEngineFunctions m_engine;
    QMutex m_clientMutex;
    std::map<QString, CPlaybackStreamClient*> m_clients;
    bool m_rangeEnabled = false;
    // Read by the detectors on their threads.
    std::atomic<bool> m_reverse{false};
    time64_t m_rangeStart = 0;
    time64_t m_rangeEnd = 0;
    QMutex m_callbackMutex;
    PlaybackAddressResolver m_addressResolver = nullptr;
    void* m_addressContext = nullptr;
    FailoverResolver m_segmentResolver = nullptr;
    void* m_segmentContext = nullptr;
    CPlaybackThumbnailStreamClient* m_thumbnail = nullptr;
};
