/*
 * Turns the recording server agent's public calls (PTZ, presets, patrol, recording control, output
 * relay, recording dates, device and storage status, video logs) into SServerAgentRequest items
 * that the agent thread later runs through HandleRequest, Dispatch and DispatchPtz. Presets, PTZ
 * speed levels and recording-date texts are cached per device under m_presetLock, and a GetPresets
 * call that waits sleeps on that lock until its request's wake token is destroyed. Video-log
 * queries wait in m_pendingVideoLogs and run one at a time: each video-log step releases the
 * previous getter, reports and frees the current query, then starts the next one. Engine callbacks
 * reach HandleVideoLogResult, which hands entries to the log listeners and queues the next step
 * when a query finishes or fails.
 */
#include "agent/servers/RecordingServerAgent.h"

#include <QDeadlineTimer>
#include <QMetaType>
#include <QWaitCondition>

#include <algorithm>
#include <utility>

#include "agent/api/CalibrateParameterList.h"
#include "agent/api/EventQueryListeners.h"
#include "agent/core/Progress.h"
#include "agent/core/Time64.h"

namespace {

// Payloads of the PTZ requests: the command header, then the command's own
// values in the order of its protocol operation.
struct SPtzHeaderPayload {
    // Payload of the commands that need only the header; any extra value they carry (preset
    // number, patrol index, speed text) travels in the request's second field.
    SPTZCommandHeader header;
};
struct SPtzJoystickPayload {
    SPTZCommandHeader header;
    // Joystick axes, handed unchanged to SendPtzJoystick.
    int x = 0, y = 0, z = 0;
};
struct SPtzMovePayload {
    SPTZCommandHeader header;
    int pan = 0, tilt = 0, zoom = 0, focus = 0;
};
struct SPtzStopPayload {
    SPTZCommandHeader header;
    // Stop flags, built from bools by PtzStop so each is 0 or 1; DispatchPtz turns each non-zero
    // value back into true.
    quint8 pan = 0, tilt = 0, zoom = 0, focus = 0;
};
struct SPtzAreaZoomPayload {
    SPTZCommandHeader header;
    // The view size, then the zoom rectangle with inclusive right and bottom edges as
    // PtzAreaZoomInView computes them.
    int currentWidth = 0, currentHeight = 0, left = 0, top = 0, right = 0, bottom = 0;
};
struct SSetPresetPayload {
    SPTZCommandHeader header;
    int presetNo = 0;
    QString presetName;
};

// A static_cast with no type check: the caller must pick the T that the request's queuing method
// stored for that type. An empty payload gives null, which the recording-dates and patrol-settings
// cases test for.
template <typename T>
const T* PayloadOf(const SServerAgentRequest& request)
{
    return static_cast<const T*>(request.payload.get());
}

// Fills the header by aggregate order: time, camera id, stream profile id. The speed-parameter
// requests pass 0 as the time.
SPTZCommandHeader Header(qint64 currentTime, qulonglong cameraId, uint streamProfileId)
{
    return SPTZCommandHeader{currentTime, cameraId, streamProfileId};
}

} // namespace

// The caller's side of GetPresets with wait; shared with the token so that
// a caller that gave up leaves nothing dangling.
struct CRecordingServerAgent::SPresetWaiter {
    // Signalled by the token's destructor while it holds the lock that GetPresets waits on.
    QWaitCondition wake;
    // Lets the waiting loop tell a real wake-up from a spurious one, and covers a wake that
    // happens before the caller starts waiting.
    bool done = false;
};

// Request 29's payload when a caller waits: it wakes the caller when it goes,
// after the fetch or with a request the stopping thread never took.
class CRecordingServerAgent::CPresetWakeToken {
public:
    // The lock is the agent's m_presetLock, given by GetPresets; the token does not own it.
    CPresetWakeToken(QMutex* lock, std::shared_ptr<SPresetWaiter> waiter) : m_lock(lock), m_waiter(std::move(waiter))
    {
    }
    // Runs when the last owner drops the payload. That happens in Dispatch right after
    // FetchPresets, or when the request is discarded. Because done is set under the caller's lock,
    // the wake cannot fall between the caller's check of done and its wait.
    ~CPresetWakeToken()
    {
        const QMutexLocker lock(m_lock);
        m_waiter->done = true;
        m_waiter->wake.wakeAll();
    }
    // Copying is disabled; the single token in the shared_ptr payload sends exactly one wake when
    // it goes.
    CPresetWakeToken(const CPresetWakeToken&) = delete;
    CPresetWakeToken& operator=(const CPresetWakeToken&) = delete;

private:
    QMutex* m_lock;
    std::shared_ptr<SPresetWaiter> m_waiter;
};

// Registers these types under these names so Qt can carry them in QVariant and queued signal
// connections.
CRecordingServerAgent::CRecordingServerAgent()
{
    qRegisterMetaType<SPatrolConstraints>("SPatrolConstraints");
    qRegisterMetaType<SPatrolStatus>("SPatrolStatus");
    qRegisterMetaType<SPatrolSettings>("SPatrolSettings");
    qRegisterMetaType<CalibrateParameterList>("CalibrateParameterList");
}

// The order matters. The agent thread stops first, so no step runs. The getter is released next,
// so no engine callback can touch the queries. Only then are the current and pending queries freed
// under m_videoLogLock.
CRecordingServerAgent::~CRecordingServerAgent()
{
    StopAgentThread();
    // The getter first: once it is released no callback runs any more.
    ReleaseVideoLogGetter();
    const QMutexLocker lock(&m_videoLogLock);
    DropCurrentVideoLogQuery();
    for (SVideoLogQuery* query : m_pendingVideoLogs)
        FreeVideoLogQuery(query);
    m_pendingVideoLogs.clear();
    m_videoLogKinds.clear();
}

// The device id always goes in the first field. The second field and the payload depend on the
// request type.
void CRecordingServerAgent::Queue(int type, qulonglong deviceId, QVariant second, std::shared_ptr<void> payload)
{
    PushRequest(SServerAgentRequest{type, QVariant::fromValue(deviceId), std::move(second), std::move(payload)});
}

// While not connected, HandleWhileNotConnected decides the request's fate: true lets it be
// dispatched as usual, false drops it.
void CRecordingServerAgent::HandleRequest(SServerAgentRequest request)
{
    if (GetConnectStatus() == NotConnected && !HandleWhileNotConnected(request))
        return;
    Dispatch(request);
}

// Types outside the range from kRequestRecordingDates to kRequestPtzControlLock return true and go
// on. Inside the range, only presets still dispatch. Patrol-settings reads and writes are answered
// at once with kResultTcpError so their listeners still hear back, and the rest are dropped.
bool CRecordingServerAgent::HandleWhileNotConnected(const SServerAgentRequest& request)
{
    // The drop line is printed for every request seen while not connected, including those that
    // are still dispatched.
    xaagent::PrintProgressOf("(UTC) drop request. server id : ", GetDeviceId(), ", request type : ", request.type);
    if (request.type < kRequestRecordingDates || request.type > kRequestPtzControlLock)
        return true;
    const qulonglong deviceId = request.first.toULongLong();
    switch (request.type) {
    case kRequestPresets:
        return true;
    case kRequestPatrolSettings:
        emit GetPatrolSettingsFinished(kResultTcpError, GetTargetServerId(), deviceId, SPatrolSettings{});
        return false;
    case kRequestSetPatrolSettings:
        emit SetPatrolSettingsFinished(kResultTcpError, GetTargetServerId(), deviceId);
        return false;
    default:
        // The payload goes with the request.
        return false;
    }
}

// Takes the request by non-const reference so the presets case can reset its payload and the
// fallback can move the request to the base handler.
void CRecordingServerAgent::Dispatch(SServerAgentRequest& request)
{
    const qulonglong deviceId = request.first.toULongLong();
    switch (request.type) {
    case kRequestVideoLogStep:
        RunVideoLogStep();
        return;
    case kRequestFisheyeCalibration:
        FetchFisheyeCalibration(deviceId);
        return;
    // For this type, GetRecordingDates put the server id in the first field and the device id in
    // the second. So the local deviceId here holds the server id, and a request without its
    // payload fetches nothing.
    case kRequestRecordingDates:
        if (const auto* dates = PayloadOf<SRecordingDatesRequest>(request))
            FetchRecordingDates(deviceId, request.second.toULongLong(), dates->month, dates->timeZoneOffsetMinutes);
        return;
    case kRequestRecordingControl:
        SendRecordingControl(deviceId, request.second.toBool());
        return;
    case kRequestOutputRelay:
        SendOutputRelayControl(deviceId, request.second.toBool());
        return;
    // The token is dropped only after FetchPresets returns, so a waiting GetPresets wakes after
    // the fetch has run.
    case kRequestPresets:
        FetchPresets(deviceId);
        // Dropping the caller's token wakes it.
        request.payload.reset();
        return;
    case kRequestPatrolConstraints:
        FetchPatrolConstraints(deviceId);
        return;
    case kRequestPatrolStatus:
        FetchPatrolStatus(deviceId);
        return;
    case kRequestPatrolSettings:
        FetchPatrolSettings(deviceId);
        return;
    case kRequestSetPatrolSettings:
        if (const auto* settings = PayloadOf<SPatrolSettings>(request))
            SendPatrolSettings(deviceId, settings);
        return;
    case kRequestPtzControlLock:
        SendPTZControlLock(deviceId, request.second.toBool());
        return;
    // Here the first field holds the vector of device ids, so the deviceId read above is not used.
    case kRequestDeviceStatus:
        RunDeviceStatusStep(request.first.value<std::vector<qulonglong>>());
        return;
    case kRequestStorageModuleStatus:
        FetchStorageModuleStatus();
        return;
    case kRequestBookmarks:
        FetchBookmarks();
        return;
    default:
        break;
    }
    // Relies on the PTZ request types forming one contiguous range, from joystick to
    // set-speed-parameter.
    if (request.type >= kRequestPtzJoystick && request.type <= kRequestSetPtzSpeedParameter) {
        DispatchPtz(request, deviceId);
        return;
    }
    // Every type not handled above, such as the base class's own requests, goes to CServerAgent.
    CServerAgent::HandleRequest(std::move(request));
}

void CRecordingServerAgent::DispatchPtz(SServerAgentRequest& request, qulonglong deviceId)
{
    // A PTZ request without its payload carries nothing to send.
    if (!request.payload)
        return;
    // Valid only for the types that were queued with an SPtzHeaderPayload; the other cases cast
    // the payload to their own struct.
    const auto* plain = PayloadOf<SPtzHeaderPayload>(request);
    switch (request.type) {
    case kRequestPtzJoystick: {
        const auto* p = PayloadOf<SPtzJoystickPayload>(request);
        SendPtzJoystick(deviceId, p->header, p->x, p->y, p->z);
        break;
    }
    case kRequestPtzMove: {
        const auto* p = PayloadOf<SPtzMovePayload>(request);
        SendPtzMove(deviceId, p->header, p->pan, p->tilt, p->zoom, p->focus);
        break;
    }
    case kRequestPtzStop: {
        const auto* p = PayloadOf<SPtzStopPayload>(request);
        SendPtzStop(deviceId, p->header, p->pan != 0, p->tilt != 0, p->zoom != 0, p->focus != 0);
        break;
    }
    case kRequestPtzAutoFocus:
        SendPtzAutoFocus(deviceId, plain->header);
        break;
    case kRequestPtzAreaZoom: {
        const auto* p = PayloadOf<SPtzAreaZoomPayload>(request);
        SendPtzAreaZoom(deviceId, p->header, p->currentWidth, p->currentHeight, p->left, p->top, p->right,
                        p->bottom);
        break;
    }
    case kRequestPtzHome:
        SendPtzHome(deviceId, plain->header);
        break;
    case kRequestGotoPreset:
        // The preset number travels in the second field, not the payload; the same holds for
        // clearing a preset.
        SendGotoPreset(deviceId, plain->header, request.second.toInt());
        break;
    case kRequestSetPreset: {
        const auto* p = PayloadOf<SSetPresetPayload>(request);
        SendSetPreset(deviceId, p->header, p->presetNo, p->presetName);
        break;
    }
    case kRequestClearPreset:
        SendClearPreset(deviceId, plain->header, request.second.toInt());
        break;
    case kRequestStartPatrol:
        // Patrol index from the second field, as StartPatrol queued it.
        SendStartPatrol(deviceId, plain->header, request.second.toUInt());
        break;
    case kRequestStopPatrol:
        SendStopPatrol(deviceId, plain->header);
        break;
    case kRequestStartAutoPan:
        SendStartAutoPan(deviceId, plain->header);
        break;
    case kRequestStopAutoPan:
        SendStopAutoPan(deviceId, plain->header);
        break;
    case kRequestPtzSpeedParameter:
        // Only the camera and stream profile ids are used from the header; its time was queued as
        // 0.
        FetchPTZSpeedParameter(deviceId, plain->header.cameraId, plain->header.streamProfileId);
        break;
    case kRequestSetPtzSpeedParameter:
        SendPTZSpeedParameter(deviceId, plain->header.cameraId, plain->header.streamProfileId,
                              request.second.toString());
        break;
    default:
        break;
    }
}

// Fetches device status and then storage status, so the callback receives a fresh
// m_storageModuleStatus. The callback and context are copied under m_callbackLock and called
// outside it, so a callback that calls SetLogCallback does not wait on a lock this thread holds.
// The nodes pointer is valid only during the call.
void CRecordingServerAgent::RunDeviceStatusStep(const std::vector<qulonglong>& deviceIds)
{
    std::vector<SDeviceStatusNode> nodes;
    FetchDeviceStatus(deviceIds, nodes);
    FetchStorageModuleStatus();
    DeviceStatusCallback callback = nullptr;
    void* context = nullptr;
    {
        const QMutexLocker lock(&m_callbackLock);
        callback = m_statusCallback;
        context = m_statusCallbackContext;
    }
    if (callback)
        callback(GetOriginalServerId(), &nodes, m_storageModuleStatus, context);
}

void CRecordingServerAgent::RequestDeviceStatus(const std::vector<qulonglong>& deviceIds)
{
    // The function-local static registers the vector type once, on the first call, before any
    // request can carry it in a QVariant.
    static const int registered = qRegisterMetaType<std::vector<qulonglong>>("vector<qulonglong>");
    (void)registered;
    PushRequest(SServerAgentRequest{kRequestDeviceStatus, QVariant::fromValue(deviceIds), {}, {}});
}

void CRecordingServerAgent::RequestFisheyeCalibration(qulonglong deviceId)
{
    Queue(kRequestFisheyeCalibration, deviceId);
}

void CRecordingServerAgent::RequestStorageModuleStatus()
{
    PushRequest(SServerAgentRequest{kRequestStorageModuleStatus, {}, {}, {}});
}

// True only for the stored status values 2 and 4.
bool CRecordingServerAgent::IsStorageStatusFlagged()
{
    const int status = m_storageModuleStatus;
    return status == 2 || status == 4;
}

// True only when the server mode is 2 and SetFailoverActive last stored 1.
bool CRecordingServerAgent::IsServingFailover()
{
    return m_serverMode == 2 && m_failoverActive == 1;
}

void CRecordingServerAgent::StartRecording(qulonglong deviceId, bool start)
{
    Queue(kRequestRecordingControl, deviceId, start);
}

void CRecordingServerAgent::ControlDigitalOutput(qulonglong deviceId, bool on)
{
    Queue(kRequestOutputRelay, deviceId, on);
}

// Each PTZ call copies its arguments into a payload and returns at once; the agent thread sends
// the command later.
void CRecordingServerAgent::PtzJoystick(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                        uint streamProfileId, int x, int y, int z)
{
    xaagent::PrintProgressOf("[PTZ CMD] Push joystick request into queue. x: ", x, ". y: ", y, ". z: ", z, ".");
    Queue(kRequestPtzJoystick, deviceId, {},
          std::make_shared<SPtzJoystickPayload>(
              SPtzJoystickPayload{Header(currentTime, cameraId, streamProfileId), x, y, z}));
}

void CRecordingServerAgent::PtzMove(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                    uint streamProfileId, int pan, int tilt, int zoom, int focus)
{
    xaagent::PrintProgress("[PTZ CMD] Push ptz request into queue.");
    Queue(kRequestPtzMove, deviceId, {},
          std::make_shared<SPtzMovePayload>(
              SPtzMovePayload{Header(currentTime, cameraId, streamProfileId), pan, tilt, zoom, focus}));
}

void CRecordingServerAgent::PtzStop(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                    uint streamProfileId, bool pan, bool tilt, bool zoom, bool focus)
{
    Queue(kRequestPtzStop, deviceId, {},
          std::make_shared<SPtzStopPayload>(SPtzStopPayload{Header(currentTime, cameraId, streamProfileId), pan, tilt,
                                                            zoom, focus}));
}

void CRecordingServerAgent::PtzAutoFocus(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                         uint streamProfileId)
{
    Queue(kRequestPtzAutoFocus, deviceId, {},
          std::make_shared<SPtzHeaderPayload>(SPtzHeaderPayload{Header(currentTime, cameraId, streamProfileId)}));
}

void CRecordingServerAgent::PtzAreaZoom(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                        uint streamProfileId, int width, int height, int x, int y)
{
    // The view equals the rectangle's size. For example, width 640, height 480, x 10 and y 20 give
    // a 640x480 view with left 10, top 20, right 649 and bottom 499.
    PtzAreaZoomInView(deviceId, currentTime, cameraId, streamProfileId, width, height, x, y, width, height);
}

// Example: view 1920x1080, x 100, y 50, width 200 and height 100 give left 100, top 50, right 299
// and bottom 149.
void CRecordingServerAgent::PtzAreaZoomInView(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                              uint streamProfileId, int viewWidth, int viewHeight, int x, int y,
                                              int width, int height)
{
    // Right and bottom are inclusive.
    Queue(kRequestPtzAreaZoom, deviceId, {},
          std::make_shared<SPtzAreaZoomPayload>(SPtzAreaZoomPayload{Header(currentTime, cameraId, streamProfileId),
                                                                    viewWidth, viewHeight, x, y, x + width - 1,
                                                                    y + height - 1}));
}

void CRecordingServerAgent::PtzHome(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                    uint streamProfileId)
{
    Queue(kRequestPtzHome, deviceId, {},
          std::make_shared<SPtzHeaderPayload>(SPtzHeaderPayload{Header(currentTime, cameraId, streamProfileId)}));
}

// The unsigned cast turns negative levels into large values, so only 0 to kMaxPtzSpeedLevel is
// stored and anything else is ignored. The speed levels share m_presetLock with the presets and
// recording dates.
void CRecordingServerAgent::SetPtzSpeedLevel(qulonglong deviceId, int level)
{
    if (static_cast<unsigned>(level) > kMaxPtzSpeedLevel)
        return;
    const QMutexLocker lock(&m_presetLock);
    m_speedLevels[deviceId] = level;
}

// Returns -1 when no level has been set for the device.
int CRecordingServerAgent::GetPtzSpeedLevel(qulonglong deviceId)
{
    const QMutexLocker lock(&m_presetLock);
    return m_speedLevels.value(deviceId, -1);
}

// The first stored level wins: a later default is returned only if nothing was stored before.
int CRecordingServerAgent::GetOrStorePtzSpeedLevel(qulonglong deviceId, int defaultLevel)
{
    const QMutexLocker lock(&m_presetLock);
    const auto found = m_speedLevels.constFind(deviceId);
    if (found != m_speedLevels.constEnd())
        return found.value();
    m_speedLevels.insert(deviceId, defaultLevel);
    return defaultLevel;
}

// With wait, the call blocks for at most kPresetWaitMs in total, because QDeadlineTimer keeps one
// deadline across spurious wake-ups. After a timeout it returns whatever is cached, which may be
// old or empty. Without wait, it returns the cache and queues a refresh.
SPresetList CRecordingServerAgent::GetPresets(qulonglong deviceId, bool wait)
{
    if (wait) {
        auto waiter = std::make_shared<SPresetWaiter>();
        QMutexLocker lock(&m_presetLock);
        // Queued under the lock, so the wake-up cannot come before the wait.
        Queue(kRequestPresets, deviceId, {}, std::make_shared<CPresetWakeToken>(&m_presetLock, waiter));
        QDeadlineTimer deadline(kPresetWaitMs);
        // The loop runs again after a spurious wake-up; only the token's destructor sets done.
        while (!waiter->done) {
            if (!waiter->wake.wait(&m_presetLock, deadline)) {
                xaagent::PrintProgressOf("GetPresets: no answer in time, device id : ", deviceId);
                break;
            }
        }
        // Read while the lock is still held, so StorePresets cannot change the list during the
        // copy.
        return m_presets.value(deviceId);
    }
    // The list cached before this call: the fetch queued here is for the
    // next one, however soon the thread carries it out.
    SPresetList cached;
    {
        const QMutexLocker lock(&m_presetLock);
        cached = m_presets.value(deviceId);
    }
    // No payload here, so no caller waits on this fetch.
    Queue(kRequestPresets, deviceId);
    return cached;
}

void CRecordingServerAgent::GotoPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                       uint streamProfileId, int presetNo)
{
    Queue(kRequestGotoPreset, deviceId, presetNo,
          std::make_shared<SPtzHeaderPayload>(SPtzHeaderPayload{Header(currentTime, cameraId, streamProfileId)}));
}

void CRecordingServerAgent::SetPreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                      uint streamProfileId, int presetNo, QString presetName)
{
    Queue(kRequestSetPreset, deviceId, {},
          std::make_shared<SSetPresetPayload>(
              SSetPresetPayload{Header(currentTime, cameraId, streamProfileId), presetNo, std::move(presetName)}));
}

void CRecordingServerAgent::RemovePreset(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                         uint streamProfileId, int presetNo)
{
    // The refresh is queued after the clear, so the cached list is fetched again once the preset
    // is gone.
    Queue(kRequestClearPreset, deviceId, presetNo,
          std::make_shared<SPtzHeaderPayload>(SPtzHeaderPayload{Header(currentTime, cameraId, streamProfileId)}));
    // The cache is fetched again after the clear.
    Queue(kRequestPresets, deviceId);
}

void CRecordingServerAgent::GetPatrolConstraints(qulonglong deviceId)
{
    Queue(kRequestPatrolConstraints, deviceId);
}

void CRecordingServerAgent::GetPatrolStatus(qulonglong deviceId)
{
    Queue(kRequestPatrolStatus, deviceId);
}

void CRecordingServerAgent::GetPatrolSettings(qulonglong deviceId)
{
    Queue(kRequestPatrolSettings, deviceId);
}

void CRecordingServerAgent::SetPatrolSettings(qulonglong deviceId, const SPatrolSettings& settings)
{
    // The payload owns a copy, so the caller's settings may change or go away after the call.
    Queue(kRequestSetPatrolSettings, deviceId, {}, std::make_shared<SPatrolSettings>(settings));
}

void CRecordingServerAgent::StartPatrol(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                        uint streamProfileId, uint patrolIndex)
{
    Queue(kRequestStartPatrol, deviceId, patrolIndex,
          std::make_shared<SPtzHeaderPayload>(SPtzHeaderPayload{Header(currentTime, cameraId, streamProfileId)}));
}

void CRecordingServerAgent::StopPatrol(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                       uint streamProfileId)
{
    Queue(kRequestStopPatrol, deviceId, {},
          std::make_shared<SPtzHeaderPayload>(SPtzHeaderPayload{Header(currentTime, cameraId, streamProfileId)}));
}

void CRecordingServerAgent::StartAutoPan(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                         uint streamProfileId)
{
    Queue(kRequestStartAutoPan, deviceId, {},
          std::make_shared<SPtzHeaderPayload>(SPtzHeaderPayload{Header(currentTime, cameraId, streamProfileId)}));
}

void CRecordingServerAgent::StopAutoPan(qulonglong deviceId, qint64 currentTime, qulonglong cameraId,
                                        uint streamProfileId)
{
    Queue(kRequestStopAutoPan, deviceId, {},
          std::make_shared<SPtzHeaderPayload>(SPtzHeaderPayload{Header(currentTime, cameraId, streamProfileId)}));
}

void CRecordingServerAgent::GetPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId)
{
    // The time is 0: the speed-parameter fetch uses only the camera and profile from the header.
    Queue(kRequestPtzSpeedParameter, deviceId, {},
          std::make_shared<SPtzHeaderPayload>(SPtzHeaderPayload{Header(0, cameraId, streamProfileId)}));
}

void CRecordingServerAgent::SetPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId, uint streamProfileId,
                                                 QString parameter)
{
    xaagent::PrintProgress("Push set speed request into queue.");
    Queue(kRequestSetPtzSpeedParameter, deviceId, std::move(parameter),
          std::make_shared<SPtzHeaderPayload>(SPtzHeaderPayload{Header(0, cameraId, streamProfileId)}));
}

void CRecordingServerAgent::SetPTZControlLock(qulonglong deviceId, bool lock)
{
    Queue(kRequestPtzControlLock, deviceId, lock);
}

// A cache hit emits RecordingDatesArrival at once on the caller's thread; a miss queues a fetch.
// The cache is keyed by the exact QDate given, so a hit needs the same date value that was stored.
void CRecordingServerAgent::GetRecordingDates(qulonglong serverId, qulonglong deviceId, const QDate& month,
                                              int timeZoneOffsetMinutes)
{
    // Only the month number is compared: the month in progress is always
    // asked again, and so is the same month of another year.
    if (month.month() != QDate::currentDate().month()) {
        QString cached;
        bool hit = false;
        {
            const QMutexLocker lock(&m_presetLock);
            const auto device = m_recordingDates.constFind(deviceId);
            if (device != m_recordingDates.constEnd()) {
                const auto entry = device->constFind(month);
                if (entry != device->constEnd()) {
                    cached = *entry;
                    hit = true;
                }
            }
        }
        if (hit) {
            emit RecordingDatesArrival(GetTargetServerId(), deviceId, month, cached);
            return;
        }
    }
    // The range runs from month to month.addMonths(1). For example, a month of 1 February asks up
    // to 1 March.
    PushRequest(SServerAgentRequest{
        kRequestRecordingDates, QVariant::fromValue(serverId), QVariant::fromValue(deviceId),
        std::make_shared<SRecordingDatesRequest>(
            SRecordingDatesRequest{month, month.addMonths(1), timeZoneOffsetMinutes})});
}

// Empties the whole recording-date cache for all devices, so every later request fetches again.
void CRecordingServerAgent::ClearRecordingDatesCache()
{
    const QMutexLocker lock(&m_presetLock);
    m_recordingDates.clear();
}

// Overwrites any text already stored for that device and month.
void CRecordingServerAgent::StoreRecordingDates(qulonglong deviceId, const QDate& month, const QString& dates)
{
    const QMutexLocker lock(&m_presetLock);
    m_recordingDates[deviceId][month] = dates;
}

void CRecordingServerAgent::StorePresets(qulonglong deviceId, const SPresetList& presets)
{
    const QMutexLocker lock(&m_presetLock);
    m_presets[deviceId] = presets;
}

// The exchange turns a repeated call with the same state into a no-op. Only a real change
// retargets the agent (to the acting server when active, back to its own when not) and emits once
// with the original server id.
void CRecordingServerAgent::SetFailoverActive(bool active, qulonglong actingServerId)
{
    const int value = active ? 1 : 0;
    if (m_failoverActive.exchange(value) == value)
        return;
    SetTargetServerId(active ? actingServerId : GetOriginalServerId());
    emit FailoverStatusChanged(GetOriginalServerId());
}

// Sets the device-status callback that RunDeviceStatusStep reads; null for both clears it.
void CRecordingServerAgent::SetLogCallback(DeviceStatusCallback callback, void* context)
{
    const QMutexLocker lock(&m_callbackLock);
    m_statusCallback = callback;
    m_statusCallbackContext = context;
}

void CRecordingServerAgent::ClearLogCallback()
{
    SetLogCallback(nullptr, nullptr);
}

// Video logs.

namespace {

// The UTC time in the text used by the progress lines, with unpadded fields.
QString VideoLogTimeText(time64_t ticks)
{
    return Time64ToQDateTime(ticks).toUTC().toString(QStringLiteral("yyyy/M/d h:m:s.z"));
}

// 36,000,000,000 ticks per hour, which is 10,000,000 ticks per second.
constexpr time64_t kTicksPerHour = 36000000000LL;

// One character per hour of the UTC day of the first entry's start: "1"
// where an entry starts in that hour. The walk only goes forward: an entry
// earlier than the hour reached marks that hour; one on a later day ends it.
std::string HourMask(const SVideoLogEntry* entries, int count)
{
    std::string mask(24, '0');
    // With no entries the mask stays all '0' and entries is never read.
    if (count <= 0)
        return mask;
    const QDateTime first = Time64ToQDateTime(entries[0].start).toUTC();
    const time64_t dayStart = QDateTimeToTime64(QDateTime(first.date(), QTime(0, 0), Qt::UTC));
    int index = 0;
    time64_t boundary = dayStart + kTicksPerHour;
    // Example: starts at 00:30, 02:10 and 02:50. The first stays at index 0. The second moves the
    // boundary past 01:00 and 02:00 to index 2, and the third stays there. The mask is "101"
    // followed by 21 zeros.
    for (int i = 0; i < count; ++i) {
        while (index < 24 && boundary <= entries[i].start) {
            ++index;
            boundary += kTicksPerHour;
        }
        if (index >= 24)
            break;
        mask[static_cast<size_t>(index)] = '1';
    }
    return mask;
}

} // namespace

// Copies the device list into a heap array owned by the new query; FreeVideoLogQuery later frees
// both with delete[] and delete.
void CRecordingServerAgent::QueryRecordingLogs(const QList<SDeviceIDItem>& devices, time64_t start, time64_t end,
                                               int logKind)
{
    auto* query = new SVideoLogQuery();
    query->session.Clear();
    query->startTime = start;
    query->endTime = end;
    query->deviceCount = static_cast<int32_t>(devices.size());
    if (!devices.isEmpty()) {
        query->devices = new SDeviceIDItem[static_cast<size_t>(devices.size())];
        std::copy(devices.begin(), devices.end(), query->devices);
    }
    AddVideoLogQuery(query, logKind);
}

// Takes ownership of the query and ignores null. A step is pushed only when nothing is running or
// pending, because a running query's finish or failure queues the next step itself.
void CRecordingServerAgent::AddVideoLogQuery(SVideoLogQuery* query, int logKind)
{
    if (query == nullptr)
        return;
    FillVideoLogSession(query->session);
    bool wasIdle = false;
    {
        const QMutexLocker lock(&m_videoLogLock);
        m_videoLogKinds[query] = logKind;
        wasIdle = m_currentVideoLog == nullptr && m_pendingVideoLogs.empty();
        m_pendingVideoLogs.push_back(query);
    }
    if (wasIdle)
        PushRequest({kRequestVideoLogStep, QVariant(), QVariant(), nullptr});
}

// The session always targets the agent's original server, whatever target failover has set.
void CRecordingServerAgent::FillVideoLogSession(SConnectSessionInfo& session)
{
    FillConnectSession(session, 0);
    session.targetServerId = GetOriginalServerId();
}

void CRecordingServerAgent::FreeVideoLogQuery(SVideoLogQuery* query)
{
    if (query == nullptr)
        return;
    delete[] query->devices;
    delete query;
}

// Callers must hold m_videoLogLock. The query's kind entry is erased along with the query.
void CRecordingServerAgent::DropCurrentVideoLogQuery()
{
    if (m_currentVideoLog == nullptr)
        return;
    m_videoLogKinds.erase(m_currentVideoLog);
    FreeVideoLogQuery(m_currentVideoLog);
    m_currentVideoLog = nullptr;
}

// The getter is taken out under the lock, so later steps see null and create a fresh one. It is
// released through the engine library's export, which receives the pointer by address.
void CRecordingServerAgent::ReleaseVideoLogGetter()
{
    IVideoLogGetter* getter = nullptr;
    {
        const QMutexLocker lock(&m_videoLogLock);
        getter = std::exchange(m_videoLogGetter, nullptr);
    }
    if (getter == nullptr)
        return;
    // Outside the lock: a callback running on the engine's thread may be
    // waiting for it while the release waits for that thread.
    if (const auto release = EngineLibrary().Entry<ReleaseVideoLogGetterFunction>(kReleaseVideoLogGetterExport))
        release(&getter);
}

// A null query gives a device count of 0 and empty times.
std::string CRecordingServerAgent::VideoLogTail(const SVideoLogQuery* query) const
{
    const int count = query != nullptr ? query->deviceCount : 0;
    const QString start = query != nullptr ? VideoLogTimeText(query->startTime) : QString();
    const QString end = query != nullptr ? VideoLogTimeText(query->endTime) : QString();
    return std::to_string(GetDeviceId()) + ", device num : " + std::to_string(count) + ", " + start.toStdString() +
           " ~ " + end.toStdString();
}

// Every log listener gets the same notice, with the original server id and kVideoLogType.
void CRecordingServerAgent::TellVideoLogFinished(time64_t start, time64_t end)
{
    const quint64 serverId = GetOriginalServerId();
    ForEachLogListener(
        [&](ILogListener* listener) { listener->OnGetLogFinished(serverId, kVideoLogType, start, end); });
}

// m_videoLogTold limits each query to one finish notice, whether the engine's finished outcome or
// the next step comes first. A failure takes precedence over no-data in the message.
void CRecordingServerAgent::FinishCurrentVideoLog(const std::string& tail)
{
    if (m_currentVideoLog == nullptr || m_videoLogTold)
        return;
    m_videoLogTold = true;
    xaagent::PrintProgressOf(m_videoLogFailed   ? "GetVideoLog fails. server id : "
                             : m_videoLogNoData ? "GetVideoLog succeeds -> no data. server id : "
                                                : "GetVideoLog succeeds. server id : ",
                             tail);
    TellVideoLogFinished(m_currentVideoLog->startTime, m_currentVideoLog->endTime);
}

// Runs on the agent thread: it reports and frees the current query, then starts the next pending
// one with a newly created getter.
void CRecordingServerAgent::RunVideoLogStep()
{
    // Releasing the getter ends its thread; an end it had not sent yet after
    // an error is then made up here, so the query is still told finished.
    ReleaseVideoLogGetter();
    const QMutexLocker lock(&m_videoLogLock);
    // Tells listeners the query finished if the engine had not already done so.
    FinishCurrentVideoLog(VideoLogTail(m_currentVideoLog));
    DropCurrentVideoLogQuery();
    // With nothing pending, the getter stays released until AddVideoLogQuery pushes a new step.
    if (m_pendingVideoLogs.empty())
        return;
    // After the release at the top, the getter for the query about to start is created here.
    if (m_videoLogGetter == nullptr) {
        const auto create = EngineLibrary().Entry<CreateVideoLogGetterFunction>(kCreateVideoLogGetterExport);
        m_videoLogGetter = create != nullptr ? create() : nullptr;
        if (m_videoLogGetter == nullptr) {
            // Without a getter the queries could never move on: each is told
            // finished rather than left waiting for ever.
            xaagent::PrintProgressOf("(UTC) no video-log getter. server id : ", GetDeviceId(),
                                     ", dropped queries : ", m_pendingVideoLogs.size());
            while (!m_pendingVideoLogs.empty()) {
                SVideoLogQuery* query = m_pendingVideoLogs.front();
                m_pendingVideoLogs.pop_front();
                m_videoLogKinds.erase(query);
                const time64_t start = query->startTime;
                const time64_t end = query->endTime;
                FreeVideoLogQuery(query);
                TellVideoLogFinished(start, end);
            }
            return;
        }
    }
    // The per-query flags are reset for the new query: no step queued yet and no finish told yet.
    m_currentVideoLog = m_pendingVideoLogs.front();
    m_pendingVideoLogs.pop_front();
    m_videoLogStepQueued = false;
    m_videoLogTold = false;
    // While disconnected, the current query and every pending one are freed and each is told
    // finished, in queue order.
    if (GetConnectStatus() == NotConnected) {
        xaagent::PrintProgressOf("(UTC) drop get_videolog request / server id : ", VideoLogTail(m_currentVideoLog));
        const time64_t start = m_currentVideoLog->startTime;
        const time64_t end = m_currentVideoLog->endTime;
        DropCurrentVideoLogQuery();
        // Every waiting query is told finished too, instead of vanishing.
        std::list<SVideoLogQuery*> dropped;
        dropped.swap(m_pendingVideoLogs);
        TellVideoLogFinished(start, end);
        for (SVideoLogQuery* query : dropped) {
            m_videoLogKinds.erase(query);
            const time64_t droppedStart = query->startTime;
            const time64_t droppedEnd = query->endTime;
            FreeVideoLogQuery(query);
            TellVideoLogFinished(droppedStart, droppedEnd);
        }
        // A query a listener added meanwhile still gets its step.
        if (!m_pendingVideoLogs.empty())
            PushRequest({kRequestVideoLogStep, QVariant(), QVariant(), nullptr});
        return;
    }
    xaagent::PrintProgressOf("(UTC) get_videolog / server id : ", VideoLogTail(m_currentVideoLog));
    // No-data stays true until an entries block arrives; failed stays false until a failure
    // outcome.
    m_videoLogNoData = true;
    m_videoLogFailed = false;
    // The agent is the callback's context, so results come back through OnVideoLogResult into
    // HandleVideoLogResult.
    m_videoLogGetter->Start(m_currentVideoLog, &CRecordingServerAgent::OnVideoLogResult,
                            static_cast<CRecordingServerAgent*>(this));
}

// A static entry point for the engine; a null context is ignored.
void CRecordingServerAgent::OnVideoLogResult(unsigned kind, const SVideoLogResult* result, void* context)
{
    if (context != nullptr)
        static_cast<CRecordingServerAgent*>(context)->HandleVideoLogResult(kind, result);
}

// Runs under m_videoLogLock for each engine outcome. A finish or a failure queues at most one next
// step per query.
void CRecordingServerAgent::HandleVideoLogResult(unsigned kind, const SVideoLogResult* result)
{
    const QMutexLocker lock(&m_videoLogLock);
    SVideoLogQuery* query = m_currentVideoLog;
    const int logKind = query != nullptr ? m_videoLogKinds[query] : 0;
    const std::string tail = VideoLogTail(query);
    const auto queueStep = [&] {
        // One step per query, whatever the engine reports after its end.
        if (query == nullptr || m_videoLogStepQueued)
            return;
        m_videoLogStepQueued = true;
        PushRequest({kRequestVideoLogStep, QVariant(), QVariant(), nullptr});
    };
    switch (kind) {
    // The step queued here finds m_videoLogTold set, so it does not report the query a second
    // time.
    case VideoLogOutcome::kFinished:
        if (query == nullptr)
            return;
        FinishCurrentVideoLog(tail);
        queueStep();
        return;
    // Each block goes to every log listener at once, under the UTC day of the query's start, even
    // when the query's range spans several days.
    case VideoLogOutcome::kEntries: {
        if (result == nullptr || result->count <= 0 || result->entries == nullptr)
            return;
        // A block after the query moved on has no day to go to.
        if (query == nullptr)
            return;
        m_videoLogNoData = false;
        QList<SRecordingLogEntry> logs;
        logs.reserve(result->count);
        const quint64 serverId = GetOriginalServerId();
        for (int i = 0; i < result->count; ++i) {
            const SVideoLogEntry& entry = result->entries[i];
            logs.append(SRecordingLogEntry{serverId, entry.start, static_cast<int64_t>(entry.length), entry.value1,
                                           entry.value2});
        }
        // The block's end in the progress line is the last entry's start plus its length.
        const SVideoLogEntry& last = result->entries[result->count - 1];
        xaagent::PrintProgressOf("(UTC) host server id : ", result->hostServerId,
                                 ", target server id : ", GetDeviceId(), ", device id : ", result->deviceId,
                                 ", RequestType_GetLogs(video log), size : ", logs.size(), ", ",
                                 VideoLogTimeText(result->entries[0].start).toStdString(), " ~ ",
                                 VideoLogTimeText(last.start + static_cast<time64_t>(last.length)).toStdString(),
                                 ", ", HourMask(result->entries, result->count));
        // The host id is passed through MapEventSourceId before the listeners see it; the device
        // id is passed unchanged.
        const quint64 hostId = MapEventSourceId(result->hostServerId);
        const quint64 deviceId = result->deviceId;
        const QDate day = Time64ToQDateTime(query->startTime).toUTC().date();
        ForEachLogListener(
            [&](ILogListener* listener) { listener->OnRecordingLogsReceived(hostId, deviceId, day, logs); });
        return;
    }
    // Both outcomes mark the query failed and queue the step, which then reports "GetVideoLog
    // fails". The progress line is printed only for log kind 3, with code -1 when there is no
    // result.
    case VideoLogOutcome::kHttpError:
    case VideoLogOutcome::kFailed:
        if (logKind == 3)
            xaagent::PrintProgressOf(kind == VideoLogOutcome::kHttpError ? "GetLogs http error. code = "
                                                                          : "GetLogs failed. code = ",
                                     result != nullptr ? result->code : -1, ", server id : ", tail);
        m_videoLogFailed = true;
        queueStep();
        return;
    // Other outcome kinds are ignored and queue no step.
    default:
        return;
    }
}
