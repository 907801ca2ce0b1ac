// Export through the engine stand-in against two fake XASP recording
// servers: a range cut at a failover period becomes two files, each fetched
// from the server that serves its piece; ffprobe reads the stored codec and
// the frame count, and ffmpeg's framemd5 of each file equals the served
// stream's.
#include <gtest/gtest.h>

#include <condition_variable>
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
#include "tests/agent/support/EngineMedia.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

using namespace xatest;

namespace {

constexpr quint64 kOwnServer = 10;
constexpr quint64 kFailoverServer = 20;
constexpr quint64 kCamera = 1;
constexpr time64_t kSecond = 10000000;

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

// Served once, unpaced, the media connection closed after the last picture
// as at the end of a recorded range.
XaspMediaOptions Once(const XaspTestMedia& media)
{
    XaspMediaOptions options;
    options.paceFps = -1;
    options.scramble = false;
    options.repeat = 2;
    options.fault = XaspMediaFault::CloseConnection;
    options.faultAtFrame = static_cast<int>(media.md5s.size());
    return options;
}

} // namespace

TEST(ExportEngine, AFailoverSegmentComesFromTheFailoverServerIntoItsOwnFile)
{
    const XaspTestMedia& h264 = SharedTestMedia("h264");
    const XaspTestMedia& mjpeg = SharedTestMedia("mjpeg");
    XaspFakeServer ownXasp(StreamOf(h264), Once(h264));
    XaspLoginService ownLogins(ownXasp, {});
    XaspFakeServer failoverXasp(StreamOf(mjpeg), Once(mjpeg));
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
        request.start = 1000 * kSecond;
        request.end = 1060 * kSecond;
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
    const std::string first = folder.File("lobby_000.avi");
    const std::string second = folder.File("lobby_001.avi");
    EXPECT_EQ(ProbeCodecAndFrames(first), "h264," + std::to_string(h264.md5s.size()));
    EXPECT_EQ(ProbeCodecAndFrames(second), "mjpeg," + std::to_string(mjpeg.md5s.size()));
    EXPECT_EQ(FfmpegFrameMd5s("-i " + ShellQuote(first) + " -pix_fmt yuv420p"), h264.md5s);
    EXPECT_EQ(FfmpegFrameMd5s("-i " + ShellQuote(second) + " -pix_fmt yuv420p"), mjpeg.md5s);
    EXPECT_EQ(observer.progress, (std::vector<int>{50, 100}));
    ownLogins.Stop();
    failoverLogins.Stop();
}

TEST(ExportEngine, TheConsoleStoresTheServedPicturesUnchangedInEachContainer)
{
    const XaspTestMedia& h264 = SharedTestMedia("h264");
    TempDir folder;
    const struct {
        int format;
        const char* extension;
    } containers[] = {{1, "avi"}, {4, "mov"}, {0, "asf"}};
    for (const auto& container : containers) {
        SCOPED_TRACE(container.extension);
        XaspFakeServer xasp(StreamOf(h264), Once(h264));
        XaspLoginService logins(xasp, {});
        const std::string out = folder.File(std::string("cam4") + container.extension);
        const std::string file = out + "_000." + container.extension;
        std::string output;
        const int status = RunCommand(std::string(XA_AGENTCTL) + " export --host 127.0.0.1 --port " +
                                          std::to_string(xasp.Port()) +
                                          " --user admin --password admin --server 7 --device 4"
                                          " --from 2026-01-01T00:00:00 --to 2026-01-01T00:01:00 --format " +
                                          std::to_string(container.format) + " --out " + ShellQuote(out) +
                                          " 2>/dev/null",
                                      &output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("{\"file\":\"" + file + "\",\"job\":\"cam4" + container.extension +
                              "_000\",\"status\":0}"),
                  std::string::npos)
            << output;
        // Stored as served: the codec is the stream's, every picture decodes
        // as the source does (each stored picture once, whatever rate the
        // container's time stamps suggest).
        EXPECT_EQ(ProbeCodecAndFrames(file), "h264," + std::to_string(h264.md5s.size()));
        EXPECT_EQ(FfmpegFrameMd5s("-i " + ShellQuote(file) + " -fps_mode passthrough -pix_fmt yuv420p"), h264.md5s);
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
