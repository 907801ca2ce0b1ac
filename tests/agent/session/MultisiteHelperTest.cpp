// The multisite helper over the event dispatcher centre and real sessions:
// a main management server (the scripted SOAP fake on 127.0.0.1) whose
// address book lists a server reachable on its LAN address only, one
// reachable on its WAN address only, and a disabled one reachable on both
// (for confirmations the test hands in itself). The engine stand-in logs
// the event sessions in as its script says.
#include "agent/session/MultisiteHelper.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "agent/api/IManagementServerAgent.h"
#include "agent/core/CipherKeySetting.h"
#include "agent/core/HttpAddress.h"
#include "agent/core/StringCipher.h"
#include "agent/servers/DeviceManager.h"
#include "agent/session/EventDispatcher.h"
#include "agent/session/EventDispatcherCentre.h"
#include "tests/agent/servers/DeviceManagerTestTree.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace ms = XavoVorunManagementService;

namespace {

using Book = std::list<IMultisiteHelper::SAddressBookRecord>;

// Creates the single QCoreApplication once per process. argc and argv are static because
// QCoreApplication keeps references to them for its whole life.
void EnsureApp()
{
    static int argc = 1;
    static char name[] = "agent_session_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Waits with the event loop running (the centre relays its sessions'
// signals through it).
bool Pump(const std::function<bool()>& done, int timeoutMs = 30000)
{
    // Each round processes queued events for up to 10 ms and then tests the condition. It polls
    // every 10 ms until the condition holds or the timeout, 30 s by default, runs out.
    return xatest::WaitUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return done();
        },
        timeoutMs, 10);
}

int PortOf(const std::string& endpoint)
{
    std::string host;
    int port = 0;
    ParseHttpAddress(QString::fromStdString(endpoint.substr(0, endpoint.find('/', 7))), host, port);
    return port;
}

// Collects the first argument of each recorded signal, the host. The set drops repeats, so a
// server logged in twice counts once.
std::set<std::string> Hosts(const QSignalSpy& spy)
{
    std::set<std::string> hosts;
    for (const QList<QVariant>& arguments : spy)
        hosts.insert(arguments.at(0).value<std::string>());
    return hosts;
}

// The argument parameter picks which signal argument to read; the tests pass 2 to get the error
// code of ErrorOccurred.
std::vector<int> Ints(const QSignalSpy& spy, int argument = 0)
{
    std::vector<int> values;
    for (const QList<QVariant>& arguments : spy)
        values.push_back(arguments.at(argument).toInt());
    return values;
}

// The helper emits some signals on threads of its own: SetAddressBookFinished
// and a book save's KickOut on its request thread, IPConfirmResult on the
// address checks' threads (several at once), a reconnection's KickOut on the
// session thread that reconnected, AllServersErrorOccurred on the request
// thread after a failed check. A QSignalSpy appends without a lock, so these
// go to a SignalLog; the connection shares it, so a late signal cannot reach
// a log that is gone.
std::shared_ptr<xatest::SignalLog> LogInts(IMultisiteHelper* helper, void (IMultisiteHelper::*signal)(int))
{
    // The lambda runs on whichever thread emits. Using helper as the context object drops the
    // connection once the helper is destroyed.
    auto log = std::make_shared<xatest::SignalLog>();
    QObject::connect(
        helper, signal, helper, [log](int value) { log->Add(std::to_string(value)); }, Qt::DirectConnection);
    return log;
}

// Reads back the values LogInts wrote, one decimal int per line.
std::vector<int> Ints(const xatest::SignalLog& log)
{
    std::vector<int> values;
    for (const std::string& line : log.Lines())
        values.push_back(std::stoi(line));
    return values;
}

// One AllServersErrorOccurred report a line: "index address port error"
// per record, records separated by ';'.
std::shared_ptr<xatest::SignalLog> LogErrorReports(IMultisiteHelper* helper)
{
    auto log = std::make_shared<xatest::SignalLog>();
    QObject::connect(
        helper, &IMultisiteHelper::AllServersErrorOccurred, helper,
        [log](const std::list<IMultisiteHelper::SLoginErrorRecord>& records) {
            // Every record ends with ';', so two records give two terminated groups and an empty
            // list gives an empty line.
            std::string line;
            for (const auto& record : records)
                line += std::to_string(record.index) + " " + record.address + " " + std::to_string(record.port) + " " +
                        std::to_string(record.error) + ";";
            log->Add(line);
        },
        Qt::DirectConnection);
    return log;
}

// Reverses LogErrorReports by reading each ';'-terminated group field by field with >>, which
// works because addresses hold no spaces. The trailing ';' adds no empty record, since getline
// fails at the end of the text.
std::list<IMultisiteHelper::SLoginErrorRecord> ErrorRecords(const std::string& line)
{
    std::list<IMultisiteHelper::SLoginErrorRecord> records;
    std::istringstream reports(line);
    for (std::string text; std::getline(reports, text, ';');) {
        IMultisiteHelper::SLoginErrorRecord record;
        std::istringstream(text) >> record.index >> record.address >> record.port >> record.error;
        records.push_back(record);
    }
    return records;
}

// The session id each fake hands out; the book write to the main server must carry it.
constexpr int kMainSession = 7;
// The KickOut codes for a changed book and for an ended group session. The casts are needed
// because both values exceed INT_MAX.
constexpr int kKickOutChanged = static_cast<int>(0x80001001u);
constexpr int kKickOutEnded = static_cast<int>(0x80001002u);

// Five servers on distinct loopback addresses stand for the main server, the two enabled records
// and both addresses of the disabled one. The port members are declared after the servers, so the
// servers exist when PortOf reads their endpoints.
struct SiteGroup : ::testing::Test {
    xatest::ScriptedManagementServer main{{.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"}};
    // Record 1: LAN only; record 2: WAN only; record 3 (disabled): both.
    xatest::ScriptedManagementServer lanOnly{{.bindAddress = "127.0.0.3", .user = "op", .password = "pw-1"}};
    xatest::ScriptedManagementServer wanOnly{{.bindAddress = "127.0.0.6", .user = "op", .password = "pw-2"}};
    xatest::ScriptedManagementServer thirdLan{{.bindAddress = "127.0.0.7", .user = "op", .password = "pw-3"}};
    xatest::ScriptedManagementServer thirdWan{{.bindAddress = "127.0.0.8", .user = "op", .password = "pw-3"}};
    int mainPort = PortOf(main.Endpoint());
    int lanPort = PortOf(lanOnly.Endpoint());
    int wanPort = PortOf(wanOnly.Endpoint());
    int thirdLanPort = PortOf(thirdLan.Endpoint());
    int thirdWanPort = PortOf(thirdWan.Endpoint());
    xatest::TempDir folder;
    Book book;
    ms::ServerAddressBook served;
    std::unique_ptr<CEventDispatcherCentre> centre;
    std::unique_ptr<CMultisiteHelper> helper;

    void SetUp() override
    {
        EnsureApp();
        for (auto* server : {&main, &lanOnly, &wanOnly, &thirdLan, &thirdWan}) {
            ASSERT_TRUE(server->IsListening());
            server->AcceptSession(kMainSession);
        }
        std::string sessions;
        // The engine script gets one event session entry for each server at its host and port, so
        // a session can be logged in at whichever address the helper picks.
        for (const auto& [host, port] : std::vector<std::pair<std::string, int>>{{"127.0.0.1", mainPort},
                                                                                {"127.0.0.3", lanPort},
                                                                                {"127.0.0.6", wanPort},
                                                                                {"127.0.0.7", thirdLanPort},
                                                                                {"127.0.0.8", thirdWanPort}})
            sessions += std::string(sessions.empty() ? "" : ", ") + "{\"kind\": \"eventsession\", \"host\": \"" + host +
                        "\", \"port\": " + std::to_string(port) + ", \"properties\": {\"0x10001\": 7}}";
        const std::string script = folder.File("engine.json");
        // The variable is set before the centre and helper exist, so they pick up this script.
        xatest::WriteFile(script, "{\"sessions\": [" + sessions + "]}");
        ::setenv("XA_ENGINE_SCRIPT", script.c_str(), 1);

        // Records 1 and 2 use one port for both of their addresses, so only the address decides
        // which check reaches a listener.
        book = {
            {true, "127.0.0.4", lanPort, "127.0.0.3", lanPort, "op", "pw-1", "lan-2nd", "lan only"},
            {true, "127.0.0.6", wanPort, "127.0.0.5", wanPort, "op", "pw-2", "wan-2nd", "wan only"},
            {false, "127.0.0.8", thirdWanPort, "127.0.0.7", thirdLanPort, "op", "pw-3", "", "both"},
        };
        // The main server must hold the book before any login, since the helper reads it from
        // there.
        ServeBook(book);
        centre = std::make_unique<CEventDispatcherCentre>();
        helper = std::make_unique<CMultisiteHelper>(centre.get(), folder.File("root"), "sites");
        helper->SetCheckTimeouts({2, 2, 1000, 2000});
    }

    void TearDown() override
    {
        // The helper goes first because it holds the centre's raw pointer.
        helper.reset();
        centre.reset();
        ::unsetenv("XA_ENGINE_SCRIPT");
    }

    // The main server's copy, credentials as other clients keep them.
    void ServeBook(const Book& records)
    {
        // Each credential is enciphered with the agent key, the way other clients store it, so the
        // helper has to decipher what it reads.
        const uint64_t key = AgentStringCipherKey();
        CStringCipher cipher(static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32));
        served.item.clear();
        for (const auto& record : records) {
            ms::ServerAddressBookItem item;
            item.enable = record.enable;
            item.wanAddress = record.wanAddress;
            item.wanPort = static_cast<unsigned>(record.wanPort);
            item.lanAddress = record.lanAddress;
            item.lanPort = static_cast<unsigned>(record.lanPort);
            item.account = record.account;
            item.password = cipher.EncryptToString(QString::fromStdString(record.password)).toStdString();
            item.secondPassword = cipher.EncryptToString(QString::fromStdString(record.secondPassword)).toStdString();
            item.name = record.name;
            served.item.push_back(item);
        }
        ms::np__getServerAddressBookResponse reply;
        // The reply points at served, a fixture member, so the book stays in place for the
        // fixture's whole life.
        reply.serverAddressBook = &served;
        main.Fake().SetReply("getServerAddressBook", reply);
    }

    // main-2nd is the second password for the main login; it must never appear in the saved file.
    void LogIn() { helper->LogIn("127.0.0.1", mainPort, "admin", "pw", SClientIdentity{}, "main-2nd", false, ""); }

    // Logs the group in and waits until the main server's book was saved.
    void LogInMain(QSignalSpy& loggedIn)
    {
        // Tests that call this rely on two things: the main session is up, and the book it read
        // has already been saved.
        LogIn();
        ASSERT_TRUE(Pump([&] { return Hosts(loggedIn).count("127.0.0.1") == 1; })) << "main server not logged in";
        ASSERT_TRUE(Pump([&] { return QFile::exists(helper->SettingsFilePath()); }));
    }
};

TEST_F(SiteGroup, OneLogInReachesEveryServerAtItsConfirmedAddress)
{
    QSignalSpy loggedIn(centre.get(), &IEventDispatcher::LoggedIn);
    QSignalSpy errors(centre.get(), &IEventDispatcher::ErrorOccurred);
    // "address result" per address check.
    const auto checks = std::make_shared<xatest::SignalLog>();
    QObject::connect(
        helper.get(), &IMultisiteHelper::IPConfirmResult, helper.get(),
        [checks](std::string address, int, int result) { checks->Add(address + " " + std::to_string(result)); },
        Qt::DirectConnection);
    const auto kickOut = LogInts(helper.get(), &IMultisiteHelper::KickOut);
    // Before any login there is no state, so even the main server has no index.
    EXPECT_EQ(helper->GetServerIndex("127.0.0.1", mainPort), -1);
    LogIn();
    // Waits for the main server and the two enabled records. It stops early on any error, so that
    // the failure shows in the checks below.
    ASSERT_TRUE(Pump([&] { return Hosts(loggedIn).size() >= 3 || errors.count() > 0; }));
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(Hosts(loggedIn), (std::set<std::string>{"127.0.0.1", "127.0.0.3", "127.0.0.6"}));
    // Index 0 is the main server and the records count from 1 in book order. An address gets an
    // index only once its session stands.
    EXPECT_EQ(helper->GetServerIndex("127.0.0.1", mainPort), 0);
    EXPECT_EQ(helper->GetServerIndex("127.0.0.3", lanPort), 1);
    EXPECT_EQ(helper->GetServerIndex("127.0.0.6", wanPort), 2);
    EXPECT_EQ(helper->GetServerIndex("127.0.0.4", lanPort), -1) << "never confirmed";
    EXPECT_EQ(helper->GetServerIndex("127.0.0.9", 80), -1);
    EXPECT_EQ(kickOut->Lines().size(), 0u);
    // The check of record 1's LAN address must have reported 1000 for 127.0.0.3. The log also
    // holds the checks of addresses where nothing listens.
    bool lanConfirmed = false;
    for (const std::string& check : checks->Lines())
        lanConfirmed |= check == "127.0.0.3 1000";
    EXPECT_TRUE(lanConfirmed);

    // Each server logged in with its own account (the fakes refuse others).
    const auto sessionLogins = [](const xatest::ScriptedManagementServer& server) {
        int count = 0;
        for (const auto& call : server.Calls())
            count += call.operation == "managementServiceAddressConfirm" ? 0 : 1;
        return count;
    };
    EXPECT_GT(sessionLogins(lanOnly), 0);
    EXPECT_GT(sessionLogins(wanOnly), 0);

    // The book was saved: it reloads equal, credentials in the clear only in
    // memory. The secrets carry a '-', which base64 never writes, so the
    // sealed text cannot hold one by chance.
    Book saved;
    helper->GetAddressBook(saved);
    EXPECT_EQ(saved, book);
    // LoadSavedAddressBook reads the file again with the login's passwords and must give the same
    // book.
    EXPECT_EQ(helper->LoadSavedAddressBook(), book);
    EXPECT_TRUE(helper->HasEnabledServer());
    const QString path = helper->SettingsFilePath();
    // The path holds the main server's address and port, then the sites folder and the settings
    // file.
    EXPECT_TRUE(path.endsWith("/127.0.0.1_" + QString::number(mainPort) + "/sites/admin.ini")) << path.toStdString();
    const std::string text = xatest::ReadFile(path.toStdString());
    for (const char* secret : {"pw-1", "pw-2", "lan-2nd", "main-2nd"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;

    // Servers leaving one by one: each is told until the last, which ends
    // the group session.
    QSignalSpy left(helper.get(), &IMultisiteHelper::LoggedOut);
    // After LogOutAll the helper emits a single KickOut, with the ended code, and two LoggedOut
    // signals.
    centre->LogOutAll();
    ASSERT_TRUE(Pump([&] { return !kickOut->Lines().empty(); }));
    EXPECT_EQ(Ints(*kickOut), std::vector<int>{kKickOutEnded});
    EXPECT_EQ(left.count(), 2);
}

TEST_F(SiteGroup, LanConfirmationReplacesTheWanSession)
{
    QSignalSpy loggedIn(centre.get(), &IEventDispatcher::LoggedIn);
    QSignalSpy loggedOut(centre.get(), &IEventDispatcher::LoggedOut);
    LogInMain(loggedIn);
    // Feeds the helper an address confirmation directly; the disabled record 3 gets only the
    // confirmations this test hands in.
    const auto confirm = [&](const std::string& host, int port, int mode) {
        SIPInfo info;
        info.host = host;
        info.port = port;
        info.mode = mode;
        info.serverType = 1;
        helper->PushConfirmedAddress(info);
    };
    confirm("127.0.0.8", thirdWanPort, SIPInfo::kModeWan);
    ASSERT_TRUE(Pump([&] { return Hosts(loggedIn).count("127.0.0.8") == 1; }));
    EXPECT_EQ(helper->GetServerIndex("127.0.0.8", thirdWanPort), 3);

    confirm("127.0.0.7", thirdLanPort, SIPInfo::kModeLan);
    ASSERT_TRUE(Pump([&] { return Hosts(loggedIn).count("127.0.0.7") == 1 && Hosts(loggedOut).count("127.0.0.8"); }));
    EXPECT_EQ(helper->GetServerIndex("127.0.0.7", thirdLanPort), 3);
    EXPECT_EQ(helper->GetServerIndex("127.0.0.8", thirdWanPort), -1);

    // A confirmation that matches no record changes nothing.
    confirm("127.0.0.9", 80, SIPInfo::kModeLan);
    // This one repeats a known LAN address, but with the bare mode 3 instead of a SIPInfo
    // constant.
    confirm("127.0.0.7", thirdLanPort, 3);
    // Pump processes events at least once before checking, so any effect of the two confirmations
    // would show before these assertions.
    EXPECT_TRUE(Pump([&] { return helper->GetServerIndex("127.0.0.7", thirdLanPort) == 3; }));
    EXPECT_EQ(helper->GetServerIndex("127.0.0.9", 80), -1);
}

TEST_F(SiteGroup, MainServerErrorsEndTheGroupSession)
{
    QSignalSpy loggedIn(centre.get(), &IEventDispatcher::LoggedIn);
    LogInMain(loggedIn);
    ASSERT_EQ(centre->GetLogInState(), IEventDispatcher::kLoggedIn);
    const auto kickOut = LogInts(helper.get(), &IMultisiteHelper::KickOut);
    QSignalSpy errors(helper.get(), &IMultisiteHelper::ErrorOccurred);
    const QString path = helper->SettingsFilePath();

    // Each of these main server codes must end the group session. The first five also delete the
    // settings file and clear the book; the last two keep both.
    const struct {
        int code;
        bool deletesSettings;
    } fatal[] = {{0x10001003, true},  {0x10001004, true},  {0x10001011, true}, {0x10001012, true},
                 {0x10001015, true},  {0x10001013, false}, {0x10001014, false}};
    for (const auto& c : fatal) {
        SCOPED_TRACE(c.code);
        // A previous case may have deleted the file, so the fixture book is saved again and every
        // case starts alike.
        if (!QFile::exists(path))
            helper->SaveAddressBook(book);
        ASSERT_TRUE(QFile::exists(path));
        kickOut->Clear();
        // The checks follow the emit with no pumping, so the helper must handle the error while
        // the emit runs.
        emit centre->ErrorOccurred("127.0.0.1", mainPort, c.code);
        // KickOut carries the error code itself.
        EXPECT_EQ(Ints(*kickOut), std::vector<int>{c.code});
        EXPECT_EQ(QFile::exists(path), !c.deletesSettings);
        Book left;
        helper->GetAddressBook(left);
        EXPECT_EQ(left.empty(), c.deletesSettings);
    }
    // None of the codes that end the session is also passed on as ErrorOccurred.
    EXPECT_EQ(errors.count(), 0);

    // Another server's error, or one the main server's session survives, is
    // only passed on.
    kickOut->Clear();
    emit centre->ErrorOccurred("127.0.0.3", lanPort, 0x10001003);
    emit centre->ErrorOccurred("127.0.0.1", mainPort, 0x10001001);
    EXPECT_EQ(kickOut->Lines().size(), 0u);
    // Both passed-on errors keep their codes, read from the third signal argument.
    EXPECT_EQ(Ints(errors, 2), (std::vector<int>{0x10001003, 0x10001001}));

    // The main server's book changed (event 6067 for the current user).
    emit centre->ServerAddressBookChanged("127.0.0.3", lanPort);
    // The same change signal from any server other than the main one is ignored.
    EXPECT_EQ(kickOut->Lines().size(), 0u);
    emit centre->ServerAddressBookChanged("127.0.0.1", mainPort);
    EXPECT_EQ(Ints(*kickOut), std::vector<int>{kKickOutChanged});
}

TEST_F(SiteGroup, SetAddressBookCommitsOnceAndSavesTheBook)
{
    QSignalSpy loggedIn(centre.get(), &IEventDispatcher::LoggedIn);
    ms::np__beginCommitResponse commit;
    commit.commitId = 41;
    // The server answers beginCommit with id 41, which the following book write and endCommit must
    // both carry.
    main.Fake().SetReply("beginCommit", commit);
    LogInMain(loggedIn);
    // The main agent's session is up once the book was read.
    const auto finished = LogInts(helper.get(), &IMultisiteHelper::SetAddressBookFinished);
    const auto kickOut = LogInts(helper.get(), &IMultisiteHelper::KickOut);
    // Calls before this point belong to the login, so only later ones are examined.
    const size_t before = main.Calls().size();

    Book changed = book;
    changed.front().password = "new-secret";
    // Changing a password and enabling record 3 make this book differ from the one the server
    // holds.
    changed.back().enable = true;
    helper->SetAddressBook(changed);
    ASSERT_TRUE(Pump([&] { return !finished->Lines().empty(); }));
    EXPECT_EQ(Ints(*finished), std::vector<int>{0});
    // Writing a changed book also tells the client to leave, with the changed code.
    EXPECT_EQ(Ints(*kickOut), std::vector<int>{kKickOutChanged});

    std::vector<xatest::FakeManagementCall> writes;
    const std::vector<xatest::FakeManagementCall> calls = main.Calls();
    // Only the three commit operations are kept, in the order the server received them.
    for (size_t i = before; i < calls.size(); ++i)
        if (calls[i].operation == "beginCommit" || calls[i].operation == "setConfigServerAddressBook" ||
            calls[i].operation == "endCommit")
            writes.push_back(calls[i]);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].operation, "beginCommit");
    EXPECT_EQ(writes[1].operation, "setConfigServerAddressBook");
    EXPECT_EQ(writes[2].operation, "endCommit");
    EXPECT_EQ(writes[1].commitId, std::optional<unsigned>(41));
    EXPECT_EQ(writes[2].commitId, std::optional<unsigned>(41));
    EXPECT_EQ(writes[1].sessionId, std::optional<unsigned>(kMainSession));

    // Credentials went in the version-3 cipher, never in the clear.
    const std::string& request = writes[1].request;
    EXPECT_EQ(request.find("new-secret"), std::string::npos);
    const uint64_t key = AgentStringCipherKey();
    CStringCipher cipher(static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32));
    std::vector<std::string> passwords;
    // The pattern matches only <password> elements, not <secondPassword>, so it collects the three
    // main passwords in book order.
    const std::regex element("<password>([^<]*)</password>");
    for (auto it = std::sregex_iterator(request.begin(), request.end(), element); it != std::sregex_iterator(); ++it) {
        const std::string sent = (*it)[1].str();
        // Each sent password starts with the byte 3 once base64 is undone.
        EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(sent)).at(0), 3);
        passwords.push_back(cipher.DecryptToString(QString::fromStdString(sent)).toStdString());
    }
    EXPECT_EQ(passwords, (std::vector<std::string>{"new-secret", "pw-2", "pw-3"}));

    // Saved locally as well, and it reloads equal.
    EXPECT_EQ(helper->LoadSavedAddressBook(), changed);
}

TEST_F(SiteGroup, AFailedWriteIsReportedAndTheBookIsSavedAllTheSame)
{
    QSignalSpy loggedIn(centre.get(), &IEventDispatcher::LoggedIn);
    LogInMain(loggedIn);
    // From here on the server fails the book write with code 1036.
    main.FailWith("setConfigServerAddressBook", 1036, "busy");
    const auto finished = LogInts(helper.get(), &IMultisiteHelper::SetAddressBookFinished);
    Book changed = book;
    changed.pop_back();
    helper->SetAddressBook(changed);
    // Two results arrive, first the failed write's code and then 0, so the wait is for both.
    ASSERT_TRUE(Pump([&] { return finished->Lines().size() >= 2; }));
    EXPECT_EQ(Ints(*finished), (std::vector<int>{1036, 0}));
    int ends = 0;
    for (const auto& call : main.Calls())
        ends += call.operation == "endCommit" ? 1 : 0;
    EXPECT_EQ(ends, 1) << "the commit is closed after a failed write";
    // The local copy still holds the book without its last record.
    EXPECT_EQ(helper->LoadSavedAddressBook(), changed);
}

TEST_F(SiteGroup, EditionAdaptsTheBookToTheMainAccount)
{
    // A record that names the main server by its WAN address.
    book.push_back({false, "127.0.0.1", mainPort, "10.0.0.1", 80, "x", "y", "", "main again"});
    ServeBook(book);
    ms::np__getSyncOEMStringResponse edition;
    // EditionOf maps this text to 3, and for that edition the helper adapts the book.
    edition.syncOEMString = "XaJQD20";
    main.Fake().SetReply("getSyncOEMString", edition);
    QSignalSpy loggedIn(centre.get(), &IEventDispatcher::LoggedIn);
    LogInMain(loggedIn);
    Book saved;
    helper->GetAddressBook(saved);
    // The record naming the main server is gone, and each of the three left takes the main account
    // and password.
    ASSERT_EQ(saved.size(), 3u);
    for (const auto& record : saved) {
        EXPECT_NE(record.name, "main again");
        EXPECT_EQ(record.account, "admin");
        EXPECT_EQ(record.password, "pw");
    }
}

TEST_F(SiteGroup, VerifyLogInFallsBackToTheOlderProtocolOnlyWithoutAReply)
{
    // A server that hangs up without a reply.
    xatest::LoopbackServer silent([](xatest::LoopbackConnection& connection) {
        // Reads the request headers and returns, so the connection closes without any reply.
        connection.ReadUntil("\r\n\r\n", 5000);
    });
    ASSERT_TRUE(silent.IsListening());
    const int silentPort = silent.Port();
    xatest::TempDir fixtures;
    // Both the silent port and port 1 get fixtures that accept old/older. A refused connection
    // therefore fails because there is no fallback, not because a fixture is missing.
    for (const int port : {silentPort, 1})
        xatest::WriteFile(fixtures.File("127.0.0.1:" + std::to_string(port) + ".json"),
                          R"({"accounts": [{"user": "old", "password": "older"}]})");
    // XA_VORUN1X_FIXTURES points the older protocol at these files for the rest of this test.
    xatest::ScopedEnv env("XA_VORUN1X_FIXTURES", fixtures.Path().string());

    const struct {
        const char* name;
        int port;
        const char* user;
        const char* password;
        bool accepted;
    } cases[] = {
        {"2.x server, right credentials", mainPort, "admin", "pw", true},
        {"2.x server, wrong password (401)", mainPort, "admin", "wrong", false},
        {"2.x server, account of the older protocol", mainPort, "old", "older", false},
        {"no reply, the older protocol accepts", silentPort, "old", "older", true},
        {"no reply, the older protocol refuses", silentPort, "old", "wrong", false},
        {"connection refused: no fallback", 1, "old", "older", false},
    };
    // The older protocol is tried only where the server gave no reply: a 2.x server's refusal
    // stands, and a refused connection ends the check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(helper->VerifyLogIn("127.0.0.1", c.port, c.user, c.password), c.accepted);
    }
}

// An error of a server no group login started (none ran, or the login was
// cancelled since) is passed on but reports no group failure: the next
// login would otherwise be reported failed before it ran.
TEST(MultisiteHelper, AnErrorOfNoRunningGroupLogInIsPassedOnButNotReported)
{
    // A helper on a centre where no login was ever started.
    EnsureApp();
    xatest::TempDir folder;
    CEventDispatcherCentre centre;
    CMultisiteHelper helper(&centre, folder.File("root"), "sites");
    QSignalSpy allFailed(&helper, &IMultisiteHelper::AllServersErrorOccurred);
    QSignalSpy errors(&helper, &IMultisiteHelper::ErrorOccurred);
    // One error comes before any login and one after a cancel with nothing to cancel. Both must be
    // passed on, and neither may be reported as a group failure.
    emit centre.ErrorOccurred("127.0.0.1", 1, 0x10001001);
    helper.CancelLogIn();
    emit centre.ErrorOccurred("127.0.0.1", 1, 0x10001001);
    EXPECT_EQ(Ints(errors, 2), (std::vector<int>{0x10001001, 0x10001001}));
    EXPECT_EQ(allFailed.count(), 0);
    // No state was created for the server that reported the error.
    EXPECT_EQ(helper.GetServerIndex("127.0.0.1", 1), -1);
}

TEST(MultisiteHelper, ASecondLogInCancelsTheFirstAndALoneMainFailureIsReported)
{
    EnsureApp();
    xatest::TempDir folder;
    CEventDispatcherCentre centre;
    CMultisiteHelper helper(&centre, folder.File("root"), "sites");
    QSignalSpy kickOut(&helper, &IMultisiteHelper::KickOut);
    QSignalSpy allFailed(&helper, &IMultisiteHelper::AllServersErrorOccurred);
    EXPECT_FALSE(helper.HasEnabledServer());
    // Cancelling with nothing running emits no KickOut.
    helper.CancelLogIn();
    EXPECT_EQ(kickOut.count(), 0) << "nothing ran";

    // Nothing listens on port 1, so this login can only fail.
    helper.LogIn("127.0.0.1", 1, "admin", "pw", SClientIdentity{}, "", false, "");
    EXPECT_EQ(kickOut.count(), 0);
    // The second login cancels the first, which emits the ended KickOut exactly once.
    helper.LogIn("127.0.0.1", 1, "admin", "pw", SClientIdentity{}, "", false, "");
    EXPECT_EQ(Ints(kickOut), std::vector<int>{kKickOutEnded});

    // Nothing answers there: the main server's error is the whole report.
    ASSERT_TRUE(Pump([&] { return allFailed.count() > 0; }));
    // The report is the signal's only argument, a list of error records.
    const auto records = allFailed.at(0).at(0).value<std::list<IMultisiteHelper::SLoginErrorRecord>>();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().address, "127.0.0.1");
    EXPECT_EQ(records.front().port, 1);
    EXPECT_EQ(records.front().index, 0);
    EXPECT_NE(records.front().error, 0);
    EXPECT_EQ(helper.GetServerIndex("127.0.0.1", 1), -1) << "the report empties the states";

    // Without a dispatcher saving reports -1.
    CMultisiteHelper lone(nullptr, folder.File("root"), "sites");
    const auto finished = LogInts(&lone, &IMultisiteHelper::SetAddressBookFinished);
    lone.SetAddressBook({});
    ASSERT_TRUE(Pump([&] { return !finished->Lines().empty(); }));
    EXPECT_EQ(Ints(*finished), std::vector<int>{-1});

    // A given book is the book; enabled servers only count.
    IMultisiteHelper::SAddressBookRecord record{false, "127.0.0.9", 1, "127.0.0.10", 1, "op", "pw", "", "off"};
    // A given book is kept exactly as given, duplicates included, and HasEnabledServer looks only
    // at enabled records.
    lone.LogInWithAddressBook({record, record}, SClientIdentity{});
    EXPECT_FALSE(lone.HasEnabledServer());
    Book given;
    lone.GetAddressBook(given);
    EXPECT_EQ(given, (Book{record, record}));
    record.enable = true;
    lone.LogInWithAddressBook({record}, SClientIdentity{});
    EXPECT_TRUE(lone.HasEnabledServer());
    // Cancels the login the given book started.
    lone.CancelLogIn();
}

// A group logged in from a given book: one server fails its address check,
// the other its login; the report lists both by book position and every
// server is logged out.
TEST_F(SiteGroup, EveryServerFailedIsReportedInBookOrder)
{
    const std::string script = folder.File("engine-failing.json");
    xatest::WriteFile(script, "{\"sessions\": [{\"kind\": \"eventsession\", \"host\": \"127.0.0.3\", \"port\": " +
                                  std::to_string(lanPort) + ", \"login\": \"0x10001004\"}]}");
    ::setenv("XA_ENGINE_SCRIPT", script.c_str(), 1);
    // Record 1 has nothing listening at either address on port 1. Record 2 has no listener at its
    // WAN address on port 2, and its LAN address is the one whose login the script refuses.
    const Book given = {
        {true, "127.0.0.4", 1, "127.0.0.5", 1, "op", "pw-2", "", "unreachable"},
        {true, "127.0.0.4", 2, "127.0.0.3", lanPort, "op", "pw-1", "", "refuses"},
    };
    const auto allFailed = LogErrorReports(helper.get());
    QSignalSpy errors(helper.get(), &IMultisiteHelper::ErrorOccurred);
    helper->LogInWithAddressBook(given, SClientIdentity{});
    // The checks of addresses where nothing listens take longer, so this wait allows 60 s.
    ASSERT_TRUE(Pump([&] { return !allFailed->Lines().empty(); }, 60000));
    const auto records = ErrorRecords(allFailed->Lines().at(0));
    std::vector<std::pair<int, std::string>> got;
    for (const auto& record : records)
        got.emplace_back(record.index, record.address);
    // Records are ordered by book position only; addresses that share a position may come in any
    // order.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
    const auto has = [&](int index, const std::string& address) {
        return std::find(got.begin(), got.end(), std::pair{index, address}) != got.end();
    };
    EXPECT_TRUE(has(1, "127.0.0.5") && has(1, "127.0.0.4")) << "the failed checks of the first record";
    EXPECT_TRUE(has(2, "127.0.0.3")) << "the failed login of the second";
    for (const auto& record : records)
        if (record.address == "127.0.0.3") {
            // The failed login reports the refusal code from the script.
            EXPECT_EQ(record.error, 0x10001004);
        }
    // No state survives for the server that refused.
    EXPECT_EQ(helper->GetServerIndex("127.0.0.3", lanPort), -1);
    EXPECT_FALSE(errors.isEmpty());
}

} // namespace

namespace {

// xaagentctl multisite drives the same through the loaded library.
TEST_F(SiteGroup, AgentCtlPrintsOneLinePerServer)
{
    // Runs the agentctl binary named by XA_AGENTCTL against the main server with a 30 s limit. Its
    // own root folder keeps it apart from the helper's settings.
    const std::string main_ = "127.0.0.1:" + std::to_string(mainPort);
    const xatest::CtlRun run =
        xatest::RunAgentCtl(XA_AGENTCTL, {"multisite", "--server", main_, "--user", "admin", "--password", "pw",
                                          "--second-password", "main-2nd", "--root", folder.File("ctl"),
                                          "--seconds", "30"});
    EXPECT_EQ(run.status, 0);
    std::vector<std::tuple<int, std::string, int, std::string>> servers;
    // Each output line is a JSON object, and only those with a server member describe a server.
    for (const QJsonObject& line : run.lines) {
        if (!line.contains("server"))
            continue;
        const QJsonObject server = line["server"].toObject();
        servers.emplace_back(server["index"].toInt(), server["address"].toString().toStdString(),
                             server["port"].toInt(), server["state"].toString().toStdString());
    }
    using Row = std::tuple<int, std::string, int, std::string>;
    // The three logged-in servers come first in index order, and the disabled record is listed at
    // its LAN address with the state disabled.
    EXPECT_EQ(servers, (std::vector<Row>{Row{0, "127.0.0.1", mainPort, "loggedIn"},
                                         Row{1, "127.0.0.3", lanPort, "loggedIn"},
                                         Row{2, "127.0.0.6", wanPort, "loggedIn"},
                                         Row{3, "127.0.0.7", thirdLanPort, "disabled"}}));
    // Nothing of a password on standard output.
    for (const QJsonObject& line : run.lines) {
        const std::string text = QJsonDocument(line).toJson().toStdString();
        // The main password is searched for with its quotes, as a JSON string value, because pw
        // alone also occurs inside other words.
        for (const char* secret : {"\"pw\"", "pw-1", "pw-2", "main-2nd"})
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }
}

} // namespace

namespace {

// The main server's connection came back: its book is read again and, when
// it changed, saved and the client told to leave.
TEST_F(SiteGroup, AChangedBookOnReconnectionIsSavedAndKicksOut)
{
    QSignalSpy loggedIn(centre.get(), &IEventDispatcher::LoggedIn);
    LogInMain(loggedIn);
    // The main server's session is found by its HTTP address.
    CEventDispatcher* session = centre->FindDispatcher(MakeHttpAddress("127.0.0.1", mainPort));
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session->GetCDeviceManager(), nullptr);
    IManagementServerAgent* agent = session->GetCDeviceManager()->GetManagementServerAgent();
    ASSERT_NE(agent, nullptr);
    const auto kickOut = LogInts(helper.get(), &IMultisiteHelper::KickOut);

    // The session's device manager reports the change; the centre's device
    // manager centre relays it. The same book: nothing happens; another
    // server id: ignored.
    CDeviceManager* devices = session->GetCDeviceManager();
    // The main server's agent id with an unchanged book changes nothing, and the id plus one names
    // no known server.
    emit devices->ServerConnectionChanged(agent->GetDeviceId());
    emit devices->ServerConnectionChanged(agent->GetDeviceId() + 1);
    EXPECT_EQ(kickOut->Lines().size(), 0u);

    Book changed = book;
    changed.front().name = "renamed";
    ServeBook(changed);
    // With a changed book served, the reconnection is handled while the emit runs: the helper
    // kicks out with the changed code and saves the new book.
    emit devices->ServerConnectionChanged(agent->GetDeviceId());
    EXPECT_EQ(Ints(*kickOut), std::vector<int>{kKickOutChanged});
    EXPECT_EQ(helper->LoadSavedAddressBook(), changed);
}

} // namespace
