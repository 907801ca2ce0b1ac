// The agent facade's point-of-sale sources and metadata searches over the
// real agent library logged in to an installation with a metadata server:
// the sources of the management server as the role allows them, a source
// found for its camera, and searches answered by the engine stand-in's
// metadata query object (times moved by the management server's time zone,
// a record after the span left out, the 1001-record limit, records that
// arrive after the end of a search left out).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "agent/api/IDeviceManager.h"
#include "agent/api/IMetadataServerAgent.h"
#include "agent/api/IServerAgent.h"
#include "station/bridge/MetadataInfo.h"
#include "station/bridge/MetadataQueryListener.h"
#include "station/bridge/XaAgentBinding.h"
#include "station/bridge/XaAgentFacade.h"
#include "tests/agent/support/EngineMedia.h"
#include "tests/station/bridge/agent/AgentInstallation.h"
#include "tests/station/bridge/agent/FacadeTestSupport.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "xasp/POSSourceSetting.h"

using namespace xatest;

namespace {

constexpr int64_t kSecondTicks = 10000000;
constexpr int64_t kOffsetTicks = int64_t{AgentInstallation::kTimeZoneMinutes} * 60 * kSecondTicks;

// The journal's query starts: kind, start, end and the (server, device) pairs.
const char* const kStartReader = R"(
import struct, sys
for line in open(sys.argv[1], encoding='ascii').read().split('\n')[:-1]:
    fields = line.split('\t')
    if fields[0] != 'IQueryMetadata::Start':
        continue
    records = [bytes.fromhex(f) for f in fields[2:]]
    (kind, start, end, count) = struct.unpack_from('<i4xqqi', records[0], 4 + 4 + 8 + 260 + 4 + 260 + 260)
    pairs = ['%d:%d' % pair for pair in struct.iter_unpack('<QQ', records[1])]
    print(kind, start, end, count, ' '.join(pairs))
)";

// A record of a "metadataquery" session of the engine's script: its text
// (lines apart by "\n", no other character to escape) and its length.
std::string Record(int64_t time, const std::string& text, unsigned long long device)
{
    std::string escaped;
    for (char c : text)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    return R"({"time": ")" + std::to_string(time) + R"(", "value": )" + std::to_string(text.size()) +
           R"(, "text": ")" + escaped + R"(", "server": 6, "device": )" + std::to_string(device) + "}";
}

class EndListener : public IQueryMetadataListener {
public:
    void OnMetadata(time64_t, SysUtils::RefcntPointer, int, IPBPlayer::frameInfo, qulonglong) override {}
    void OnNoMetadata(qulonglong) override {}
    void OnQueryFinished(int, qulonglong) override { ++finished; }
    std::atomic<int> finished{0};
};

class RealAgentPos : public testing::Test {
protected:
    void SetUp() override
    {
        AgentTestApp();
        XaAgentBinding::SetLibraryPath(XA_AGENT_LIBRARY);
        ASSERT_TRUE(installation.IsListening());
        installation.ScriptMetadataSession();
        ASSERT_EQ(LogInToInstallation(facade, installation), kXaspResultOk);
        manager = facade.Dispatcher()->GetDeviceManager();
        // The lists, the role and the metadata server's connection.
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            auto* server = dynamic_cast<IServerAgent*>(manager->GetMetadataServerAgent(kServer));
            return manager->GetDeviceAgent(kServer, AgentInstallation::kMetadataNode) != nullptr &&
                   manager->GetDeviceAgent(kServer, AgentInstallation::kDeniedNode) != nullptr &&
                   manager->GetCamerasAssociatedWith(kServer, AgentInstallation::kMetadataNode).size() == 1 &&
                   manager->HasAccessRight(19, 900, kServer, AgentInstallation::kMetadataNode) && server != nullptr &&
                   server->GetConnectStatus() == IServerAgent::Connected;
        }));
        key = installation.ManagementHost() + ":" + std::to_string(installation.ManagementPort());
    }

    DeviceUniqueId Id(unsigned long long server, unsigned long long device) const
    {
        DeviceUniqueId id;
        id.Set(key, server, device);
        return id;
    }

    // The script of the metadata server's searches.
    void ScriptSearch(const std::string& records, int code = 0)
    {
        WriteFile(folder.File("script.json"),
                  R"({"sessions": [{"kind": "metadataquery", "host": ")" + installation.MetadataHost() +
                      R"(", "port": )" + std::to_string(installation.MetadataPort()) +
                      R"(, "queryKind": 1, "records": [)" + records + R"(], "code": )" + std::to_string(code) + "}]}");
    }

    // The searches' span ends: 7 March 2024 at the hour, the station's time.
    static CFileDateTime SpanAt(int hour)
    {
        CFileDateTime time(0);
        time.SetDateTime(2024, 3, 7, hour, 0, 0);
        return time;
    }

    void LoginXAPP()
    {
        int out = -1;
        XAPPLoginRecord login;
        XAPPServerRecord server;
        ASSERT_EQ(facade.LoginXAPP("xasp://" + installation.ManagementHost(), "admin", "admin", out, login, server),
                  0);
        // The searches end long before this; only a fault waits it out.
        facade.SetMetadataWaitMs(600000);
    }

    // A search of "till" over [from, to], as a server slot makes it.
    int SearchTill(const CFileDateTime& from, const CFileDateTime& to, std::vector<MetadataQueryRecord>& records,
                   int& overflow)
    {
        return facade.XAPPPosRecord2(0, 0, "", 0, {Id(kServer, AgentInstallation::kMetadataNode)}, from, to, records,
                                     overflow);
    }

    static constexpr unsigned long long kServer = AgentInstallation::kMetadataServerId;
    TempDir folder;
    ScopedEnv script{"XA_ENGINE_SCRIPT", folder.File("script.json")};
    ScopedEnv journal{"XA_STANDIN_JOURNAL", folder.File("journal.txt")};
    AgentInstallation installation{SharedTestMedia("h264"), HeldMediaOptions(SharedTestMedia("h264"), true), true};
    CXaAgentFacde facade;
    IDeviceManager* manager = nullptr;
    std::string key;
};

} // namespace

TEST_F(RealAgentPos, SourcesFollowTheRoleAndFindTheirCamera)
{
    std::vector<CMetadataInfo*> collected;
    facade.CollectPOSInfo(collected);
    std::vector<std::unique_ptr<CMetadataInfo>> owned(collected.begin(), collected.end());
    ASSERT_EQ(owned.size(), 1u);
    const CMetadataInfo& unit = *owned[0];
    EXPECT_EQ(unit.sourceId, Id(kServer, AgentInstallation::kMetadataUnit));
    EXPECT_EQ(unit.name, "POS TCP Server");
    EXPECT_EQ(unit.sourceType, 1);
    // "drawer" lacks right 900 of kind 19: only "till" is listed.
    ASSERT_EQ(unit.channels.size(), 1u);
    const CPOSInfo& till = unit.channels[0];
    EXPECT_EQ(till.sourceId, Id(kServer, AgentInstallation::kMetadataNode));
    EXPECT_EQ(till.name, "metadata-till");
    EXPECT_EQ(till.channelIndex, 0);
    EXPECT_EQ(till.channelType, 1);
    EXPECT_EQ(till.cameraIds, std::vector<DeviceUniqueId>{Id(5, AgentInstallation::kCameraA)});

    std::vector<CPOSSourceSetting> settings;
    ASSERT_TRUE(facade.FindPOSSource("xasp://" + installation.ManagementHost(), settings,
                                     Id(5, AgentInstallation::kCameraA)));
    ASSERT_EQ(settings.size(), 1u);
    const CPOSSourceSetting& found = settings[0];
    EXPECT_EQ(found.PosId, AgentInstallation::kMetadataNode);
    EXPECT_EQ(found.Name, "metadata-till");
    EXPECT_EQ(found.IP, installation.ManagementHost());
    EXPECT_EQ(found.Port, static_cast<uint32_t>(installation.ManagementPort()));
    EXPECT_EQ(found.sourceId, Id(kServer, AgentInstallation::kMetadataNode));
    ASSERT_EQ(found.cameras.size(), 1u);
    EXPECT_EQ(found.cameras[0].CameraId, AgentInstallation::kCameraA);
    EXPECT_EQ(found.cameras[0].bUseDefault, 1);

    struct Miss {
        const char* what;
        std::string url;
        DeviceUniqueId camera;
    };
    DeviceUniqueId elsewhere;
    elsewhere.Set("127.0.0.9:80", 5, AgentInstallation::kCameraA);
    const std::vector<Miss> misses = {
        {"the camera of the channel without the right", "xasp://" + installation.ManagementHost(),
         Id(5, AgentInstallation::kCameraB)},
        {"a camera of another server", "xasp://" + installation.ManagementHost(), elsewhere},
        {"another host", "xasp://127.0.0.9", Id(5, AgentInstallation::kCameraA)},
    };
    for (const Miss& miss : misses) {
        settings.assign(1, CPOSSourceSetting());
        EXPECT_FALSE(facade.FindPOSSource(miss.url, settings, miss.camera)) << miss.what;
        EXPECT_TRUE(settings.empty()) << miss.what;
    }
}

TEST_F(RealAgentPos, SearchGivesTheRecordsWithTheServerTimes)
{
    const CFileDateTime from = SpanAt(9);
    const CFileDateTime to = SpanAt(10);
    // The server's times are the station's minus the time zone.
    const int64_t serverFrom = from.GetTicks() - kOffsetTicks;
    const int64_t serverTo = to.GetTicks() - kOffsetTicks;
    // The last record lies a minute after the end in the server's time (an
    // end left in the station's time would take it).
    ScriptSearch(Record(serverFrom + 5 * kSecondTicks, "SALE 1\nTOTAL 4.50", AgentInstallation::kMetadataNode) +
                 ", " + Record(serverFrom + 600 * kSecondTicks, "VOID", AgentInstallation::kMetadataNode) + ", " +
                 Record(serverTo + 60 * kSecondTicks, "AFTER", AgentInstallation::kMetadataNode));
    LoginXAPP();
    std::vector<MetadataQueryRecord> records;
    int overflow = 7;
    ASSERT_EQ(SearchTill(from, to, records, overflow), 1);
    EXPECT_EQ(overflow, 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].time.Format("%Y/%m/%d %H:%M:%S"), "2024/03/07 09:00:05");
    EXPECT_EQ(records[0].cameraId, static_cast<int>(AgentInstallation::kMetadataNode));
    EXPECT_EQ(records[0].codePage, 65001);
    EXPECT_EQ(records[0].description, "SALE 1\r\nTOTAL 4.50\r\n");
    EXPECT_EQ(records[1].time.Format("%Y/%m/%d %H:%M:%S"), "2024/03/07 09:10:00");
    EXPECT_EQ(records[1].description, "VOID\r\n");
    // The engine was asked for the span in the server's time, for the pair.
    EXPECT_EQ(RunPythonLines(kStartReader, {folder.File("journal.txt")}),
              (std::vector<std::string>{"1 " + std::to_string(serverFrom) + " " +
                                        std::to_string(serverTo) + " 1 6:19"}));

    // Null and invalid ends are passed on open: every record comes.
    const CFileDateTime null(0, DateTimeStatus::Null);
    const CFileDateTime invalid(0, DateTimeStatus::Invalid);
    records.clear();
    ASSERT_EQ(SearchTill(null, invalid, records, overflow), 1);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].description, "AFTER\r\n");
    EXPECT_EQ(RunPythonLines(kStartReader, {folder.File("journal.txt")}).back(), "1 0 0 1 6:19");

    // A pair no metadata server owns still answers -1 at once.
    EXPECT_EQ(facade.XAPPPosRecord2(0, 0, "", 0, {Id(5, AgentInstallation::kCameraA)}, from, to, records, overflow),
              -1);
}

TEST_F(RealAgentPos, ASearchKeepsAtMost1001RecordsAndNothingAfterItsEnd)
{
    const CFileDateTime from = SpanAt(9);
    const CFileDateTime to = SpanAt(10);
    const int64_t serverFrom = from.GetTicks() - kOffsetTicks;
    std::string many;
    for (int i = 0; i < 1002; ++i)
        many += (i == 0 ? "" : ", ") + Record(serverFrom + i * kSecondTicks, "ITEM " + std::to_string(i),
                                              AgentInstallation::kMetadataNode);
    ScriptSearch(many);
    LoginXAPP();
    std::vector<MetadataQueryRecord> records;
    int overflow = 0;
    ASSERT_EQ(SearchTill(from, to, records, overflow), 1);
    EXPECT_EQ(overflow, 1);
    ASSERT_EQ(records.size(), 1001u);
    EXPECT_EQ(records.back().description, "ITEM 1000\r\n");
    EXPECT_EQ(records.back().time.Format("%Y/%m/%d %H:%M:%S"), "2024/03/07 09:16:40");

    // A search that the facade did not start reaches its listener after the
    // facade's search ended: nothing of it is added to the caller's list.
    ScriptSearch(Record(serverFrom, "LATE", AgentInstallation::kMetadataNode));
    IMetadataServerAgent* server = manager->GetMetadataServerAgent(kServer);
    ASSERT_NE(server, nullptr);
    EndListener end;
    server->AddQueryListener(&end);
    QPair<qulonglong, qulonglong> pair(kServer, AgentInstallation::kMetadataNode);
    SMetadataQueryRequest request;
    request.startTime = serverFrom;
    request.endTime = to.GetTicks() - kOffsetTicks;
    request.devices = {&pair};
    server->StartMetadataQuery(&request);
    EXPECT_TRUE(WaitUntil([&] { return end.finished.load() == 1; }));
    server->RemoveQueryListener(&end);
    EXPECT_EQ(records.size(), 1001u);
}
