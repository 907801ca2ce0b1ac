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
#include <vector>
#include <memory>
#include <set>
#include <string>

#include "agent/core/HttpAddress.h"
#include "agent/session/EventDispatcher.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/support/TempDir.h"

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
