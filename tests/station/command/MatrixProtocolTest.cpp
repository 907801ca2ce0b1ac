// XAMX/1.0 end to end: the real matrix server on 127.0.0.1, one request per
// connection, its session rules, status lines and log files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "common/SoftwareVersion.h"
#include "station/command/MatrixResponder.h"
#include "station/command/MatrixResponderLog.h"
#include "tests/station/command/fakes/MatrixTestServer.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/WaitUntil.h"

namespace matrix_protocol_test {
namespace {

using xatest::Headers;
using xatest::LoopbackConnection;
using xatest::MatrixTestServer;
using xatest::ReadFile;
using xatest::WaitUntil;
using xatest::XamxRequest;

// The expected reply to any accepted request: the status line, then the empty line that ends the
// head, with no headers. Replies are compared byte for byte, so one extra header would fail every
// test that uses it.
const std::string kOk = "XAMX/1.0 200 OK\r\n\r\n";

// Builds a full expected reply from the server's own status-line function and adds the head
// terminator, so the tests do not copy the wording. For example, Status(408) is
// MatrixStatusLine(408) followed by "\r\n\r\n".
std::string Status(int code)
{
    return std::string(MatrixStatusLine(code)) + "\r\n\r\n";
}

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// The status texts are pinned character for character, including the words after the code.
// Changing the wording of any of them fails this test.
TEST(MatrixProtocol, StatusLinesAreTheProtocolsOwn)
{
    EXPECT_STREQ(MatrixStatusLine(408), "XAMX/1.0 408 Invalide User Session");
    EXPECT_STREQ(MatrixStatusLine(412), "XAMX/1.0 412 Zadaza Service Stop");
    EXPECT_STREQ(MatrixStatusLine(404), "XAMX/1.0 404 Connection Doesn't Exist");
    EXPECT_STREQ(MatrixStatusLine(500), "XAMX/1.0 400 Internal Server Error");
}

TEST(MatrixProtocol, PingWithoutSessionWhileNobodyIsLoggedInIsOk)
{
    MatrixTestServer host;
    // The test treats a port of 0 as a server that did not start, and stops before Send could
    // connect to nothing.
    ASSERT_NE(host.port, 0);
    // With nobody logged in, a PING that carries no UserSessionNo is accepted.
    EXPECT_EQ(host.Send("PING XAMX/1.0\r\n\r\n"), kOk);
}

// Each case is refused with 401 for a different reason: a lowercase protocol token, no protocol
// token at all, or a method the server does not know ("Show" is not "SHOW"). Each refusal writes a
// dump whose tail holds the parsed Method and Protocol.
TEST(MatrixProtocol, WrongTokenOrUnknownMethodIs401AndLeavesADump)
{
    MatrixTestServer host;
    struct Case {
        std::string request;
        std::string dumpTail;
    };
    const Case cases[] = {
        {"PING xamx/1.0\r\n\r\n", "Method: PING\nProtocol: xamx/1.0\n\n"},
        {"PING\r\n\r\n", "Method: PING\nProtocol: \n\n"},
        {"Show XAMX/1.0\r\nServerPass: hunter2\r\n\r\n", "Method: Show\nProtocol: XAMX/1.0\n\n"},
    };
    for (const Case& c : cases) {
        // The dump is removed before each case so the file read afterwards holds only this
        // request. Otherwise the starts-with check below could see an earlier dump.
        std::filesystem::remove(ProtocolErrorDumpPath());
        EXPECT_EQ(host.Send(c.request), Status(401)) << c.request;
        const std::string dump = ReadFile(ProtocolErrorDumpPath());
        // rfind(x, 0) == 0 is a starts-with test: each dump opens with a newline and a separator
        // line.
        EXPECT_EQ(dump.rfind("\n========================================\n", 0), 0u) << dump;
        EXPECT_NE(dump.find(c.dumpTail), std::string::npos) << dump;
        // The ServerPass value must never reach the dump in clear text.
        EXPECT_EQ(dump.find("hunter2"), std::string::npos) << dump;
    }
    // After the loop the file holds only the third case, the only one that sent ServerPass, so
    // this checks the masked form of that header.
    EXPECT_NE(ReadFile(ProtocolErrorDumpPath()).find("ServerPass: ***"), std::string::npos);
}

bool IsPrivate(const std::string& path)
{
    // Private means exactly owner read plus owner write. Any group, other or execute bit makes
    // this false.
    return std::filesystem::status(path).permissions()
        == (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Whoever reads the dump must not be able to drive the wall with the session
// number it held; the dump and the slow-request log are the station user's
// own, also when an older station left the dump readable by others.
TEST(MatrixProtocol, DumpOfAnUnknownMethodHidesTheSessionAndIsPrivate)
{
    MatrixTestServer host;
    const std::string session = host.Login();
    { std::ofstream(ProtocolErrorDumpPath()) << "old"; }
    std::filesystem::permissions(ProtocolErrorDumpPath(), std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    // SHOWALL is not a known method, so even a request that carries the right session number is
    // refused with 401 and dumped.
    EXPECT_EQ(host.Request("SHOWALL", {{"UserSessionNo", session}, {"Url", "xasp://10.0.0.1/live/1"}}),
              Status(401));
    const std::string dump = ReadFile(ProtocolErrorDumpPath());
    EXPECT_EQ(dump.find(session), std::string::npos) << dump;
    // Only the session value is masked. Header order, the CRLF line ends and the other values such
    // as Url are dumped as received.
    EXPECT_NE(dump.find("UserSessionNo: ***\r\nUrl: xasp://10.0.0.1/live/1\r\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Method: SHOWALL\n"), std::string::npos) << dump;
    EXPECT_TRUE(IsPrivate(ProtocolErrorDumpPath()));
}

TEST(MatrixProtocol, LoginHandsOutOneSessionAndChecksTheVersion)
{
    MatrixTestServer host;
    const std::string reply = host.Request("LOGIN", {{"ClientVersion", GetStationSoftwareVersion()},
                                                     {"LastResetSerialNum", "12"}});
    // A successful LOGIN replies with the station's own version, then the new session number as
    // the last header.
    const std::string head = "XAMX/1.0 200 OK\r\nMatrixVersion: " + GetStationSoftwareVersion() + "\r\nUserSessionNo: ";
    ASSERT_EQ(reply.rfind(head, 0), 0u) << reply;
    // The session number is read as the 32 characters right after the header name. The next check
    // proves that nothing but the head terminator follows it.
    const std::string session = reply.substr(head.size(), 32);
    EXPECT_EQ(reply.substr(head.size() + 32), "\r\n\r\n");
    EXPECT_EQ(session.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
              std::string::npos);
    // The number handed to the client is the one the server stores and compares later requests
    // against.
    EXPECT_EQ(host.server.GetSessionNumber(), session);

    // A second LOGIN while a session is active is refused with 407 and does not replace the
    // session.
    EXPECT_EQ(host.Request("LOGIN", {{"ClientVersion", GetStationSoftwareVersion()}}), Status(407));
    EXPECT_EQ(host.Request("LOGOUT", {{"UserSessionNo", session}}), kOk);
    EXPECT_EQ(host.Request("LOGIN", {{"ClientVersion", "0.0.0.1"}}), Status(410));
    // A LOGIN without any ClientVersion gets the same 410 as a wrong version.
    EXPECT_EQ(host.Request("LOGIN"), Status(410));
    // Neither refused LOGIN left a session behind after the LOGOUT.
    EXPECT_TRUE(host.server.GetSessionNumber().empty());
}

TEST(MatrixProtocol, SessionChecksAreStrictOrLenientByMethod)
{
    MatrixTestServer host;
    const Headers camera = {{"Url", "xasp://10.0.0.1/live/1"}};
    // Before any LOGIN both session numbers are empty: strict checks pass.
    EXPECT_EQ(host.Request("SHOW", camera), kOk);
    // From here on the server holds a number, so an absent UserSessionNo no longer equals it.
    const std::string session = host.Login();
    ASSERT_EQ(session.size(), 32u);

    struct Case {
        const char* method;
        Headers headers;
        std::string reply;
    };
    // Strict methods refuse a request without the number (408). FOCUSCAM, STARTFAILOVER and PING
    // accept an absent number but refuse a wrong one, and RESET takes even a wrong one. With the
    // right number, a missing Url is 406. GridType is taken up to 17: 18 and -1 are 406. An
    // ALARMHAPPEN for a camera with no pane is 404.
    const Case cases[] = {
        {"SHOW", camera, Status(408)},
        {"HIDE", camera, Status(408)},
        {"CHANGEGRID", {}, Status(408)},
        {"SWITCHCHANNEL", {}, Status(408)},
        {"ALARMHAPPEN", camera, Status(408)},
        {"ALARMDISAPEAR", camera, Status(408)},
        {"ModifyStreamProfile", camera, Status(408)},
        {"FOCUSCAM", camera, kOk},
        {"STARTFAILOVER", {}, kOk},
        {"PING", {}, kOk},
        {"PING", {{"UserSessionNo", "wrong"}}, Status(408)},
        {"FOCUSCAM", {{"UserSessionNo", "wrong"}, {"Url", "u"}}, Status(408)},
        {"RESET", {{"UserSessionNo", "wrong"}}, kOk},
        {"SHOW", {{"UserSessionNo", session}, {"Url", "xasp://10.0.0.1/live/1"}}, kOk},
        {"SHOW", {{"UserSessionNo", session}}, Status(406)},
        {"HIDE", {{"UserSessionNo", session}}, Status(406)},
        {"ALARMHAPPEN", {{"UserSessionNo", session}}, Status(406)},
        {"FOCUSCAM", {{"UserSessionNo", session}}, Status(406)},
        {"CHANGEGRID", {{"UserSessionNo", session}, {"GridType", "18"}}, Status(406)},
        {"CHANGEGRID", {{"UserSessionNo", session}, {"GridType", "-1"}}, Status(406)},
        {"CHANGEGRID", {{"UserSessionNo", session}, {"GridType", "17"}}, kOk},
        {"ALARMHAPPEN", {{"UserSessionNo", session}, {"Url", "xasp://10.9.9.9/live/1"}}, Status(404)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.Request(c.method, c.headers), c.reply) << c.method;

    // The option methods check nothing; the view, fisheye and query methods
    // are lenient.
    const Headers wrong = {{"UserSessionNo", "wrong"}};
    // The option methods skip the session check entirely, so even a wrong number gets 200.
    for (const char* method : {"SETOPTION", "POSWHITELIST", "AUTOSCAN"})
        EXPECT_EQ(host.Request(method, wrong), kOk) << method;
    for (const char* method : {"IMV", "GETIMVINFO", "GETALLIMVINFO", "DPTZOp", "IVSOp", "VIEWSETTING", "GOTOVIEW",
                               "TOUR", "GETRECORDMODE"})
        EXPECT_EQ(host.Request(method, wrong), Status(408)) << method;
    // The lenient methods pass when the number is simply absent, unlike the wrong number just
    // above.
    for (const char* method : {"IMV", "DPTZOp", "IVSOp", "GOTOVIEW", "TOUR"})
        EXPECT_EQ(host.Request(method), kOk) << method;
    // VIEWSETTING is sent with a ViewType of 6 rather than bare, unlike the other lenient methods.
    EXPECT_EQ(host.Request("VIEWSETTING", {{"ViewType", "6"}}), kOk);
}

// A number that does not fit the field it is read into is refused, not
// wrapped: "GridType: 4294967296" would otherwise be layout 0.
TEST(MatrixProtocol, NumbersThatDoNotFitTheirFieldAre406AndChangeNothing)
{
    MatrixTestServer host;
    const std::string session = host.Login();
    const Headers camera = {{"UserSessionNo", session}, {"Url", "xasp://10.0.0.1/live/1"}};
    // Takes the header list by value, so each case extends its own copy of camera. The appended
    // header is the last one, which the failure message below prints.
    auto with = [](Headers headers, const std::string& key, const std::string& value) {
        headers.push_back({key, value});
        return headers;
    };
    // The layout and display options are saved first, so the test can show afterwards that no
    // refused request changed them.
    const int layout = host.liveView.ViewMgr().GetLayoutType();
    CMatrixConfig& config = host.config;
    const DisplayOptions optionsBefore = config.GetDisplayOptions();

    struct Case {
        const char* method;
        Headers headers;
    };
    // Each value lies just outside what its field holds. For example, 2147483648 is one above the
    // largest int, -2147483649 is one below the smallest, 1e39 is beyond the largest float (about
    // 3.4e38), and 18446744073709551617 does not fit even 64 bits.
    const Case refused[] = {
        {"CHANGEGRID", {{"UserSessionNo", session}, {"GridType", "4294967296"}}},
        {"CHANGEGRID", {{"UserSessionNo", session}, {"GridType", "-2147483649"}}},
        {"SHOW", with(camera, "Port", "99999999999")},
        {"SHOW", with(camera, "SerialNum", "4294967296")},
        {"SHOW", with(camera, "XASPVersion", "1e39")},
        {"HIDE", with(camera, "GridIndex", "2147483648")},
        {"ALARMHAPPEN", with(camera, "Port", "4294972446")},
        {"ALARMDISAPEAR", with(camera, "GridType", "4294967302")},
        {"FOCUSCAM", with(camera, "GridIndex", "18446744073709551617")},
        {"ModifyStreamProfile", with(camera, "ViewIndex", "4294967296")},
        {"SWITCHCHANNEL", {{"UserSessionNo", session}, {"GridIndex1", "4294967296"}}},
        {"STARTFAILOVER", {{"FailoverPort", "4294972516"}}},
        {"GOTOVIEW", {{"ViewIndex", "4294967296"}}},
        {"TOUR", {{"TourIndex", "-9999999999"}}},
        {"IMV", {{"IMVViewType", "4294967297"}}},
        {"IMV", {{"IMV-PositionPanView1", "-3.5e38"}}},
        {"DPTZOp", {{"DPTZSpeed", "1e40"}}},
        {"IVSOp", {{"DisplayFlags", "8589934592"}}},
        {"GETIMVINFO", {{"GridType", "4294967296"}}},
        {"GETRECORDMODE", {{"RecordIndex", "4294967296"}}},
        {"VIEWSETTING", {{"ViewType", "6"}, {"ViewIndex", "0"}, {"GridCount", "4294967297"}}},
        {"VIEWSETTING", {{"ViewType", "6"}, {"ViewIndex", "0"}, {"GridCount", "1"}, {"Grid0-CamCount", "1"},
                         {"Grid0-Cam0-Url", "xasp://10.0.0.1/live/1"}, {"Grid0-Cam0-TimeZoneBias", "4294967296"}}},
        {"SETOPTION", {{"FixScreenRatio", "1"}, {"Cam-FontSize", "4294967305"}}},
        {"POSWHITELIST", {{"POSNum", "4294967297"}, {"POS0000", "a"}}},
        {"AUTOSCAN", {{"Enable", "4294967297"}}},
    };
    for (const Case& c : refused)
        EXPECT_EQ(host.Request(c.method, c.headers), Status(406)) << c.method << " " << c.headers.back().first;
    // Requests that are accepted hand their work to a queue. Waiting until the queue is idle lets
    // any change that slipped through land before the state is compared.
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.liveView.ViewMgr().GetLayoutType(), layout);
    // No refused SHOW or ALARMHAPPEN took a pane.
    EXPECT_EQ(host.server.UsedCellCount(), 0);
    EXPECT_EQ(config.GetDisplayOptions().fixedScreenRatio, optionsBefore.fixedScreenRatio);
    EXPECT_EQ(config.GetDisplayOptions().cameraFont.size, optionsBefore.cameraFont.size);

    // The largest values that fit are taken.
    const Case taken[] = {
        {"SHOW", with(with(camera, "Port", "2147483647"), "SerialNum", "4294967295")},
        {"IMV", {{"IMVViewType", "4294967295"}, {"IMV-PositionPanView1", "3.4e38"}}},
        {"IVSOp", {{"DisplayFlags", "-1"}}},
        {"SETOPTION", {{"Cam-FontColor", "4278190080"}, {"Cam-BkColor", "-16777216"}}},
        {"CHANGEGRID", {{"UserSessionNo", session}, {"GridType", "+17"}}},
    };
    for (const Case& c : taken)
        EXPECT_EQ(host.Request(c.method, c.headers), kOk) << c.method;
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.liveView.ViewMgr().GetLayoutType(), 17);
    // The colour fields take either spelling of the same 32 bits: 4278190080 unsigned and
    // -16777216 signed both store 0xFF000000.
    EXPECT_EQ(config.GetDisplayOptions().cameraFont.textColor, 0xFF000000u);
    EXPECT_EQ(config.GetDisplayOptions().cameraFont.backgroundColor, 0xFF000000u);
}

TEST(MatrixProtocol, LogoutEndsTheSessionWithoutResettingTheWall)
{
    MatrixTestServer host;
    EXPECT_EQ(host.Request("LOGOUT"), kOk);  // nobody logged in, no number: equal
    const std::string session = host.Login();
    // A LOGOUT with another number is refused, and the session survives, as the next LOGOUT shows.
    EXPECT_EQ(host.Request("LOGOUT", {{"UserSessionNo", "other"}}), Status(408));
    EXPECT_EQ(host.Request("LOGOUT", {{"UserSessionNo", session}}), kOk);
    // After LOGOUT the old number is no longer valid for any strict or lenient check.
    EXPECT_EQ(host.Request("PING", {{"UserSessionNo", session}}), Status(408));
    // LOGOUT leaves the panes as they are; only the session ends.
    EXPECT_EQ(host.liveView.DisconnectAllCount(), 0);
}

TEST(MatrixProtocol, SessionEndsAfterAMinuteWithoutPingAndTheWallIsReset)
{
    MatrixTestServer host;
    // Never logged in: no time-out, no reset.
    host.Advance(3 * CMatrixServer::kSessionTimeoutMs);
    // Advance moves only the server's clock. The real sleep gives the idle pass time to run with
    // that clock before the test checks that it did nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(host.liveView.DisconnectAllCount(), 0);

    const std::string session = host.Login();
    // The clock stops 1000 ms short of the timeout, and the PING then starts the count again.
    host.Advance(CMatrixServer::kSessionTimeoutMs - 1000);
    EXPECT_EQ(host.Request("PING", {{"UserSessionNo", session}}), kOk);
    host.Advance(CMatrixServer::kSessionTimeoutMs - 1000);
    // Now 1000 ms short of the timeout since the PING. The SHOW is accepted and fills one pane
    // once the queue has run.
    EXPECT_EQ(host.Show("10.0.0.1", 1, 0), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.server.UsedCellCount(), 1);

    // The clock is now 1000 ms past the timeout measured from the PING, though the SHOW came only
    // 2000 ms ago. So only PING keeps the session alive.
    host.Advance(2000);
    // The idle pass ends the session and resets the wall on its own schedule, so both results are
    // polled rather than read at once.
    EXPECT_TRUE(host.liveView.WaitFor([&] { return host.server.GetSessionNumber().empty(); }));
    EXPECT_TRUE(host.liveView.WaitFor([&] { return host.liveView.DisconnectAllCount() == 1; }));
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.server.UsedCellCount(), 0);
    // With the session over, a SHOW is refused with 408.
    EXPECT_EQ(host.Show("10.0.0.1", 1, 0), Status(408));
}

// The idle pass and a PING of another responder race for the session: the
// PING's tick, stored between the idle pass reading the clock and comparing,
// is later than the idle pass's `now`. The clock here plays that PING inside
// the idle pass's read, at the worst moment.
TEST(MatrixProtocol, APingThatRacesTheIdlePassNeverTimesTheSessionOut)
{
    // The subclass only makes OnIdle callable, so the test drives idle passes by hand with no
    // timing of its own.
    struct IdleServer : CMatrixServer {
        using CMatrixServer::OnIdle;
    } server;
    uint32_t tick = 5000;
    bool pingInsideRead = false;
    // When armed, the clock returns `now` but first runs a PING that stores `now + 1`. As uint32
    // values, now minus that later tick would be 4294967295, not -1, and the session must survive
    // that.
    server.SetTickSource([&] {
        const uint32_t now = tick;
        if (pingInsideRead) {
            pingInsideRead = false;
            ++tick;
            server.Ping();
        }
        return now;
    });
    std::string session;
    ASSERT_EQ(server.Login(GetStationSoftwareVersion(), session), 200);
    // Three races in a row, each pushing the tick forward by one.
    for (int pass = 0; pass < 3; ++pass) {
        pingInsideRead = true;
        server.OnIdle();
        EXPECT_EQ(server.GetSessionNumber(), session) << "pass " << pass;
    }
    // A real minute of silence still ends it.
    tick += CMatrixServer::kSessionTimeoutMs + 1;
    server.OnIdle();
    EXPECT_TRUE(server.GetSessionNumber().empty());
}

TEST(MatrixProtocol, RequestSlowerThanASecondIsLoggedUnlessRefused)
{
    MatrixTestServer host;
    // Sends the first line, waits until the responder has read the clock for its start time, then
    // moves the clock 1500 ms and sends the end of the head. The measured time is therefore
    // exactly 1500 ms.
    auto slowRequest = [&](const std::string& first, const std::string& rest) {
        const int reads = host.responderClockReads;
        LoopbackConnection connection;
        EXPECT_TRUE(connection.Connect(host.port));
        connection.Send(first);
        // The clock moves only after the responder took the start time.
        EXPECT_TRUE(WaitUntil([&] { return host.responderClockReads > reads; }));
        host.Advance(1500);
        connection.Send(rest);
        return connection.ReadUntilClose(5000).bytes;
    };
    // A head with a wrong protocol token (401) and a SHOW without a Url (406) are both slow, yet
    // neither may create the slow-request log.
    EXPECT_EQ(slowRequest("PING xamx/1.0\r\n", "\r\n"), Status(401));
    EXPECT_EQ(slowRequest("SHOW XAMX/1.0\r\n", "\r\n"), Status(406));
    EXPECT_FALSE(FileExists(SlowRequestLogPath()));

    EXPECT_EQ(slowRequest("PING XAMX/1.0\r\n", "\r\n"), kOk);
    const std::string log = ReadFile(SlowRequestLogPath());
    // The entry names the measured time, the method and the 1000 ms threshold.
    EXPECT_NE(log.find("] Long response time = 1500 ms. (Method = PING, Threshold = 1000 ms)\n"), std::string::npos)
        << log;
    // Each entry opens with a bracketed part before the text checked above.
    EXPECT_EQ(log[0], '[');
    EXPECT_TRUE(IsPrivate(SlowRequestLogPath()));
}

// A client may put anything into a head; an operator prints the logs with
// cat. What the client sent reaches them with its control bytes written as
// \xNN, and the secrets stay masked whatever surrounds them.
TEST(MatrixProtocol, ControlBytesOfAClientReachTheLogFilesEscaped)
{
    MatrixTestServer host;
    const std::string session = host.Login();
    // The method itself carries a terminal escape sequence, so the request is refused as an
    // unknown method and dumped.
    const std::string method = "SH\x1b[31mOW";
    const std::string rest = std::string("UserSessionNo: ") + session + "\r\n"
                           + "X-Before: \x1b]0;title\x07\r\n"
                           + "ServerPass: se\x1b" "cret\r\n"
                           + "X-Note: a" + std::string(1, '\0') + "b\rc\x7f\r\n\r\n";
    const int reads = host.responderClockReads;
    LoopbackConnection connection;
    ASSERT_TRUE(connection.Connect(host.port));
    connection.Send(method + " XAMX/1.0\r\n");
    ASSERT_TRUE(WaitUntil([&] { return host.responderClockReads > reads; }));
    host.Advance(1500);
    connection.Send(rest);
    EXPECT_EQ(connection.ReadUntilClose(5000).bytes, Status(401));

    const std::string dump = ReadFile(ProtocolErrorDumpPath());
    const std::string slow = ReadFile(SlowRequestLogPath());
    // Neither file may hold a raw control byte.
    for (const std::string& file : {dump, slow}) {
        for (const char raw : {'\x1b', '\x07', '\0', '\x7f'})
            EXPECT_EQ(file.find(raw), std::string::npos) << static_cast<int>(raw) << " in " << file;
        // Every CR in the files must be part of a CRLF line end. A bare CR sent by the client must
        // appear escaped.
        for (size_t at = file.find('\r'); at != std::string::npos; at = file.find('\r', at + 1))
            EXPECT_EQ(file.compare(at, 2, "\r\n"), 0) << "bare CR at " << at << " in " << file;
    }
    // The escape byte in the method appears as the four characters \x1b, and the session value is
    // masked as usual.
    EXPECT_NE(dump.find("\nSH\\x1b[31mOW XAMX/1.0\r\nUserSessionNo: ***\r\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("X-Before: \\x1b]0;title\\x07\r\nServerPass: ***\r\n"), std::string::npos) << dump;
    // The station receives a head without its NUL bytes; the others stay.
    EXPECT_NE(dump.find("X-Note: ab\\x0dc\\x7f\r\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Method: SH\\x1b[31mOW\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find(session), std::string::npos) << dump;
    // The masked ServerPass leaks no part of its value, not even the text after the escape byte.
    EXPECT_EQ(dump.find("cret"), std::string::npos) << dump;
    // The slow-request entry escapes the method the same way.
    EXPECT_NE(slow.find("(Method = SH\\x1b[31mOW, Threshold = 1000 ms)\n"), std::string::npos) << slow;
}

// A pane draws only a camera whose identity is valid; the request is still
// carried out and answered as always, so one line of the server's log says
// why the pane stays black. The identity is the client's text, escaped.
TEST(MatrixProtocol, ACameraRequestWithoutAValidIdentityIsLoggedOnce)
{
    MatrixTestServer host;
    const std::string session = host.Login();
    const std::string url = xatest::CameraUrl("10.0.0.1", 1);
    struct Case {
        std::string request;
        std::string reply;
        std::string line;  // empty: no line
    };
    // Builds a raw request for the pane at GridType 6, GridIndex 2, the "pane 6/2" of the log
    // lines. Its identity header, if given, comes before the grid headers.
    auto show = [&](const std::string& method, const std::string& identityHeader) {
        return method + " XAMX/1.0\r\nUserSessionNo: " + session + "\r\nUrl: " + url + "\r\n" + identityHeader
             + "GridType: 6\r\nGridIndex: 2\r\n\r\n";
    };
    // Two grids: grid 0 has one camera with a valid identity, and grid 3 has two cameras that
    // share the identity under test. One bad identity there yields a single line for position 3
    // naming "1 more" camera.
    auto view = [&](const std::string& identity) {
        return XamxRequest("VIEWSETTING", {{"UserSessionNo", session}, {"ViewType", "1"}, {"ViewIndex", "0"},
                                           {"GridCount", "2"},
                                           {"Grid0-Index", "0"}, {"Grid0-CamCount", "1"},
                                           {"Grid0-Cam0-Url", url}, {"Grid0-Cam0-DeviceUniqueID", "10.0.0.1;0;1;"},
                                           {"Grid1-Index", "3"}, {"Grid1-CamCount", "2"},
                                           {"Grid1-Cam0-Url", url}, {"Grid1-Cam0-DeviceUniqueID", identity},
                                           {"Grid1-Cam1-Url", url}, {"Grid1-Cam1-DeviceUniqueID", identity}});
    };
    const std::string invalid = "DeviceUniqueID \"\" is not valid (text;server;device;, e.g. Site0;0;1;): "
                                "no pane can show this camera";
    // The cases run in order and share the wall, so later cases depend on the valid SHOW placing
    // the camera.
    const Case cases[] = {
        {show("SHOW", ""), kOk, "[MATRIX_SERVER_LOGGER] SHOW for pane 6/2: " + invalid},
        {show("SHOW", "DeviceUniqueID: 10.0.0.1\r\n"), kOk,
         "[MATRIX_SERVER_LOGGER] SHOW for pane 6/2: DeviceUniqueID \"10.0.0.1\" is not valid"},
        {show("SHOW", "DeviceUniqueID: \x1b[2J;0;\x07\r\n"), kOk,
         "SHOW for pane 6/2: DeviceUniqueID \"\\x1b[2J;0;\\x07\" is not valid"},
        // The camera ALARMHAPPEN names is on the wall from here on.
        {show("SHOW", "DeviceUniqueID: 10.0.0.1;0;1;\r\n"), kOk, ""},
        {show("ALARMHAPPEN", "AlarmDesc: door\r\n"), Status(404),
         "[MATRIX_SERVER_LOGGER] ALARMHAPPEN for the panes of its camera: " + invalid},
        {show("ALARMHAPPEN", "AlarmDesc: door\r\nDeviceUniqueID: 10.0.0.1;0;1;\r\n"), kOk, ""},
        {show("FOCUSCAM", ""), kOk, "[MATRIX_SERVER_LOGGER] FOCUSCAM for pane 6/2: " + invalid},
        {show("FOCUSCAM", "DeviceUniqueID: 10.0.0.1;0;1;\r\n"), kOk, ""},
        {view(";;"), kOk,
         "[MATRIX_SERVER_LOGGER] VIEWSETTING for view 0 position 3 (and 1 more cameras of the view): "
         "DeviceUniqueID \";;\" is not valid"},
        {view("10.0.0.1;0;2;"), kOk, ""},
    };
    for (const Case& c : cases) {
        // Waiting for the queue before the capture starts keeps log lines of the previous case's
        // queued work out of this case's count.
        ASSERT_TRUE(host.WaitQueueIdle());
        xatest::DebugCapture capture;
        EXPECT_EQ(host.Send(c.request), c.reply) << c.request;
        int logged = 0;
        for (const std::string& line : capture.Lines()) {
            // Only lines about an invalid identity are counted; other server logging is ignored.
            if (line.find("is not valid") == std::string::npos)
                continue;
            ++logged;
            EXPECT_NE(line.find(c.line), std::string::npos) << line;
            EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        }
        // Exactly one line when an identity is invalid, even when several cameras share it, and
        // none otherwise.
        EXPECT_EQ(logged, c.line.empty() ? 0 : 1) << c.request;
    }
}

TEST(MatrixProtocol, HeadThatNeverEndsGetsNoReply)
{
    MatrixTestServer host({true, 200});
    // A head cut off after its first line, and one ended by bare LF pairs, are both unfinished,
    // since only CRLF CRLF ends a head. Each connection is closed without a single byte.
    for (const std::string partial : {"PING XAMX/1.0\r\n", "PING XAMX/1.0\n\n"}) {
        LoopbackConnection connection;
        ASSERT_TRUE(connection.Connect(host.port));
        connection.Send(partial);
        const xatest::ReadResult result = connection.ReadUntilClose(5000);
        EXPECT_TRUE(result.closed);
        EXPECT_TRUE(result.bytes.empty());
    }
}

// A peer that trickles heads on many connections, and holds a thousand more
// open, from one address: the logged-in management client on another address
// is still answered, so its session does not time out and the wall stays.
TEST(MatrixProtocol, SlowClientsOfOneAddressCannotLockTheManagementClientOut)
{
    MatrixTestServer host;
    const std::string session = host.Login();

    // Sixty-four connections from one address each receive one byte of a 1000-byte padded header
    // per 100 ms round, so their heads do not end within the test.
    std::vector<LoopbackConnection> trickling(64);
    for (auto& connection : trickling)
        ASSERT_TRUE(connection.Connect(host.port, "127.0.0.2"));
    std::atomic<bool> stop{false};
    std::thread trickler([&] {
        const std::string head = "PING XAMX/1.0\r\nPad: " + std::string(1000, 'p');
        // The stop flag lets the trickler leave its loop early, so the join at the end does not
        // wait for the whole header.
        for (size_t at = 0; at < head.size() && !stop.load(); ++at) {
            for (auto& connection : trickling)
                connection.Send(head.substr(at, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // A thousand more connections from the same address that never send anything.
    std::vector<LoopbackConnection> held(1000);
    for (auto& connection : held)
        ASSERT_TRUE(connection.Connect(host.port, "127.0.0.2"));
    // Every connection of the flood has been taken from the accept queue once
    // the last one is closed for want of a place.
    EXPECT_TRUE(held.back().ReadUntilClose(20000).closed);

    // The delay is only printed. The 10-second read limit is what the test enforces.
    const auto start = std::chrono::steady_clock::now();
    LoopbackConnection client;
    // The management client connects from a third address while the flood is in place.
    ASSERT_TRUE(client.Connect(host.port, "127.0.0.3"));
    client.Send(XamxRequest("PING", {{"UserSessionNo", session}}));
    EXPECT_EQ(client.ReadUntilClose(10000).bytes, kOk);
    std::printf("PING answered %lld ms into the flood\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count()));
    EXPECT_EQ(host.server.GetSessionNumber(), session);
    // The trickler captures the connections and the flag by reference, so it is stopped and joined
    // before they go out of scope. A joinable std::thread being destroyed would also end the
    // program.
    stop = true;
    trickler.join();
}

TEST(MatrixProtocol, HeadOverTheSizeCapClosesTheConnectionWithALogLine)
{
    MatrixTestServer host;
    xatest::DebugCapture capture;
    LoopbackConnection connection;
    ASSERT_TRUE(connection.Connect(host.port));
    // The padding alone fills the size cap, so with the request line and header name added the
    // head is over the cap before any terminator arrives.
    connection.Send("PING XAMX/1.0\r\nX: " + std::string(CTCPService::kMaxRequestHeadBytes, 'x'));
    const xatest::ReadResult result = connection.ReadUntilClose(5000);
    EXPECT_TRUE(result.closed);
    EXPECT_TRUE(result.bytes.empty());
    // The refusal leaves a server log line, while the client only sees the connection close.
    EXPECT_TRUE(capture.Contains("longer than"));
}

TEST(MatrixProtocol, StopWaitsForTheClientsPingWhichIsAnswered412)
{
    MatrixTestServer host;
    const std::string session = host.Login();
    // The stop wait is set well above the 8 s bound checked below, so Stop must return because of
    // the PING and not by running out the wait.
    host.server.SetStopWait(10000);
    const auto start = std::chrono::steady_clock::now();
    std::thread stopper([&] { host.server.Stop(); });
    std::string reply;
    // The PING is repeated every 10 ms until the stopping server answers 412, for at most 200
    // tries.
    for (int attempt = 0; attempt < 200 && reply != Status(412); ++attempt) {
        reply = host.Request("PING", {{"UserSessionNo", session}});
        if (reply != Status(412))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stopper.join();
    EXPECT_EQ(reply, Status(412));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    // Stopping ends the session and the running state.
    EXPECT_TRUE(host.server.GetSessionNumber().empty());
    EXPECT_FALSE(host.server.IsRunning());
}

TEST(MatrixProtocol, StopWithoutASessionReturnsAtOnce)
{
    MatrixTestServer host;
    host.server.SetStopWait(10000);
    const auto start = std::chrono::steady_clock::now();
    // With no session there is no client PING to wait for, so Stop returns well within the wait
    // set above.
    host.server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(MatrixProtocol, AllowListTakesOnlyDottedAddresses)
{
    CMatrixServer server;
    struct Case {
        bool allowAll;
        std::vector<std::string> list;
        int allowListMode;
        size_t ranges;
    };
    // Only dotted four-part addresses become ranges: a host name, an octet of 300 and a three-part
    // address are dropped. An empty list still turns allow-list mode on, with no ranges. allowAll
    // turns the mode off and ignores the list.
    const Case cases[] = {
        {false, {"10.0.0.5", "gateway", "10.0.0.300", "1.2.3"}, 1, 1},
        {false, {}, 1, 0},
        {true, {"10.0.0.5"}, 0, 0},
    };
    for (const Case& c : cases) {
        server.SetAllowList(c.allowAll, c.list);
        const IPFilterSettings settings = server.GetAddressRanges();
        EXPECT_EQ(settings.allowListMode, c.allowListMode);
        EXPECT_EQ(settings.denyListMode, 0);
        EXPECT_EQ(settings.ranges.size(), c.ranges);
    }
    // An invalid entry does not stop a valid one from being used.
    server.SetAllowList(false, {"10.0.0.5", "word"});
    EXPECT_TRUE(server.IsAddressAllowed(MakeIPv4(10, 0, 0, 5)));
    EXPECT_FALSE(server.IsAddressAllowed(MakeIPv4(10, 0, 0, 6)));
    server.SetAllowList(false, {});
    // Allow-list mode with no ranges refuses every address, loopback included.
    EXPECT_FALSE(server.IsAddressAllowed(MakeIPv4(127, 0, 0, 1)));
    server.SetAllowList(true, {});
    // With allowAll set, an empty list lets any address through.
    EXPECT_TRUE(server.IsAddressAllowed(MakeIPv4(127, 0, 0, 1)));
}

} // namespace
}  // namespace matrix_protocol_test
