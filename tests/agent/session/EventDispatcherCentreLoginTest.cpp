// The centre over real sessions: two management servers on 127.0.0.1 and
// 127.0.0.2 (the scripted SOAP fake behind each), their event sessions
// logged in by the engine stand-in as its script says.
#include "agent/session/EventDispatcherCentre.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <tuple>
#include <vector>
#include <memory>
#include <set>
#include <string>

#include "agent/core/HttpAddress.h"
#include "agent/api/IManagementServerAgent.h"
#include "agent/api/IRecordingServerAgent.h"
#include "agent/servers/DeviceManager.h"
#include "agent/session/EventDispatcher.h"
#include "agent/soap/SoapBindings.h"
#include "agent/core/Time64.h"
#include "tests/agent/servers/QueryListeners.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/support/TempDir.h"

namespace event_dispatcher_centre_login_test {
namespace {

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "agent_session_tests";
    static char* argv[] = {name, nullptr};
    // One application per process, whichever test file makes it.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

int PortOf(const std::string& endpoint)
{
    std::string host;
    int port = 0;
    ParseHttpAddress(QString::fromStdString(endpoint.substr(0, endpoint.find('/', 7))), host, port);
    return port;
}

// Runs the event loop until `done` holds or 30 s have passed.
bool Pump(const std::function<bool()>& done)
{
    for (int i = 0; i < 3000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return done();
}

std::set<std::string> Hosts(const QSignalSpy& spy)
{
    std::set<std::string> hosts;
    for (const QList<QVariant>& arguments : spy)
        hosts.insert(arguments.at(0).value<std::string>());
    return hosts;
}

// Two management servers and the engine's script that logs their event
// sessions in (XA_ENGINE_SCRIPT, set while this lives).
struct TwoServers {
    xatest::ScriptedManagementServer first{{.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"}};
    xatest::ScriptedManagementServer second{{.bindAddress = "127.0.0.2", .user = "admin", .password = "pw"}};
    int port1 = 0;
    int port2 = 0;
    xatest::TempDir folder;

    TwoServers()
    {
        first.AcceptSession(7);
        second.AcceptSession(7);
        port1 = PortOf(first.Endpoint());
        port2 = PortOf(second.Endpoint());
        const QString script = QString::fromStdString(folder.Path().string() + "/engine.json");
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string text = "{\"sessions\": [{\"kind\": \"eventsession\", \"host\": \"127.0.0.1\", \"port\": " +
                                 std::to_string(port1) +
                                 ", \"properties\": {\"0x10001\": 7}}, {\"kind\": \"eventsession\", \"host\": "
                                 "\"127.0.0.2\", \"port\": " +
                                 std::to_string(port2) + ", \"properties\": {\"0x10001\": 7}}]}";
        file.write(text.c_str());
        file.close();
        ::setenv("XA_ENGINE_SCRIPT", script.toStdString().c_str(), 1);
    }
    ~TwoServers() { ::unsetenv("XA_ENGINE_SCRIPT"); }
};

TEST(EventDispatcherCentreLogin, TwoServersLogInThroughOneCentre)
{
    App();
    TwoServers servers;
    ASSERT_TRUE(servers.first.IsListening() && servers.second.IsListening());
    const int port1 = servers.port1;
    const int port2 = servers.port2;

    CEventDispatcherCentre centre;
    QSignalSpy loggedIn(&centre, &IEventDispatcher::LoggedIn);
    QSignalSpy bgLoggedIn(&centre, &IEventDispatcher::BgLoggedIn);
    QSignalSpy loggedOut(&centre, &IEventDispatcher::LoggedOut);
    QSignalSpy errors(&centre, &IEventDispatcher::ErrorOccurred);
    centre.LogIn("127.0.0.1", port1, "admin", "pw", SClientIdentity{}, 1, "", "", false, "", true, 0);
    centre.LogIn("127.0.0.2", port2, "admin", "pw", SClientIdentity{}, 1, "", "", false, "", true, 0);
    ASSERT_TRUE(Pump([&] { return loggedIn.count() >= 2 || errors.count() > 0; }))
        << "no login within 30 s";
    ASSERT_EQ(errors.count(), 0) << errors.at(0).at(2).toInt();
    EXPECT_EQ(Hosts(loggedIn), (std::set<std::string>{"127.0.0.1", "127.0.0.2"}));
    EXPECT_EQ(centre.DispatcherCount(), 2);
    EXPECT_EQ(centre.Master(), centre.FindDispatcher(MakeHttpAddress("127.0.0.1", port1)));
    EXPECT_EQ(centre.GetLogInState(), IEventDispatcher::kLoggedIn);
    // Background logins start at once by default.
    EXPECT_TRUE(Pump([&] { return bgLoggedIn.count() >= 2; }));

    // A second login of the first server keeps its session.
    CEventDispatcher* session = centre.FindDispatcher(MakeHttpAddress("127.0.0.1", port1));
    centre.LogOut("127.0.0.1", port1);
    EXPECT_TRUE(Pump([&] { return loggedOut.count() >= 1; }));
    centre.LogIn("127.0.0.1", port1, "admin", "pw", SClientIdentity{}, 1, "", "", false, "", true, 0);
    EXPECT_TRUE(Pump([&] { return loggedIn.count() >= 3; }));
    EXPECT_EQ(centre.FindDispatcher(MakeHttpAddress("127.0.0.1", port1)), session);
    EXPECT_EQ(centre.DispatcherCount(), 2);

    centre.LogOutAll();
    EXPECT_TRUE(Pump([&] { return loggedOut.count() >= 3; }));
}

namespace ms = XavoVorunManagementService;

// The server list of one installation: its management server and one
// recording server (on a port nothing listens on).
struct ServerList {
    ms::ManageServer management;
    ms::RecordingServer recording;
    ms::np__getServerListResponse reply;

    ServerList(quint64 managementId, quint64 recordingId, const std::string& host)
    {
        management.id = managementId;
        management.name = "management";
        management.enable = true;
        recording.id = recordingId;
        recording.name = "recording";
        recording.enable = true;
        ms::InterfaceItem lan;
        lan.ip_LAN = host;
        lan.port_LAN = 9;
        recording.interfaceList.item = {lan};
        reply.serverList.item = {&management, &recording};
    }
};

// Both sessions' device managers are registered with the device manager
// centre the centre hands out, in the order of their address texts.
TEST(EventDispatcherCentreLogin, TheDeviceManagerCentreHoldsBothSessionsDeviceManagers)
{
    App();
    TwoServers servers;
    ServerList listA(1, 5, "127.0.0.1");
    ServerList listB(2, 6, "127.0.0.2");
    servers.first.Fake().SetReply("getServerList", listA.reply);
    servers.second.Fake().SetReply("getServerList", listB.reply);

    auto centre = std::make_unique<CEventDispatcherCentre>();
    IDeviceManager* devices = centre->GetDeviceManager();
    ASSERT_EQ(devices, &centre->DeviceManagerCenter());
    QSignalSpy loggedIn(centre.get(), &IEventDispatcher::LoggedIn);
    QSignalSpy errors(centre.get(), &IEventDispatcher::ErrorOccurred);
    // The second server logs in first; the first manager is its manager.
    centre->LogIn("127.0.0.2", servers.port2, "admin", "pw", SClientIdentity{}, 1, "", "", false, "", true, 0);
    centre->LogIn("127.0.0.1", servers.port1, "admin", "pw", SClientIdentity{}, 1, "", "", false, "", true, 0);
    ASSERT_TRUE(Pump([&] { return loggedIn.count() >= 2 || errors.count() > 0; }));
    ASSERT_EQ(errors.count(), 0);
    ASSERT_TRUE(Pump([&] { return devices->GetRecordingServerAgent(5) && devices->GetRecordingServerAgent(6); }));

    CDeviceManager* managerA = centre->FindDispatcher(MakeHttpAddress("127.0.0.1", servers.port1))->GetCDeviceManager();
    CDeviceManager* managerB = centre->FindDispatcher(MakeHttpAddress("127.0.0.2", servers.port2))->GetCDeviceManager();
    EXPECT_EQ(centre->DeviceManagerCenter().Managers(), (QList<IDeviceManager*>{managerA, managerB}));
    EXPECT_EQ(centre->DeviceManagerCenter().FirstManager(), managerB);
    EXPECT_EQ(devices->GetAllServerAgents(), managerA->GetAllServerAgents() + managerB->GetAllServerAgents());
    EXPECT_EQ(devices->GetManagementServerAgentById(2), managerB->GetManagementServerAgent());
    EXPECT_EQ(devices->GetRecordingServerAgent(5), managerA->GetRecordingServerAgent(5));
    EXPECT_EQ(devices->GetOwningManagementServerAgent(6), managerB->GetManagementServerAgent());
    EXPECT_EQ(devices->GetManagementServerAgent(), managerB->GetManagementServerAgent());

    // The playback's address resolver finds recording servers through the
    // centre and leaves its outputs alone for unknown ids.
    std::string host = "unset";
    int port = -1;
    CEventDispatcherCentre::ResolveServerAddress(77, host, port, centre.get());
    CEventDispatcherCentre::ResolveServerAddress(6, host, port, nullptr);
    EXPECT_EQ(host, "unset");
    EXPECT_EQ(port, -1);
    CEventDispatcherCentre::ResolveServerAddress(6, host, port, centre.get());
    EXPECT_EQ(host, "127.0.0.2");
    EXPECT_EQ(port, 9);

    // The stream switch detector hears the logs through the centre once.
    EXPECT_TRUE(devices->HasDeviceManagerObserver(&centre->SwitchStreamDetector()));
    EXPECT_FALSE(managerA->HasDeviceManagerObserver(&centre->SwitchStreamDetector()));
    EXPECT_TRUE(managerA->HasDeviceManagerObserver(&centre->DeviceManagerCenter()));

    // A local playback controller manager's controller answers the device
    // managers' recording logs: no server is asked and both kinds finish.
    ASSERT_NE(centre->GetPlaybackControllerManager(1), nullptr);
    xatest::RecordingLogListener observer;
    devices->AddDeviceManagerObserver(&observer);
    const QDateTime from(QDate(2024, 3, 10), QTime(0, 0), Qt::UTC);
    devices->GetRecordingLogs({{5, 101}}, from, from.addDays(1));
    const std::vector<std::string> lines = observer.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "recording logs 5 101 2024-03-10");
    EXPECT_EQ(lines[1].rfind("log finished 5 1 ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("log finished 5 2 ", 0), 0u);
    devices->RemoveDeviceManagerObserver(&observer);

    centre->LogOutAll();
    centre->RemoveAllDispatchers();
    EXPECT_TRUE(centre->DeviceManagerCenter().Managers().isEmpty());
    EXPECT_EQ(devices->GetManagementServerAgent(), nullptr);
}

// A session that notes every serving-now set its failover handler hands on.
class FailoverWatchingDispatcher : public CEventDispatcher {
public:
    FailoverWatchingDispatcher() : CEventDispatcher(nullptr) {}

    void OnFailoverEvent(QMap<quint64, quint64> servingNow) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back(servingNow);
        }
        CEventDispatcher::OnFailoverEvent(std::move(servingNow));
    }
    // The last set that was not empty (empty when none came yet).
    QMap<quint64, quint64> LastServing()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_seen.rbegin(); it != m_seen.rend(); ++it)
            if (!it->isEmpty())
                return *it;
        return {};
    }

private:
    std::mutex m_mutex;
    std::vector<QMap<quint64, quint64>> m_seen;
};

// The failover log the management server serves at login reaches the
// session: the post-login read hands it to the centre's failover detector,
// whose passes give the session's failover handler the failover servers
// serving now, and the handler calls the session's OnFailoverEvent. Server
// 5 is served by failover server 9 since an hour ago (open period); server
// 6 was served by 10 until an hour ago, which is over.
TEST(EventDispatcherCentreLogin, FailoverLogOfTheServerReachesTheSession)
{
    App();
    TwoServers servers;
    const time64_t now = QDateTimeToTime64(QDateTime::currentDateTimeUtc());
    const time64_t hour = 3600 * kTime64TicksPerSecond;
    const auto period = [](quint64 failoverServerId, time64_t start, time64_t end) {
        XavoVorunManagementService::FailoverLogPeriodItem item;
        item.failoverServerId = failoverServerId;
        item.startTime = start;
        item.endTime = end;
        return item;
    };
    XavoVorunManagementService::np__getFailoverLogResponse reply;
    XavoVorunManagementService::FailoverLogItem open;
    open.serverId = 5;
    open.log.item.push_back(period(9, now - hour, 0));
    XavoVorunManagementService::FailoverLogItem over;
    over.serverId = 6;
    over.log.item.push_back(period(10, now - 2 * hour, now - hour));
    reply.failoverLogList.item = {open, over};
    servers.first.Fake().SetReply("getFailoverLog", reply);

    std::vector<FailoverWatchingDispatcher*> made;
    CEventDispatcherCentre::Options options;
    options.makeDispatcher = [&made](IPlaybackControllerManager*) {
        made.push_back(new FailoverWatchingDispatcher);
        return made.back();
    };
    options.failoverPacer = std::make_unique<CSleepPacer>(std::chrono::milliseconds(20));
    CEventDispatcherCentre centre(std::move(options));
    QSignalSpy loggedIn(&centre, &IEventDispatcher::LoggedIn);
    QSignalSpy errors(&centre, &IEventDispatcher::ErrorOccurred);
    centre.LogIn("127.0.0.1", servers.port1, "admin", "pw", SClientIdentity{}, 1, "", "", false, "", true, 0);
    ASSERT_TRUE(Pump([&] { return loggedIn.count() >= 1 || errors.count() > 0; })) << "no login within 30 s";
    ASSERT_EQ(errors.count(), 0) << errors.at(0).at(2).toInt();
    ASSERT_EQ(made.size(), 1u);
    const auto calls = servers.first.Calls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const auto& call) { return call.operation == "getFailoverLog"; }));

    ASSERT_TRUE(Pump([&] { return !made[0]->LastServing().isEmpty(); })) << "no failover event within 30 s";
    const QMap<quint64, quint64> expected{{9, 5}};
    EXPECT_EQ(made[0]->LastServing(), expected);
    // The detector holds the log's periods for the export's segments too.
    const std::vector<SFailoverPeriod> periods = centre.GetFailoverPeriods(5, now - 2 * hour, now);
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0].serverId, 9u);

    // The session's export controller, answered by the centre under the
    // management server's id, splits a request at the failover period
    // through the centre's resolvers.
    IManagementServerAgent* management = made[0]->GetCDeviceManager()->GetManagementServerAgent();
    ASSERT_NE(management, nullptr);
    IExportController* exporter = centre.GetExportController(management->GetDeviceId());
    ASSERT_NE(exporter, nullptr);
    EXPECT_EQ(exporter, made[0]->GetExportController());
    SExportTask request;
    request.serverId = 5;
    request.deviceId = 1;
    request.start = now - 2 * hour;
    request.end = now - hour / 2;
    request.outputPath = QString::fromStdString(servers.folder.File("export"));
    const std::vector<SExportTask> requests{request};
    exporter->StartExport(&requests);
    const QList<SExportTask> jobs = made[0]->GetCExportController()->Jobs();
    exporter->CancelExport();
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(std::make_tuple(jobs[0].servingServerId, jobs[0].start, jobs[0].end),
              std::make_tuple(quint64{5}, now - 2 * hour, now - hour));
    EXPECT_EQ(std::make_tuple(jobs[1].servingServerId, jobs[1].start, jobs[1].end),
              std::make_tuple(quint64{9}, now - hour, now - hour / 2));
    centre.RemoveAllDispatchers();
}

// xaagentctl login --core drives the same through the loaded library.
TEST(EventDispatcherCentreLogin, AgentCtlLogsInOutAndInAgain)
{
    TwoServers servers;
    const std::string a = "127.0.0.1:" + std::to_string(servers.port1);
    const std::string b = "127.0.0.2:" + std::to_string(servers.port2);
    const xatest::CtlRun run =
        xatest::RunAgentCtl(XA_AGENTCTL, {"login", "--core", "--server", a, "--server", b, "--user", "admin",
                                          "--password", "pw", "--type", "1", "--logout", a + "@2", "--relogin",
                                          a + "@3", "--seconds", "6"});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> events;
    for (const QJsonObject& line : run.lines) {
        const QString kind = line.keys().value(0);
        if (kind == "state")
            continue;
        const QJsonObject server = line[kind].toObject();
        events.push_back(kind.toStdString() + " " + server["address"].toString().toStdString());
    }
    const auto count = [&](const std::string& event) { return std::count(events.begin(), events.end(), event); };
    EXPECT_EQ(count("loggedIn 127.0.0.1"), 2);
    EXPECT_EQ(count("loggedIn 127.0.0.2"), 1);
    EXPECT_EQ(count("loggedOut 127.0.0.1"), 1);
    EXPECT_EQ(count("loggedOut 127.0.0.2"), 0);
    EXPECT_EQ(count("error 127.0.0.1") + count("error 127.0.0.2"), 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back()["state"].toInt(), IEventDispatcher::kLoggedIn);
}

} // namespace
}  // namespace event_dispatcher_centre_login_test
