// The export controller against a device manager with real server and
// camera agents and a scripted exporter: jobs cut at the resolvers'
// segments with their suffixes, the item each job hands the exporter,
// progress, the final report, the deletion of a failed job's file, refused
// access, metadata jobs that end before any exporter, cancellation.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "agent/devices/CameraAgent.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"
#include "tests/agent/export/ScriptedExporter.h"

namespace export_controller_test {
namespace {

using xatest::ScriptedExporter;

// Ids the fixture puts in the device manager's maps; a segment's serving server is looked up by
// these ids.
constexpr quint64 kOwnServer = 10;
constexpr quint64 kFailoverServer = 20;
// This id is in no map, so a segment served by it gets a null server agent, and the job ends with
// status 6.
constexpr quint64 kUnknownServer = 30;
constexpr quint64 kCamera = 5;
// One second in time64_t ticks; kStart is 1000 seconds in, and every default request covers the 60
// s after it.
constexpr time64_t kSecond = 10000000;
constexpr time64_t kStart = 1000 * kSecond;

// The lookups the controller makes, answered from the test's agents.
class ExportDevices : public CDeviceManager {
public:
    // Server agents are keyed by id and device agents by (server, device) pair; an id absent from
    // a map yields nullptr.
    std::map<quint64, IRecordingServerAgent*> recording;
    std::map<std::pair<quint64, quint64>, IDeviceAgent*> devices;
    // Every access check returns this flag, so a test refuses access by clearing it.
    bool granted = true;
    // Each check's (server, target) pair, in call order.
    std::vector<std::pair<quint64, quint64>> accessChecks;

    IRecordingServerAgent* GetRecordingServerAgent(quint64 serverId) override
    {
        const auto it = recording.find(serverId);
        return it != recording.end() ? it->second : nullptr;
    }
    IDeviceAgent* GetDeviceAgent(quint64 serverId, quint64 deviceId) override
    {
        const auto it = devices.find({serverId, deviceId});
        return it != devices.end() ? it->second : nullptr;
    }
    // The test fails if the controller asks with any kind or right other than the two values
    // checked below.
    bool HasAccessRight(int kind, int right, quint64 serverId, quint64 targetId) override
    {
        EXPECT_EQ(kind, 13);
        EXPECT_EQ(right, 206);
        accessChecks.emplace_back(serverId, targetId);
        return granted;
    }
};

// What the observers hear; waits for the end of an export.
class Observer : public IExportObserver {
public:
    std::vector<int> Progress()
    {
        const std::lock_guard lock(m_lock);
        return m_progress;
    }
    std::map<int, std::list<SExportTask>> Failures()
    {
        const std::lock_guard lock(m_lock);
        return m_failures;
    }
    int FailureReports()
    {
        const std::lock_guard lock(m_lock);
        return m_failureReports;
    }
    // Counts every finish this observer has seen, so a test that exports more than once waits for
    // its earlier total plus one; returns false after 30 s.
    bool WaitFinished(int count = 1)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_finished >= count; });
    }
    std::vector<std::string> Events()
    {
        const std::lock_guard lock(m_lock);
        return m_events;
    }
    int Finished()
    {
        const std::lock_guard lock(m_lock);
        return m_finished;
    }

    void OnExportProgress(int percent) override
    {
        const std::lock_guard lock(m_lock);
        m_progress.push_back(percent);
    }
    // Keeps a copy of the latest report only; m_failureReports tells how many reports arrived, and
    // m_events records whether the report came before the finish.
    void OnExportFailures(std::map<int, std::list<SExportTask>>* failures) override
    {
        const std::lock_guard lock(m_lock);
        m_events.push_back("failures");
        m_failures = *failures;
        ++m_failureReports;
    }
    void OnExportFinished() override
    {
        const std::lock_guard lock(m_lock);
        m_events.push_back("finished");
        ++m_finished;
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
    std::vector<int> m_progress;
    std::map<int, std::list<SExportTask>> m_failures;
    std::vector<std::string> m_events;
    int m_failureReports = 0;
    int m_finished = 0;
};

// The failover resolver answers the test's segments for any range; the
// switch resolver cuts every failover segment into `switchPieces` equal
// pieces with profiles 1, 2, ...
struct Resolvers {
    std::vector<SExportSegment> failover;
    int switchPieces = 1;

    // Returns the test's segments for any range, so a request is cut exactly at the boundaries the
    // test lists; the controller must ask with device id 0.
    static std::vector<SExportSegment> Failover(void* context, quint64, quint64 deviceId, time64_t, time64_t)
    {
        EXPECT_EQ(deviceId, 0u);
        return static_cast<Resolvers*>(context)->failover;
    }
    static std::vector<SExportSegment> Switch(void* context, quint64 serverId, quint64 deviceId, time64_t start,
                                              time64_t end)
    {
        const int pieces = static_cast<Resolvers*>(context)->switchPieces;
        std::vector<SExportSegment> segments;
        // Example: a 60 s range cut into 2 pieces gives a 30 s step, with [0, 30) at profile 1 and
        // [30, 60) at profile 2; the last piece ends at `end`, so no remainder of the division is
        // lost.
        const time64_t step = (end - start) / pieces;
        for (int i = 0; i < pieces; ++i)
            segments.push_back({serverId, serverId, deviceId, start + i * step,
                                i + 1 == pieces ? end : start + (i + 1) * step, i + 1});
        return segments;
    }
};

class ExportControllerTest : public ::testing::Test {
protected:
    // The two server agents get different hosts, ports and credentials, so the item test can tell
    // whose session a job got; the camera shares the own server's connection.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        own.SetConnection("10.0.0.10", 9010, kOwnServer, kOwnServer);
        own.SetCredentials("own-user", "own-secret");
        own.SetConnectStatus(IServerAgent::Connected);
        failover.SetConnection("10.0.0.20", 9020, kFailoverServer, kFailoverServer);
        failover.SetCredentials("fo-user", "fo-secret");
        failover.SetConnectStatus(IServerAgent::Connected);
        camera.SetConnection("10.0.0.10", 9010, kOwnServer, kOwnServer);
        camera.SetCredentials("own-user", "own-secret");
        camera.SetDeviceId(kCamera);
        camera.SetDisplayName("Gate camera");
        devices.recording = {{kOwnServer, &own}, {kFailoverServer, &failover}};
        devices.devices = {{{kOwnServer, kCamera}, &camera}};
        // Default: one segment covering the whole default request on the own server, which yields
        // one job.
        resolvers.failover = {{kOwnServer, kOwnServer, kCamera, kStart, kStart + 60 * kSecond, 0}};
        // The controller gets the scripted exporter's functions, so no real engine runs; the
        // resolvers must be set before any StartExport.
        controller = std::make_unique<CExportController>(&devices, ScriptedExporter::Functions());
        controller->SetCenterCallbackA(&Resolvers::Failover, &resolvers);
        controller->SetCenterCallbackB(&Resolvers::Switch, &resolvers);
        controller->AddObserver(&observer);
    }
    void TearDown() override
    {
        // Ends the controller before the agents, observer and folder it points to.
        controller.reset();
    }

    // The output path has no suffix or extension; the controller adds "_000"-style numbers per
    // job, and the file's extension depends on the format.
    SExportTask Request(int format = 1, const QString& name = "gate") const
    {
        SExportTask task;
        task.serverId = kOwnServer;
        task.deviceId = kCamera;
        task.start = kStart;
        task.end = kStart + 60 * kSecond;
        task.name = name;
        task.outputPath = folder.filePath(name);
        task.format = format;
        task.text = "case 17";
        return task;
    }

    // Returns at once; the caller must wait on the observer itself.
    void Start(const std::vector<SExportTask>& requests)
    {
        controller->StartExport(&requests);
    }
    // Runs the requests and waits for the end of the export.
    QList<SExportTask> Run(const std::vector<SExportTask>& requests)
    {
        controller->StartExport(&requests);
        // The default count of 1 fits only the first export on this fixture's observer.
        EXPECT_TRUE(observer.WaitFinished());
        return controller->Jobs();
    }

    QTemporaryDir folder;
    CRecordingServerAgentXaProtocol own;
    CRecordingServerAgentXaProtocol failover;
    CCameraAgent camera{nullptr};
    ExportDevices devices;
    Resolvers resolvers;
    ScriptedExporter exporter;
    Observer observer;
    std::unique_ptr<CExportController> controller;
};

TEST_F(ExportControllerTest, RequestsAreCutAtFailoverAndSwitchSegments)
{
    struct Case {
        const char* what;
        std::vector<SExportSegment> failover;
        int switchPieces;
        std::vector<std::pair<std::string, quint64>> jobs; // name, serving server
        std::vector<int> profiles;
    };
    const time64_t mid = kStart + 30 * kSecond;
    const time64_t end = kStart + 60 * kSecond;
    const std::vector<Case> cases = {
        {"one known segment still gets a suffix", {{kOwnServer, kOwnServer, kCamera, kStart, end, 0}}, 1,
         {{"gate_000", kOwnServer}}, {1}},
        {"own server then failover server",
         {{kOwnServer, kOwnServer, kCamera, kStart, mid, 0}, {kOwnServer, kFailoverServer, kCamera, mid, end, 0}}, 1,
         {{"gate_000", kOwnServer}, {"gate_001", kFailoverServer}}, {1, 1}},
        {"an unknown serving server gets no suffix and uses no number",
         {{kOwnServer, kUnknownServer, kCamera, kStart, mid, 0}, {kOwnServer, kOwnServer, kCamera, mid, end, 0}}, 1,
         {{"gate", kUnknownServer}, {"gate_000", kOwnServer}}, {1, 1}},
        {"switch pieces inside each segment", {{kOwnServer, kOwnServer, kCamera, kStart, end, 0}}, 2,
         {{"gate_000", kOwnServer}, {"gate_001", kOwnServer}}, {1, 2}},
    };
    // The cases share one fixture, so each case waits for one more finish than were seen before
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resolvers.failover = c.failover;
        resolvers.switchPieces = c.switchPieces;
        const int before = observer.Finished();
        Start({Request()});
        ASSERT_TRUE(observer.WaitFinished(before + 1));
        const QList<SExportTask> jobs = controller->Jobs();
        ASSERT_EQ(jobs.size(), qsizetype(c.jobs.size()));
        // Each job must start where the previous one ended, and the last must end at the request's
        // end, so the jobs tile the range with no gap.
        time64_t cursor = kStart;
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(jobs[i].name.toStdString(), c.jobs[size_t(i)].first);
            EXPECT_EQ(jobs[i].outputPath, folder.filePath(QString::fromStdString(c.jobs[size_t(i)].first)));
            EXPECT_EQ(jobs[i].servingServerId, c.jobs[size_t(i)].second);
            EXPECT_EQ(jobs[i].profile, c.profiles[size_t(i)]);
            EXPECT_EQ(jobs[i].start, cursor);
            cursor = jobs[i].end;
            EXPECT_TRUE(jobs[i].finished);
            // A serving server the device manager does not know fails the job.
            EXPECT_EQ(jobs[i].status, jobs[i].servingServerId == kUnknownServer ? 6 : 0);
        }
        EXPECT_EQ(cursor, end);
    }
}

// Of the two jobs, the first segment is served by the own server and the second by the failover
// server.
TEST_F(ExportControllerTest, TheItemCarriesTheDeviceSessionAtTheServingServer)
{
    const time64_t mid = kStart + 30 * kSecond;
    resolvers.failover = {{kOwnServer, kOwnServer, kCamera, kStart, mid, 0},
                          {kOwnServer, kFailoverServer, kCamera, mid, kStart + 60 * kSecond, 0}};
    SExportTask request = Request(4);
    // With itemFlag false, the item is expected to carry noItemFlag 1.
    request.itemFlag = false;
    const QList<SExportTask> jobs = Run({request});
    ASSERT_EQ(jobs.size(), 2);
    const std::vector<SExportItem> items = exporter.Items();
    ASSERT_EQ(items.size(), 2u);
    struct Expected {
        const char* host;
        int port;
        const char* user;
        const char* password;
        quint64 target;
    };
    const Expected expected[] = {{"10.0.0.10", 9010, "own-user", "own-secret", kOwnServer},
                                 {"10.0.0.20", 9020, "fo-user", "fo-secret", kFailoverServer}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const SExportItem& item = items[i];
        EXPECT_EQ(item.session.HostAddress(), expected[i].host);
        EXPECT_EQ(item.session.port, expected[i].port);
        EXPECT_EQ(item.session.UserName(), expected[i].user);
        EXPECT_EQ(item.session.Password(), expected[i].password);
        // The session targets the serving server, while originalServerId stays the camera's own
        // server.
        EXPECT_EQ(item.session.targetServerId, expected[i].target);
        EXPECT_EQ(item.session.originalServerId, kOwnServer);
        EXPECT_EQ(item.session.deviceId, kCamera);
        EXPECT_EQ(item.session.sessionType, kEngineSessionVideo);
        EXPECT_EQ(item.session.streamProfile, 1);
        EXPECT_EQ(item.format, 4);
        EXPECT_EQ(item.formatFlag, 1);
        EXPECT_EQ(item.noItemFlag, 1);
        EXPECT_EQ(item.start, jobs[qsizetype(i)].start);
        EXPECT_EQ(item.end, jobs[qsizetype(i)].end);
        EXPECT_EQ(item.jobIndex, int(i));
        EXPECT_EQ(std::string(item.outputPath), jobs[qsizetype(i)].outputPath.toStdString());
        EXPECT_STREQ(item.cameraName, "Gate camera");
        EXPECT_STREQ(item.text, "case 17");
    }
    // Access is checked once per job, and each check is against the request's own server and
    // camera, never the serving failover server.
    EXPECT_EQ(devices.accessChecks, (std::vector<std::pair<quint64, quint64>>{{kOwnServer, kCamera},
                                                                               {kOwnServer, kCamera}}));
}

TEST_F(ExportControllerTest, ProgressCountsJobsBeforeTheCurrentOne)
{
    const QList<SExportTask> jobs = Run({Request(1, "a"), Request(1, "b"), Request(1, "c"), Request(1, "d")});
    ASSERT_EQ(jobs.size(), 4);
    // (50 + index * 100) / 4 for each job in turn.
    EXPECT_EQ(observer.Progress(), (std::vector<int>{12, 37, 62, 87}));
    EXPECT_EQ(observer.FailureReports(), 0);
}

TEST_F(ExportControllerTest, AFailedJobLosesItsFileAndIsReportedByKind)
{
    struct Case {
        int format;
        const char* extension;
    };
    // Each format is paired with the extension its file is expected to get; format 3 is expected
    // to add none.
    for (const Case& c : {Case{1, ".avi"}, Case{0, ".asf"}, Case{4, ".mov"}, Case{3, ""}}) {
        SCOPED_TRACE(c.format);
        // Job i is expected to end with the status keyed by i; job 0 has no entry and is expected
        // to end with 0.
        exporter.statusOfJob = {{1, 6}, {2, 12}, {3, 13}, {4, 7}};
        const int before = observer.Finished();
        Start({Request(c.format, "j0"), Request(c.format, "j1"),
                                                              Request(c.format, "j2"), Request(c.format, "j3"),
                                                              Request(c.format, "j4")});
        ASSERT_TRUE(observer.WaitFinished(before + 1));
        const QList<SExportTask> jobs = controller->Jobs();
        ASSERT_EQ(jobs.size(), 5);
        const int statuses[] = {0, 6, 12, 13, 7};
        for (int i = 0; i < 5; ++i) {
            const QString file = jobs[i].outputPath + c.extension;
            EXPECT_EQ(jobs[i].status, statuses[i]);
            // Only jobs ending with 0 or 7 keep their file; the other failed jobs have it deleted.
            EXPECT_EQ(QFile::exists(file), statuses[i] == 0 || statuses[i] == 7) << file.toStdString();
            EXPECT_EQ(jobs[i].done, statuses[i] == 0 || statuses[i] == 7);
            EXPECT_EQ(jobs[i].skipped, statuses[i] == 7);
            QFile::remove(file);
        }
        const auto failures = observer.Failures();
        std::map<int, std::vector<std::string>> names;
        for (const auto& [kind, list] : failures)
            for (const SExportTask& job : list)
                names[kind].push_back(job.name.toStdString());
        // Failures are grouped by kind: statuses 6 and 7 both fall under kind 1, status 13 under
        // kind 4 and status 12 under kind 5, with each job named with its suffix.
        EXPECT_EQ(names, (std::map<int, std::vector<std::string>>{
                             {1, {"j1_000", "j4_000"}}, {4, {"j3_000"}}, {5, {"j2_000"}}}));
    }
}

TEST_F(ExportControllerTest, RefusedAccessSkipsEveryJobWithoutTheExporter)
{
    // With access refused, every job is expected to be skipped with status 7.
    devices.granted = false;
    const int created = ScriptedExporter::s_created;
    const QList<SExportTask> jobs = Run({Request(1, "a"), Request(1, "b")});
    ASSERT_EQ(jobs.size(), 2);
    for (const SExportTask& job : jobs) {
        EXPECT_EQ(job.status, 7);
        EXPECT_TRUE(job.skipped);
    }
    // No exporter may be created when every job is refused.
    EXPECT_EQ(ScriptedExporter::s_created, created);
    ASSERT_EQ(observer.FailureReports(), 1);
    const auto failures = observer.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.at(1).size(), 2u);
    // The failure report must come before the finish.
    EXPECT_EQ(observer.Events(), (std::vector<std::string>{"failures", "finished"}));
}

TEST_F(ExportControllerTest, MetadataJobsThatEndBeforeAnyExporter)
{
    struct Case {
        const char* what;
        int format;
        std::vector<std::pair<quint64, quint64>> sources;
        bool withVideo;
        int status;
    };
    // Formats 4 and 1 combined with metadata end with 12. Format 0 ends with 7, whether it has two
    // sources or no source and no video.
    const std::vector<Case> cases = {
        {"format 4 with metadata is not supported", 4, {{kOwnServer, kCamera}}, true, 12},
        {"format 1 with metadata is not supported", 1, {{kOwnServer, kCamera}}, true, 12},
        {"two sources without recorded data are skipped", 0, {{kOwnServer, kCamera}, {kOwnServer, 6}}, true, 7},
        {"no metadata and no video is skipped", 0, {}, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SExportTask request = Request(c.format);
        request.metadataSources = c.sources;
        request.withVideo = c.withVideo;
        const int created = ScriptedExporter::s_created;
        const int before = observer.Finished();
        Start({request});
        ASSERT_TRUE(observer.WaitFinished(before + 1));
        const QList<SExportTask> jobs = controller->Jobs();
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0].status, c.status);
        // Each case ends before any exporter is made.
        EXPECT_EQ(ScriptedExporter::s_created, created) << "no exporter was made";
    }
}

TEST_F(ExportControllerTest, WithoutAnExporterEveryJobFails)
{
    // Empty engine functions give the controller no exporter, so every job is expected to fail
    // with 6, and both jobs are reported under kind 1.
    CExportController bare(&devices, SExportEngineFunctions{});
    bare.SetCenterCallbackA(&Resolvers::Failover, &resolvers);
    bare.SetCenterCallbackB(&Resolvers::Switch, &resolvers);
    Observer local;
    bare.AddObserver(&local);
    const std::vector<SExportTask> requests = {Request(1, "a"), Request(1, "b")};
    bare.StartExport(&requests);
    ASSERT_TRUE(local.WaitFinished());
    for (const SExportTask& job : bare.Jobs())
        EXPECT_EQ(job.status, 6);
    EXPECT_EQ(local.Failures().at(1).size(), 2u);
    QStringList names;
    std::vector<QStringList> options{QStringList{"stale"}};
    // Without an exporter, the format list is emptied, and the stale entry passed in is discarded.
    bare.SetExportItems(&names, &options);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(options.empty());
}

TEST_F(ExportControllerTest, FormatsAreListedFromTheExporter)
{
    // The exporter must exist before SetExportItems, which reads the names and options from it.
    controller->CreateVideoExporter();
    QStringList names;
    std::vector<QStringList> options;
    controller->SetExportItems(&names, &options);
    EXPECT_EQ(names, (QStringList{"ASF", "AVI"}));
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0], (QStringList{"ASF option 0"}));
    EXPECT_EQ(options[1], (QStringList{"AVI option 0", "AVI option 1"}));
}

TEST_F(ExportControllerTest, CancelDeletesTheRunningJobsFileAndStopsTheWorker)
{
    // Holds the first job inside the exporter, so cancellation happens while that job is running.
    exporter.hold = true;
    const std::vector<SExportTask> requests = {Request(2, "a"), Request(2, "b")};
    controller->StartExport(&requests);
    const QString file = folder.filePath("a_000.avi");
    // Polls for up to 3000 × 10 ms = 30 s until the first job reaches the exporter.
    for (int i = 0; i < 3000 && exporter.Items().empty(); ++i)
        QThread::msleep(10);
    ASSERT_EQ(exporter.Items().size(), 1u);
    ASSERT_TRUE(QFile::exists(file));
    // Cancelling is expected to delete the running job's file, end the worker thread and skip the
    // second job.
    controller->CancelExport();
    EXPECT_TRUE(controller->wait(30000)) << "the worker ends";
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(exporter.Items().size(), 1u) << "the second job never starts";
    // A cancelled export never reports a finish to the observers.
    EXPECT_EQ(observer.Finished(), 0);
}

} // namespace
}  // namespace export_controller_test
