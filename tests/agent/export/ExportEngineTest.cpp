// Export through the engine stand-in against fake XASP recording servers
// serving ffmpeg-made clips as recordings: each file holds the pictures a
// player shows over its span (from the key picture at or before the start,
// nothing after the end), whatever else the recording holds; a range cut at
// a failover period becomes two files, each fetched from the server that
// serves its piece. ffprobe reads the stored codec and the picture count, and
// ffmpeg's framemd5 of each file equals ffmpeg's pictures of the same span
// of the served clip.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "agent/devices/CameraAgent.h"
#include "agent/export/ExportController.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"
#include "tests/agent/export/RecordedClips.h"
#include "tests/agent/support/EngineMedia.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

namespace export_engine_test {
using namespace xatest;

namespace {

constexpr quint64 kOwnServer = 10;
constexpr quint64 kFailoverServer = 20;
constexpr quint64 kCamera = 1;
constexpr time64_t kSecond = 10000000;
constexpr time64_t kUnixEpoch = 116444736000000000LL;
// The recordings begin at 2026-01-01 00:00:00 UTC.
constexpr int64_t kRecordingUnix = 1767225600;
constexpr time64_t kRecordingStart = kUnixEpoch + kRecordingUnix * kSecond;

class Devices : public CDeviceManager {
public:
    std::map<quint64, IRecordingServerAgent*> recording;
    CCameraAgent* camera = nullptr;

    IRecordingServerAgent* GetRecordingServerAgent(quint64 serverId) override
    {
        const auto it = recording.find(serverId);
        return it != recording.end() ? it->second : nullptr;
    }
    IDeviceAgent* GetDeviceAgent(quint64 serverId, quint64 deviceId) override
    {
        return serverId == kOwnServer && deviceId == kCamera ? camera : nullptr;
    }
    bool HasAccessRight(int, int, quint64, quint64) override { return true; }
};

class EndObserver : public IExportObserver {
public:
    bool WaitFinished()
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_finished; });
    }
    std::vector<int> progress;
    void OnExportProgress(int percent) override
    {
        const std::lock_guard lock(m_lock);
        progress.push_back(percent);
    }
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

std::vector<SExportSegment> TwoServers(void*, quint64, quint64, time64_t start, time64_t end)
{
    const time64_t mid = start + (end - start) / 2;
    return {{kOwnServer, kOwnServer, kCamera, start, mid, 0}, {kOwnServer, kFailoverServer, kCamera, mid, end, 0}};
}

std::vector<SExportSegment> OneProfile(void*, quint64 serverId, quint64 deviceId, time64_t start, time64_t end)
{
    return {{serverId, serverId, deviceId, start, end, 0}};
}

} // namespace

// The span 2.4 s to 3.5 s of the recordings (pictures 60 to 87), cut in the
// middle (2.95 s, picture 73): the first half from the camera's own server
// (H.264, key pictures 0, 40, 80: from picture 40 on), the second from the
// failover server (Motion JPEG: from picture 73 on).
TEST(ExportEngine, AFailoverSegmentComesFromTheFailoverServerIntoItsOwnFile)
{
    const RecordedClip& h264 = SharedRecordedClip("h264");
    const RecordedClip& mjpeg = SharedRecordedClip("mjpeg");
    XaspFakeServer ownXasp(RecordingOf(h264), RecordingOptions(kRecordingUnix));
    XaspLoginService ownLogins(ownXasp, {});
    XaspFakeServer failoverXasp(RecordingOf(mjpeg), RecordingOptions(kRecordingUnix));
    XaspLoginService failoverLogins(failoverXasp, {});

    CRecordingServerAgentXaProtocol own;
    own.SetConnection("127.0.0.1", ownXasp.Port(), kOwnServer, kOwnServer);
    own.SetCredentials("admin", "admin");
    own.SetConnectStatus(IServerAgent::Connected);
    CRecordingServerAgentXaProtocol failover;
    failover.SetConnection("127.0.0.1", failoverXasp.Port(), kFailoverServer, kFailoverServer);
    failover.SetCredentials("admin", "admin");
    failover.SetConnectStatus(IServerAgent::Connected);
    CCameraAgent camera(nullptr);
    camera.SetConnection("127.0.0.1", ownXasp.Port(), kOwnServer, kOwnServer);
    camera.SetCredentials("admin", "admin");
    camera.SetDeviceId(kCamera);
    camera.SetDisplayName("Lobby");
    Devices devices;
    devices.recording = {{kOwnServer, &own}, {kFailoverServer, &failover}};
    devices.camera = &camera;

    TempDir folder;
    EndObserver observer;
    {
        CExportController controller(&devices, SExportEngineFunctions::FromEngineLibrary());
        controller.SetCenterCallbackA(&TwoServers, nullptr);
        controller.SetCenterCallbackB(&OneProfile, nullptr);
        controller.AddObserver(&observer);
        SExportTask request;
        request.serverId = kOwnServer;
        request.deviceId = kCamera;
        request.start = kRecordingStart + 24 * kSecond / 10;
        request.end = kRecordingStart + 35 * kSecond / 10;
        request.name = "lobby";
        request.outputPath = QString::fromStdString(folder.File("lobby"));
        request.format = 1;
        const std::vector<SExportTask> requests = {request};
        controller.StartExport(&requests);
        ASSERT_TRUE(observer.WaitFinished());
        const QList<SExportTask> jobs = controller.Jobs();
        ASSERT_EQ(jobs.size(), 2);
        for (const SExportTask& job : jobs)
            EXPECT_EQ(job.status, 0) << job.name.toStdString();
    }
    ExpectFilesHoldTheirSpans({{folder.File("lobby_000.avi"), h264, "h264", 60, 73},
                               {folder.File("lobby_001.avi"), mjpeg, "mjpeg", 73, 87}});
    EXPECT_EQ(SpanMd5s(h264, 60, 73).size(), 34u) << "from the key picture 40";
    EXPECT_EQ(observer.progress, (std::vector<int>{50, 100}));
    ownLogins.Stop();
    failoverLogins.Stop();
}

// One piece through the console, in each container: the span's pictures as
// a player shows them, stored as served. The recording (H.264, key pictures
// 0, 40 and 80, pictures 0 to 99 at 25 a second) goes on after each span but
// the last; a span after the recording has no picture.
TEST(ExportEngine, TheConsoleStoresThePicturesOfTheSpanUnchangedInEachContainer)
{
    const RecordedClip& h264 = SharedRecordedClip("h264");
    TempDir folder;
    const struct {
        const char* name;
        int format;
        const char* extension;
        const char* from;
        const char* to;
        int first; // -1: no file
        int last;
    } cases[] = {
        // The start's key picture lies in the second before the start's.
        {"in the middle", 1, "avi", "00:00:02.400", "00:00:03.500", 60, 87},
        {"from a key picture", 4, "mov", "00:00:03.200", "00:00:03.310", 80, 82},
        {"around the whole recording", 0, "asf", "00:00:00", "00:01:00", 0, 99},
        {"between two pictures", 1, "avi", "00:00:01.610", "00:00:01.620", 40, 40},
        {"after the recording", 1, "avi", "00:00:05", "00:00:06", -1, -1},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XaspFakeServer xasp(RecordingOf(h264), RecordingOptions(kRecordingUnix));
        XaspLoginService logins(xasp, {});
        const std::string name = "cam" + std::to_string(++run);
        const std::string out = folder.File(name);
        const std::string file = out + "_000." + c.extension;
        std::string output;
        const int status = RunCommand(std::string(XA_AGENTCTL) + " export --host 127.0.0.1 --port " +
                                          std::to_string(xasp.Port()) +
                                          " --user admin --password admin --server 7 --device 4 --from 2026-01-01T" +
                                          c.from + "Z --to 2026-01-01T" + c.to + "Z --format " +
                                          std::to_string(c.format) + " --out " + ShellQuote(out) + " 2>/dev/null",
                                      &output);
        if (c.first < 0) {
            EXPECT_EQ(status, 1) << output;
            EXPECT_NE(output.find("\"job\":\"" + name + "_000\",\"status\":13"), std::string::npos) << output;
            EXPECT_FALSE(std::filesystem::exists(file));
            logins.Stop();
            continue;
        }
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("{\"file\":\"" + file + "\",\"job\":\"" + name + "_000\",\"status\":0}"),
                  std::string::npos)
            << output;
        // Stored as served: the codec is the stream's, every picture decodes
        // as ffmpeg decodes the clip (each stored picture once, whatever rate
        // the container's time stamps suggest).
        const std::vector<std::string> expected = SpanMd5s(h264, c.first, c.last);
        EXPECT_EQ(ProbeCodecAndFrames(file), "h264," + std::to_string(expected.size()));
        EXPECT_EQ(FfmpegFrameMd5s("-i " + ShellQuote(file) + " -fps_mode passthrough -pix_fmt yuv420p"), expected);
        logins.Stop();
    }

    // A server that tells no recorded range (a live-only stream): the job
    // fails and leaves no file.
    {
        const XaspTestMedia& live = SharedTestMedia("h264");
        XaspFakeServer xasp(StreamOf(live), HeldMediaOptions(live, false));
        XaspLoginService logins(xasp, {});
        const std::string out = folder.File("live");
        std::string output;
        EXPECT_EQ(RunCommand(std::string(XA_AGENTCTL) + " export --host 127.0.0.1 --port " +
                                 std::to_string(xasp.Port()) +
                                 " --user admin --password admin --server 7 --device 4"
                                 " --from 2026-01-01T00:00:00Z --to 2026-01-01T00:00:01Z --format 1 --out " +
                                 ShellQuote(out) + " 2>/dev/null",
                             &output),
                  1);
        EXPECT_NE(output.find("\"status\":6"), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(out + "_000.avi"));
        xasp.ReleaseHold();
        logins.Stop();
    }

    // Bad input is refused with the usage status.
    for (const char* bad : {" export --host h --port 70000", " export --host h --port 1 --bogus 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RunCommand(std::string(XA_AGENTCTL) + bad + " 2>/dev/null"), 64);
    }
}

namespace {

// Notes the metadata records and waits for the export's end.
class MetadataObserver : public IExportObserver {
public:
    struct Record {
        time64_t time = 0;
        std::string text;
        int value = 0;
        quint64 device = 0;
    };
    std::vector<Record> Records()
    {
        const std::lock_guard lock(m_lock);
        return m_records;
    }
    bool Finished()
    {
        const std::lock_guard lock(m_lock);
        return m_finished;
    }
    void OnExportProgress(int) override {}
    void OnExportFailures(std::map<int, std::list<SExportTask>>*) override {}
    void OnExportFinished() override
    {
        const std::lock_guard lock(m_lock);
        m_finished = true;
    }
    void OnMetadataRecord(time64_t time, SysUtils::RefcntPointer data, int size, int a, int, IPBPlayer::frameInfo,
                          SMetadataExportContext* context) override
    {
        const std::lock_guard lock(m_lock);
        const char* bytes = static_cast<const char*>(data.Data());
        m_records.push_back({time, bytes != nullptr ? std::string(bytes, size_t(size)) : std::string(), a,
                             context != nullptr ? context->deviceId : 0});
    }
    void OnExportInfo(SExportTask*, int, int, int, int, int) override {}

private:
    std::mutex m_lock;
    std::vector<Record> m_records;
    bool m_finished = false;
};

} // namespace

// A metadata-only job through the engine stand-in's metadata exporter: the
// canned records of the camera's server that lie within the range reach the
// observers' OnMetadataRecord in order, with their texts, values and the
// source device; the job then ends well and the export finishes.
TEST(ExportEngine, MetadataRecordsReachTheObservers)
{
    const time64_t start = 133485408000000000LL;
    const time64_t end = start + 60 * kSecond;
    TempDir folder;
    const std::string script = folder.File("engine.json");
    WriteFile(script, R"({"sessions": [{"kind": "metadataexport", "host": "127.0.0.1", "port": 4321, "records": [
        {"time": ")" + std::to_string(start + kSecond) + R"(", "value": 1, "text": "<a/>"},
        {"time": ")" + std::to_string(end + kSecond) + R"(", "value": 9, "text": "<late/>"},
        {"time": ")" + std::to_string(start + 2 * kSecond) + R"(", "value": 2, "text": "<b/>"}]}]})");
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    CRecordingServerAgentXaProtocol own;
    own.SetConnection("127.0.0.1", 4321, kOwnServer, kOwnServer);
    own.SetConnectStatus(IServerAgent::Connected);
    CCameraAgent camera(nullptr);
    camera.SetConnection("127.0.0.1", 4321, kOwnServer, kOwnServer);
    camera.SetDeviceId(kCamera);
    Devices devices;
    devices.recording = {{kOwnServer, &own}};
    devices.camera = &camera;
    MetadataObserver observer;
    {
        CExportController controller(&devices, SExportEngineFunctions::FromEngineLibrary());
        controller.SetCenterCallbackA(&OneProfile, nullptr);
        controller.SetCenterCallbackB(&OneProfile, nullptr);
        controller.AddObserver(&observer);
        SExportTask request;
        request.serverId = kOwnServer;
        request.deviceId = kCamera;
        request.start = start;
        request.end = end;
        request.metadataSources = {{kOwnServer, kCamera}};
        request.outputPath = QString::fromStdString(folder.File("meta"));
        const std::vector<SExportTask> requests{request};
        controller.StartExport(&requests);
        // The worker waits for the metadata export's end after each source.
        for (int i = 0; i < 600 && !observer.Finished(); ++i) {
            controller.NotifyMetadataExportDone();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(observer.Finished());
        const QList<SExportTask> jobs = controller.Jobs();
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0].status, 0);
    }
    const std::vector<MetadataObserver::Record> records = observer.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(std::make_tuple(records[0].time, records[0].text, records[0].value, records[0].device),
              std::make_tuple(start + kSecond, std::string("<a/>"), 1, kCamera));
    EXPECT_EQ(std::make_tuple(records[1].time, records[1].text, records[1].value, records[1].device),
              std::make_tuple(start + 2 * kSecond, std::string("<b/>"), 2, kCamera));
}
}  // namespace export_engine_test
