/*
 * Owns and runs motion searches. CTaskManager creates, finds, counts and deletes the tasks in its
 * list. A motion search is given a camera, a time range, a mask and detector levels. Start then
 * asks the search engine for a playback, whose frame and status callbacks return through static
 * functions with the task as context. Each frame inside the range raises the progress and feeds
 * the detector, each motion start is kept and told to the listeners, and Stop and Reset end the
 * playback.
 */
#include "agent/tasks/TaskManager.h"

#include <algorithm>
#include <cmath>

#include <QReadLocker>
#include <QWriteLocker>

#include "agent/api/ICameraAgent.h"
#include "agent/devices/CameraAgent.h"

namespace {

constexpr int kSearchWidth = 352;
constexpr int kSearchHeight = 240;
// Codes of the engine after which the search is over with an error.
constexpr int kErrorCodes[] = {1, 4, 7, 10};

} // namespace

void CBaseTask::Reset()
{
    m_serverId = 0;
    m_deviceId = 0;
    m_status = 0;
    m_running = false;
}

CMotionSearchTask::CMotionSearchTask()
{
    m_type = kMotionSearchTaskType;
}

CMotionSearchTask::~CMotionSearchTask()
{
    // No callback of the engine may reach a task that is gone.
    if (m_playback != 0 && m_engine != nullptr)
        m_engine->Stop(&m_playback);
}

template <typename Call>
void CMotionSearchTask::TellListeners(Call call)
{
    // Notifications hold the read lock. AddListener, RemoveListener and Reset take the write lock,
    // so they wait until every listener has been called.
    const QReadLocker lock(&m_listenerLock);
    for (IMotionSearchListener* listener : m_listeners)
        call(listener);
}

float CMotionSearchTask::GetDetectParameter(int kind)
{
    if (kind == 0)
        return static_cast<float>(m_detector.GetSensitivity());
    if (kind == 1)
        return static_cast<float>(m_detector.GetDuration());
    return 0.0f;
}

bool CMotionSearchTask::SetDetectParameter(int kind, float value)
{
    if (!std::isfinite(value))
        return false;
    // Fractions are cut toward zero before the level check. 2.7 gives level 2, and -0.5 gives 0,
    // which the detector accepts.
    const double truncated = std::trunc(static_cast<double>(value));
    if (truncated < -1.0 || truncated > 5.0)
        return false; // far outside the levels: no conversion to int overflows
    const int level = static_cast<int>(truncated);
    if (kind == 0)
        return m_detector.SetSensitivity(level);
    if (kind == 1)
        return m_detector.SetDuration(level);
    return false;
}

void CMotionSearchTask::GetTimeRange(time64_t* start, time64_t* end)
{
    if (start != nullptr)
        *start = m_start;
    if (end != nullptr)
        *end = m_end;
}

void CMotionSearchTask::SetTimeRange(time64_t start, time64_t end)
{
    // Negative times become 0. An end before the start is kept, and then HandleFrame ignores every
    // frame.
    m_start = std::max<time64_t>(start, 0);
    m_end = std::max<time64_t>(end, 0);
}

void CMotionSearchTask::GetMask(int* columns, int* rows, unsigned char** cells)
{
    m_detector.GetMask(columns, rows, cells);
}

bool CMotionSearchTask::SetMask(int columns, int rows, const unsigned char* cells)
{
    return m_detector.SetMask(columns, rows, cells);
}

void CMotionSearchTask::SetCamera(ICameraAgent* camera, int sessionId, QString userName, QString password,
                                  QString caption, int kind)
{
    // Any running search stops first. With a null camera, the earlier settings stay.
    Stop();
    if (camera == nullptr)
        return;
    m_serverId = camera->GetOriginalServerId();
    m_sourceId = camera->GetTargetServerId();
    m_deviceId = camera->GetDeviceId();
    m_address = camera->GetHostAddress();
    m_port = camera->GetPort();
    m_sessionId = sessionId;
    m_userName = std::move(userName);
    m_password = std::move(password);
    m_caption = std::move(caption);
    m_kind = kind;
    // For kinds 4 and 5, the port and stream path come from the camera's playback connect record,
    // but only if the camera is a CCameraAgent. Other kinds keep the earlier stream text.
    if (kind != 4 && kind != 5)
        return;
    auto* agent = dynamic_cast<CCameraAgent*>(camera);
    if (agent == nullptr)
        return;
    SConnectSessionInfo record;
    record.Clear();
    agent->FillConnectSession(record, CCameraAgent::kStreamKindPlayback);
    m_port = record.port;
    m_streamText = QString::fromUtf8(record.StreamPath().data(), static_cast<qsizetype>(record.StreamPath().size()));
}

void CMotionSearchTask::SetSource(quint64 sourceId, std::string address, int port)
{
    m_sourceId = sourceId;
    m_address = std::move(address);
    // For kind 4, the port taken from the playback record in SetCamera is kept.
    if (m_kind != 4)
        m_port = port;
}

QList<time64_t> CMotionSearchTask::TakeResults()
{
    QList<time64_t> results;
    // Swapping hands over every result and leaves the task's list empty.
    results.swap(m_results);
    return results;
}

void CMotionSearchTask::AddListener(IMotionSearchListener* listener)
{
    if (listener == nullptr)
        return;
    const QWriteLocker lock(&m_listenerLock);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CMotionSearchTask::RemoveListener(IMotionSearchListener* listener)
{
    const QWriteLocker lock(&m_listenerLock);
    m_listeners.remove(listener);
}

SExportItem CMotionSearchTask::BuildSearchItem() const
{
    SExportItem item;
    SConnectSessionInfo& session = item.session;
    session.sessionId = m_sessionId;
    session.targetServerId = m_sourceId;
    session.originalServerId = m_serverId;
    session.deviceId = m_deviceId;
    session.SetHostAddress(m_address);
    session.port = m_port;
    session.SetUserName(m_userName.toStdString());
    session.SetPassword(m_password.toStdString());
    session.SetStreamPath(m_streamText.toStdString());
    session.connectKind = m_kind;
    item.format = -1;
    item.start = m_start;
    item.end = m_end;
    // The 16-bit value 1 that asks for decoded pictures, and their size.
    item.noItemFlag = 1;
    item.formatFlag = 0;
    item.value0 = kSearchWidth;
    item.value1 = kSearchHeight;
    return item;
}

void CMotionSearchTask::Start()
{
    m_running = true;
    // A task with no device is marked running but starts no playback.
    if (m_deviceId == 0)
        return;
    m_status = 0;
    TellListeners([](IMotionSearchListener* listener) { listener->OnSearchProgress(0); });
    // The detector forgets the previous search, so this search's first frame becomes the reference
    // and reports no motion.
    m_detector.Reset();
    if (m_engine == nullptr)
        return;
    if (m_playback != 0)
        m_engine->Stop(&m_playback); // one playback per task
    // The task is the context of both callbacks, so it must live while the playback runs; Stop and
    // the destructor end the playback.
    m_engine->Start(&m_playback, BuildSearchItem(), 1, &CMotionSearchTask::OnFrame, this,
                    &CMotionSearchTask::OnStatus, this);
}

void CMotionSearchTask::Stop()
{
    if (m_playback != 0 && m_engine != nullptr)
        m_engine->Stop(&m_playback);
    m_running = false;
    // Listeners hear the end on every call, also when no playback ran.
    TellListeners([](IMotionSearchListener* listener) { listener->OnSearchEnded(); });
}

void CMotionSearchTask::Reset()
{
    // Stop runs while listeners are still listed, so they are told the end before they are
    // dropped.
    Stop();
    CBaseTask::Reset();
    m_address.clear();
    m_sourceId = 0;
    m_port = 0;
    m_sessionId = 0;
    m_userName.clear();
    m_password.clear();
    m_streamText.clear();
    m_caption.clear();
    m_start = 0;
    m_end = 0;
    m_results.clear();
    m_kind = 1;
    const QWriteLocker lock(&m_listenerLock);
    m_listeners.clear();
}

void CMotionSearchTask::OnFrame(time64_t time, SysUtils::RefcntPointer frame, SSearchFrameInfo info, void* context)
{
    if (context != nullptr)
        static_cast<CMotionSearchTask*>(context)->HandleFrame(time, frame, info);
    // Both counted objects are released as the by-value holders go.
}

void CMotionSearchTask::OnStatus(int code, void* context)
{
    if (context != nullptr)
        static_cast<CMotionSearchTask*>(context)->HandleStatus(code);
}

void CMotionSearchTask::HandleFrame(time64_t time, const SysUtils::RefcntPointer& frame, const SSearchFrameInfo& info)
{
    // Frames outside the range give neither progress nor detection.
    if (time < m_start || time > m_end)
        return;
    int percent = 0;
    if (m_end > m_start)
        percent = static_cast<int>((static_cast<double>(time) - static_cast<double>(m_start)) * 100.0 /
                                   (static_cast<double>(m_end) - static_cast<double>(m_start)));
    // Progress is sent only when it rises, so a frame arriving out of order never lowers it.
    if (percent > m_status) {
        m_status = percent;
        TellListeners([percent](IMotionSearchListener* listener) { listener->OnSearchProgress(percent); });
    }
    const auto* luma = static_cast<const uint8_t*>(frame.Data());
    // Only a transition into motion is recorded. Frames that stay in motion and the end of motion
    // are not, and a time already listed is not repeated.
    if (m_detector.Detect(info.width, info.height, luma, time) == CMotionDetect::kMotionBegan &&
        !m_results.contains(time)) {
        m_results.append(time);
        TellListeners([time](IMotionSearchListener* listener) { listener->OnMotionFound(time); });
    }
}

void CMotionSearchTask::HandleStatus(int code)
{
    // Codes 6 and 8 change and report nothing.
    if (code == 6 || code == 8)
        return;
    if (std::find(std::begin(kErrorCodes), std::end(kErrorCodes), code) != std::end(kErrorCodes)) {
        const QString caption = m_caption;
        TellListeners([code, &caption](IMotionSearchListener* listener) {
            listener->OnSearchError(code, caption);
            listener->OnSearchEnded();
        });
        return;
    }
    if (code == SearchStatus::kRangeEnded) {
        // The end of the range sets progress to 100 but sends no end event and leaves the task
        // running.
        m_status = 100;
        TellListeners([](IMotionSearchListener* listener) { listener->OnSearchProgress(100); });
    }
}

CTaskManager::~CTaskManager()
{
    RemoveAllTasks();
}

IBaseTask* CTaskManager::CreateTask(int type)
{
    // Any other type returns null and adds nothing.
    if (type != kMotionSearchTaskType)
        return nullptr;
    auto* task = new CMotionSearchTask;
    m_tasks.append(task);
    return task;
}

void CTaskManager::RemoveTask(IBaseTask* task)
{
    // A task that is not in the list is neither removed nor deleted.
    const qsizetype at = m_tasks.indexOf(task);
    if (at < 0)
        return;
    m_tasks.removeAt(at);
    // Deleted through CBaseTask, the class every task from CreateTask derives from.
    delete dynamic_cast<CBaseTask*>(task);
}

IBaseTask* CTaskManager::FindTask(int type, quint64 serverId, quint64 deviceId)
{
    for (IBaseTask* task : m_tasks)
        if (task->GetType() == type && task->GetServerId() == serverId && task->GetDeviceId() == deviceId)
            return task;
    return nullptr;
}

int CTaskManager::CountRunningTasks(int type)
{
    int count = 0;
    for (IBaseTask* task : m_tasks)
        if (task->IsRunning() && (type == 0 || task->GetType() == type))
            ++count;
    return count;
}

void CTaskManager::RemoveAllTasks()
{
    QList<IBaseTask*> tasks;
    // The list is emptied before any task is deleted, so the manager never hands out a task that
    // is being destroyed.
    tasks.swap(m_tasks);
    for (IBaseTask* task : tasks)
        delete dynamic_cast<CBaseTask*>(task);
}
