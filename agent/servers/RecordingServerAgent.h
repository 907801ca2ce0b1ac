#pragma once
// The agent of one recording server. Everything towards the server runs on
// the agent's own thread: callers queue requests (the device-unit requests
// below, recording dates, device status, fisheye calibration) and get the
// results as the agent's signals. Each server kind brings its own variant,
// which implements the protocol operations; this base keeps the queue's
// dispatch, the recording-dates, preset and PTZ speed caches and the failover
// state.
//
// Locks: the preset lock, the bookmark lock and the queue's own lock are
// never held together; no lock is held across a protocol operation.
#include <list>
#include <map>
#include <memory>
#include <vector>

#include <QDate>
#include <QMap>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include "agent/api/DeviceUnitTypes.h"
#include "agent/api/IDeviceUnitRpcMediator.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/api/ServerAgentTypes.h"
#include "agent/api/VideoLogGetter.h"
#include "agent/servers/ServerAgent.h"

// Payload of request 20.
struct SRecordingDatesRequest {
    QDate month;
    QDate nextMonth;
    int timeZoneOffsetMinutes = 0;
};

class CRecordingServerAgent : public CServerAgent, public IRecordingServerAgent, public IDeviceUnitRpcMediator {
public:
    // Request types of the queue.
    enum ERequest : int {
        kRequestVideoLogStep = 3,
        kRequestFisheyeCalibration = 19,
        kRequestRecordingDates = 20,
        kRequestRecordingControl = 21,
        kRequestOutputRelay = 22,
        kRequestPtzJoystick = 23,
        kRequestPtzMove = 24,
        kRequestPtzStop = 25,
        kRequestPtzAutoFocus = 26,
        kRequestPtzAreaZoom = 27,
        kRequestPtzHome = 28,
        kRequestPresets = 29,
        kRequestGotoPreset = 30,
        kRequestSetPreset = 31,
        kRequestClearPreset = 32,
        kRequestPatrolConstraints = 33,
        kRequestPatrolStatus = 34,
        kRequestPatrolSettings = 35,
        kRequestSetPatrolSettings = 36,
        kRequestStartPatrol = 37,
        kRequestStopPatrol = 38,
        kRequestStartAutoPan = 39,
        kRequestStopAutoPan = 40,
        kRequestPtzSpeedParameter = 41,
        kRequestSetPtzSpeedParameter = 42,
        kRequestPtzControlLock = 43,
        kRequestDeviceStatus = 44,
        kRequestStorageModuleStatus = 45,
        kRequestBookmarks = 64,
    };
    static constexpr int kResultSuccess = 1000;
    // The SOAP library's code for a TCP connection error: the answer of the
    // patrol-settings requests dropped while the server is not connected.
    static constexpr int kResultTcpError = 28;
    static constexpr int kMaxPtzSpeedLevel = 99;
    // How long GetPresets with wait waits at most: the fetch's own
    // time-outs (connect and receive) with a margin, so that a stuck fetch
    // never holds the caller (nor a wrapper's read lock) for ever.
    static constexpr int kPresetWaitMs = 45000;

    using DeviceStatusCallback = void (*)(qulonglong serverId, std::vector<SDeviceStatusNode>* nodes,
                                          int storageModuleStatus, void* context);

    CRecordingServerAgent();
    ~CRecordingServerAgent() override;

    // CServerAgent: the dispatch of the queue.
    void HandleRequest(SServerAgentRequest request) override;

    // The protocol operations each variant implements, in this order.
    virtual void FetchRecordingDates(qulonglong serverId, qulonglong deviceId, const QDate& month,
                                     int timeZoneOffsetMinutes) = 0;
    virtual void SendRecordingControl(qulonglong deviceId, bool start) = 0;
    virtual void SendOutputRelayControl(qulonglong deviceId, bool on) = 0;
    virtual void SendPtzJoystick(qulonglong deviceId, const SPTZCommandHeader& header, int x, int y, int z) = 0;
    virtual void SendPtzMove(qulonglong deviceId, const SPTZCommandHeader& header, int pan, int tilt, int zoom,
                             int focus) = 0;
    virtual void SendPtzStop(qulonglong deviceId, const SPTZCommandHeader& header, bool pan, bool tilt, bool zoom,
                             bool focus) = 0;
    virtual void SendPtzAutoFocus(qulonglong deviceId, const SPTZCommandHeader& header) = 0;
    virtual void SendPtzAreaZoom(qulonglong deviceId, const SPTZCommandHeader& header, int currentWidth,
                                 int currentHeight, int left, int top, int right, int bottom) = 0;
    virtual void SendPtzHome(qulonglong deviceId, const SPTZCommandHeader& header) = 0;
    virtual void FetchPresets(qulonglong deviceId) = 0;
    virtual void SendGotoPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo) = 0;
    virtual void SendSetPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo,
                               const QString& presetName) = 0;
    virtual void SendClearPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo) = 0;
    virtual void FetchPatrolConstraints(qulonglong deviceId) = 0;
    virtual void FetchPatrolStatus(qulonglong deviceId) = 0;
    virtual void FetchPatrolSettings(qulonglong deviceId) = 0;
    virtual void SendPatrolSettings(qulonglong deviceId, const SPatrolSettings* settings) = 0;
    virtual void SendStartPatrol(qulonglong deviceId, const SPTZCommandHeader& header, uint patrolIndex) = 0;
    virtual void SendStopPatrol(qulonglong deviceId, const SPTZCommandHeader& header) = 0;
    virtual void SendStartAutoPan(qulonglong deviceId, const SPTZCommandHeader& header) = 0;
    virtual void SendStopAutoPan(qulonglong deviceId, const SPTZCommandHeader& header) = 0;
    virtual void FetchPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId) = 0;
    virtual void SendPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId,
                                       const QString& parameter) = 0;
    virtual void SendPTZControlLock(qulonglong deviceId, bool lock) = 0;
    virtual void FetchFisheyeCalibration(qulonglong deviceId) = 0;
    virtual void FetchBookmarks() = 0;
    virtual bool FetchDeviceStatus(const std::vector<qulonglong>& deviceIds,
                                   std::vector<SDeviceStatusNode>& nodes) = 0;
    virtual bool FetchStorageModuleStatus() = 0;

    // IRecordingServerAgent
    int GetServerMode() override { return m_serverMode; }
    int IsFailoverActive() override { return m_failoverActive; }
    void RequestDeviceStatus(const std::vector<qulonglong>& deviceIds) override;
    void RequestFisheyeCalibration(qulonglong deviceId) override;
    int RequestBookmarks() override { return kResultNotSupported; }
    int AddBookmark(const SBookmarkItem&, quint32&) override { return kResultNotSupported; }
    int RemoveBookmark(const SBookmarkItem&) override { return kResultNotSupported; }
    int ModifyBookmark(const SBookmarkItem&) override { return kResultNotSupported; }
    std::vector<SBookmarkItem> GetCachedBookmarks(quint64) override { return {}; }
    bool IsStorageStatusFlagged() override;
    bool IsServingFailover() override;

    // IDeviceUnitRpcMediator
    void StartRecording(qulonglong deviceId, bool start) override;
    void ControlDigitalOutput(qulonglong deviceId, bool on) override;
    void PtzJoystick(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int x,
                     int y, int z) override;
    void PtzMove(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int pan,
                 int tilt, int zoom, int focus) override;
    void PtzStop(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, bool pan,
                 bool tilt, bool zoom, bool focus) override;
    void PtzAutoFocus(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void PtzAreaZoom(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int width,
                     int height, int x, int y) override;
    void PtzAreaZoomInView(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                           int viewWidth, int viewHeight, int x, int y, int width, int height) override;
    void PtzHome(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void SetPtzSpeedLevel(qulonglong deviceId, int level) override;
    SPresetList GetPresets(qulonglong deviceId, bool wait) override;
    void GotoPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                    int presetNo) override;
    void SetPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId, int presetNo,
                   QString presetName) override;
    void RemovePreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                      int presetNo) override;
    void GetPatrolConstraints(qulonglong deviceId) override;
    void GetPatrolStatus(qulonglong deviceId) override;
    void GetPatrolSettings(qulonglong deviceId) override;
    void SetPatrolSettings(qulonglong deviceId, const SPatrolSettings& settings) override;
    void StartPatrol(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId,
                     uint patrolIndex) override;
    void StopPatrol(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void StartAutoPan(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void StopAutoPan(qulonglong deviceId, qint64 currentTime, qulonglong cameraId, uint streamProfileId) override;
    void GetPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId) override;
    void SetPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId,
                              QString parameter) override;
    void SetPTZControlLock(qulonglong deviceId, bool lock) override;

    // Cached text for an earlier month, else request 20; the month in
    // progress is always asked of the server.
    void GetRecordingDates(qulonglong serverId, qulonglong deviceId, const QDate& month,
                           int timeZoneOffsetMinutes);
    void ClearRecordingDatesCache();
    void RequestStorageModuleStatus();
    // Emits FailoverStatusChanged once per change of the state.
    void SetFailoverActive(bool active, qulonglong actingServerId);
    void SetServerMode(int mode) { m_serverMode = mode; }
    void SetLogCallback(DeviceStatusCallback callback, void* context);
    void ClearLogCallback();

    // The stored level, -1 when the device has none; for the variants'
    // movement commands.
    int GetPtzSpeedLevel(qulonglong deviceId);
    // The stored level; when the device has none, stores `defaultLevel` for
    // it first and returns that. One step under the preset lock.
    int GetOrStorePtzSpeedLevel(qulonglong deviceId, int defaultLevel);

    // Video logs. A query for `devices` over [start, end]; the device
    // manager passes log kind 3. Queries run one at a time, in arrival
    // order, on the engine's video-log getter; each ends with
    // OnGetLogFinished (log type 1) to the log listeners, also when it was
    // dropped because the server is not connected or no getter could be
    // made.
    virtual void QueryRecordingLogs(const QList<SDeviceIDItem>& devices, time64_t start, time64_t end,
                                    int logKind);
    using CServerAgent::QueryRecordingLogs;
    // Takes `query` (owned by the agent from here; null is ignored).
    virtual void AddVideoLogQuery(SVideoLogQuery* query, int logKind);
    // Log type of the finished notification of a video-log query.
    static constexpr qint32 kVideoLogType = 1;

protected:
    // Replaces a device's cached presets; the variants' FetchPresets.
    void StorePresets(qulonglong deviceId, const SPresetList& presets);
    // Stores the recording dates of one month; the variants'
    // FetchRecordingDates before they signal.
    void StoreRecordingDates(qulonglong deviceId, const QDate& month, const QString& dates);
    void SetStorageModuleStatus(int status) { m_storageModuleStatus = status; }
    int GetStorageModuleStatus() const { return m_storageModuleStatus; }
    // Request 3: frees the finished video-log query and starts the next.
    virtual void RunVideoLogStep();
    // The session block of a new video-log query: the agent's session
    // (stream kind 0) with the original server id as its target.
    virtual void FillVideoLogSession(SConnectSessionInfo& session);

    // The bookmark cache of the variants that keep one: per camera device
    // id, its bookmarks in the order the server listed them or they were
    // added. Only under the bookmark lock, never held across a call.
    QMutex m_bookmarkLock;
    std::map<quint64, std::vector<SBookmarkItem>> m_bookmarks;

private:
    struct SPresetWaiter;
    class CPresetWakeToken;

    void Queue(int type, qulonglong deviceId, QVariant second = {}, std::shared_ptr<void> payload = {});
    // Not connected: what the drop table does with the request. True when
    // the request still goes on to the dispatch.
    bool HandleWhileNotConnected(const SServerAgentRequest& request);
    void Dispatch(SServerAgentRequest& request);
    void DispatchPtz(SServerAgentRequest& request, qulonglong deviceId);
    void RunDeviceStatusStep(const std::vector<qulonglong>& deviceIds);
    static void OnVideoLogResult(unsigned kind, const SVideoLogResult* result, void* context);
    void HandleVideoLogResult(unsigned kind, const SVideoLogResult* result);
    void ReleaseVideoLogGetter();
    static void FreeVideoLogQuery(SVideoLogQuery* query);
    // Frees the current query; under the video-log lock.
    void DropCurrentVideoLogQuery();
    std::string VideoLogTail(const SVideoLogQuery* query) const;
    void TellVideoLogFinished(time64_t start, time64_t end);
    // The current query's last line and its listeners' finish, once.
    void FinishCurrentVideoLog(const std::string& tail);

    QMutex m_presetLock;
    QMap<qulonglong, QMap<QDate, QString>> m_recordingDates;
    QMap<qulonglong, int> m_speedLevels;
    QMap<qulonglong, SPresetList> m_presets;
    std::atomic<int> m_storageModuleStatus{0};
    std::atomic<int> m_serverMode{1};
    std::atomic<int> m_failoverActive{0};
    QMutex m_callbackLock;
    DeviceStatusCallback m_statusCallback = nullptr;
    void* m_statusCallbackContext = nullptr;

    // Recursive: a listener told of a dropped query on the agent thread may
    // add a query from inside the notification.
    QRecursiveMutex m_videoLogLock;
    SVideoLogQuery* m_currentVideoLog = nullptr;
    std::list<SVideoLogQuery*> m_pendingVideoLogs;
    std::map<SVideoLogQuery*, int> m_videoLogKinds;
    IVideoLogGetter* m_videoLogGetter = nullptr;
    bool m_videoLogNoData = false;
    bool m_videoLogFailed = false;
    // Set once the current query's end queued its step, so that an engine
    // reporting an error and then the end moves the queue on only once.
    bool m_videoLogStepQueued = false;
    // Set once the current query's listeners were told it finished: by the
    // engine's end, or by the step that moves on after an error when the
    // engine's end never came.
    bool m_videoLogTold = false;
};
