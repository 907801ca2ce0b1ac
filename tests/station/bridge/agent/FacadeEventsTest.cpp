// The agent facade's events and metadata queries over the real agent library
// logged in to the installation: event records for a sink, connection
// changes, and the query requests answered -1 at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>

#include <string>
#include <vector>

#include "agent/api/IDeviceManager.h"
#include "station/bridge/MetadataQueryListener.h"
#include "station/bridge/XaAgentBinding.h"
#include "station/bridge/XaAgentFacade.h"
#include "tests/station/bridge/agent/AgentInstallation.h"
#include "tests/station/bridge/agent/FacadeTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "xasp/POSSourceSetting.h"

using namespace xatest;

namespace {

// One sink callback as the test saw it. `what` names the callback ("on", "off", "io" or "status"),
// and fields the callback does not fill keep their defaults.
struct SinkCall {
    std::string what;
    int code = 0;
    std::string description;
    DeviceUniqueId source;
    bool flag = false;
    int port = 0;
};

// Appends every callback to `calls` in arrival order, so the tests can check both the sequence and
// the fields of each report.
class RecordingSink : public IClientEventSink {
public:
    void EventOn(const FacadeEventRecord& record, int, int) override
    {
        calls.push_back({"on", record.eventCode, record.description, record.source});
    }
    void EventOff(const FacadeEventRecord& record) override
    {
        calls.push_back({"off", record.eventCode, record.description, record.source});
    }
    void IOStateChanged(const DeviceUniqueId& device, bool state) override
    {
        calls.push_back({"io", 0, {}, device, state});
    }
    // SinkCall has no field for a server key, so the key goes in `description`, the connection
    // state in `flag` and the port in `port`.
    void ServerStatus(const std::string& key, bool connected, const std::string&, int port, int) override
    {
        SinkCall call;
        call.what = "status";
        call.description = key;
        call.flag = connected;
        call.port = port;
        calls.push_back(call);
    }
    std::vector<SinkCall> calls;
};

// Logs the facade in to a default installation. It then waits until the device manager knows
// camera A on recording server 5, so the events the tests inject find their device. `key` is
// "host:port" of the management server, the text expected in each reported DeviceUniqueId.
class RealAgentEvents : public testing::Test {
protected:
    void SetUp() override
    {
        // Called before the login so the process's application object exists when the agent
        // library's threads start.
        AgentTestApp();
        XaAgentBinding::SetLibraryPath(XA_AGENT_LIBRARY);
        ASSERT_TRUE(installation.IsListening());
        ASSERT_EQ(LogInToInstallation(facade, installation), kXaspResultOk);
        // Each poll runs this thread's pending Qt events; the device lists only show up in the
        // manager once those are processed.
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return facade.Dispatcher()->GetDeviceManager()->GetDeviceAgent(5, AgentInstallation::kCameraA) != nullptr;
        }));
        key = installation.ManagementHost() + ":" + std::to_string(installation.ManagementPort());
    }

    AgentInstallation installation;
    CXaAgentFacde facade;
    std::string key;
};

// Builds an event from recording server 5 for `device`. The description and time are fixed; only
// the id varies.
SEventInfo Event(int id, quint64 device)
{
    SEventInfo event;
    event.eventId = id;
    event.serverId = 5;
    event.sourceId = device;
    event.description = QStringLiteral("front door");
    event.time = QDateTime(QDate(2024, 3, 7), QTime(10, 0, 5, 600));
    return event;
}

} // namespace

TEST_F(RealAgentEvents, EventsBecomeRecordsForTheSink)
{
    // Without a sink nothing is reported.
    facade.OnEventReceived(Event(8005, AgentInstallation::kCameraA));
    RecordingSink sink;
    facade.SetEventSink(&sink);

    // Only this event reaches the sink, because the first call above came before SetEventSink.
    // Event 8005 gives an "on" and then an "off" record, both code 218, which makes two calls.
    facade.OnEventReceived(Event(8005, AgentInstallation::kCameraA));
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0].what, "on");
    EXPECT_EQ(sink.calls[0].code, 218);
    EXPECT_EQ(sink.calls[0].description, "front door");
    EXPECT_EQ(sink.calls[0].source.text, key);
    EXPECT_EQ(sink.calls[0].source.serverNumber, 5u);
    EXPECT_EQ(sink.calls[0].source.deviceNumber, AgentInstallation::kCameraA);
    EXPECT_EQ(sink.calls[1].what, "off");
    EXPECT_EQ(sink.calls[1].code, 218);

    // 3600 of a camera: code 50 and the input state; of an input (not a
    // camera, not of kind 10): nothing at all; unknown ids: nothing.
    sink.calls.clear();
    // For a camera, event 3600 becomes code 50 followed by an "io" report with state true.
    facade.OnEventReceived(Event(3600, AgentInstallation::kCameraA));
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0].code, 50);
    EXPECT_EQ(sink.calls[1].what, "io");
    EXPECT_TRUE(sink.calls[1].flag);
    EXPECT_EQ(sink.calls[1].source.text, key);
    sink.calls.clear();
    facade.OnEventReceived(Event(3600, 15));
    facade.OnEventReceived(Event(4242, AgentInstallation::kCameraA));
    EXPECT_TRUE(sink.calls.empty());

    // Manual recording and digital input changes.
    facade.OnStartManualRecording(5, AgentInstallation::kCameraB, true);
    facade.OnIOStateChanged(5, 15, false);
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0].code, 317);
    EXPECT_EQ(sink.calls[0].source.deviceNumber, AgentInstallation::kCameraB);
    EXPECT_EQ(sink.calls[1].what, "io");
    EXPECT_FALSE(sink.calls[1].flag);
    EXPECT_EQ(sink.calls[1].source.deviceNumber, 15u);
    // Detached before the stack sink goes out of scope, so the facade keeps no pointer to it.
    facade.SetEventSink(nullptr);
}

TEST_F(RealAgentEvents, ManagementConnectionChangesGive400AndTheServerStatus)
{
    RecordingSink sink;
    facade.SetEventSink(&sink);
    // Server number 1 is handled as the management connection. A drop gives an "on" record 400
    // plus a disconnected status; the reconnect gives an "off" record plus a connected status.
    facade.OnChangeServerConnection(1, IServerAgent::NotConnected);
    facade.OnChangeServerConnection(1, IServerAgent::Connected);
    // A recording server's change gives nothing.
    facade.OnChangeServerConnection(5, IServerAgent::NotConnected);
    // Detaching before the checks keeps further callbacks from changing `calls` while it is read.
    facade.SetEventSink(nullptr);
    // Two calls each for the drop and the reconnect make four; the change of server 5 adds none.
    ASSERT_EQ(sink.calls.size(), 4u);
    EXPECT_EQ(sink.calls[0].what, "on");
    EXPECT_EQ(sink.calls[0].code, 400);
    EXPECT_EQ(sink.calls[0].description, "Can not connect to server");
    EXPECT_EQ(sink.calls[0].source.deviceNumber, DeviceUniqueId::kNoDevice);
    EXPECT_EQ(sink.calls[1].what, "status");
    EXPECT_FALSE(sink.calls[1].flag);
    EXPECT_EQ(sink.calls[1].description, key);
    EXPECT_EQ(sink.calls[1].port, installation.ManagementPort());
    EXPECT_EQ(sink.calls[2].what, "off");
    EXPECT_EQ(sink.calls[2].description, "Login ok");
    EXPECT_TRUE(sink.calls[3].flag);
}

TEST_F(RealAgentEvents, BadMetadataQueriesAnswerMinusOneAtOnce)
{
    DeviceUniqueId source;
    // Device 40 on server 5 is owned by no metadata server, since this installation has none.
    source.Set(key, 5, 40);
    CFileDateTime from(0);
    from.SetDateTime(2024, 3, 7, 9, 0, 0);
    CFileDateTime to(0);
    to.SetDateTime(2024, 3, 7, 10, 0, 0);
    std::vector<MetadataQueryRecord> records;
    int overflow = 7;
    // A hang here would show as the test's time-out.
    facade.SetMetadataWaitMs(600000);

    // No listener before LoginXAPP.
    EXPECT_EQ(facade.XAPPPosRecord2(0, 0, "", 0, {source}, from, to, records, overflow), -1);

    int out = -1;
    XAPPLoginRecord login;
    XAPPServerRecord server;
    // The login sets up the query listener, so the rows below reach the facade's own checks
    // instead of failing for want of a listener.
    ASSERT_EQ(facade.LoginXAPP("xasp://" + installation.ManagementHost(), "admin", "admin", out, login, server), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(login.values[0], 0);
    EXPECT_EQ(server.values[0], -1);
    EXPECT_EQ(server.texts[5], "1");
    EXPECT_EQ(server.texts[9], "64");

    // Left unset, so it is the invalid identity in the second row.
    DeviceUniqueId invalid;
    // A Null time stands for an open end of the span.
    const CFileDateTime null(0, DateTimeStatus::Null);
    struct Row {
        const char* what;
        std::vector<DeviceUniqueId> sources;
        CFileDateTime start, end;
    };
    const std::vector<Row> rows = {
        {"no source", {}, from, to},
        {"an invalid identity", {source, invalid}, from, to},
        {"start not before end", {source}, to, from},
        {"start equal to end", {source}, from, from},
        // No metadata server owns the pair: no query starts.
        {"no owning server", {source}, from, to},
        {"open ends, no owning server", {source}, null, null},
    };
    // Every row is answered -1 without waiting on the 600000 ms limit, and none of them adds to
    // `records`.
    for (const Row& row : rows)
        EXPECT_EQ(facade.XAPPPosRecord2(0, 0, "x", 0, row.sources, row.start, row.end, records, overflow), -1)
            << row.what;
    EXPECT_TRUE(records.empty());

    // No metadata server, so no point-of-sale source either.
    std::vector<CPOSSourceSetting> settings;
    DeviceUniqueId camera;
    camera.Set(key, 5, AgentInstallation::kCameraA);
    // Without a metadata server neither a valid nor an invalid camera finds a source, and
    // `settings` stays empty.
    EXPECT_FALSE(facade.FindPOSSource("xasp://" + installation.ManagementHost(), settings, camera));
    EXPECT_FALSE(facade.FindPOSSource("xasp://" + installation.ManagementHost(), settings, invalid));
    EXPECT_TRUE(settings.empty());
}
