// The JQD recording agent against fake_recording_server's library: every
// request but the bookmarks' names the host server where the 2.x agent names
// the server's own ids, emitted and caches keep the agent's ids, events from
// the host server come back under the original server id, its short reads
// wait 15 s, and its log and event queries are addressed to the host server.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "agent/servers/RecordingServerAgentJQD.h"
#include "tests/agent/servers/QueryListeners.h"
#include "tests/agent/servers/RecordingPeerFixture.h"
#include "tests/support/TempDir.h"

namespace recording_server_agent_jqd_test {
namespace {

using namespace xatest::recording;

constexpr quint64 kHost = 7;

// The JQD agent of the edge cases: host 7, original 5, target 0.
void ConnectJqd(CRecordingServerAgentJQD& agent, int port)
{
    Connect(agent, port);
    agent.SetConnection("127.0.0.1", port, kOriginal, 0);
    agent.SetHostServerId(kHost);
}

// The operation element and its members up to the end of its line.
bool StartsWith(const std::string& line, const std::string& head)
{
    return line.compare(0, head.size(), head) == 0;
}

TEST(RecordingServerAgentJQD, RequestsNameTheHostServer)
{
    Server server;
    CRecordingServerAgentJQD agent;
    ConnectJqd(agent, server.peer.Port());
    Lines emitted;
    QObject::connect(&agent, &IServerAgent::RecordingDatesArrival,
                     [&](qulonglong s, qulonglong d, QDate, QString dates) {
                         emitted.push_back("dates " + Ids(s, d) + " " + dates.toStdString());
                     });
    QObject::connect(&agent, &IServerAgent::ControlDigitalOutputFinished,
                     [&](qulonglong s, qulonglong d, bool, bool, int code) {
                         emitted.push_back("relay " + Ids(s, d) + " " + std::to_string(code));
                     });
    QObject::connect(&agent, &IServerAgent::ArchiveBasicStatusArrival, [&](int code, stArchiveBasicStatus s) {
        emitted.push_back("basic " + std::to_string(code) + " " + std::to_string(s.serverId));
    });
    QObject::connect(&agent, &IServerAgent::GetBookmarkFinished, [&](int code, qulonglong s) {
        emitted.push_back("bookmarks " + std::to_string(code) + " " + std::to_string(s));
    });
    xatest::FakeRecordingReplies replies;
    replies.getRecordingDates.recordingDates = "3,4";
    server.Fake().SetReplies(replies);

    const SPTZCommandHeader header{};
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string request;  // what the request line starts with
    };
    const std::string host = std::to_string(kHost);
    const Case cases[] = {
        {"continuous move", [&] { agent.SendPtzMove(kDevice, header, 1, 0, 0, 0); },
         Head("ptzControl", kHost) + " ptzMotorId@server=7 ptzMotorId@device=900"},
        {"preset fetch", [&] { agent.FetchPresets(kDevice); },
         Head("getPtzPreset", kHost) + " ptzMotorId@server=7 ptzMotorId@device=900"},
        {"speed parameter", [&] { agent.FetchPTZSpeedParameter(kDevice, 11, 1); },
         Head("getPTZSpeedParameter", kHost) + " ptzId@server=7 ptzId@device=900"},
        {"recording", [&] { agent.SendRecordingControl(kDevice, true); },
         Head("startRecording", kHost) + " cameraId@server=7 cameraId@device=900"},
        {"relay", [&] { agent.SendOutputRelayControl(kDevice, true); },
         Head("outputRelayControl", kHost) + " outputRelayId@server=7 outputRelayId@device=900"},
        {"recording dates", [&] { agent.FetchRecordingDates(kOriginal, kDevice, QDate(2021, 3, 1), 480); },
         Head("getRecordingDates", kHost) + " cameraIdList@server=7 cameraIdList@device=900"},
        {"device status", [&] { std::vector<SDeviceStatusNode> nodes; agent.FetchDeviceStatus({901}, nodes); },
         Head("getDeviceStatus", kHost) + " deviceServerId=7 unitDeviceIdList.id=901"},
        {"storage status", [&] { agent.FetchStorageModuleStatus(); }, Head("getStorageModuleStatus", kHost)},
        {"basic status", [&] { agent.RefreshServerBasicStatus(); }, Head("getPresentServerBasicStatus", kHost)},
        // The literal text starts with its own XML declaration, which
        // ElementTree refuses inside a document; the raw body is read below.
        {"fisheye", [&] { agent.FetchFisheyeCalibration(kDevice); }, "parse error"},
        {"backup size", [&] { int code = 0; agent.QueryBackupDataSize({kOriginal, kDevice}, 1, 2, code); },
         Head("queryBackupDataSize", kHost) + " cameraId.server=7 cameraId.device=900"},
        // The bookmark operations are the 2.x agent's: its own ids.
        {"bookmark reload", [&] { agent.FetchBookmarks(); }, Head("getBookmark", 0)},
        {"bookmark remove", [&] { agent.RemoveBookmark({1, 0, kDevice, 0, 0, 0, false, ""}); },
         Head("removeBookmark", kOriginal) + " bookmarkId.Id=1 bookmarkId.deviceId@server=0"},
    };
    for (const Case& c : cases)
        c.call();
    const Lines requests = server.Requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_TRUE(StartsWith(requests[i], cases[i].request)) << cases[i].what << ": " << requests[i];
    // The fisheye id travels in the text, not as a server id.
    EXPECT_NE(server.Fake().Calls()[9].body.find("<np:getFisheyeCalibrateParameterList><sessionId>3</sessionId>"
                                                 "<serverId>7</serverId><inputXMLString><?xml version=\"1.0\" "
                                                 "encoding=\"UTF-8\"?><deviceIdList><id>900</id></deviceIdList>"),
              std::string::npos);

    // Signals and caches: the agent's own ids.
    EXPECT_EQ(emitted, (Lines{"relay 0,900 1000", "dates 0,900 3,4", "basic 1000 77", "bookmarks 1000 5"}));
    emitted.clear();
    agent.GetRecordingDates(kOriginal, kDevice, QDate(2021, 3, 1), 480);
    EXPECT_EQ(emitted, (Lines{"dates 0,900 3,4"}));
}

TEST(RecordingServerAgentJQD, EventSourcesOfTheHostServerMapBack)
{
    CRecordingServerAgentJQD agent;
    agent.SetConnection("127.0.0.1", 80, kOriginal, 0);
    agent.SetHostServerId(kHost);
    EXPECT_EQ(agent.GetHostServerId(), kHost);
    EXPECT_EQ(agent.MapEventSourceId(kHost), kOriginal);
    EXPECT_EQ(agent.MapEventSourceId(12), 12u);
}

// A server that takes 3 s to answer the preset read: longer than the 2.x
// agent waits, shorter than the JQD agent's 15 s.
TEST(RecordingServerAgentJQD, ShortReadsWaitTheOrdinaryTime)
{
    Server server;
    server.Fake().SetGate([](const xatest::FakeRequestInfo& request) {
        if (request.operation == "getPtzPreset")
            std::this_thread::sleep_for(std::chrono::seconds(3));
        return xatest::FakeGateVerdict{};
    });
    CRecordingServerAgentTwoX twoX;
    Connect(twoX, server.peer.Port());
    CRecordingServerAgentJQD jqd;
    ConnectJqd(jqd, server.peer.Port());
    Lines codes;
    for (IServerAgent* agent : {static_cast<IServerAgent*>(&twoX), static_cast<IServerAgent*>(&jqd)})
        QObject::connect(agent, &IServerAgent::GetPresetsFinished, [&](int code) {
            codes.push_back(std::to_string(code));
        });
    twoX.FetchPresets(kDevice);
    jqd.FetchPresets(kDevice);
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_NE(codes[0], "1000");
    EXPECT_EQ(codes[1], "1000");
}

// The event query is addressed to the host server: the engine stand-in's
// canned events session of server 7 answers it.
TEST(RecordingServerAgentJQD, EventQueryGoesToTheHostServer)
{
    xatest::TempDir folder;
    xatest::WriteFile(folder.File("script.json"),
                      R"({"sessions": [{"kind": "metadata", "blocks": []}, {"kind": "events", "server": 7, )"
                      R"("outcomes": [{"at": 0, "type": 4, "code": 7}]}]})");
    xatest::ScopedEnv env{"XA_ENGINE_SCRIPT", folder.File("script.json")};
    xatest::RecordingEventQueryListener listener;
    CRecordingServerAgentJQD agent;
    agent.SetConnection("127.0.0.1", 80, kOriginal, 0);
    agent.SetHostServerId(kHost);
    agent.SetConnectStatus(IServerAgent::Connected);
    agent.AddEventQueryListener(&listener);
    SEventQueryParameter parameter;
    parameter.startTime = 133485408000000000LL;
    parameter.endTime = parameter.startTime + 36000000000LL;
    parameter.deviceIds = {kDevice};
    agent.QueryEvents(parameter);
    ASSERT_TRUE(listener.WaitFor(1));
    EXPECT_EQ(listener.Lines().front(), "failed 7");
}

// What the recording-log query hands to the video-log queue.
class LogQueryAgent : public CRecordingServerAgentJQD {
public:
    void AddVideoLogQuery(SVideoLogQuery* query, int logKind) override
    {
        FillVideoLogSession(query->session);
        std::string text = std::to_string(logKind) + ":";
        for (int i = 0; i < query->deviceCount; ++i)
            text += " " + Ids(query->devices[i].serverId, query->devices[i].deviceId);
        text += " session " + std::to_string(query->session.targetServerId) + "," +
                std::to_string(query->session.originalServerId) + "," + std::to_string(query->session.deviceId);
        queries.push_back(text);
        delete[] query->devices;
        delete query;
    }
    Lines queries;
};

TEST(RecordingServerAgentJQD, RecordingLogQueryGoesToTheHostServer)
{
    LogQueryAgent agent;
    agent.SetConnection("127.0.0.1", 80, kOriginal, 0);
    agent.SetHostServerId(kHost);
    agent.SetDeviceId(kOwnId);
    CRecordingServerAgent& base = agent;
    base.QueryRecordingLogs(QList<SDeviceIDItem>{{3, 900}, {4, 901}}, 1, 2, 3);
    EXPECT_EQ(agent.queries, (Lines{"3: 7,900 7,901 session 7,7,7"}));
}

} // namespace
}  // namespace recording_server_agent_jqd_test
