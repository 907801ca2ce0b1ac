// The event dispatcher centre's rules over sessions the test stands in for:
// one session per server key, reused by a second login; the master rules;
// signals relayed once; logout, background logins held or immediate and
// started in order; the state table; cache folders handed on at the next
// login; the master's login information and its password update; and
// removal of every session.
#include "agent/session/EventDispatcherCentre.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agent/core/HttpAddress.h"
#include "agent/devices/DeviceAgent.h"
#include "agent/servers/DeviceManager.h"
#include "agent/session/EventDispatcher.h"

namespace {

// What every stand-in session was asked, in order, as "key operation ...".
struct CallLog {
    // Lines collected since the last Take, each starting with the session's server key, or "?" for
    // calls made before that session's first LogIn.
    std::vector<std::string> lines;
    int alive = 0;

    void Add(const std::string& line) { lines.push_back(line); }
    // Hands back the collected lines and leaves the log empty, so each check sees only the calls
    // made since the previous Take.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// A session that records the centre's calls instead of talking to a server.
class StandInDispatcher : public CEventDispatcher {
public:
    // A null playback controller manager goes to the base; the constructor and destructor keep
    // alive in step, so a session the centre deletes shows as a drop.
    explicit StandInDispatcher(CallLog& log) : CEventDispatcher(nullptr), m_log(log) { ++m_log.alive; }
    ~StandInDispatcher() override { --m_log.alive; }

    // Only the key, user, server type and both master arguments are logged; the password and the
    // other strings are not.
    void LogIn(const std::string& address, int port, const std::string& user, const std::string&,
               SClientIdentity, int serverType, const std::string&, const std::string&, bool, const std::string&,
               bool isMaster, int notMaster) override
    {
        m_key = address + ":" + std::to_string(port);
        std::ostringstream line;
        // The booleans stream as 0 or 1 because no boolalpha is set, giving lines like "master 1
        // notMaster 0".
        line << m_key << " LogIn " << user << " type " << serverType << " master " << isMaster << " notMaster "
             << notMaster;
        m_log.Add(line.str());
    }
    void BgLogIn() override { m_log.Add(m_key + " BgLogIn"); }
    void LogOut(const std::string& address, int port) override
    {
        m_log.Add(m_key + " LogOut " + address + ":" + std::to_string(port));
    }
    void SetEventReactionEnabled(bool enabled) override
    {
        m_log.Add(m_key + " Reactions " + std::to_string(enabled));
    }
    // Answers with the public state field, which tests set directly to drive the centre's combined
    // state.
    int GetLogInState() override { return state; }
    void SetCacheFolder(int kind, const QString& root, const QString& sub) override
    {
        // Root and sub are joined with "|", so empty folders log as "CacheFolder 0 |".
        m_log.Add(m_key + " CacheFolder " + std::to_string(kind) + " " + root.toStdString() + "|" +
                  sub.toStdString());
    }
    void SetCacheFolderName(const QString& name) override { m_log.Add(m_key + " CacheFolderName " + name.toStdString()); }
    void CloseEvents(const std::list<SEventInfo>& events) override
    {
        std::ostringstream line;
        line << m_key << " CloseEvents";
        // Each event logs as serverId/sourceId, so a test can check which events the centre passed
        // and in what order.
        for (const SEventInfo& event : events)
            line << ' ' << event.serverId << '/' << event.sourceId;
        m_log.Add(line.str());
    }
    void OpenLocalSource(const std::string& folder, int, int, const std::string&) override
    {
        // Logged under "local" rather than the session key.
        m_log.Add("local OpenLocalSource " + folder);
    }
    // A fixed answer of 77 and set, so a test can tell that the centre asked the master session
    // rather than answering on its own.
    void GetMasterSessionValue(qint64* value, bool* isSet) override
    {
        *value = 77;
        *isSet = true;
    }

    int state = IEventDispatcher::kLoggedOut;

private:
    CallLog& m_log;
    std::string m_key = "?";
};

// The log is declared before the centre, so it is destroyed after it and any session destroyed
// with the centre still finds its log.
struct Centre {
    CallLog log;
    std::unique_ptr<CEventDispatcherCentre> centre;

    Centre()
    {
        CEventDispatcherCentre::Options options;
        // Ignores the manager the centre offers. The lambda captures this, so this Centre must
        // stay where it was built.
        options.makeDispatcher = [this](IPlaybackControllerManager*) { return new StandInDispatcher(log); };
        centre = std::make_unique<CEventDispatcherCentre>(std::move(options));
    }
    void LogIn(const std::string& host, int port, const std::string& user = "admin", int notMaster = 0)
    {
        // The password "secret", server type 1 and extra "extra" are fixed here; the GetLogInInfo
        // test expects exactly these.
        centre->LogIn(host, port, user, "secret", SClientIdentity{}, 1, "", "extra", false, "", true, notMaster);
    }
    StandInDispatcher* Session(const std::string& host, int port)
    {
        return static_cast<StandInDispatcher*>(centre->FindDispatcher(MakeHttpAddress(host, port)));
    }
};

TEST(EventDispatcherCentre, OneSessionPerServerAndTheFirstIsTheMaster)
{
    Centre c;
    c.LogIn("127.0.0.1", 8080);
    c.LogIn("127.0.0.1", 8080, "second");
    c.LogIn("127.0.0.2", 8080);
    EXPECT_EQ(c.centre->DispatcherCount(), 2);
    EXPECT_EQ(c.log.alive, 2);
    EXPECT_EQ(c.centre->Master(), c.Session("127.0.0.1", 8080));
    const std::vector<std::string> logIns = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : c.log.Take())
            if (line.find(" LogIn ") != std::string::npos)
                lines.push_back(line);
        return lines;
    }();
    // Master 1 goes only to the very first login; the second login of the same server gets 0.
    EXPECT_EQ(logIns, (std::vector<std::string>{"127.0.0.1:8080 LogIn admin type 1 master 1 notMaster 0",
                                                 "127.0.0.1:8080 LogIn second type 1 master 0 notMaster 0",
                                                 "127.0.0.2:8080 LogIn admin type 1 master 0 notMaster 0"}));

    // One set of connections however often a server logs in.
    QSignalSpy loggedIn(c.centre.get(), &IEventDispatcher::LoggedIn);
    QSignalSpy alert(c.centre.get(), &IEventDispatcher::StartAlertSound);
    QSignalSpy priority(c.centre.get(), &IEventDispatcher::CompareUserMatrixPriorityFinished);
    // Emitting from a session stands in for a server event; one count per centre signal shows one
    // set of connections, even though this session logged in twice.
    emit c.Session("127.0.0.1", 8080)->LoggedIn("127.0.0.1", 8080);
    emit c.Session("127.0.0.1", 8080)->StartAlertSound();
    emit c.Session("127.0.0.1", 8080)->CompareUserMatrixPriorityFinished(true, 0);
    // Comes from the non-master session, so the count of one shows that the centre relays this
    // signal only from the master.
    emit c.Session("127.0.0.2", 8080)->CompareUserMatrixPriorityFinished(true, 0);
    EXPECT_EQ(loggedIn.count(), 1);
    EXPECT_EQ(alert.count(), 1);
    EXPECT_EQ(priority.count(), 1); // only the master's
    // Guards the at(0) below against a missing emission.
    ASSERT_EQ(loggedIn.count(), 1);
    EXPECT_EQ(loggedIn.at(0).at(0).value<std::string>(), "127.0.0.1");
}

TEST(EventDispatcherCentre, NotMasterPassesFalseButTheFirstStillLeads)
{
    Centre c;
    c.LogIn("127.0.0.1", 8080, "admin", 1);
    // The session sees master 0 and notMaster 0: the centre consumes the flag itself, yet Master()
    // still names this first session.
    EXPECT_EQ(c.log.Take().back(), "127.0.0.1:8080 LogIn admin type 1 master 0 notMaster 0");
    EXPECT_EQ(c.centre->Master(), c.Session("127.0.0.1", 8080));
}

TEST(EventDispatcherCentre, LogInStateTable)
{
    struct Case {
        std::vector<int> states;
        int expected;
    };
    // Each case lists the per-session states in login order with the combined state expected:
    // {2,1} and {1,2} both give 2, {3,0} gives 3 but {1,3} gives 1, and no sessions give 0.
    const Case cases[] = {{{}, 0}, {{2, 1}, 2}, {{1, 2}, 2}, {{3, 0}, 3}, {{1, 3}, 1}, {{0, 0}, 0}, {{1}, 1}};
    for (const Case& k : cases) {
        // A fresh centre for each case, so sessions from earlier cases do not count.
        Centre c;
        for (size_t i = 0; i < k.states.size(); ++i) {
            c.LogIn("127.0.0." + std::to_string(i + 1), 8080);
            c.Session("127.0.0." + std::to_string(i + 1), 8080)->state = k.states[i];
        }
        // The streamed size tells which case failed.
        EXPECT_EQ(c.centre->GetLogInState(), k.expected) << k.states.size();
    }
}

TEST(EventDispatcherCentre, BackgroundLoginsHeldOrImmediateInOrder)
{
    Centre c;
    c.LogIn("127.0.0.1", 8080);
    c.LogIn("127.0.0.2", 8080);
    c.log.Take();
    // In held mode a LoggedIn signal queues the session for a later BgLogIn instead of starting
    // it.
    c.centre->SetBgLogInImmediate(false);
    // The signals arrive in reverse login order; BgLogIn later follows this arrival order, .2
    // before .1.
    emit c.Session("127.0.0.2", 8080)->LoggedIn("127.0.0.2", 8080);
    emit c.Session("127.0.0.1", 8080)->LoggedIn("127.0.0.1", 8080);
    EXPECT_TRUE(c.log.Take().empty());
    c.centre->BgLogIn();
    EXPECT_EQ(c.log.Take(), (std::vector<std::string>{"127.0.0.2:8080 BgLogIn", "127.0.0.1:8080 BgLogIn"}));
    // The first BgLogIn emptied the queue, so this one calls nothing.
    c.centre->BgLogIn(); // the list was emptied
    EXPECT_TRUE(c.log.Take().empty());

    // Held again, then made immediate: BgLogIn keeps the list; new logins
    // start at once.
    emit c.Session("127.0.0.1", 8080)->LoggedIn("127.0.0.1", 8080);
    c.centre->SetBgLogInImmediate(true);
    // Switching to immediate does not flush the queued .1, and BgLogIn in immediate mode leaves
    // the queue untouched.
    c.centre->BgLogIn();
    EXPECT_TRUE(c.log.Take().empty());
    // In immediate mode a LoggedIn signal starts the background login at once.
    emit c.Session("127.0.0.2", 8080)->LoggedIn("127.0.0.2", 8080);
    EXPECT_EQ(c.log.Take(), (std::vector<std::string>{"127.0.0.2:8080 BgLogIn"}));
    c.centre->SetBgLogInImmediate(false);
    // Held again, BgLogIn runs the entry that was queued before the switch.
    c.centre->BgLogIn();
    EXPECT_EQ(c.log.Take(), (std::vector<std::string>{"127.0.0.1:8080 BgLogIn"}));
    // A server the centre does not know is ignored.
    c.centre->OnLoggedIn("127.0.0.9", 1);
    c.centre->BgLogIn();
    EXPECT_TRUE(c.log.Take().empty());
}

TEST(EventDispatcherCentre, LogOutReactionsAndUnknownKeys)
{
    Centre c;
    c.centre->LogOutAll(); // none: nothing
    EXPECT_EQ(c.log.alive, 0);
    c.LogIn("127.0.0.1", 8080);
    c.LogIn("127.0.0.2", 8080);
    c.log.Take();
    // An unknown key reaches no session.
    c.centre->LogOut("127.0.0.3", 8080);
    EXPECT_TRUE(c.log.Take().empty());
    c.centre->LogOut("127.0.0.2", 8080);
    EXPECT_EQ(c.log.Take(), (std::vector<std::string>{"127.0.0.2:8080 LogOut 127.0.0.2:8080"}));
    // LogOut keeps the session object; only RemoveAllDispatchers deletes it.
    EXPECT_EQ(c.centre->DispatcherCount(), 2); // sessions stay
    c.centre->LogOutAll();
    // Each session is logged out with its own address, .1 first.
    EXPECT_EQ(c.log.Take(), (std::vector<std::string>{"127.0.0.1:8080 LogOut 127.0.0.1:8080",
                                                       "127.0.0.2:8080 LogOut 127.0.0.2:8080"}));
    c.centre->SetEventReactionEnabled(false);
    EXPECT_EQ(c.log.Take(), (std::vector<std::string>{"127.0.0.1:8080 Reactions 0", "127.0.0.2:8080 Reactions 0"}));

    // Servers no session knows.
    SEventInfo event;
    event.serverId = 4242;
    // Events, duplicates included, whose management server id no session has reach nobody.
    c.centre->CloseEvents({event, event});
    EXPECT_TRUE(c.log.Take().empty());
    EXPECT_EQ(c.centre->GetExportController(4242), nullptr);
}

TEST(EventDispatcherCentre, CacheFoldersGoToTheNextLogIn)
{
    Centre c;
    c.LogIn("127.0.0.1", 8080);
    // On a login the centre calls the cache-folder setters before LogIn, so a new session logs
    // them under "?"; both kinds, 0 and 1, are set each time and stay empty until configured.
    EXPECT_EQ(c.log.Take(), (std::vector<std::string>{"? CacheFolderName ", "? CacheFolder 0 |", "? CacheFolder 1 |",
                                                       "127.0.0.1:8080 LogIn admin type 1 master 1 notMaster 0"}));
    c.centre->SetCacheFolder(0, "/cache/maps", "site");
    c.centre->SetCacheFolderName("station-1");
    // The centre's setters do not reach existing sessions; the values wait for the next login.
    EXPECT_TRUE(c.log.Take().empty());
    c.LogIn("127.0.0.1", 8080);
    // The stored name and kind 0 folder arrive at the relogin; kind 1 is still empty.
    EXPECT_EQ(c.log.Take(),
              (std::vector<std::string>{"127.0.0.1:8080 CacheFolderName station-1",
                                        "127.0.0.1:8080 CacheFolder 0 /cache/maps|site", "127.0.0.1:8080 CacheFolder 1 |",
                                        "127.0.0.1:8080 LogIn admin type 1 master 0 notMaster 0"}));
}

TEST(EventDispatcherCentre, MasterLogInInfoAndPasswordUpdate)
{
    Centre c;
    // Before any login there is no master to ask.
    qint64 value = -1;
    bool flag = true;
    // With no master, the outputs are overwritten with 0 and false rather than left at -1 and
    // true.
    c.centre->GetMasterSessionValue(&value, &flag);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(flag);
    flag = true;
    value = -1;
    // This getter takes its arguments in the other order, flag first.
    c.centre->GetMasterSessionFlag(&flag, &value);
    EXPECT_FALSE(flag);
    EXPECT_EQ(value, 0);

    // A non-default identity, so the check below can tell that the master's own copy comes back.
    SClientIdentity identity{6, 900};
    c.centre->LogIn("127.0.0.1", 8080, "admin", "secret", identity, 1, "", "extra", false, "", true, 0);
    // A later login under another user must not replace the master's login information.
    c.LogIn("127.0.0.2", 8080, "other");
    std::string address, user, password, extra;
    int port = 0;
    SClientIdentity got;
    c.centre->GetLogInInfo(&address, &port, &user, &password, &extra, &got);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(user, "admin");
    EXPECT_EQ(password, "secret");
    EXPECT_EQ(extra, "extra");
    EXPECT_EQ(got, identity);

    // A password update from a non-master session is ignored; only the master's changes the stored
    // password.
    emit c.Session("127.0.0.2", 8080)->UpdateLogInPassword("not the master's");
    emit c.Session("127.0.0.1", 8080)->UpdateLogInPassword("changed");
    // Null outputs are skipped, so a caller can ask for the password alone.
    c.centre->GetLogInInfo(nullptr, nullptr, nullptr, &password, nullptr, nullptr);
    EXPECT_EQ(password, "changed");

    c.centre->GetMasterSessionValue(&value, &flag);
    EXPECT_EQ(value, 77);
    EXPECT_TRUE(flag);
}

TEST(EventDispatcherCentre, RemoveAllDispatchersThenANewMaster)
{
    Centre c;
    c.LogIn("127.0.0.1", 8080);
    c.LogIn("127.0.0.2", 8080);
    c.centre->SetBgLogInImmediate(false);
    // Queues a held background login for .1 before the removal.
    emit c.Session("127.0.0.1", 8080)->LoggedIn("127.0.0.1", 8080);
    c.centre->RemoveAllDispatchers();
    // Every session is deleted, so alive is back to 0.
    EXPECT_EQ(c.log.alive, 0);
    EXPECT_EQ(c.centre->DispatcherCount(), 0);
    EXPECT_EQ(c.centre->Master(), nullptr);
    c.log.Take();
    // The queued entry went with its session, so BgLogIn calls nothing rather than touching a
    // deleted session.
    c.centre->BgLogIn(); // the held login went with its session
    EXPECT_TRUE(c.log.Take().empty());
    // After removal the next login becomes the master, even for a server that was not the master
    // before.
    c.LogIn("127.0.0.2", 8080);
    EXPECT_EQ(c.centre->Master(), c.Session("127.0.0.2", 8080));
    EXPECT_EQ(c.log.Take().back(), "127.0.0.2:8080 LogIn admin type 1 master 1 notMaster 0");
}

// CloseEvents over two known servers: each session gets the events of its
// own management server in their order, once; events of servers no session
// knows go nowhere.
TEST(EventDispatcherCentre, CloseEventsGoesToEachServersSessionOnce)
{
    Centre c;
    c.LogIn("127.0.0.1", 8080);
    c.LogIn("127.0.0.2", 8080);
    // Gives a session's management agent a device id, which CloseEvents matches against each
    // event's serverId.
    const auto giveManagementId = [&](const std::string& host, quint64 id) {
        CDeviceManager* deviceManager = c.Session(host, 8080)->GetCDeviceManager();
        ASSERT_NE(deviceManager, nullptr);
        // Picks the management agent kind before fetching it; the dynamic_cast checks that it is a
        // CDeviceAgent, which has SetDeviceId.
        deviceManager->selectManagementAgent(CDeviceManager::kManagementTwoX);
        auto* agent = dynamic_cast<CDeviceAgent*>(deviceManager->GetManagementServerAgent());
        ASSERT_NE(agent, nullptr);
        agent->SetDeviceId(id);
    };
    giveManagementId("127.0.0.1", 11);
    giveManagementId("127.0.0.2", 22);
    c.log.Take();

    std::list<SEventInfo> events;
    // Pairs of server id and source id; server 99 belongs to no session.
    const std::pair<quint64, quint64> order[] = {{22, 1}, {11, 2}, {99, 3}, {11, 4}, {22, 5}, {11, 6}};
    for (const auto& [server, source] : order) {
        SEventInfo event;
        event.serverId = server;
        event.sourceId = source;
        events.push_back(event);
    }
    c.centre->CloseEvents(events);
    // Grouped per session with each server's events kept in order; the .1 session's call comes
    // first although the first event is for 22.
    EXPECT_EQ(c.log.Take(), (std::vector<std::string>{"127.0.0.1:8080 CloseEvents 11/2 11/4 11/6",
                                                       "127.0.0.2:8080 CloseEvents 22/1 22/5"}));
    // An empty list reaches no session, not even as an empty CloseEvents.
    c.centre->CloseEvents({});
    EXPECT_TRUE(c.log.Take().empty());
}

TEST(EventDispatcherCentre, TheSuspendCallbackCountsEverySession)
{
    Centre c;
    // A static callback that takes the centre as its context pointer; two suspends and one resume
    // leave the count at 1.
    CEventDispatcherCentre::SuspendCallback(true, c.centre.get());
    CEventDispatcherCentre::SuspendCallback(true, c.centre.get());
    CEventDispatcherCentre::SuspendCallback(false, c.centre.get());
    EXPECT_EQ(c.centre->SuspendCount(), 1);
    CEventDispatcherCentre::SuspendCallback(false, c.centre.get());
    EXPECT_EQ(c.centre->SuspendCount(), 0);
    // A null context changes no count.
    CEventDispatcherCentre::SuspendCallback(true, nullptr); // no centre: nothing
    EXPECT_EQ(c.centre->SuspendCount(), 0);
}

} // namespace
