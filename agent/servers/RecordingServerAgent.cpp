#include "agent/servers/RecordingServerAgent.h"

#include <QDeadlineTimer>
#include <QMetaType>
#include <QWaitCondition>

#include "agent/api/CalibrateParameterList.h"
#include "agent/core/Progress.h"

namespace {

// Payloads of the PTZ requests: the command header, then the command's own
// values in the order of its protocol operation.
struct SPtzHeaderPayload {
    SPTZCommandHeader header;
};
struct SPtzJoystickPayload {
    SPTZCommandHeader header;
    int x = 0, y = 0, z = 0;
};
struct SPtzMovePayload {
    SPTZCommandHeader header;
    int pan = 0, tilt = 0, zoom = 0, focus = 0;
};
struct SPtzStopPayload {
    SPTZCommandHeader header;
    quint8 pan = 0, tilt = 0, zoom = 0, focus = 0;
};
struct SPtzAreaZoomPayload {
    SPTZCommandHeader header;
    int currentWidth = 0, currentHeight = 0, left = 0, top = 0, right = 0, bottom = 0;
};
struct SSetPresetPayload {
    SPTZCommandHeader header;
    int presetNo = 0;
    QString presetName;
};

template <typename T>
const T* PayloadOf(const SServerAgentRequest& request)
{
    return static_cast<const T*>(request.payload.get());
}

SPTZCommandHeader Header(qint64 currentTime, qulonglong cameraId, uint streamProfileId)
{
    return SPTZCommandHeader{currentTime, cameraId, streamProfileId};
}

} // namespace

// The caller's side of GetPresets with wait; shared with the token so that
// a caller that gave up leaves nothing dangling.
struct CRecordingServerAgent::SPresetWaiter {
    QWaitCondition wake;
    bool done = false;
};

// Request 29's payload when a caller waits: it wakes the caller when it goes,
// after the fetch or with a request the stopping thread never took.
class CRecordingServerAgent::CPresetWakeToken {
public:
    CPresetWakeToken(QMutex* lock, std::shared_ptr<SPresetWaiter> waiter) : m_lock(lock), m_waiter(std::move(waiter))
    {
    }
    ~CPresetWakeToken()
    {
        const QMutexLocker lock(m_lock);
        m_waiter->done = true;
        m_waiter->wake.wakeAll();
    }
    CPresetWakeToken(const CPresetWakeToken&) = delete;
    CPresetWakeToken& operator=(const CPresetWakeToken&) = delete;

private:
    QMutex* m_lock;
    std::shared_ptr<SPresetWaiter> m_waiter;
};

CRecordingServerAgent::CRecordingServerAgent()
{
    qRegisterMetaType<SPatrolConstraints>("SPatrolConstraints");
    qRegisterMetaType<SPatrolStatus>("SPatrolStatus");
    qRegisterMetaType<SPatrolSettings>("SPatrolSettings");
    qRegisterMetaType<CalibrateParameterList>("CalibrateParameterList");
}

CRecordingServerAgent::~CRecordingServerAgent()
{
    StopAgentThread();
}

void CRecordingServerAgent::Queue(int type, qulonglong deviceId, QVariant second, std::shared_ptr<void> payload)
{
    PushRequest(SServerAgentRequest{type, QVariant::fromValue(deviceId), std::move(second), std::move(payload)});
}

void CRecordingServerAgent::HandleRequest(SServerAgentRequest request)
{
    if (GetConnectStatus() == NotConnected && !HandleWhileNotConnected(request))
        return;
    Dispatch(request);
}

bool CRecordingServerAgent::HandleWhileNotConnected(const SServerAgentRequest& request)
{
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
    if (request.type >= kRequestPtzJoystick && request.type <= kRequestSetPtzSpeedParameter) {
        DispatchPtz(request, deviceId);
        return;
    }
    CServerAgent::HandleRequest(std::move(request));
}

void CRecordingServerAgent::DispatchPtz(SServerAgentRequest& request, qulonglong deviceId)
{
    // A PTZ request without its payload carries nothing to send.
    if (!request.payload)
        return;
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

bool CRecordingServerAgent::IsStorageStatusFlagged()
{
    const int status = m_storageModuleStatus;
    return status == 2 || status == 4;
}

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
    PtzAreaZoomInView(deviceId, currentTime, cameraId, streamProfileId, width, height, x, y, width, height);
}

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

void CRecordingServerAgent::SetPtzSpeedLevel(qulonglong deviceId, int level)
{
    if (static_cast<unsigned>(level) > kMaxPtzSpeedLevel)
        return;
    const QMutexLocker lock(&m_presetLock);
    m_speedLevels[deviceId] = level;
}

int CRecordingServerAgent::GetPtzSpeedLevel(qulonglong deviceId)
{
    const QMutexLocker lock(&m_presetLock);
    return m_speedLevels.value(deviceId, -1);
}

SPresetList CRecordingServerAgent::GetPresets(qulonglong deviceId, bool wait)
{
    if (wait) {
        auto waiter = std::make_shared<SPresetWaiter>();
        QMutexLocker lock(&m_presetLock);
        // Queued under the lock, so the wake-up cannot come before the wait.
        Queue(kRequestPresets, deviceId, {}, std::make_shared<CPresetWakeToken>(&m_presetLock, waiter));
        QDeadlineTimer deadline(kPresetWaitMs);
        while (!waiter->done) {
            if (!waiter->wake.wait(&m_presetLock, deadline)) {
                xaagent::PrintProgressOf("GetPresets: no answer in time, device id : ", deviceId);
                break;
            }
        }
        return m_presets.value(deviceId);
    }
    Queue(kRequestPresets, deviceId);
    const QMutexLocker lock(&m_presetLock);
    return m_presets.value(deviceId);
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
    PushRequest(SServerAgentRequest{
        kRequestRecordingDates, QVariant::fromValue(serverId), QVariant::fromValue(deviceId),
        std::make_shared<SRecordingDatesRequest>(
            SRecordingDatesRequest{month, month.addMonths(1), timeZoneOffsetMinutes})});
}

void CRecordingServerAgent::ClearRecordingDatesCache()
{
    const QMutexLocker lock(&m_presetLock);
    m_recordingDates.clear();
}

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

void CRecordingServerAgent::SetFailoverActive(bool active, qulonglong actingServerId)
{
    const int value = active ? 1 : 0;
    if (m_failoverActive.exchange(value) == value)
        return;
    SetTargetServerId(active ? actingServerId : GetOriginalServerId());
    emit FailoverStatusChanged(GetOriginalServerId());
}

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
