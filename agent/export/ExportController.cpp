/*
 * Splits each export request into jobs using two resolver callbacks, keeps the jobs in m_jobs
 * under m_jobsLock, and runs them one at a time on the QThread worker, which reads a request
 * queue. A type 1 request runs one job. EndJob marks that job finished and queues the next
 * unfinished job, or a type 2 request once none remain; type 2 sends the failure report and the
 * end notice to observers. Engine callbacks come back through static functions whose context leads
 * to the controller, and they meet in HandleVideoStatus. That method passes progress to observers
 * and sends final statuses to EndJob. Every export call releases the exporter and creates a new
 * one first.
 */
#include "agent/export/ExportController.h"

#include <dlfcn.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "agent/api/IDeviceManager.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/api/IServerAgent.h"
#include "agent/core/ClientEngineLibrary.h"
#include "agent/core/Time64.h"
#include "agent/devices/DeviceAgent.h"

namespace {

// Looks up the named symbol in the loaded library and casts it to Function. A null library or a
// missing symbol gives nullptr, which every later check treats as an absent entry.
template <typename Function>
Function EngineEntry(void* library, const char* name)
{
    return library != nullptr ? reinterpret_cast<Function>(::dlsym(library, name)) : nullptr;
}

// Copies the UTF-8 bytes of text into a fixed char field of width bytes, passing width - 1 as the
// copy limit, one byte less than the field.
void CopyUtf8(char* field, size_t width, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    SConnectSessionInfo::CopyText(field, width, std::string_view(bytes.constData(), size_t(bytes.size())), width - 1);
}

// Builds the file name from the path and the format's extension (outputPath "clip" with format 0
// gives "clip.asf") and removes that file only when it exists.
void DeleteOutput(const SExportTask& job)
{
    const QString file = FileNameWithExtension(job.outputPath, job.format);
    if (!file.isEmpty() && QFile::exists(file))
        QFile::remove(file);
}

// True only when the agent is also an IServerAgent whose status is anything but NotConnected; an
// agent of any other type counts as not connected.
bool Connected(IRecordingServerAgent* agent)
{
    auto* server = dynamic_cast<IServerAgent*>(agent);
    return server != nullptr && server->GetConnectStatus() != IServerAgent::NotConnected;
}

// Prints the split fields without zero padding, separated by " / " and " : ".
void PrintTime(FILE* out, time64_t ticks)
{
    const STime64Fields t = SplitTime64(ticks);
    std::fprintf(out, "%d / %d / %d %d : %d : %d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

} // namespace

// The player create and release entries are wrapped in lambdas only when their symbols are found,
// so a missing symbol leaves that player function empty.
SExportEngineFunctions SExportEngineFunctions::FromEngineLibrary()
{
    void* library = GetClientEngineLibrary();
    SExportEngineFunctions functions;
    functions.createVideoExporter = EngineEntry<CreateVideoExporterFunction>(library, kCreateVideoExporterExport);
    functions.releaseVideoExporter = EngineEntry<ReleaseVideoExporterFunction>(library, kReleaseVideoExporterExport);
    functions.createMetadataExporter =
        EngineEntry<CreateMetadataExporterFunction>(library, kCreateMetadataExporterExport);
    functions.releaseMetadataExporter =
        EngineEntry<ReleaseMetadataExporterFunction>(library, kReleaseMetadataExporterExport);
    const auto createPlayer = EngineEntry<CreatePlayBackPlayerFunction>(library, kCreatePlayBackPlayerExport);
    const auto releasePlayer = EngineEntry<ReleasePlayBackPlayerFunction>(library, kReleasePlayBackPlayerExport);
    if (createPlayer != nullptr)
        functions.player.create = [createPlayer] { return createPlayer(); };
    if (releasePlayer != nullptr)
        functions.player.release = [releasePlayer](IPBPlayer** player) { releasePlayer(player); };
    return functions;
}

// Format codes map to extensions: 0 to .asf, 1 and 2 to .avi, 4 to .mov. Any other code, 3
// included, leaves the path unchanged; for example ("out", 2) gives "out.avi".
QString FileNameWithExtension(const QString& path, int format)
{
    switch (format) {
    case 0:
        return path + ".asf";
    case 1:
    case 2:
        return path + ".avi";
    case 4:
        return path + ".mov";
    default:
        return path;
    }
}

// Base classes are built before members, so the base reads engine.player before m_engine moves
// engine away.
CExportController::CExportController(IDeviceManager* deviceManager, SExportEngineFunctions engine,
                                     IPlaybackController* external)
    : CPlaybackController(nullptr, engine.player, false), m_devices(deviceManager), m_external(external),
      m_engine(std::move(engine))
{
}

// Prefers the outside controller's player when that controller is a CPlaybackController and
// already has one; otherwise the player comes from EnsurePlayer.
IPBPlayer* CExportController::ExporterPlayer()
{
    if (auto* controller = dynamic_cast<CPlaybackController*>(m_external);
        controller != nullptr && controller->Player() != nullptr)
        return controller->Player();
    return EnsurePlayer();
}

// DetachAllStreams sets the stop flag and wakes the worker. The loop polls until the thread has
// left run, and only then are the exporters released, so the worker cannot be inside one.
CExportController::~CExportController()
{
    DetachAllStreams();
    while (isRunning())
        wait(100);
    ReleaseVideoExporter();
    ReleaseMetadataExporter();
}

// Resolver A is the failover resolver; StartExport makes no jobs unless both A and B are set.
void CExportController::SetCenterCallbackA(ExportSegmentResolver resolver, void* context)
{
    m_failoverResolver = resolver;
    m_failoverContext = context;
}

// Resolver B splits each failover segment at stream switches and gives each piece its profile.
void CExportController::SetCenterCallbackB(ExportSegmentResolver resolver, void* context)
{
    m_switchResolver = resolver;
    m_switchContext = context;
}

QList<SExportTask> CExportController::Jobs() const
{
    const QMutexLocker lock(&m_jobsLock);
    return m_jobs;
}

// Each request is split twice. The failover resolver (called with device 0) cuts the range into
// segments, one per serving server. The switch resolver then cuts each segment into pieces. Each
// piece becomes a job copied from its request, with the piece's range, the segment's serving
// server and the piece's profile.
void CExportController::StartExport(const std::vector<SExportTask>* requests)
{
    {
        // The queue is emptied under its mutex: a worker that is still
        // finishing a request must not see a half-cleared list.
        const QMutexLocker lock(&m_queueMutex);
        m_requests.clear();
    }
    QList<SExportTask> jobs;
    // When requests is null or either resolver is unset, jobs stays empty, but the worker is still
    // started and job 0 is still queued.
    if (requests != nullptr && m_failoverResolver != nullptr && m_switchResolver != nullptr) {
        for (const SExportTask& request : *requests) {
            int counter = 0;
            const std::vector<SExportSegment> failover =
                m_failoverResolver(m_failoverContext, request.serverId, 0, request.start, request.end);
            for (const SExportSegment& segment : failover) {
                const std::vector<SExportSegment> switches = m_switchResolver(
                    m_switchContext, request.serverId, request.deviceId, segment.start, segment.end);
                for (const SExportSegment& piece : switches) {
                    SExportTask job = request;
                    // The suffix is added only when the serving server has a recording agent.
                    // counter runs across all segments of one request, so "cam" becomes "cam_000",
                    // then "cam_001", and the output paths follow the same pattern.
                    if (m_devices != nullptr && m_devices->GetRecordingServerAgent(segment.servingServerId) != nullptr) {
                        const QString suffix = QString("_%1").arg(counter, 3, 10, QChar('0'));
                        job.name += suffix;
                        job.outputPath += suffix;
                        ++counter;
                    }
                    job.start = piece.start;
                    job.end = piece.end;
                    job.servingServerId = segment.servingServerId;
                    job.profile = piece.profile;
                    jobs.append(job);
                }
            }
        }
    }
    {
        const QMutexLocker lock(&m_jobsLock);
        m_jobs = jobs;
        // Lets SendFinalReport report once for this StartExport.
        m_reportPending = true;
    }
    // The stop flag is cleared before start so that a new run loop does not exit at once after an
    // earlier stop.
    if (!isRunning()) {
        m_stop = false;
        start(QThread::InheritPriority);
    }
    // Runs job 0 first; each later job is queued by EndJob through QueueNextJob.
    Queue(1, 0);
}

void CExportController::Queue(int type, int argument)
{
    const QMutexLocker lock(&m_queueMutex);
    // The value field stays 0, and run reads only type and argument.
    m_requests.push_back(Request{type, QVariant(argument), 0});
    m_queueCondition.wakeAll();
}

// Callers must hold m_jobsLock. Returns the lowest index whose job is not finished, or -1 when
// every job is finished or the list is empty.
int CExportController::FirstUnfinished() const
{
    for (int i = 0; i < m_jobs.size(); ++i) {
        if (!m_jobs[i].finished)
            return i;
    }
    return -1;
}

// Keeps the jobs running in a chain: the lowest unfinished job is queued next, and once none is
// left, a type 2 request queues the final report.
void CExportController::QueueNextJob()
{
    int next = -1;
    {
        const QMutexLocker lock(&m_jobsLock);
        next = FirstUnfinished();
    }
    if (next >= 0)
        Queue(1, next);
    else
        Queue(2, 0);
}

// The whole queue is swapped out under the mutex and then handled without it. That lets EndJob
// queue the next request while the current one runs. m_stop is checked before each request.
void CExportController::run()
{
    while (!m_stop) {
        std::list<Request> taken;
        {
            QMutexLocker lock(&m_queueMutex);
            while (m_requests.empty() && !m_stop)
                m_queueCondition.wait(&m_queueMutex);
            taken.swap(m_requests);
        }
        for (const Request& request : taken) {
            if (m_stop)
                break;
            if (request.type == 1)
                ExportWorker(request.argument.toInt());
            else if (request.type == 2)
                SendFinalReport();
        }
    }
}

void CExportController::DetachAllStreams()
{
    const QMutexLocker lock(&m_queueMutex);
    // Set while holding the queue mutex so the worker, waiting on the condition, cannot miss the
    // flag between its check and its wait.
    m_stop = true;
    m_queueCondition.wakeAll();
}

// An index out of range is ignored. done is true for kDone and kSkipped. Any other status removes
// the job's output file, using a copy so the removal runs outside the lock. The next job is queued
// in every case.
void CExportController::EndJob(int index, int status)
{
    SExportTask copy;
    {
        const QMutexLocker lock(&m_jobsLock);
        if (index < 0 || index >= m_jobs.size())
            return;
        SExportTask& job = m_jobs[index];
        job.status = status;
        job.finished = true;
        job.done = status == ExportStatus::kDone || status == ExportStatus::kSkipped;
        job.skipped = status == ExportStatus::kSkipped;
        copy = job;
    }
    if (status != ExportStatus::kDone && status != ExportStatus::kSkipped)
        DeleteOutput(copy);
    QueueNextJob();
}

void CExportController::ExportWorker(int index)
{
    SExportTask job;
    {
        const QMutexLocker lock(&m_jobsLock);
        // started keeps a job from running twice if its index is queued again.
        if (index < 0 || index >= m_jobs.size() || m_jobs[index].started)
            return;
        m_jobs[index].started = true;
        job = m_jobs[index];
    }
    // With no device manager, or when the device lacks the export right (kind 13, right 206), the
    // job ends as skipped.
    if (m_devices == nullptr ||
        !m_devices->HasAccessRight(kExportRightKind, kExportRight, job.serverId, job.deviceId)) {
        EndJob(index, ExportStatus::kSkipped);
        return;
    }
    // Metadata runs before video. A false result means MetadataPart already ended the job.
    if (!job.metadataSources.empty() && !MetadataPart(index))
        return;
    bool withVideo = false;
    {
        const QMutexLocker lock(&m_jobsLock);
        // Read again under the lock because MetadataPart rewrites withVideo to whether backup data
        // was found.
        withVideo = m_jobs[index].withVideo;
    }
    if (withVideo) {
        VideoPart(index);
    } else if (job.metadataSources.empty()) {
        // Nothing to export: the job ends as skipped instead of holding the
        // export until it is cancelled.
        EndJob(index, ExportStatus::kSkipped);
    }
}

// Answers false when the job ended here.
bool CExportController::MetadataPart(int index)
{
    SExportTask job;
    {
        const QMutexLocker lock(&m_jobsLock);
        job = m_jobs[index];
    }
    // Formats 1 and 4 (the ones whose video gets no info callback) are refused for metadata as
    // kNotSupported.
    if (job.format == 1 || job.format == 4) {
        EndJob(index, ExportStatus::kNotSupported);
        return false;
    }
    bool withData = false;
    for (const auto& [sourceServer, sourceDevice] : job.metadataSources) {
        SMetadataExportItem item;
        // When the source is not a CDeviceAgent, the session keeps its default values, apart from
        // sessionType set below.
        if (auto* device = dynamic_cast<CDeviceAgent*>(m_devices->GetDeviceAgent(sourceServer, sourceDevice)))
            device->FillConnectSession(item.session, kEngineSessionMetadata);
        item.start = job.start;
        item.end = job.end;
        item.session.sessionType = kEngineSessionMetadata;
        // withData is declared outside the loop. A source whose query is not made, or does not
        // answer 1000, keeps the value left by the source before it.
        if (job.withVideo) {
            if (IRecordingServerAgent* serving = m_devices->GetRecordingServerAgent(job.servingServerId)) {
                int result = 1000;
                const quint64 size =
                    serving->QueryBackupDataSize({job.serverId, job.deviceId}, job.start, job.end, result);
                if (result == 1000)
                    withData = size != 0;
            }
        }
        // With backup data, the records go to the record callback and start kMetadataLead earlier.
        // Without it, the metadata is written alone to the job's own file at 720x480, which is
        // allowed for one source only; with more sources the job is skipped.
        if (withData) {
            item.start -= kMetadataLead;
        } else {
            if (job.metadataSources.size() > 1) {
                EndJob(index, ExportStatus::kSkipped);
                return false;
            }
            item.format = job.format;
            item.option = job.option;
            CopyUtf8(item.outputPath, sizeof item.outputPath, job.outputPath);
            item.width = 720;
            item.height = 480;
        }
        SMetadataExportContext* context = nullptr;
        {
            const QMutexLocker lock(&m_jobsLock);
            m_jobs[index].withVideo = withData;
            job.withVideo = withData;
            // Contexts live in a std::list so their addresses stay fixed while more are added.
            // Each names its source so that observers can tell records apart.
            m_metadataContexts.push_back(SMetadataExportContext{this, &m_jobs[index], sourceServer, sourceDevice});
            context = &m_metadataContexts.back();
        }
        if (!ExportMetadataItem(item, &OnMetadataRecord, context, &OnMetadataStatus, this))
            HandleVideoStatus(-1, ExportStatus::kFailed, 0);
        QMutexLocker lock(&m_metadataMutex);
        // Waits up to kMetadataWaitMs (5000 ms) for NotifyMetadataExportDone before the next
        // source. On timeout it simply goes on.
        m_metadataCondition.wait(&m_metadataMutex, kMetadataWaitMs);
    }
    return true;
}

void CExportController::VideoPart(int index)
{
    SExportTask job;
    {
        const QMutexLocker lock(&m_jobsLock);
        job = m_jobs[index];
    }
    auto* device = dynamic_cast<CDeviceAgent*>(m_devices->GetDeviceAgent(job.serverId, job.deviceId));
    IRecordingServerAgent* serving = m_devices->GetRecordingServerAgent(job.servingServerId);
    // Fails the job when the device is not a CDeviceAgent, when the serving server has no agent,
    // or when that agent is not connected.
    if (device == nullptr || serving == nullptr || !Connected(serving)) {
        EndJob(index, ExportStatus::kFailed);
        return;
    }
    SExportItem item;
    device->FillConnectSession(item.session, 3);
    // The device's session, pointed at the server that serves this range,
    // so that failover pieces come from the failover server.
    if (auto* server = dynamic_cast<IServerAgent*>(serving)) {
        item.session.SetHostAddress(server->GetHostAddress());
        item.session.port = server->GetPort();
        item.session.SetUserName(server->GetUserName());
        item.session.SetPassword(server->GetPassword());
        item.session.targetServerId = job.servingServerId;
    }
    item.session.sessionType = kEngineSessionVideo;
    item.session.streamProfile = job.profile;
    item.format = job.format;
    item.option = job.option;
    item.start = job.start;
    item.end = job.end;
    // formatFlag is 1 for formats 1 and 4, the same formats that get no info callback.
    item.noItemFlag = job.itemFlag ? 0 : 1;
    item.formatFlag = (job.format == 1 || job.format == 4) ? 1 : 0;
    CopyUtf8(item.outputPath, sizeof item.outputPath, job.outputPath);
    CopyUtf8(item.cameraName, sizeof item.cameraName, device->GetDisplayName());
    item.jobIndex = index;
    const QByteArray text = QByteArray::fromStdString(job.text);
    SConnectSessionInfo::CopyText(item.text, sizeof item.text, std::string_view(text.constData(), size_t(text.size())),
                                  SExportItem::kTextLimit);

    // Logs the ids, the profile and the time range to stdout, and flushes so the line appears at
    // once.
    std::printf("(UTC) host server id : %llu / target server id : %llu / device id : %llu / profile id : %d / "
                "ExportVideo / ",
                static_cast<unsigned long long>(item.session.originalServerId),
                static_cast<unsigned long long>(item.session.targetServerId),
                static_cast<unsigned long long>(item.session.deviceId), item.session.streamProfile);
    PrintTime(stdout, job.start);
    std::printf(" ~ ");
    PrintTime(stdout, job.end);
    std::fflush(stdout);

    const bool noInfo = job.format == 1 || job.format == 4;
    // A false result, either no jobs or no exporter, ends the job as failed.
    if (!ExportVideoItem(item, noInfo ? nullptr : &OnVideoInfo, this, &OnVideoStatus, this, job.value0, job.value1))
        EndJob(index, ExportStatus::kFailed);
}

void CExportController::HandleVideoStatus(int index, int status, int value)
{
    // An index of -1 stands for the first unfinished job. An empty list, or no unfinished job,
    // ignores the status.
    int count = 0;
    {
        const QMutexLocker lock(&m_jobsLock);
        count = static_cast<int>(m_jobs.size());
        if (index < 0)
            index = FirstUnfinished();
    }
    if (count == 0 || index < 0)
        return;
    switch (status) {
    case ExportStatus::kProgress: {
        // Overall percent across jobs. For example, job 1 of 3 at 50 gives (50 + 100) / 3 = 50.
        // Statuses other than progress and the five final ones are ignored.
        const int percent = (value + index * 100) / count;
        const QReadLocker lock(&m_observerLock);
        for (IExportObserver* observer : m_observers)
            observer->OnExportProgress(percent);
        break;
    }
    case ExportStatus::kDone:
    case ExportStatus::kSkipped:
    case ExportStatus::kFailed:
    case ExportStatus::kNotSupported:
    case ExportStatus::kNoData:
        EndJob(index, status);
        break;
    default:
        break;
    }
}

void CExportController::OnVideoStatus(int jobIndex, int status, int value, int, void* context)
{
    // The context is the controller; the fourth argument is dropped.
    static_cast<CExportController*>(context)->HandleVideoStatus(jobIndex, status, value);
}

void CExportController::OnVideoInfo(int jobIndex, int a, int b, int c, int d, int e, void* context)
{
    auto* self = static_cast<CExportController*>(context);
    SExportTask* job = nullptr;
    {
        const QMutexLocker lock(&self->m_jobsLock);
        if (jobIndex < 0 || jobIndex >= self->m_jobs.size())
            return;
        job = &self->m_jobs[jobIndex];
    }
    const QReadLocker lock(&self->m_observerLock);
    for (IExportObserver* observer : self->m_observers)
        observer->OnExportInfo(job, d, e, a, b, c);
}

void CExportController::OnMetadataRecord(time64_t time, SysUtils::RefcntPointer data, int size, int a, int b,
                                         IPBPlayer::frameInfo info, void* context)
{
    // The context is this record's SMetadataExportContext; its controller field leads back to the
    // controller, and the context itself is passed on so observers know the source.
    auto* exportContext = static_cast<SMetadataExportContext*>(context);
    auto* self = static_cast<CExportController*>(exportContext->controller);
    const QReadLocker lock(&self->m_observerLock);
    for (IExportObserver* observer : self->m_observers)
        observer->OnMetadataRecord(time, data, size, a, b, info, exportContext);
}

void CExportController::OnMetadataStatus(int status, int value, void* context)
{
    auto* self = static_cast<CExportController*>(context);
    bool withVideo = false;
    {
        const QMutexLocker lock(&self->m_jobsLock);
        const int index = self->FirstUnfinished();
        if (index < 0)
            return;
        withVideo = self->m_jobs[index].withVideo;
    }
    // Statuses 4 to 7 map in order to kFailed, kSkipped, kNotSupported and kNoData (for example, 5
    // gives kSkipped). Other statuses count only when the job has no video: 1 is progress, and
    // anything else ends the job as done. When the job has video, its video export's status ends
    // it.
    if (status >= 4 && status <= 7) {
        static constexpr int kMapped[] = {ExportStatus::kFailed, ExportStatus::kSkipped, ExportStatus::kNotSupported,
                                          ExportStatus::kNoData};
        self->HandleVideoStatus(-1, kMapped[status - 4], value);
    } else if (!withVideo) {
        self->HandleVideoStatus(-1, status == 1 ? ExportStatus::kProgress : ExportStatus::kDone, value);
    }
}

void CExportController::SendFinalReport()
{
    std::map<int, std::list<SExportTask>> failures;
    {
        const QMutexLocker lock(&m_jobsLock);
        // The flag makes the report go out once for each StartExport.
        if (!m_reportPending)
            return;
        m_reportPending = false;
        for (const SExportTask& job : m_jobs) {
            // Failed and skipped jobs share one group. Done jobs and jobs never finished appear in
            // no group.
            if (job.status == ExportStatus::kFailed || job.status == ExportStatus::kSkipped)
                failures[ExportFailureKind::kFailedOrRefused].push_back(job);
            else if (job.status == ExportStatus::kNotSupported)
                failures[ExportFailureKind::kNotSupported].push_back(job);
            else if (job.status == ExportStatus::kNoData)
                failures[ExportFailureKind::kNoData].push_back(job);
        }
    }
    // The failure map is sent only when it has entries, but OnExportFinished always follows.
    if (!failures.empty()) {
        const QReadLocker lock(&m_observerLock);
        for (IExportObserver* observer : m_observers)
            observer->OnExportFailures(&failures);
    }
    const QReadLocker lock(&m_observerLock);
    for (IExportObserver* observer : m_observers)
        observer->OnExportFinished();
}

void CExportController::CreateVideoExporter()
{
    // Creates an exporter only when none exists and the entry was found; it is made over
    // ExporterPlayer.
    if (m_videoExporter == nullptr && m_engine.createVideoExporter != nullptr)
        m_videoExporter = m_engine.createVideoExporter(ExporterPlayer());
}

void CExportController::ReleaseVideoExporter()
{
    // The release entry gets the pointer's address. The pointer is cleared afterwards in any case,
    // so a missing release entry still forgets the exporter.
    if (m_videoExporter != nullptr && m_engine.releaseVideoExporter != nullptr)
        m_engine.releaseVideoExporter(&m_videoExporter);
    m_videoExporter = nullptr;
}

void CExportController::SetExportItems(QStringList* names, std::vector<QStringList>* options)
{
    if (names == nullptr || options == nullptr)
        return;
    names->clear();
    options->clear();
    if (m_videoExporter == nullptr)
        return;
    // The first call, with a null buffer, asks for the count, and the second fills the buffer.
    // filled is capped at count so the loop stays inside formats.
    const int count = m_videoExporter->GetFormats(nullptr, 0);
    if (count <= 0)
        return;
    std::vector<SExportFormatInfo> formats(static_cast<size_t>(count));
    const int filled = std::min(count, m_videoExporter->GetFormats(formats.data(), count));
    for (int i = 0; i < filled; ++i) {
        const SExportFormatInfo& format = formats[static_cast<size_t>(i)];
        // strnlen bounds the read to the field, so a name without a terminator stays inside it.
        // The option count is clamped to 0..kMaxOptions, and each option is read up to 260 bytes.
        names->append(QString::fromUtf8(format.name, qsizetype(::strnlen(format.name, sizeof format.name))));
        QStringList texts;
        const int optionCount = std::clamp(format.optionCount, 0, SExportFormatInfo::kMaxOptions);
        for (int k = 0; k < optionCount; ++k)
            texts.append(QString::fromUtf8(format.options[k], qsizetype(::strnlen(format.options[k], 260))));
        options->push_back(texts);
    }
}

bool CExportController::ExportVideoItem(SExportItem item, ExportInfoCallback info, void* infoContext,
                                        ExportStatusCallback status, void* statusContext, int, int)
{
    // Holds m_exportMutex so that CancelExport cannot release the exporter in the middle of this
    // call.
    const QMutexLocker lock(&m_exportMutex);
    {
        const QMutexLocker jobs(&m_jobsLock);
        if (m_jobs.isEmpty())
            return false;
    }
    ReleaseVideoExporter();
    CreateVideoExporter();
    if (m_videoExporter == nullptr)
        return false;
    return m_videoExporter->Export(item, info, infoContext, status, statusContext);
}

void CExportController::CreateMetadataExporter()
{
    if (m_metadataExporter == nullptr && m_engine.createMetadataExporter != nullptr)
        m_metadataExporter = m_engine.createMetadataExporter();
}

void CExportController::ReleaseMetadataExporter()
{
    if (m_metadataExporter != nullptr && m_engine.releaseMetadataExporter != nullptr)
        m_engine.releaseMetadataExporter(&m_metadataExporter);
    m_metadataExporter = nullptr;
}

bool CExportController::ExportMetadataItem(SMetadataExportItem item, MetadataExportRecordCallback record,
                                           void* recordContext, MetadataExportStatusCallback status,
                                           void* statusContext)
{
    // Unlike video export, this runs without m_exportMutex; the engine gets the address of the
    // local copy of item.
    ReleaseMetadataExporter();
    CreateMetadataExporter();
    if (m_metadataExporter == nullptr)
        return false;
    return m_metadataExporter->Export(&item, record, recordContext, status, statusContext);
}

void CExportController::CancelExport()
{
    // Both exporters are released at once. The output file is removed, and the worker stopped,
    // only when an unfinished job exists; once all jobs are finished, the worker keeps running.
    const QMutexLocker lock(&m_exportMutex);
    ReleaseVideoExporter();
    ReleaseMetadataExporter();
    SExportTask first;
    bool unfinished = false;
    {
        const QMutexLocker jobs(&m_jobsLock);
        const int index = FirstUnfinished();
        if (index >= 0) {
            unfinished = true;
            first = m_jobs[index];
        }
    }
    if (unfinished) {
        DeleteOutput(first);
        DetachAllStreams();
    }
}

void CExportController::NotifyMetadataExportDone()
{
    // Ends the wait in MetadataPart before its 5000 ms timeout.
    const QMutexLocker lock(&m_metadataMutex);
    m_metadataCondition.wakeAll();
}

void CExportController::AddObserver(IExportObserver* observer)
{
    // Null is ignored. Adding the same observer twice makes it notified twice.
    if (observer == nullptr)
        return;
    const QWriteLocker lock(&m_observerLock);
    m_observers.push_back(observer);
}

void CExportController::RemoveObserver(IExportObserver* observer)
{
    const QWriteLocker lock(&m_observerLock);
    // std::list::remove drops every entry equal to observer.
    m_observers.remove(observer);
}
