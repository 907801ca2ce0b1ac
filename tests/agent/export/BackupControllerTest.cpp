// The backup controller against real server, camera, unit and management
// agents and a scripted backuper: the pieces of a failover period, each
// fetched from its serving server into that server's folder, progress that
// stops at 99, pieces without data, engine file names that would leave the
// folder, FishEye.dat appended per start and read back into a camera, and
// the size query.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <map>

#include "agent/core/Time64.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/export/FishEyeFile.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgentXaProtocol.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"
#include "tests/agent/export/RecordedClips.h"
#include "tests/agent/export/ScriptedBackuper.h"
#include "tests/agent/support/EngineMedia.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/peers/recording/RecordingPeer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

namespace backup_controller_test {
using namespace xatest;

namespace {

// Server, camera and unit ids; the device manager below answers only for these.
constexpr quint64 kOwnServer = 10;
constexpr quint64 kFailoverServer = 20;
constexpr quint64 kCamera = 5;
constexpr quint64 kUnit = 3;
// kSecond is the number of time64_t units in a second, so the task runs from 1000 s to 1300 s on
// that scale.
constexpr time64_t kSecond = 10000000;
constexpr time64_t kStart = 1000 * kSecond;
constexpr time64_t kEnd = 1300 * kSecond;

// A recording agent whose size answers come from a table keyed by the
// piece's start (MiB; missing: 0).
class SizedRecordingAgent : public CRecordingServerAgentXaProtocol {
public:
    // Announced sizes keyed by a piece's start. A start missing from the map answers 0, which the
    // controller treats as a piece without data.
    std::map<time64_t, quint64> sizes;
    // Written to result on every call. 1000 is what the passing cases expect, and QueryBackupSize
    // passes 1023 through unchanged.
    int resultCode = 1000;

    // Ignores the server pair and the end, so pieces are told apart by their start alone.
    quint64 QueryBackupDataSize(std::pair<quint64, quint64>, time64_t start, time64_t, int& result) override
    {
        result = resultCode;
        const auto it = sizes.find(start);
        return it != sizes.end() ? it->second : 0;
    }
};

class BackupDevices : public CDeviceManager {
public:
    std::map<quint64, IRecordingServerAgent*> recording;
    IDeviceAgent* camera = nullptr;
    IDeviceUnitAgent* unit = nullptr;
    IManagementServerAgent* management = nullptr;

    // An unknown server id gives nullptr.
    IRecordingServerAgent* GetRecordingServerAgent(quint64 serverId) override
    {
        const auto it = recording.find(serverId);
        return it != recording.end() ? it->second : nullptr;
    }
    IDeviceAgent* GetDeviceAgent(quint64 serverId, quint64 deviceId) override
    {
        // Only camera kCamera on kOwnServer exists; there is no device agent for the failover
        // server.
        return serverId == kOwnServer && deviceId == kCamera ? camera : nullptr;
    }
    IDeviceUnitAgent* GetDeviceUnitAgent(quint64 serverId, quint64 unitId) override
    {
        return serverId == kOwnServer && unitId == kUnit ? unit : nullptr;
    }
    // The single management agent owns every registered server and no other.
    IManagementServerAgent* GetOwningManagementServerAgent(quint64 serverId) override
    {
        return recording.count(serverId) != 0 ? management : nullptr;
    }
};

// Records each progress value and copies each finish report; a report maps a failure code to the
// names of what failed under it.
class Observer : public IBackupObserver {
public:
    std::vector<int> progress;
    std::vector<std::map<int, std::vector<std::string>>> reports;

    void OnBackupProgress(int percent) override { progress.push_back(percent); }
    void OnBackupFinished(std::map<int, std::vector<std::string>>* failures) override
    {
        // The map is copied so the report stays readable after the call returns.
        reports.push_back(*failures);
    }
    // Runs the controller's queued work until the report count reaches `count`.
    bool WaitReports(size_t count)
    {
        // Up to 6000 rounds of 5 ms, about 30 s in all. Each round runs pending Qt events, where
        // the controller's queued work is carried out in these tests.
        for (int i = 0; i < 6000 && reports.size() < count; ++i) {
            QCoreApplication::processEvents();
            if (reports.size() < count)
                QThread::msleep(5);
        }
        // False when time ran out before enough reports arrived.
        return reports.size() >= count;
    }
};

// A default calibration plus two tied to resolutions. The same value is set on the camera and
// expected back after FishEye.dat is read.
CalibrateParameterList Calibration()
{
    CalibrateParameterList calibration;
    calibration.defaultCalibrate = "<lens a=\"1\"/>";
    calibration.specificList = {{1920, 1080, "<lens b=\"2\"/>"}, {640, 480, "<lens c=\"3\"/>"}};
    return calibration;
}

class BackupControllerTest : public ::testing::Test {
protected:
    // processEvents needs a QCoreApplication. One is made once per process and kept static, and
    // argc and argv are static too because QCoreApplication keeps a reference to them.
    static void SetUpTestSuite()
    {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "agent_export_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication application(argc, argv);
        }
    }

    void SetUp() override
    {
        // Both servers are connected. Their host and port later name their folders, for example
        // "10.0.0.10.9010".
        own.SetConnection("10.0.0.10", 9010, kOwnServer, kOwnServer);
        own.SetCredentials("own-user", "own-secret");
        own.SetConnectStatus(IServerAgent::Connected);
        failover.SetConnection("10.0.0.20", 9020, kFailoverServer, kFailoverServer);
        failover.SetCredentials("fo-user", "fo-secret");
        failover.SetConnectStatus(IServerAgent::Connected);
        camera.SetConnection("10.0.0.10", 9010, kOwnServer, kOwnServer);
        camera.SetDeviceId(kCamera);
        // The unit's and camera's display names together form the failure name "Unit A_Lobby".
        camera.SetParentId(kUnit);
        camera.SetDisplayName("Lobby");
        camera.SetFisheyeCalibration(Calibration());
        unit.SetDisplayName("Unit A");
        devices.recording = {{kOwnServer, &own}, {kFailoverServer, &failover}};
        devices.camera = &camera;
        devices.unit = &unit;
        devices.management = &management;
        // The period lambda records each server asked and returns periods as they are when asked,
        // so tests assign periods before starting. Fetching goes through the scripted backuper.
        controller = std::make_unique<CBackupController>(
            &devices, [this](quint64 server, time64_t, time64_t) { periodQueries.push_back(server); return periods; },
            ScriptedBackuper::Functions());
        controller->SetBackupFolder(folder.Path().string());
        controller->AddObserver(&observer);
    }

    // One task over the whole range, carrying the text "incident 4", which every fetch must pass
    // on.
    SExportTask Task() const
    {
        SExportTask task;
        task.serverId = kOwnServer;
        task.deviceId = kCamera;
        task.start = kStart;
        task.end = kEnd;
        task.text = "incident 4";
        return task;
    }
    void Start(const std::vector<SExportTask>& tasks) { controller->StartBackup(&tasks); }
    // The scripted backuper writes <start>.bin inside the folder of the server it fetched from.
    std::string FileIn(const std::string& server, time64_t start) const
    {
        return ReadFile(folder.File(server + "/" + std::to_string(start) + ".bin"));
    }

    // Members are destroyed in reverse order. folder goes last, and controller, declared last,
    // goes first, before the agents, devices and observer it was given.
    TempDir folder;
    SizedRecordingAgent own;
    SizedRecordingAgent failover;
    CCameraAgent camera{nullptr};
    CDeviceUnitAgent unit;
    CManagementServerAgentXaProtocol management{nullptr};
    BackupDevices devices;
    std::vector<SFailoverPeriod> periods;
    std::vector<quint64> periodQueries;
    ScriptedBackuper backuper;
    Observer observer;
    std::unique_ptr<CBackupController> controller;
};

// SplitAtFailover cuts the range at each failover period's edges. A piece outside every period has
// failover server 0, and no piece has zero length.
TEST(BackupSplit, PiecesFollowTheFailoverPeriods)
{
    struct Case {
        const char* what;
        std::vector<SFailoverPeriod> periods;
        std::vector<std::tuple<quint64, time64_t, time64_t>> pieces; // failover server, start, end
    };
    const time64_t a = kStart + 100 * kSecond;
    const time64_t b = kStart + 200 * kSecond;
    const std::vector<Case> cases = {
        {"no period: the whole range", {}, {{0, kStart, kEnd}}},
        {"a period inside: three pieces", {{kFailoverServer, 0, 0, a, b}},
         {{0, kStart, a}, {kFailoverServer, a, b}, {0, b, kEnd}}},
        {"a period from the start: no empty piece before it", {{kFailoverServer, 0, 0, kStart, b}},
         {{kFailoverServer, kStart, b}, {0, b, kEnd}}},
        {"a period to the end: none after it", {{kFailoverServer, 0, 0, a, kEnd}},
         {{0, kStart, a}, {kFailoverServer, a, kEnd}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<SBackupEntry> pieces =
            CBackupController::SplitAtFailover(c.periods, kOwnServer, kCamera, kStart, kEnd, "text");
        ASSERT_EQ(pieces.size(), qsizetype(c.pieces.size()));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // For a period from kStart+100 s to +200 s: kStart–a on the own server, a–b on the
            // failover server, then b–kEnd back on the own server.
            EXPECT_EQ(pieces[i].failoverServerId, std::get<0>(c.pieces[size_t(i)]));
            EXPECT_EQ(pieces[i].start, std::get<1>(c.pieces[size_t(i)]));
            EXPECT_EQ(pieces[i].end, std::get<2>(c.pieces[size_t(i)]));
            // Every piece keeps the task's server, device and text and starts out enabled.
            EXPECT_EQ(pieces[i].serverId, kOwnServer);
            EXPECT_EQ(pieces[i].deviceId, kCamera);
            EXPECT_EQ(pieces[i].taskText, "text");
            EXPECT_TRUE(pieces[i].enabled);
        }
    }
}

TEST_F(BackupControllerTest, AFailoverPeriodGivesThreePiecesEachFromItsServer)
{
    const time64_t a = kStart + 100 * kSecond;
    const time64_t b = kStart + 200 * kSecond;
    periods = {{kFailoverServer, 0, 0, a, b}};
    // 1 MiB is announced for each piece, looked up by its start on the server that serves it;
    // piece a is served by the failover server.
    own.sizes = {{kStart, 1}, {b, 1}};
    failover.sizes = {{a, 1}};
    Start({Task()});
    ASSERT_TRUE(observer.WaitReports(1));
    // An empty report map means that no piece failed.
    EXPECT_TRUE(observer.reports[0].empty());
    // Periods are asked for once, for the task's own server.
    EXPECT_EQ(periodQueries, std::vector<quint64>{kOwnServer});

    const auto fetches = backuper.Fetches();
    ASSERT_EQ(fetches.size(), 3u);
    const std::pair<std::string, quint64> serving[] = {
        {"10.0.0.10", kOwnServer}, {"10.0.0.20", kFailoverServer}, {"10.0.0.10", kOwnServer}};
    const time64_t starts[] = {kStart, a, b};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fetches[i].host, serving[i].first);
        EXPECT_EQ(fetches[i].targetServerId, serving[i].second);
        // The failover piece is fetched from the failover host and server id but still names the
        // own server as its original.
        EXPECT_EQ(fetches[i].originalServerId, kOwnServer);
        EXPECT_EQ(fetches[i].deviceId, kCamera);
        EXPECT_EQ(fetches[i].start, starts[i]);
        EXPECT_EQ(fetches[i].text, "incident 4");
    }
    // Each file lands in the folder named after the host and port of its serving server.
    EXPECT_EQ(FileIn("10.0.0.10.9010", kStart), ScriptedBackuper::BytesOf(kStart));
    EXPECT_EQ(FileIn("10.0.0.20.9020", a), ScriptedBackuper::BytesOf(a));
    EXPECT_EQ(FileIn("10.0.0.10.9010", b), ScriptedBackuper::BytesOf(b));
    ASSERT_FALSE(observer.progress.empty());
    for (int percent : observer.progress)
        EXPECT_LE(percent, 99);
    // Progress compares the bytes received with the 3 MiB announced, so a few bytes round down to
    // 0.
    EXPECT_EQ(observer.progress.back(), 0) << "a few bytes of three MiB";
}

TEST_F(BackupControllerTest, ProgressStopsAt99)
{
    // 1 MiB announced, three handed over: 149 % and 299 % are reported as 99.
    own.sizes = {{kStart, 1}};
    backuper.bulk = 3 * 1048576;
    Start({Task()});
    ASSERT_TRUE(observer.WaitReports(1));
    EXPECT_EQ(observer.progress, (std::vector<int>{99, 99}));
    // The cap affects only what is reported; the file still holds all 3 MiB.
    EXPECT_EQ(FileIn("10.0.0.10.9010", kStart), ScriptedBackuper::BytesOf(kStart, backuper.bulk));
}

TEST_F(BackupControllerTest, PiecesWithoutDataAreReportedAtOnceUnderCode1)
{
    const time64_t a = kStart + 100 * kSecond;
    // Neither piece's start is in a size map, so both announce 0.
    periods = {{kFailoverServer, 0, 0, a, kEnd}};
    Start({Task()});
    // Pieces without data are reported synchronously, before StartBackup returns.
    ASSERT_EQ(observer.reports.size(), 1u) << "reported before StartBackup returns";
    EXPECT_EQ(observer.reports[0],
              (std::map<int, std::vector<std::string>>{{1, {"Unit A_Lobby", "Unit A_Lobby"}}}));
    EXPECT_TRUE(backuper.Fetches().empty());
    // With nothing fetched the server folder is never created, so FishEye.dat is not written
    // either.
    EXPECT_FALSE(QDir(QString::fromStdString(folder.File("10.0.0.10.9010"))).exists()) << "no FishEye.dat";
}

TEST_F(BackupControllerTest, EngineFileNamesThatLeaveTheFolderFailThePiece)
{
    for (const std::string bad : {"../escape.bin", "/tmp/absolute.bin", "sub/dir.bin", "..", ""}) {
        SCOPED_TRACE(bad);
        const size_t before = observer.reports.size();
        // One empty name per fetch made so far, then the bad name. The bad name therefore goes to
        // the fetch this round makes, while earlier rounds keep theirs.
        backuper.names = std::vector<std::string>(backuper.Fetches().size(), "");
        backuper.names.push_back(bad);
        own.sizes = {{kStart, 1}};
        Start({Task()});
        ASSERT_TRUE(observer.WaitReports(before + 1));
        // The piece fails under code 0, named by the host of its server.
        EXPECT_EQ(observer.reports.back(), (std::map<int, std::vector<std::string>>{{0, {"10.0.0.10"}}}));
        // Nothing may appear outside the backup folder, whether beside it or at the absolute path.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.Path().parent_path().string() + "/escape.bin")));
        EXPECT_FALSE(QFile::exists("/tmp/absolute.bin"));
    }
}

TEST_F(BackupControllerTest, FishEyeBlocksAreAppendedAndReadBackIntoTheCamera)
{
    own.sizes = {{kStart, 1}};
    Start({Task()});
    ASSERT_TRUE(observer.WaitReports(1));
    Start({Task()});
    ASSERT_TRUE(observer.WaitReports(2));
    // Each run makes one fetch for its single piece.
    EXPECT_EQ(backuper.Fetches().size(), 2u) << "the second backup starts from its first piece";
    const QString path = QString::fromStdString(folder.File("10.0.0.10.9010/FishEye.dat"));
    const std::string block = FishEyeBlockText(kOwnServer, kCamera, "Lobby", Calibration());
    // Each start appends one block to FishEye.dat, so two runs leave the same block twice.
    EXPECT_EQ(ReadFile(path.toStdString()), block + block);
    // A block begins with "start", then the server id 10, the camera id 5 and the camera name.
    EXPECT_EQ(block.substr(0, 30), "start\n10\n5\nLobby\nCalibrateStar");

    CCameraAgent restored(nullptr);
    restored.SetDisplayName("Lobby");
    CCameraAgent other(nullptr);
    other.SetDisplayName("Gate");
    // The lookup gives a server's cameras, and a block is applied to the camera carrying its name.
    const int applied = LoadFishEyeCalibration(path, [&](quint64 server) {
        return server == kOwnServer ? std::vector<CCameraAgent*>{&restored, &other} : std::vector<CCameraAgent*>{};
    });
    // Two blocks, both for "Lobby".
    EXPECT_EQ(applied, 2) << "one per block";
    EXPECT_EQ(restored.GetFisheyeCalibrationAll(), Calibration());
    // "Gate" has no block and keeps an empty calibration.
    EXPECT_EQ(other.GetFisheyeCalibrationAll(), CalibrateParameterList{});
}

TEST_F(BackupControllerTest, QueryBackupSizeAddsToItsArgument)
{
    const time64_t a = kStart + 100 * kSecond;
    periods = {{kFailoverServer, 0, 0, a, kEnd}};
    own.sizes = {{kStart, 7}};
    failover.sizes = {{a, 5}};
    qint64 size = 100;
    // 7 MiB from the own piece and 5 MiB from the failover piece are added to the 100 already in
    // size, giving 112.
    EXPECT_EQ(controller->QueryBackupSize(kOwnServer, kCamera, kStart, kEnd, &size), 1000);
    EXPECT_EQ(size, 112);
    failover.resultCode = 1023;
    // A result code other than 1000 from any piece is what the query returns.
    EXPECT_EQ(controller->QueryBackupSize(kOwnServer, kCamera, kStart, kEnd, &size), 1023);
    failover.SetConnectStatus(IServerAgent::NotConnected);
    // When the failover server is not connected the query gives 0.
    EXPECT_EQ(controller->QueryBackupSize(kOwnServer, kCamera, kStart, kEnd, &size), 0);
}

TEST_F(BackupControllerTest, WithoutABackuperEveryPieceFails)
{
    own.sizes = {{kStart, 1}, {kStart + 100 * kSecond, 1}};
    periods = {};
    CBackupController bare(&devices, [](quint64, time64_t, time64_t) { return std::vector<SFailoverPeriod>{}; },
                           SBackupEngineFunctions{});
    bare.SetBackupFolder(folder.Path().string());
    Observer local;
    bare.AddObserver(&local);
    const std::vector<SExportTask> tasks = {Task()};
    bare.StartBackup(&tasks);
    ASSERT_TRUE(local.WaitReports(1));
    // The piece fails under code 0, named by its host.
    EXPECT_EQ(local.reports[0], (std::map<int, std::vector<std::string>>{{0, {"10.0.0.10"}}}));
}

// CallEngineUtility hands its arguments unchanged to the engine's utility
// object (the stand-in answers command * 1000 + value + the text's length);
// without the object it answers kNoUtilities.
TEST_F(BackupControllerTest, EngineUtilityGetsTheArgumentsUnchanged)
{
    const auto none = [](quint64, time64_t, time64_t) { return std::vector<SFailoverPeriod>{}; };
    CBackupController engine(&devices, none, SBackupEngineFunctions::FromEngineLibrary());
    struct Case {
        int command;
        const char* text;
        int value;
        int answer;
    };
    // Traced: 3·1000+7+3 = 3010; a null text counts as length 0, so −2000+5 = −1995; 1000−1+3 =
    // 1002.
    const Case cases[] = {{0, "", 0, 0}, {3, "abc", 7, 3010}, {-2, nullptr, 5, -1995}, {1, "x y", -1, 1002}};
    for (const Case& c : cases)
        EXPECT_EQ(engine.CallEngineUtility(c.command, c.text, c.value), c.answer) << c.command;
    CBackupController bare(&devices, none, SBackupEngineFunctions{});
    // Without the utility object, the controller answers kNoUtilities regardless of the arguments.
    EXPECT_EQ(bare.CallEngineUtility(3, "abc", 7), CBackupController::kNoUtilities);
}

// The recordings of the engine tests begin at 2024-01-02 03:00:00 UTC.
constexpr int64_t kRecordingUnix = 1704164400;
// The Unix seconds are scaled to time64_t units and shifted onto time64_t's base.
constexpr time64_t kRecordingStart = 116444736000000000LL + kRecordingUnix * kSecond;

// A task from 0.4 s to 3.6 s of the recordings, a failover period from 1.2 s
// to 2.0 s: three pieces, each a file in its serving server's folder with
// the pictures a player shows over the piece (the own server's H.264 has key
// pictures 0, 40 and 80; the failover server's Motion JPEG only key pictures).
TEST_F(BackupControllerTest, ThroughTheEngineEachPieceComesFromItsServerAsAReadableFile)
{
    const RecordedClip& h264 = SharedRecordedClip("h264");
    const RecordedClip& mjpeg = SharedRecordedClip("mjpeg");
    // Each server serves a different recording, so a file's codec shows which server it came from.
    XaspFakeServer ownXasp(RecordingOf(h264), RecordingOptions(kRecordingUnix));
    XaspLoginService ownLogins(ownXasp, {});
    XaspFakeServer failoverXasp(RecordingOf(mjpeg), RecordingOptions(kRecordingUnix));
    XaspLoginService failoverLogins(failoverXasp, {});
    // Loopback ports replace the made-up addresses, so the server folders are named
    // 127.0.0.1.<port>.
    own.SetConnection("127.0.0.1", ownXasp.Port(), kOwnServer, kOwnServer);
    own.SetCredentials("admin", "admin");
    failover.SetConnection("127.0.0.1", failoverXasp.Port(), kFailoverServer, kFailoverServer);
    failover.SetCredentials("admin", "admin");
    camera.SetConnection("127.0.0.1", ownXasp.Port(), kOwnServer, kOwnServer);
    // At 25 pictures a second, 0.4, 1.2, 2.0 and 3.6 s are pictures 10, 30, 50 and 90, the spans
    // checked below.
    const time64_t start = kRecordingStart + 4 * kSecond / 10;
    const time64_t a = kRecordingStart + 12 * kSecond / 10;
    const time64_t b = kRecordingStart + 20 * kSecond / 10;
    const time64_t end = kRecordingStart + 36 * kSecond / 10;
    periods = {{kFailoverServer, 0, 0, a, b}};
    own.sizes = {{start, 1}, {b, 1}};
    failover.sizes = {{a, 1}};
    const std::string ownFolder = "127.0.0.1." + std::to_string(ownXasp.Port());
    const std::string failoverFolder = "127.0.0.1." + std::to_string(failoverXasp.Port());
    {
        // The controller lives only in this block; its files are inspected after it is destroyed.
        CBackupController engine(&devices, [this](quint64, time64_t, time64_t) { return periods; },
                                 SBackupEngineFunctions::FromEngineLibrary());
        engine.SetBackupFolder(folder.Path().string());
        Observer local;
        engine.AddObserver(&local);
        SExportTask task = Task();
        task.start = start;
        task.end = end;
        const std::vector<SExportTask> tasks = {task};
        engine.StartBackup(&tasks);
        ASSERT_TRUE(local.WaitReports(1));
        EXPECT_TRUE(local.reports[0].empty());
        ASSERT_FALSE(local.progress.empty());
        // Progress never goes down and ends between 1 and 99.
        EXPECT_TRUE(std::is_sorted(local.progress.begin(), local.progress.end()));
        EXPECT_GT(local.progress.back(), 0);
        EXPECT_LT(local.progress.back(), 100);
    }
    // Engine files are named <device>_<start>.avi within their serving server's folder.
    ExpectFilesHoldTheirSpans(
        {{folder.File(ownFolder + "/5_" + std::to_string(start) + ".avi"), h264, "h264", 10, 30},
         {folder.File(failoverFolder + "/5_" + std::to_string(a) + ".avi"), mjpeg, "mjpeg", 30, 50},
         {folder.File(ownFolder + "/5_" + std::to_string(b) + ".avi"), h264, "h264", 50, 90}});
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder.File(ownFolder + "/FishEye.dat"))));
    ownLogins.Stop();
    failoverLogins.Stop();
}

// xaagentctl backup of a 2 s span of a recording served by one fake
// recording server (the recording service answers the size, the media come
// over XASP on the same port): the piece is written with the span's pictures
// beside FishEye.dat, and every file is printed once, relative to the folder
// also when the folder is given relative to the working directory. A server
// that answers the size 0 (no recorded data) leaves the piece failed under
// code 1, named "<unit>_<camera>"; the console knows neither name.
TEST(BackupCommand, FetchesAShortSpanIntoTheServersFolder)
{
    const RecordedClip& h264 = SharedRecordedClip("h264");
    XaspFakeServer xasp(RecordingOf(h264), RecordingOptions(kRecordingUnix));
    XaspLoginService logins(xasp, {});
    // The recording service and XASP share one port, read back through peer.Port().
    RecordingPeer peer({.address = "127.0.0.1", .port = 0, .logDir = {}}, &xasp);
    ASSERT_TRUE(peer.IsListening());
    FakeRecordingReplies replies;
    // A size of 1 counts as recorded data being present.
    replies.queryBackupDataSize.size = 1;
    peer.Recording().SetReplies(replies);
    TempDir work;
    // Running inside work with --folder out checks that printed paths stay relative to the given
    // folder. stderr is dropped, so output holds only the printed lines.
    const std::string command = "cd " + ShellQuote(work.Path().string()) + " && " + XA_AGENTCTL +
                                " backup --host 127.0.0.1 --port " + std::to_string(peer.Port()) +
                                " --user admin --password admin --server 5 --device 5"
                                " --from 2024-01-02T03:00:01.500Z --to 2024-01-02T03:00:03.500Z --folder out"
                                " 2>/dev/null";
    std::string output;
    EXPECT_EQ(RunCommand(command, &output), 0) << output;
    // 1.5 s after the recording's start, the --from time.
    const time64_t start = kRecordingStart + 15 * kSecond / 10;
    const std::string server = "127.0.0.1." + std::to_string(peer.Port());
    const std::string piece = server + "/5_" + std::to_string(start) + ".avi";
    const std::string piecePath = work.File("out/" + piece);
    const std::string fishEye = work.File("out/" + server + "/FishEye.dat");
    const auto size = [](const std::string& path) {
        return std::to_string(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0);
    };
    // One line per file, the piece first and then FishEye.dat. Each line gives the size in bytes
    // as a string and the path relative to out, after a leading empty line.
    EXPECT_EQ(output, "\n{\"bytes\":\"" + size(piecePath) + "\",\"file\":\"" + piece + "\"}\n{\"bytes\":\"" +
                          size(fishEye) + "\",\"file\":\"" + server + "/FishEye.dat\"}\n");
    // 1.5 s to 3.5 s: pictures 37 to 87, from the key picture 0.
    const std::vector<std::string> expected = SpanMd5s(h264, 37, 87);
    // The frame count and each frame's MD5 must match the expected span.
    EXPECT_EQ(ProbeCodecAndFrames(piecePath), "h264," + std::to_string(expected.size()));
    EXPECT_EQ(FfmpegFrameMd5s("-i " + ShellQuote(piecePath) + " -pix_fmt yuv420p"), expected);
    const std::vector<SFishEyeBlock> blocks = ReadFishEyeFile(QString::fromStdString(fishEye));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].serverId, 5u);
    const auto calls = peer.Recording().Calls();
    // The size must have been asked of the recording service.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const FakeRecordingCall& call) { return call.operation == "queryBackupDataSize"; }));

    // No recorded data in the span by the server's answer.
    replies.queryBackupDataSize.size = 0;
    peer.Recording().SetReplies(replies);
    TempDir empty;
    const CtlRun none = RunAgentCtl(
        XA_AGENTCTL, {"backup", "--host", "127.0.0.1", "--port", std::to_string(peer.Port()), "--user", "admin",
                      "--password", "admin", "--server", "5", "--device", "5", "--from", "2024-01-02T03:00:01Z",
                      "--to", "2024-01-02T03:00:03Z", "--folder", empty.Path().string()});
    EXPECT_EQ(none.status, 1);
    ASSERT_EQ(none.lines.size(), 1u);
    EXPECT_EQ(none.lines[0]["failed"].toInt(), 1);
    // The unit and camera names are both empty, leaving only the "_" between them.
    EXPECT_EQ(none.lines[0]["text"].toString(), "_");
    logins.Stop();

    // Bad input: usage.
    EXPECT_EQ(RunAgentCtl(XA_AGENTCTL, {"backup", "--host", "127.0.0.1"}).status, 64);
}

} // namespace
}  // namespace backup_controller_test
