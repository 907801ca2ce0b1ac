// xaagentctl export --host H --port P --user U [--password PW] --server S
//   --device D --from ISO --to ISO --format N --out PATH
// The camera D of recording server S (at H:P, reached over XASP with U and
// the password) is exported from --from to --to into PATH with the format's
// extension. Each job's outcome is printed as one JSON line:
//   {"job":"<name>","status":0,"file":"<path>"}
#include "ExportCommand.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <condition_variable>
#include <iostream>
#include <mutex>

#include "agent/devices/CameraAgent.h"
#include "agent/export/ExportController.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"
#include "CameraRangeCommand.h"
#include "ExitCodes.h"

namespace {

const char* const kExportUsage =
    "usage: xaagentctl export --host H --port P --user U --server S --device D --from ISO --to ISO\n"
    "                         --format N --out PATH  (password from --password or XAAGENTCTL_PASSWORD)\n";
// Ten minutes for the whole export to report its end; past that the run cancels the export and
// exits with 2.
constexpr int kWaitSeconds = 600;

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kExportUsage;
    return kExitUsage;
}

// Answers the controller's segment query with a single segment that spans the asked start to end
// on this run's one server and device. The two quint64 arguments are ignored, so the whole range
// goes out as one piece.
std::vector<SExportSegment> WholeRange(void* context, quint64, quint64, time64_t start, time64_t end)
{
    const auto* devices = static_cast<const CCameraRangeDevices*>(context);
    return {{devices->serverId, devices->serverId, devices->deviceId, start, end, 0}};
}

// Observer that only turns the controller's finished call into a flag the main thread can wait on;
// progress, failure, metadata and info calls are dropped.
class EndWaiter : public IExportObserver {
public:
    bool Wait()
    {
        std::unique_lock lock(m_lock);
        // The predicate catches a finish that arrived before the wait began and rides out spurious
        // wakeups; false means the ten minutes ran out.
        return m_changed.wait_for(lock, std::chrono::seconds(kWaitSeconds), [&] { return m_finished; });
    }
    void OnExportProgress(int) override {}
    void OnExportFailures(std::map<int, std::list<SExportTask>>*) override {}
    void OnExportFinished() override
    {
        const std::lock_guard lock(m_lock);
        m_finished = true;
        m_changed.notify_all();
    }
    void OnMetadataRecord(time64_t, SysUtils::RefcntPointer, int, int, int, IPBPlayer::frameInfo,
                          SMetadataExportContext*) override
    {
    }
    void OnExportInfo(SExportTask*, int, int, int, int, int) override {}

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_finished = false;
};

} // namespace

int RunExport(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args,
                     {"--host", "--port", "--user", "--password", "--server", "--device", "--from", "--to",
                      "--format", "--out"},
                     options, problem))
        return Usage(problem);
    SCameraRangeOptions range;
    // ReadCameraRange fills host, port, credentials, server, device and the time range, so only
    // the format and the output path are checked here.
    if (!ReadCameraRange(options, range, problem))
        return Usage(problem);
    for (const char* required : {"--format", "--out"}) {
        if (options.count(required) == 0)
            return Usage(std::string("missing ") + required);
    }
    int format = 0;
    // Formats 0 through 4 are accepted; the job's format later picks the extension of the file
    // name printed for it.
    if (!ReadNumber(options["--format"], 0, 4, format))
        return Usage("bad --format");
    const unsigned long long server = range.server;
    const unsigned long long device = range.device;

    CRecordingServerAgentXaProtocol recording;
    recording.SetConnection(range.host, range.port, server, server);
    recording.SetCredentials(range.user, range.password);
    recording.SetConnectStatus(IServerAgent::Connected);
    CCameraAgent camera(nullptr);
    camera.SetConnection(range.host, range.port, server, server);
    camera.SetCredentials(range.user, range.password);
    camera.SetDeviceId(device);
    // The controller reaches both agents only through these pointers, so the agents and this
    // record are declared before the controller's block and outlive it.
    CCameraRangeDevices devices;
    devices.serverId = server;
    devices.deviceId = device;
    devices.recording = &recording;
    devices.camera = &camera;

    EndWaiter waiter;
    QList<SExportTask> jobs;
    {
        // The controller lives only in this block, so it is destroyed before the agents and the
        // waiter it points to, on the timeout return as well.
        CExportController controller(&devices, SExportEngineFunctions::FromEngineLibrary());
        controller.SetCenterCallbackA(&WholeRange, &devices);
        controller.SetCenterCallbackB(&WholeRange, &devices);
        controller.AddObserver(&waiter);
        SExportTask request;
        request.serverId = server;
        request.deviceId = device;
        request.start = range.from;
        request.end = range.to;
        request.format = format;
        request.outputPath = QString::fromStdString(options["--out"]);
        request.name = QFileInfo(request.outputPath).fileName();
        const std::vector<SExportTask> requests = {request};
        // StartExport gets the address of requests, which stays alive until the block ends.
        controller.StartExport(&requests);
        if (!waiter.Wait()) {
            controller.CancelExport();
            std::cerr << "xaagentctl: the export did not end\n";
            return kExitNoAnswer;
        }
        // The jobs are copied out while the controller still exists.
        jobs = controller.Jobs();
    }
    std::cout << "\n";
    // An empty job list counts as a failure, so a run that produced no job exits with 1.
    bool allDone = !jobs.isEmpty();
    for (const SExportTask& job : jobs) {
        QJsonObject line{{"job", job.name},
                         {"status", job.status},
                         {"file", FileNameWithExtension(job.outputPath, job.format)}};
        std::cout << QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() << "\n";
        allDone = allDone && job.status == 0;
    }
    return allDone ? kExitOk : kExitFailed;
}
