/*
 * Exports recorded video for a list of tasks. StartBackup cuts each camera's range at the failover
 * periods of its original recording server, asks the serving server for each piece's size and
 * writes fisheye data. It then starts fetching enabled pieces one at a time through the engine's
 * video backuper. OnBackupOneTask picks the next enabled piece and starts its fetch. The engine
 * reports through OnBackupData, which writes files and progress and, on end or error, queues
 * BackupOneMoreTask. A server that fails once is skipped for the rest of the run. Observers get
 * progress and, at the end, failures grouped by error code.
 */
#include "agent/export/BackupController.h"

#include <dlfcn.h>

#include <QDir>

#include "agent/api/IDeviceManager.h"
#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/IManagementServerAgent.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/core/ClientEngineLibrary.h"
#include "agent/devices/CameraAgent.h"
#include "agent/export/FishEyeFile.h"
#include "agent/servers/RecordingServerAgentJQD.h"

namespace {

// Starting value of the result out-parameter of QueryBackupDataSize; QueryBackupSize returns any
// other value left there.
constexpr int kResultAnswered = 1000;
// Bytes per MiB, 1024 * 1024; entry sizes are counted in MiB and multiplied by this for the byte
// total.
constexpr qint64 kMiB = 1048576;

IServerAgent* ServerOf(IRecordingServerAgent* agent)
{
    // Null when agent is null or is not also an IServerAgent, so callers check the result.
    return dynamic_cast<IServerAgent*>(agent);
}

bool Reachable(IRecordingServerAgent* agent)
{
    IServerAgent* server = ServerOf(agent);
    // Any status other than NotConnected counts as reachable.
    return server != nullptr && server->GetConnectStatus() != IServerAgent::NotConnected;
}

QString FolderOf(IServerAgent* server)
{
    // Builds host.port; e.g. host cam-a and port 8000 give cam-a.8000, and cutting at the last dot
    // gives cam-a back.
    return QString::fromStdString(server->GetHostAddress()) + "." + QString::number(server->GetPort());
}

// A file name the engine hands over must stay inside the server folder.
bool IsPlainFileName(const std::string& name)
{
    // Any "..", even inside a name such as a..b, is rejected, as is the empty name.
    if (name.empty() || name == "." || name == ".." || name.find("..") != std::string::npos)
        return false;
    for (const char c : name) {
        // Separators of either style and control bytes below 0x20 are refused; the unsigned cast
        // lets bytes of 0x80 and above, as in UTF-8 names, pass.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

} // namespace

// Each export is looked up on its own, so a missing symbol leaves only that member null; without
// the library all four stay null.
SBackupEngineFunctions SBackupEngineFunctions::FromEngineLibrary()
{
    void* library = GetClientEngineLibrary();
    SBackupEngineFunctions functions;
    if (library != nullptr) {
        functions.createVideoBackuper =
            reinterpret_cast<CreateVideoBackuperFunction>(::dlsym(library, kCreateVideoBackuperExport));
        functions.releaseVideoBackuper =
            reinterpret_cast<ReleaseVideoBackuperFunction>(::dlsym(library, kReleaseVideoBackuperExport));
        functions.createUtilities =
            reinterpret_cast<CreateXaClientEngineUtilsFunction>(::dlsym(library, kCreateXaClientEngineUtilsExport));
        functions.releaseUtilities =
            reinterpret_cast<ReleaseXaClientEngineUtilsFunction>(::dlsym(library, kReleaseXaClientEngineUtilsExport));
    }
    return functions;
}

void CBackupObservable::AddObserver(IBackupObserver* observer)
{
    // Null observers are dropped; the same observer added twice is notified twice.
    if (observer != nullptr)
        m_observers.push_back(observer);
}

void CBackupObservable::RemoveObserver(IBackupObserver* observer)
{
    // std::list::remove drops every copy of the pointer; an unknown pointer is a no-op.
    m_observers.remove(observer);
}

CBackupController::CBackupController(IDeviceManager* deviceManager, FailoverPeriodSource failoverPeriods,
                                     SBackupEngineFunctions engine)
    : m_devices(deviceManager), m_failoverPeriods(std::move(failoverPeriods)), m_engine(engine)
{
    // Without the create function m_backuper stays null, and OnBackupOneTask then skips each piece
    // with an error.
    if (m_engine.createVideoBackuper != nullptr)
        m_backuper = m_engine.createVideoBackuper();
    if (m_engine.createUtilities != nullptr)
        m_utilities = m_engine.createUtilities();
    // Queued, so the next piece starts from the event loop after the current slot or engine
    // callback has returned, not inside it.
    connect(this, &CBackupController::BackupOneMoreTask, this, &CBackupController::OnBackupOneTask,
            Qt::QueuedConnection);
    // Direct on the controller's thread, queued from any other. Since it is emitted before
    // BackupOneMoreTask, the error is recorded on m_current before the next piece moves it, in
    // both cases.
    connect(this, &CBackupController::BackupErrorOccurred, this, &CBackupController::OnBackupErrorOccurred,
            Qt::AutoConnection);
}

CBackupController::~CBackupController()
{
    while (!m_observers.empty())
        RemoveObserver(m_observers.front());
    if (m_backuper != nullptr) {
        // Stop runs before release; the release function is given the pointer's address.
        m_backuper->Stop();
        if (m_engine.releaseVideoBackuper != nullptr)
            m_engine.releaseVideoBackuper(&m_backuper);
    }
    // Cleared even when there is no release function.
    m_backuper = nullptr;
    if (m_utilities != nullptr && m_engine.releaseUtilities != nullptr)
        m_engine.releaseUtilities(&m_utilities);
    m_utilities = nullptr;
}

int CBackupController::CallEngineUtility(int command, const char* text, int value)
{
    return m_utilities != nullptr ? m_utilities->Run(command, text, value) : kNoUtilities;
}

QList<SBackupEntry> CBackupController::SplitAtFailover(const std::vector<SFailoverPeriod>& periods,
                                                       quint64 serverId, quint64 deviceId, time64_t start,
                                                       time64_t end, const std::string& text)
{
    QList<SBackupEntry> pieces;
    auto add = [&](quint64 failoverId, time64_t from, time64_t to) {
        SBackupEntry entry;
        entry.serverId = serverId;
        entry.failoverServerId = failoverId;
        entry.deviceId = deviceId;
        entry.start = from;
        entry.end = to;
        entry.taskText = text;
        pieces.append(entry);
    };
    // Gaps before each period, and after the last, go to the recording server with failover id 0;
    // periods are taken in the given order and not clipped. E.g. range 0-100 with one period 20-40
    // on server 7 gives 0-20 on 0, 20-40 on 7 and 40-100 on 0. With no periods the whole range is
    // one piece, and an empty range gives none.
    time64_t cursor = start;
    for (const SFailoverPeriod& period : periods) {
        if (period.start > cursor)
            add(0, cursor, period.start);
        add(period.serverId, period.start, period.end);
        cursor = period.end;
    }
    if (end > cursor)
        add(0, cursor, end);
    return pieces;
}

void CBackupController::StartBackup(const std::vector<SExportTask>* tasks)
{
    m_entries.clear();
    // Each backup starts from its first entry and with no failed server.
    m_current = -1;
    m_failedServers.clear();
    // With no task list or no device manager the run ends at once with an empty failure map.
    if (tasks == nullptr || m_devices == nullptr)
        return NotifyFinished();
    for (const SExportTask& task : *tasks) {
        // Devices that are not cameras, or not also IDeviceAgents, are left out without an error.
        auto* camera = dynamic_cast<ICameraAgent*>(m_devices->GetDeviceAgent(task.serverId, task.deviceId));
        auto* device = dynamic_cast<IDeviceAgent*>(camera);
        if (camera == nullptr || device == nullptr)
            continue;
        // Pieces keep the camera's original server as serverId, not task.serverId, and are cut at
        // that server's periods.
        const quint64 original = device->GetOriginalServerId();
        const std::vector<SFailoverPeriod> periods =
            m_failoverPeriods ? m_failoverPeriods(original, task.start, task.end) : std::vector<SFailoverPeriod>{};
        m_entries.append(SplitAtFailover(periods, original, task.deviceId, task.start, task.end, task.text));
    }
    qint64 totalMiB = 0;
    for (SBackupEntry& entry : m_entries) {
        // A failover piece is measured on its failover server.
        const quint64 serving = entry.failoverServerId != 0 ? entry.failoverServerId : entry.serverId;
        IRecordingServerAgent* agent = m_devices->GetRecordingServerAgent(serving);
        entry.size = 0;
        if (agent != nullptr && Reachable(agent)) {
            int result = kResultAnswered;
            // The result code is ignored here; the answer is truncated to qint32 and taken as MiB.
            entry.size = static_cast<qint32>(
                agent->QueryBackupDataSize({entry.serverId, entry.deviceId}, entry.start, entry.end, result));
        }
        // An unreachable server also leaves size 0, so such a piece is disabled and reported as
        // having no data, named unit_camera. With no device agent both parts are empty and the
        // text is _.
        if (entry.size == 0) {
            entry.enabled = false;
            entry.failed = true;
            entry.errorCode = kNoDataCode;
            auto* device = m_devices->GetDeviceAgent(entry.serverId, entry.deviceId);
            QString unitName;
            QString cameraName;
            if (device != nullptr) {
                cameraName = device->GetDisplayName();
                if (IDeviceUnitAgent* unit = m_devices->GetDeviceUnitAgent(entry.serverId, device->GetParentId()))
                    unitName = unit->GetDisplayName();
            }
            entry.errorText = QString("%1_%2").arg(unitName, cameraName);
        }
        totalMiB += entry.size;
    }
    // E.g. sizes 2, 0 and 5 give 7 MiB, so m_totalBytes is 7340032.
    m_bytesWritten = 0;
    m_totalBytes = totalMiB * kMiB;
    // All pieces are empty: the run ends here, reporting each one under kNoDataCode.
    if (m_totalBytes == 0)
        return NotifyFinished();
    // Fisheye data is written for every task before any fetch, including tasks whose pieces are
    // all disabled.
    for (const SExportTask& task : *tasks)
        WriteFishEye(task);
    // The first piece starts within this call; later ones come through the queued signal.
    OnBackupOneTask();
}

void CBackupController::WriteFishEye(const SExportTask& task)
{
    // Needs the concrete CCameraAgent for host, port and calibration; the path uses the camera's
    // own host and port, not a server folder.
    auto* camera = dynamic_cast<CCameraAgent*>(m_devices->GetDeviceAgent(task.serverId, task.deviceId));
    if (camera == nullptr)
        return;
    const QString path = QString::fromStdString(m_backupFolder) + QDir::separator() +
                         QString::fromStdString(camera->GetHostAddress()) + "." + QString::number(camera->GetPort()) +
                         "/" + kFishEyeFileName;
    AppendFishEyeBlock(path, task.serverId, task.deviceId, camera->GetDisplayName().toStdString(),
                       camera->GetFisheyeCalibrationAll());
}

void CBackupController::OnBackupOneTask()
{
    int next = m_current + 1;
    // Disabled pieces, those without data, are passed over.
    while (next < m_entries.size() && !m_entries[next].enabled)
        ++next;
    if (next >= m_entries.size()) {
        // Data callbacks never report more than 99, so this finish call is what marks completion.
        if (m_backuper != nullptr)
            m_backuper->Stop();
        NotifyFinished();
        return;
    }
    m_current = next;
    const SBackupEntry& entry = m_entries[m_current];
    const quint64 serving = entry.failoverServerId != 0 ? entry.failoverServerId : entry.serverId;
    // A server that failed earlier is not tried again; the piece is marked failed at once.
    if (m_failedServers.contains(serving))
        return SkipWithError(serving);
    // Looks up the original and the serving server separately, each with the management server
    // that owns it.
    IRecordingServerAgent* recording = m_devices->GetRecordingServerAgent(entry.serverId);
    IRecordingServerAgent* servingAgent = m_devices->GetRecordingServerAgent(serving);
    IManagementServerAgent* owner = m_devices->GetOwningManagementServerAgent(entry.serverId);
    IManagementServerAgent* servingOwner = m_devices->GetOwningManagementServerAgent(serving);
    // The folder of this piece's recording server, also for the error text
    // of a piece that cannot be fetched.
    if (IServerAgent* server = ServerOf(recording))
        m_serverFolder = FolderOf(server);
    // Both servers must be known and owned by the same management server, the serving one must be
    // reachable, and a backuper must exist.
    if (recording == nullptr || servingAgent == nullptr || owner == nullptr || servingOwner == nullptr ||
        owner != servingOwner || !Reachable(servingAgent) || m_backuper == nullptr)
        return SkipWithError(serving);
    // Stops any earlier fetch before starting this one.
    m_backuper->Stop();
    IServerAgent* server = ServerOf(servingAgent);
    SConnectSessionInfo record;
    record.Clear();
    record.SetHostAddress(server->GetHostAddress());
    record.SetUserName(server->GetUserName());
    record.SetPassword(server->GetPassword());
    record.port = server->GetPort();
    // The copy is bounded by the field's size and by kCredentialLimit.
    SConnectSessionInfo::CopyText(record.backupText, sizeof record.backupText, entry.taskText,
                                  SConnectSessionInfo::kCredentialLimit);
    record.deviceId = entry.deviceId;
    record.originalServerId = entry.serverId;
    record.targetServerId = serving;
    const int kind = owner->GetServerKind();
    // For a JQD owner, both ids become the serving agent's host server id when that agent is a JQD
    // agent.
    if (kind == IManagementServerAgent::ServerKindJQD) {
        if (auto* jqd = dynamic_cast<CRecordingServerAgentJQD*>(servingAgent)) {
            record.originalServerId = jqd->GetHostServerId();
            record.targetServerId = jqd->GetHostServerId();
        }
    }
    record.sessionId = static_cast<int32_t>(owner->GetSessionId());
    // OneX gives 0, JQD gives 3, and every other kind gives 1.
    record.connectKind = kind == IManagementServerAgent::ServerKindOneX ? 0
                         : kind == IManagementServerAgent::ServerKindJQD ? 3
                                                                          : 1;
    record.sessionType = kEngineSessionVideo;
    // Cleared before the fetch so that its callbacks are handled.
    m_fetchFailed = false;
    // this is the context handed back to OnBackupData; a refused start skips the piece.
    if (!m_backuper->Backup(&record, entry.start, entry.end, &OnBackupData, this))
        SkipWithError(serving);
}

void CBackupController::SkipWithError(quint64 servingServer)
{
    // Every later piece on this server is then skipped without a fetch.
    m_failedServers.insert(servingServer, true);
    QString host;
    if (m_current >= 0 && m_current < m_entries.size()) {
        host = ServerFolderName(m_entries[m_current]);
        // Drops the port, so cam-a.8000 becomes cam-a; a name without a dot stays whole, since
        // left(-1) returns the entire string.
        host = host.left(host.lastIndexOf('.'));
    }
    // Code 0, unlike kNoDataCode, marks a fetch failure.
    emit BackupErrorOccurred(0, host);
    emit BackupOneMoreTask();
}

QString CBackupController::ServerFolderName(const SBackupEntry& entry) const
{
    // A failover piece goes to its failover server's folder; any other piece uses the recording
    // server folder set in OnBackupOneTask.
    if (entry.failoverServerId != 0 && m_devices != nullptr) {
        if (IServerAgent* server = ServerOf(m_devices->GetRecordingServerAgent(entry.failoverServerId)))
            return FolderOf(server);
    }
    return m_serverFolder;
}

void CBackupController::OnBackupData(int kind, const char* data, int length, void* context)
{
    // Static entry point for the engine; context must be the controller passed to Backup.
    static_cast<CBackupController*>(context)->HandleBackupData(kind, data, length);
}

void CBackupController::HandleBackupData(int kind, const char* data, int length)
{
    // Callbacks with no current piece, or after this fetch has failed, are dropped.
    if (m_current < 0 || m_current >= m_entries.size() || m_fetchFailed)
        return;
    const SBackupEntry& entry = m_entries[m_current];
    switch (kind) {
    case BackupKind::kNothing:
        return;
    case BackupKind::kEnd:
        // The end of a fetch closes the file and queues the next piece without marking a failure.
        m_output.close();
        emit BackupOneMoreTask();
        return;
    case BackupKind::kData: {
        if (data == nullptr || length <= 0)
            return;
        m_output.write(data, length);
        m_bytesWritten += length;
        // E.g. 5 MiB written of 10 MiB gives 50; the cap at 99 also holds when more data arrives
        // than was measured.
        const qint64 percent = m_totalBytes > 0 ? m_bytesWritten * 100 / m_totalBytes : 0;
        NotifyProgress(static_cast<int>(std::min<qint64>(percent, 99)));
        return;
    }
    case BackupKind::kFileName: {
        // The name need not be null-terminated: strnlen stops at length, and a negative length
        // gives an empty name, which is rejected.
        const std::string name = data != nullptr ? std::string(data, ::strnlen(data, size_t(std::max(length, 0))))
                                                 : std::string();
        if (IsPlainFileName(name)) {
            const QString folder =
                QString::fromStdString(m_backupFolder) + QDir::separator() + ServerFolderName(entry);
            QDir().mkpath(folder);
            // A fetch may send several names; each one closes the last file and opens the next.
            m_output.close();
            m_output.setFileName(folder + QDir::separator() + QString::fromStdString(name));
            // Truncate overwrites a file of the same name from an earlier run.
            if (m_output.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return;
        }
        // A name that would leave the server folder, or a file that cannot
        // be written: the piece fails like an engine error.
        m_output.close();
        break;
    }
    default:
        // Any unknown kind fails the fetch too.
        break;
    }
    // The rest of this fetch is dropped: the next piece starts once.
    m_fetchFailed = true;
    // The same steps as SkipWithError, plus the fetch-failed flag set just above.
    const quint64 serving = entry.failoverServerId != 0 ? entry.failoverServerId : entry.serverId;
    m_failedServers.insert(serving, true);
    QString host = ServerFolderName(entry);
    emit BackupErrorOccurred(0, host.left(host.lastIndexOf('.')));
    emit BackupOneMoreTask();
}

void CBackupController::OnBackupErrorOccurred(int code, QString text)
{
    if (m_current < 0 || m_current >= m_entries.size())
        return;
    // Overwrites any earlier error recorded on the current piece.
    m_entries[m_current].failed = true;
    m_entries[m_current].errorText = text;
    m_entries[m_current].errorCode = code;
}

void CBackupController::NotifyProgress(int percent)
{
    for (IBackupObserver* observer : m_observers)
        observer->OnBackupProgress(percent);
}

void CBackupController::NotifyFinished()
{
    // E.g. two empty pieces and one failed fetch give {0: [host], 1: [two unit_camera texts]}. The
    // map is local, so the pointer is valid only during each observer's call.
    std::map<int, std::vector<std::string>> failures;
    for (const SBackupEntry& entry : m_entries) {
        if (entry.failed)
            failures[entry.errorCode].push_back(entry.errorText.toStdString());
    }
    for (IBackupObserver* observer : m_observers)
        observer->OnBackupFinished(&failures);
}

void CBackupController::StopBackup()
{
    // Only stops the engine; entries and observers are untouched, and no finish is sent from here.
    if (m_backuper != nullptr)
        m_backuper->Stop();
}

void CBackupController::SetBackupFolder(const std::string& folder)
{
    // Read by WriteFishEye during StartBackup and for each file name, so it has to be set before
    // StartBackup.
    m_backupFolder = folder;
}

int CBackupController::QueryBackupSize(qulonglong server, qulonglong device, time64_t start, time64_t end,
                                       qint64* size)
{
    const std::vector<SFailoverPeriod> periods =
        m_failoverPeriods ? m_failoverPeriods(server, start, end) : std::vector<SFailoverPeriod>{};
    int answer = kResultAnswered;
    // Pieces get no task text, and serverId stays the given server for every query.
    for (const SBackupEntry& piece : SplitAtFailover(periods, server, device, start, end, {})) {
        const quint64 serving = piece.failoverServerId != 0 ? piece.failoverServerId : piece.serverId;
        IRecordingServerAgent* agent = m_devices != nullptr ? m_devices->GetRecordingServerAgent(serving) : nullptr;
        if (agent == nullptr || !Reachable(agent))
            return 0;
        int result = kResultAnswered;
        const quint64 bytes = agent->QueryBackupDataSize({server, device}, piece.start, piece.end, result);
        // Adds to *size without resetting it, so the caller has to start it at 0.
        if (size != nullptr)
            *size += static_cast<qint64>(bytes);
        // The last piece with another result decides the answer.
        if (result != kResultAnswered)
            answer = result;
    }
    return answer;
}
