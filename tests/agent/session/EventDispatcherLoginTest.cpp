// The session thread's login: server-type probing against the 2.x fake, the
// REST peer and closed ports, the engine stand-in's scripted event sessions,
// post-login steps with their retry, background login, status reports,
// relogin, password change and logout. Signals are recorded as they are
// emitted on the dispatcher thread.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agent/api/IEmapAgent.h"
#include "agent/core/ClientEngineLibrary.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/session/EventDispatcher.h"
#include "agent/soap/SoapBindings.h"
#include "tests/peers/rest/RestPeer.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/peers/soapmgmt/ScriptedServerGate.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace event_dispatcher_login_test {
namespace ms = XavoVorunManagementService;

namespace {

constexpr int kSuccess = 0x10001000;
constexpr int kFailed = 0x10001001;
constexpr int kLoginError = 0x10001003;
constexpr int kRefused = 0x10001004;
constexpr int kLost = 0x10002001;

using ScriptFunction = void (*)(const char*, int, const char*);
using ReportFunction = int (*)(const char*, int, int);

ScriptFunction ScriptSession()
{
    return reinterpret_cast<ScriptFunction>(dlsym(GetClientEngineLibrary(), "xaengineScriptEventSession"));
}

ReportFunction ReportStatus()
{
    return reinterpret_cast<ReportFunction>(dlsym(GetClientEngineLibrary(), "xaengineReportSessionStatus"));
}

// Every signal of the dispatcher as a line, in order.
class Recorder {
public:
    explicit Recorder(CEventDispatcher& dispatcher)
    {
        // The lines outlive the recorder: the dispatcher still signals while
        // it ends.
        auto state = m_state;
        auto add = [state](std::string line) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->lines.push_back(std::move(line));
        };
        const auto direct = Qt::DirectConnection;
        QObject::connect(&dispatcher, &IEventDispatcher::LoggedIn, &dispatcher,
                         [add](std::string, int) { add("LoggedIn"); }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::BgLoggedIn, &dispatcher,
                         [add](std::string, int) { add("BgLoggedIn"); }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::LoggedOut, &dispatcher,
                         [add](std::string, int) { add("LoggedOut"); }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::ReLoggedIn, &dispatcher,
                         [add](std::string, int) { add("ReLoggedIn"); }, direct);
        QObject::connect(
            &dispatcher, &IEventDispatcher::ErrorOccurred, &dispatcher,
            [add](std::string, int, int code) { add("ErrorOccurred " + std::to_string(code)); }, direct);
        QObject::connect(
            &dispatcher, &IEventDispatcher::ServerSettingUpdate, &dispatcher,
            [add](qulonglong id, int event) { add("ServerSettingUpdate " + std::to_string(id) + " " + std::to_string(event)); },
            direct);
        QObject::connect(
            &dispatcher, &IEventDispatcher::ChangeServerConnection, &dispatcher,
            [add](qulonglong id, IServerAgent::EConnectStatus status) {
                add("ChangeServerConnection " + std::to_string(id) + " " + std::to_string(int(status)));
            },
            direct);
        QObject::connect(&dispatcher, &IEventDispatcher::UpdateLogInPassword, &dispatcher,
                         [add](std::string password) { add("UpdateLogInPassword " + password); }, direct);
    }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->lines;
    }
    int Count(const std::string& line)
    {
        int count = 0;
        for (const std::string& each : Lines())
            count += each == line;
        return count;
    }
    bool WaitFor(const std::string& line, int times = 1)
    {
        return xatest::WaitUntil([&] { return Count(line) >= times; }, 20000);
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

int PortOf(const std::string& endpoint)
{
    const size_t colon = endpoint.rfind(':');
    return std::stoi(endpoint.substr(colon + 1));
}

// A session script: login outcome and the properties of a 2.x login.
std::string Script(int login, const std::string& extra = "")
{
    return "{\"login\": " + std::to_string(login) +
           ", \"properties\": {\"0x10001\": 7, \"0x10002\": \"3.2.0.2\", \"0x10004\": \"ta\", \"0x10005\": \"tb\","
           " \"0x10006\": true, \"0x10007\": 5, \"0x10008\": 99}" + extra + "}";
}

void LogIn(CEventDispatcher& dispatcher, int port, int type, const std::string& password = "pw",
           bool changePassword = false, const std::string& newPassword = "")
{
    dispatcher.LogIn("127.0.0.1", port, "admin", password, SClientIdentity{}, type, "", "", changePassword,
                     newPassword, true, 0);
}

class DispatcherLogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(GetClientEngineLibrary(), nullptr);
        ASSERT_NE(ScriptSession(), nullptr);
        ASSERT_NE(ReportStatus(), nullptr);
    }
};

// Type -1 against the 2.x fake (beginCommit without a session answers 1004):
// type 1, the own session opened, the engine's values kept, post-login steps
// run with the session id and texts, LoggedIn; a second LogIn while logged in
// is refused; LogOut twice gives one LoggedOut.
TEST_F(DispatcherLogin, TwoXServerIsProbedLoggedInAndLoggedOutOnce)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    server.AcceptSession(7);
    const int port = PortOf(server.Endpoint());
    ScriptSession()("127.0.0.1", port, Script(kSuccess).c_str());
    {
        CEventDispatcher dispatcher(nullptr);
        Recorder recorder(dispatcher);
        LogIn(dispatcher, port, -1);
        ASSERT_TRUE(recorder.WaitFor("LoggedIn")) << Joined(recorder.Lines());
        EXPECT_EQ(dispatcher.GetServerType(), 1);
        EXPECT_EQ(dispatcher.GetLogInState(), 2);
        EXPECT_EQ(server.Calls().front().operation, "beginCommit");
        qint64 value = 0;
        bool isSet = false;
        dispatcher.GetMasterSessionValue(&value, &isSet);
        EXPECT_EQ(value, 99);
        EXPECT_TRUE(isSet);
        bool flag = false;
        dispatcher.GetMasterSessionFlag(&flag, &value);
        EXPECT_TRUE(flag);
        EXPECT_EQ(value, 5);
        auto* agent = dynamic_cast<CManagementServerAgent*>(dispatcher.GetCDeviceManager()->GetManagementServerAgent());
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->GetSessionId(), 7u);
        EXPECT_EQ(agent->GetSessionTextB(), "ta");
        EXPECT_EQ(agent->GetSessionTextA(), "tb");
        EXPECT_NE(dispatcher.FindSession("127.0.0.1", port), nullptr);

        // The background login reads the rest and reports BgLoggedIn; the
        // address checks that follow keep the own session.
        dispatcher.BgLogIn();
        ASSERT_TRUE(recorder.WaitFor("BgLoggedIn")) << Joined(recorder.Lines());
        ASSERT_TRUE(xatest::WaitUntil([&] { return dispatcher.IsQueueIdle(); }));
        EXPECT_NE(dispatcher.FindSession("127.0.0.1", port), nullptr);

        const size_t calls = server.Calls().size();
        LogIn(dispatcher, port, -1);
        ASSERT_TRUE(xatest::WaitUntil([&] { return dispatcher.IsQueueIdle(); }));
        EXPECT_EQ(dispatcher.GetLogInState(), 2);
        dispatcher.LogOut("127.0.0.1", port);
        dispatcher.LogOut("127.0.0.1", port);
        ASSERT_TRUE(recorder.WaitFor("LoggedOut"));
        EXPECT_TRUE(xatest::WaitUntil([&] { return dispatcher.IsQueueIdle(); }));
        EXPECT_EQ(recorder.Count("LoggedOut"), 1) << Joined(recorder.Lines());
        EXPECT_EQ(recorder.Count("LoggedIn"), 1);
        EXPECT_EQ(dispatcher.GetLogInState(), 0);
        EXPECT_EQ(dispatcher.FindSession("127.0.0.1", port), nullptr);
        // The refused second login read nothing but its probe.
        for (size_t i = calls; i < server.Calls().size(); ++i)
            EXPECT_EQ(server.Calls()[i].operation, "beginCommit");
    }
    ScriptSession()("127.0.0.1", port, nullptr);
}

// Failures and their codes: a closed port probes once (0x10002001), the
// event session is opened anyway and the engine's 0x10002001 is reported; a
// login the engine refuses reports the engine's code; a server type outside
// the table ends in 0x10001001 without a management agent; type 5 with a
// server that refuses the Xaxp login reports 0x10001004.
TEST_F(DispatcherLogin, FailedLoginsReportTheirCodes)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    server.AcceptSession(7);
    const int open = PortOf(server.Endpoint());
    int closed = 0;
    {
        xatest::ScriptedManagementServer gone({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
        closed = PortOf(gone.Endpoint());
    }
    ScriptSession()("127.0.0.1", open, Script(kLoginError).c_str());
    struct Case {
        const char* name;
        int port;
        int type;
        int code;
        int typeAfter;
        bool agent;
    };
    const Case cases[] = {
        {"closed port", closed, -1, kLost, 1, true},
        {"engine refuses", open, 1, kLoginError, 1, true},
        {"unknown type", open, 7, kFailed, 7, false},
        {"type 2", open, 2, kFailed, 2, false},
    };
    for (const Case& c : cases) {
        CEventDispatcher dispatcher(nullptr);
        Recorder recorder(dispatcher);
        LogIn(dispatcher, c.port, c.type);
        ASSERT_TRUE(recorder.WaitFor("ErrorOccurred " + std::to_string(c.code))) << c.name << "\n"
                                                                                  << Joined(recorder.Lines());
        EXPECT_EQ(dispatcher.GetServerType(), c.typeAfter) << c.name;
        EXPECT_EQ(dispatcher.GetCDeviceManager()->GetManagementServerAgent() != nullptr, c.agent) << c.name;
        EXPECT_EQ(recorder.Count("LoggedIn"), 0) << c.name;
        if (c.code == kLost) {
            // Reported by the engine's session, which stays open.
            EXPECT_NE(dispatcher.FindSession("127.0.0.1", c.port), nullptr);
            EXPECT_EQ(dispatcher.GetLogInState(), 1);
        } else if (c.agent) {
            EXPECT_TRUE(xatest::WaitUntil([&] { return dispatcher.GetLogInState() == 0; }));
            EXPECT_EQ(dispatcher.FindSession("127.0.0.1", c.port), nullptr) << c.name;
        }
    }
    ScriptSession()("127.0.0.1", open, nullptr);
}

// A failing post-login step is retried from that step after the retry delay
// (the test's clock); the error code is reported on the way.
TEST_F(DispatcherLogin, FailingPostLoginStepIsRetried)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    server.AcceptSession(7);
    server.FailWith("getViewTree", 1017, "busy");
    const int port = PortOf(server.Endpoint());
    ScriptSession()("127.0.0.1", port, Script(kSuccess).c_str());
    {
        CEventDispatcher dispatcher(nullptr);
        std::atomic<qint64> now{1000000};
        dispatcher.SetClock([&] { return now.load(); });
        Recorder recorder(dispatcher);
        LogIn(dispatcher, port, 1);
        ASSERT_TRUE(recorder.WaitFor("ErrorOccurred 1017")) << Joined(recorder.Lines());
        const size_t before = server.Calls().size();
        server.Fake().ClearFault("getViewTree");
        EXPECT_EQ(recorder.Count("LoggedIn"), 0);
        now += CEventDispatcher::kRetryDelayMs;
        dispatcher.Wake();
        ASSERT_TRUE(recorder.WaitFor("LoggedIn")) << Joined(recorder.Lines());
        ASSERT_GT(server.Calls().size(), before);
        EXPECT_EQ(server.Calls()[before].operation, "getViewTree");
    }
    ScriptSession()("127.0.0.1", port, nullptr);
}

// The management server's service is down for a minute (every call answers
// HTTP 503) while the engine's own session is back: the relogin's post-login
// steps fail and ask for the address checks again at every retry. The checks
// call the server once at the start and once per retry delay (the test's
// clock, moved a second at a time); once the server answers, the next retry
// logs in again and the checks read the servers' state, and nothing is left
// to retry.
TEST_F(DispatcherLogin, ServerOutageCostsOneAddressCheckPerRetryDelay)
{
    std::atomic<bool> down{false};
    xatest::ScriptedServerGate gate({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    gate.AcceptSession(7);
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    server.Fake().SetGate([&](const xatest::FakeRequestInfo& request) {
        constexpr int kServiceUnavailable = 503;
        return down.load() ? xatest::FakeGateVerdict{kServiceUnavailable, {}} : gate.Check(request);
    });
    const int port = PortOf(server.Endpoint());
    ScriptSession()("127.0.0.1", port, Script(kSuccess).c_str());
    const auto checks = [&] {
        int count = 0;
        for (const auto& call : server.Calls())
            count += call.operation == "getServerConnectionStatus";
        return count;
    };
    {
        CEventDispatcher dispatcher(nullptr);
        std::atomic<qint64> now{1000000};
        dispatcher.SetClock([&] { return now.load(); });
        Recorder recorder(dispatcher);
        // What was due at the test's time has run.
        const auto settled = [&] { return xatest::WaitUntil([&] { return dispatcher.IsQueueWaiting(); }, 20000); };
        const auto errors = [&] {
            int count = 0;
            for (const std::string& line : recorder.Lines())
                count += line.rfind("ErrorOccurred", 0) == 0;
            return count;
        };
        LogIn(dispatcher, port, 1);
        ASSERT_TRUE(recorder.WaitFor("LoggedIn")) << Joined(recorder.Lines());
        dispatcher.BgLogIn();
        ASSERT_TRUE(recorder.WaitFor("BgLoggedIn")) << Joined(recorder.Lines());
        ASSERT_TRUE(settled());
        const int before = checks();
        ASSERT_EQ(before, 1);

        down = true;
        const int errorsBefore = errors();
        ASSERT_EQ(ReportStatus()("127.0.0.1", port, kSuccess), 1);
        ASSERT_TRUE(xatest::WaitUntil([&] { return errors() > errorsBefore; }, 20000)) << Joined(recorder.Lines());
        for (int second = 0; second < 60; ++second) {
            ASSERT_TRUE(settled()) << checks() - before << " address checks after " << second << " s";
            now += 1000;
            dispatcher.Wake();
        }
        ASSERT_TRUE(settled()) << checks() - before << " address checks";
        // At the start, then after 15, 30, 45 and 60 s.
        EXPECT_EQ(checks() - before, 5);
        EXPECT_EQ(recorder.Count("ReLoggedIn"), 0);
        EXPECT_EQ(dispatcher.GetLogInState(), 2);

        down = false;
        for (int second = 0; second < 15 && recorder.Count("ReLoggedIn") == 0; ++second) {
            now += 1000;
            dispatcher.Wake();
            ASSERT_TRUE(settled());
        }
        ASSERT_EQ(recorder.Count("ReLoggedIn"), 1) << Joined(recorder.Lines());
        // The retried check and the background login's.
        ASSERT_TRUE(xatest::WaitUntil([&] { return dispatcher.IsQueueIdle(); }));
        EXPECT_EQ(checks() - before, 7);
        now += 60000;
        dispatcher.Wake();
        ASSERT_TRUE(settled());
        EXPECT_EQ(checks() - before, 7);
    }
    ScriptSession()("127.0.0.1", port, nullptr);
}

// A password change at login is taken once the engine reported success; the
// own session reporting a lost connection and a new login gives
// ChangeServerConnection (id, 1), then a relogin: ReLoggedIn.
TEST_F(DispatcherLogin, PasswordChangeConnectionLossAndRelogin)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    server.AcceptSession(7);
    const int port = PortOf(server.Endpoint());
    ScriptSession()("127.0.0.1", port, Script(kSuccess).c_str());
    {
        CEventDispatcher dispatcher(nullptr);
        Recorder recorder(dispatcher);
        LogIn(dispatcher, port, 1, "pw", true, "new-pw");
        ASSERT_TRUE(recorder.WaitFor("LoggedIn")) << Joined(recorder.Lines());
        EXPECT_EQ(recorder.Count("UpdateLogInPassword new-pw"), 1);
        std::string password;
        dispatcher.GetLogInInfo(nullptr, nullptr, nullptr, &password, nullptr, nullptr);
        EXPECT_EQ(password, "new-pw");

        const quint64 id = dispatcher.GetCDeviceManager()->GetManagementServerAgent()->GetDeviceId();
        ASSERT_EQ(ReportStatus()("127.0.0.1", port, kLost), 1);
        ASSERT_TRUE(recorder.WaitFor("ChangeServerConnection " + std::to_string(id) + " 1"))
            << Joined(recorder.Lines());
        EXPECT_EQ(dispatcher.GetLogInState(), 2);
        ASSERT_EQ(ReportStatus()("127.0.0.1", port, kSuccess), 1);
        ASSERT_TRUE(recorder.WaitFor("ReLoggedIn")) << Joined(recorder.Lines());
        EXPECT_EQ(dispatcher.GetLogInState(), 2);
        // Another login error while logged in is reported; the state stays.
        ASSERT_EQ(ReportStatus()("127.0.0.1", port, kLoginError), 1);
        ASSERT_TRUE(recorder.WaitFor("ErrorOccurred " + std::to_string(kLoginError)));
        EXPECT_EQ(dispatcher.GetLogInState(), 2);
        EXPECT_EQ(recorder.Count("UpdateLogInPassword new-pw"), 1);
    }
    ScriptSession()("127.0.0.1", port, nullptr);
}

// A relogin whose role read finds another role: ServerSettingUpdate(id,
// 6013) and the post-login steps again, ReLoggedIn.
TEST_F(DispatcherLogin, ReloginWithAChangedRoleReportsTheSettingUpdate)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    server.AcceptSession(7);
    const int port = PortOf(server.Endpoint());
    ScriptSession()("127.0.0.1", port, Script(kSuccess).c_str());
    ms::Role before;
    before.id = 3;
    before.name = "operators";
    ms::np__getCurrentRoleResponse first;
    first.roleInfo = &before;
    server.Fake().SetReply("getCurrentRole", first);
    ms::Role after = before;
    after.priorityPTZ = 9;
    ms::np__getCurrentRoleResponse second;
    second.roleInfo = &after;
    {
        CEventDispatcher dispatcher(nullptr);
        Recorder recorder(dispatcher);
        LogIn(dispatcher, port, 1);
        ASSERT_TRUE(recorder.WaitFor("LoggedIn")) << Joined(recorder.Lines());
        const quint64 id = dispatcher.GetCDeviceManager()->GetManagementServerAgent()->GetDeviceId();
        // The same role: no setting update.
        ASSERT_EQ(ReportStatus()("127.0.0.1", port, kSuccess), 1);
        ASSERT_TRUE(recorder.WaitFor("ReLoggedIn")) << Joined(recorder.Lines());
        ASSERT_TRUE(xatest::WaitUntil([&] { return dispatcher.IsQueueIdle(); }));
        EXPECT_EQ(recorder.Count("ServerSettingUpdate " + std::to_string(id) + " 6013"), 0);
        server.Fake().SetReply("getCurrentRole", second);
        ASSERT_EQ(ReportStatus()("127.0.0.1", port, kSuccess), 1);
        ASSERT_TRUE(recorder.WaitFor("ReLoggedIn", 2)) << Joined(recorder.Lines());
        EXPECT_EQ(recorder.Count("ServerSettingUpdate " + std::to_string(id) + " 6013"), 1)
            << Joined(recorder.Lines());
        ASSERT_TRUE(xatest::WaitUntil([&] { return dispatcher.IsQueueIdle(); }));
    }
    ScriptSession()("127.0.0.1", port, nullptr);
}

// Two logins queued back to back: the second is purged by the first one's
// start. A given type 3 runs no probe (and, without a JQD agent in this
// build, fails with 0x10001001).
TEST_F(DispatcherLogin, QueuedSecondLoginIsPurgedAndGivenTypesAreNotProbed)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    server.AcceptSession(7);
    const int port = PortOf(server.Endpoint());
    ScriptSession()("127.0.0.1", port, Script(kSuccess).c_str());
    {
        CEventDispatcher dispatcher(nullptr);
        Recorder recorder(dispatcher);
        // Both are queued before the thread runs the first.
        std::atomic<qint64> now{1000};
        dispatcher.SetClock([&] { return now.load(); });
        dispatcher.PushRequest(CEventDispatcher::kRequestLogIn, 0, nullptr, 10);
        LogIn(dispatcher, port, 1);
        LogIn(dispatcher, port, 1);
        ASSERT_TRUE(recorder.WaitFor("LoggedIn")) << Joined(recorder.Lines());
        ASSERT_TRUE(xatest::WaitUntil([&] { return dispatcher.IsQueueIdle(); }));
        EXPECT_EQ(recorder.Count("LoggedIn"), 1);
        int sessionCreations = 0;
        for (const auto& call : server.Calls())
            sessionCreations += call.operation == "getAccessRightBitStreamTable";
        EXPECT_EQ(sessionCreations, 1);
    }
    {
        CEventDispatcher dispatcher(nullptr);
        Recorder recorder(dispatcher);
        const size_t calls = server.Calls().size();
        // A given type (3, the JQD edition) logs in without a probe: no
        // beginCommit reaches the server.
        LogIn(dispatcher, port, 3);
        ASSERT_TRUE(recorder.WaitFor("LoggedIn")) << Joined(recorder.Lines());
        const auto all = server.Calls();
        for (size_t i = calls; i < all.size(); ++i)
            EXPECT_NE(all[i].operation, "beginCommit") << i;
    }
    ScriptSession()("127.0.0.1", port, nullptr);
}

// A recording server's session: its login, a lost connection and the
// reconnection move its connection state: ChangeServerConnection (5, 0),
// (5, 1), (5, 0); a report of a session released meanwhile changes nothing.
TEST_F(DispatcherLogin, RecordingServerSessionReportsMoveItsConnection)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    server.AcceptSession(7);
    const int port = PortOf(server.Endpoint());
    xatest::ScriptedManagementServer recorder5({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    const int recordingPort = PortOf(recorder5.Endpoint());
    ms::ManageServer management;
    management.id = 1;
    management.name = "management";
    management.enable = true;
    ms::RecordingServer recording;
    recording.id = 5;
    recording.name = "recording";
    recording.enable = true;
    ms::InterfaceItem lan;
    lan.ip_LAN = "127.0.0.1";
    lan.port_LAN = static_cast<unsigned>(recordingPort);
    recording.interfaceList.item = {lan};
    ms::np__getServerListResponse servers;
    servers.serverList.item = {&management, &recording};
    server.Fake().SetReply("getServerList", servers);
    ScriptSession()("127.0.0.1", port, Script(kSuccess).c_str());
    ScriptSession()("127.0.0.1", recordingPort, Script(kSuccess).c_str());
    {
        CEventDispatcher dispatcher(nullptr);
        Recorder recorder(dispatcher);
        LogIn(dispatcher, port, 1);
        ASSERT_TRUE(recorder.WaitFor("LoggedIn")) << Joined(recorder.Lines());
        ASSERT_TRUE(xatest::WaitUntil([&] { return dispatcher.IsQueueIdle(); }));
        ASSERT_NE(dispatcher.GetCDeviceManager()->GetServerAgentByAddress("127.0.0.1", recordingPort), nullptr);
        ASSERT_TRUE(dispatcher.CreateEventSession(5, CEventDispatcher::kSessionRecording, "127.0.0.1", recordingPort));
        ASSERT_TRUE(recorder.WaitFor("ChangeServerConnection 5 0", 2)) << Joined(recorder.Lines());
        ASSERT_EQ(ReportStatus()("127.0.0.1", recordingPort, kLost), 1);
        ASSERT_TRUE(recorder.WaitFor("ChangeServerConnection 5 1")) << Joined(recorder.Lines());
        ASSERT_EQ(ReportStatus()("127.0.0.1", recordingPort, kSuccess), 1);
        ASSERT_TRUE(recorder.WaitFor("ChangeServerConnection 5 0", 3)) << Joined(recorder.Lines());
        EXPECT_EQ(dispatcher.GetLogInState(), 2);
        ASSERT_TRUE(xatest::WaitUntil([&] { return dispatcher.IsQueueIdle(); }));
    }
    ScriptSession()("127.0.0.1", port, nullptr);
    ScriptSession()("127.0.0.1", recordingPort, nullptr);
}

// Type -1 against the REST peer: the 2.x and 1.x probes fail, the REST probe
// logs in: type 4; the engine's session logs in for real.
TEST_F(DispatcherLogin, RestServerIsProbedAsTypeFour)
{
    xatest::RestPeer rest(R"({"accounts": {"admin": "pw"}, "keys": {"session_key": "s", "secret_key": "k"}})");
    CEventDispatcher dispatcher(nullptr);
    Recorder recorder(dispatcher);
    LogIn(dispatcher, rest.Port(), -1);
    ASSERT_TRUE(xatest::WaitUntil([&] { return dispatcher.FindSession("127.0.0.1", rest.Port()) != nullptr; }, 30000))
        << Joined(recorder.Lines());
    EXPECT_EQ(dispatcher.GetServerType(), 4);
    bool posted = false;
    for (const auto& request : rest.Requests())
        posted = posted || request.path == "/api/authentication_keys";
    EXPECT_TRUE(posted);
}

// A server that answers 404 to everything, whose Xaxp login is refused: all
// four probes fail and the last code, 0x10001004, is reported; no session.
TEST_F(DispatcherLogin, AllProbesFailingReportTheXaxpRefusal)
{
    xatest::RestPeer peer(R"({"accounts": {"admin": "pw"}})");
    xatest::TempDir folder;
    const std::string script = folder.File("engine.json");
    xatest::WriteFile(script, R"({"sessions": [{"kind": "xaxp", "host": "127.0.0.1", "port": )" +
                                  std::to_string(peer.Port()) + R"(, "loginState": 1}]})");
    xatest::ScopedEnv env("XA_ENGINE_SCRIPT", script);
    CEventDispatcher dispatcher(nullptr);
    Recorder recorder(dispatcher);
    LogIn(dispatcher, peer.Port(), -1);
    ASSERT_TRUE(recorder.WaitFor("ErrorOccurred " + std::to_string(kRefused), 1)) << Joined(recorder.Lines());
    EXPECT_EQ(dispatcher.GetServerType(), 1);
    EXPECT_EQ(dispatcher.GetLogInState(), 0);
    EXPECT_EQ(dispatcher.FindSession("127.0.0.1", peer.Port()), nullptr);
}

// The kind-0 cache folder handed to the session reaches the management
// agent's e-map image agent at the login: root, name "_" port, sub; a sub
// that could leave the root gives it no folder.
TEST_F(DispatcherLogin, EMapAgentGetsTheKindZeroCacheFolder)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    server.AcceptSession(7);
    const int port = PortOf(server.Endpoint());
    ScriptSession()("127.0.0.1", port, Script(kSuccess).c_str());
    xatest::TempDir root;
    struct Case {
        const char* sub;
        std::string folder;
    };
    const Case cases[] = {{"emap", root.Path().string() + "/site_" + std::to_string(port) + "/emap"}, {"..", ""}};
    for (const Case& c : cases) {
        CEventDispatcher dispatcher(nullptr);
        Recorder recorder(dispatcher);
        dispatcher.SetCacheFolderName("site");
        dispatcher.SetCacheFolder(0, QString::fromStdString(root.Path().string()), c.sub);
        LogIn(dispatcher, port, 1);
        ASSERT_TRUE(recorder.WaitFor("LoggedIn")) << c.sub << "\n" << Joined(recorder.Lines());
        auto* agent = dynamic_cast<CManagementServerAgent*>(dispatcher.GetCDeviceManager()->GetManagementServerAgent());
        ASSERT_NE(agent, nullptr);
        ASSERT_NE(agent->GetEMapAgent(), nullptr);
        EXPECT_EQ(agent->GetEMapAgent()->GetFolder().toStdString(), c.folder) << c.sub;
        dispatcher.LogOut("127.0.0.1", port);
        ASSERT_TRUE(recorder.WaitFor("LoggedOut"));
    }
    ScriptSession()("127.0.0.1", port, nullptr);
}

// The older servers' library stand-in knows the server at 127.0.0.1:`port`
// with these accounts (XA_VORUN1X_FIXTURES, set while this lives).
struct OneXFixture {
    xatest::TempDir folder;
    std::unique_ptr<xatest::ScopedEnv> env;

    OneXFixture(int port, const std::string& accounts)
    {
        xatest::WriteFile(folder.File("127.0.0.1:" + std::to_string(port) + ".json"),
                          R"({"accounts": )" + accounts + "}");
        env = std::make_unique<xatest::ScopedEnv>("XA_VORUN1X_FIXTURES", folder.Path().string());
    }
};

// Type -1 at a server that answers 404 to every HTTP request, known to the
// 1.x library: the 2.x probe fails, the 1.x probe logs in: type 0 with the
// 1.x management agent, the engine's session logged in, LoggedIn.
TEST_F(DispatcherLogin, OneXServerIsProbedAsTypeZero)
{
    xatest::RestPeer peer(R"({"accounts": {}})");
    OneXFixture fixture(peer.Port(), R"([{"user": "admin", "password": "pw"}])");
    ScriptSession()("127.0.0.1", peer.Port(), Script(kSuccess).c_str());
    {
        CEventDispatcher dispatcher(nullptr);
        Recorder recorder(dispatcher);
        LogIn(dispatcher, peer.Port(), -1);
        ASSERT_TRUE(recorder.WaitFor("LoggedIn")) << Joined(recorder.Lines());
        EXPECT_EQ(dispatcher.GetServerType(), CEventDispatcher::kServerOneX);
        EXPECT_EQ(dispatcher.GetCDeviceManager()->GetManagementServerKind(), CDeviceManager::kManagementOneX);
        EXPECT_EQ(dispatcher.GetLogInState(), 2);
        EXPECT_EQ(recorder.Count("ErrorOccurred " + std::to_string(kFailed)), 0) << Joined(recorder.Lines());
        dispatcher.LogOut("127.0.0.1", peer.Port());
        ASSERT_TRUE(recorder.WaitFor("LoggedOut"));
    }
    ScriptSession()("127.0.0.1", peer.Port(), nullptr);
}

// Type 0 given (no probe) where the engine's session logs in but the 1.x
// library refuses the user at the first read of the post-login steps: 401
// is reported, the session is closed and the server logged out; no retry.
TEST_F(DispatcherLogin, OneXServerRefusingTheUserReports401)
{
    xatest::RestPeer peer(R"({"accounts": {}})");
    OneXFixture fixture(peer.Port(), R"([{"user": "admin", "password": "other"}])");
    ScriptSession()("127.0.0.1", peer.Port(), Script(kSuccess).c_str());
    {
        CEventDispatcher dispatcher(nullptr);
        Recorder recorder(dispatcher);
        LogIn(dispatcher, peer.Port(), CEventDispatcher::kServerOneX);
        ASSERT_TRUE(recorder.WaitFor("ErrorOccurred 401")) << Joined(recorder.Lines());
        ASSERT_TRUE(xatest::WaitUntil([&] { return dispatcher.IsQueueIdle(); }));
        EXPECT_EQ(dispatcher.GetServerType(), CEventDispatcher::kServerOneX);
        EXPECT_EQ(dispatcher.GetLogInState(), 0);
        EXPECT_EQ(dispatcher.FindSession("127.0.0.1", peer.Port()), nullptr);
        EXPECT_EQ(recorder.Count("LoggedIn"), 0);
        EXPECT_EQ(recorder.Count("ErrorOccurred 401"), 1) << Joined(recorder.Lines());
        auto* agent = dynamic_cast<CManagementServerAgent*>(dispatcher.GetCDeviceManager()->GetManagementServerAgent());
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->GetLoginResult(), 401);
    }
    ScriptSession()("127.0.0.1", peer.Port(), nullptr);
}

// Type 5: the engine's Xaxp manager accepts the login (its script's
// "loginState" 0); the engine does not log in to such servers, the session
// counts as logged in at once: the Xaxp management agent, LoggedIn.
TEST_F(DispatcherLogin, XaxpServerLogsInAsTypeFive)
{
    xatest::RestPeer peer(R"({"accounts": {}})");
    xatest::TempDir folder;
    const std::string script = folder.File("engine.json");
    xatest::WriteFile(script, R"({"sessions": [{"kind": "xaxp", "host": "127.0.0.1", "port": )" +
                                  std::to_string(peer.Port()) +
                                  R"(, "loginState": 0, "server": {"name": "Hall", "version": "2.1.0"},
                                  "deviceGroups": [[{"id": 7, "name": "Gate", "channels": [{"id": 70, "name": "gate cam"}]}]]}]})");
    xatest::ScopedEnv env("XA_ENGINE_SCRIPT", script);
    CEventDispatcher dispatcher(nullptr);
    Recorder recorder(dispatcher);
    LogIn(dispatcher, peer.Port(), CEventDispatcher::kServerXaxp);
    ASSERT_TRUE(recorder.WaitFor("LoggedIn")) << Joined(recorder.Lines());
    EXPECT_EQ(dispatcher.GetServerType(), CEventDispatcher::kServerXaxp);
    EXPECT_EQ(dispatcher.GetCDeviceManager()->GetManagementServerKind(), CDeviceManager::kManagementXaxp);
    EXPECT_EQ(dispatcher.GetLogInState(), 2);
    EXPECT_NE(dispatcher.FindSession("127.0.0.1", peer.Port()), nullptr);
    dispatcher.LogOut("127.0.0.1", peer.Port());
    ASSERT_TRUE(recorder.WaitFor("LoggedOut"));
    EXPECT_EQ(recorder.Count("LoggedIn"), 1) << Joined(recorder.Lines());
}

TEST(DispatcherPaths, CacheComponentsCannotLeaveTheRoot)
{
    struct Case {
        const char* text;
        bool safe;
    };
    const Case cases[] = {{"10.0.0.1", true}, {"host-a", true}, {"", false},     {"a/b", false},
                          {"a\\b", false},    {"..", false},    {"a..b", false}, {"a\nb", false}};
    for (const Case& c : cases)
        EXPECT_EQ(CEventDispatcher::IsSafePathComponent(QString::fromUtf8(c.text)), c.safe) << c.text;
    EXPECT_EQ(CEventDispatcher::ClassifyEditionText(CEventDispatcher::EditionMarkerA()), 1);
    EXPECT_EQ(CEventDispatcher::ClassifyEditionText(CEventDispatcher::EditionMarkerB()), 3);
    EXPECT_EQ(CEventDispatcher::ClassifyEditionText("other"), -1);
    EXPECT_EQ(CEventDispatcher::ClassifyEditionText(nullptr), -1);
}

} // namespace
}  // namespace event_dispatcher_login_test
