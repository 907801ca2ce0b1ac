// The xasoap tool as a person runs it: reading envelopes, and calling the
// basic-status operation against a fake server and the Python peer.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "tests/agent/soap/SoapTestSupport.h"
#include "tests/peers/soap/FakeManagementServer.h"
#include "tests/peers/soap/FakeRecordingServer.h"
#include "tests/peers/soap/FakeSoapServer.h"
#include "tests/peers/soap/PythonSoapPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

// exitCode is the shell's status for the whole command line, and output holds stdout and stderr
// together.
struct ToolRun {
    int exitCode = -1;
    std::string output;
};

class XasoapTool : public testing::Test {
protected:
    // Runs xasoap with the words given (already quoted where needed). A tool
    // that hangs is ended after a minute and fails the test.
    ToolRun Run(const std::string& arguments, const std::string& environment = {}) const
    {
        ToolRun run;
        // The environment words come before timeout, so the shell sets them only for this command,
        // and the tool inherits them. "timeout -k 5 60" stops the tool after 60 s and kills it 5 s
        // later if it is still running. 2>&1 merges both streams into output, so error lines are
        // compared too.
        run.exitCode = xatest::RunCommand(environment + " timeout -k 5 60 " XA_SOAP_TOOL " " + arguments + " 2>&1",
                                          &run.output);
        return run;
    }

    // A fixture with the build's np URI, as a file for the tool.
    std::string Fixture(const std::string& name)
    {
        // The file keeps the fixture's name in the test's directory, so calling this twice with
        // one name gives the same path, which the message check at the strict read relies on.
        const std::string path = m_dir.File(name);
        xatest::WriteFile(path, xatest::SoapFixture(name));
        return path;
    }

    xatest::TempDir m_dir;
};

TEST_F(XasoapTool, PrintsTheNamespaceUri)
{
    const ToolRun run = Run("--np");
    EXPECT_EQ(run.exitCode, 0);
    // The output must be exactly the URI the build was configured with, followed by one newline.
    EXPECT_EQ(run.output, std::string(XA_SOAP_NAMESPACE) + "\n");
}

TEST_F(XasoapTool, ReadPrintsTheCodeAndTheElementWrittenBack)
{
    const struct {
        const char* arguments;
        const char* fixture;
        int exitCode;
        const char* firstLine;
        // The written piece is searched for anywhere in the output; a null entry skips that search
        // for a read that fails.
        const char* written;  // a piece of the element written back, or null
    } cases[] = {
        {"read management", "derived-items.xml", 0, "rc 0", "<item xsi:type=\"SysConfigReadSwitchableSimpleItem\">"},
        {"read recording", "href-items.xml", 0, "rc 0", "<name>n1</name><value>v1</value>"},
        {"read basicrecording", "basic-status-string-type.xml", 1, "rc 4", nullptr},
        {"read basicrecording", "basic-status-no-capacities.xml", 0, "rc 0", "<bitrateUnit>3</bitrateUnit>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const ToolRun run = Run(std::string(c.arguments) + " " + Fixture(c.fixture));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        // If the output has no newline, find gives npos and the whole output is compared.
        EXPECT_EQ(run.output.substr(0, run.output.find('\n')), c.firstLine) << run.output;
        if (c.written) {
            EXPECT_NE(run.output.find(c.written), std::string::npos) << run.output;
        }
    }
    // The fixture the lax read accepts fails under --strict. The first line is compared with its
    // newline, so a longer code such as "rc 440" cannot pass.
    const ToolRun strict = Run("read basicrecording " + Fixture("basic-status-no-capacities.xml") + " --strict");
    // strict has no exit-code check; only the code line and the message line are compared.
    EXPECT_EQ(strict.output.substr(0, strict.output.find('\n') + 1), "rc 44\n") << strict.output;
    EXPECT_NE(strict.output.find("\nxasoap: " + Fixture("basic-status-no-capacities.xml")
                                 + " holds no basicrecording envelope that can be read ("),
              std::string::npos)
        << strict.output;
}

// A file that holds no envelope gets its "rc N" and a line saying why; an
// endpoint whose port is out of range is a usage error, not a call to the
// port gSOAP would narrow it to.
TEST_F(XasoapTool, SaysWhyAFileOrAnEndpointIsRefused)
{
    // Each input fails in a different way: markup that is not an envelope, text with no markup, an
    // empty file, a directory named like an XML file, and a path that does not exist.
    xatest::WriteFile(m_dir.File("page.html"), "<html><body>no envelope</body></html>\n");
    xatest::WriteFile(m_dir.File("plain.txt"), "plain text, no markup\n");
    xatest::WriteFile(m_dir.File("empty.xml"), "");
    // create_directories makes "folder.xml" a directory, so the tool meets a path that exists but
    // is not a regular file.
    std::filesystem::create_directories(m_dir.File("folder.xml"));
    const struct {
        std::string arguments;
        int exitCode;
        std::string firstLine;
        std::string message;
    } cases[] = {
        {"read recording " + m_dir.File("page.html"), 1, "rc 3",
         "holds no recording envelope that can be read (Validation constraint violation: tag name or namespace "
         "mismatch in element 'html')"},
        {"read recording " + m_dir.File("plain.txt"), 1, "rc -1", "no whole envelope before the text ends"},
        {"read recording " + m_dir.File("empty.xml"), 1, "rc -1", "no whole envelope before the text ends"},
        {"read recording " + m_dir.File("folder.xml"), 1, "rc -1", "is not a regular file"},
        {"read recording " + m_dir.File("missing.xml"), 1, "rc -1", "No such file or directory"},
        {"call basicrecording getPresentServerBasicStatus " + Fixture("request-basic-status.xml")
             + " --endpoint http://127.0.0.1:70000/api/RPC",
         2, "xasoap: the port of http://127.0.0.1:70000/api/RPC must be a number from 1 to 65535", ""},
        {"call basicrecording getPresentServerBasicStatus " + Fixture("request-basic-status.xml")
             + " --endpoint http://127.0.0.1:1/api/RPC",
         1, "rc 28", "xasoap: no connection to http://127.0.0.1:1/api/RPC: Connection refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ(run.output.substr(0, run.output.find('\n')), c.firstLine) << run.output;
        // An empty message is found at position 0, so the port-70000 row checks only its exit code
        // and first line.
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

TEST_F(XasoapTool, ReadWritesShuffledMembersBackInTheirOrder)
{
    const ToolRun run = Run("read management " + Fixture("shuffled-user.xml"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The fixture's members are out of order, and the tool writes them back in schema order. This
    // output is not passed through WrittenElement, so the empty logonSchedules item keeps its
    // start and end tags. 18446744073709551615 is 2^64 - 1, which is written as unsigned.
    EXPECT_NE(run.output.find("xsi:type=\"User\"><id>1</id><info>night shift</info><name>op</name>"
                              "<defaultDataType>4</defaultDataType><enable>true</enable><password>p1</password>"
                              "<isSameAsUserGroup>false</isSameAsUserGroup><whichUserGroup>2</whichUserGroup>"
                              "<isLogOnSchedule>true</isLogOnSchedule><logonSchedules>"
                              "<item scheduleId=\"18446744073709551615\" attribute=\"1\"></item></logonSchedules>"
                              "<roleId>3</roleId><isExpireInFewDays>false</isExpireInFewDays>"
                              "<isDualPassword>true</isDualPassword><secondPassword>p2</secondPassword></User>"),
              std::string::npos)
        << run.output;
}

TEST_F(XasoapTool, ReadWritesAShuffledRequestBackInItsOrder)
{
    const ToolRun run = Run("read management " + Fixture("shuffled-modify-users.xml"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The expected text runs from sessionId to the closing np:modifyUsers tag, so the order of the
    // request's own members and of the User inside it are checked together.
    EXPECT_NE(run.output.find("><sessionId>5</sessionId><commitId>7</commitId><userList><item xsi:type=\"User\">"
                              "<id>1</id><info/><name>op</name><defaultDataType>0</defaultDataType>"
                              "<enable>true</enable><password>p1</password><isSameAsUserGroup>false</isSameAsUserGroup>"
                              "<whichUserGroup>0</whichUserGroup><isLogOnSchedule>false</isLogOnSchedule>"
                              "<logonSchedules></logonSchedules><roleId>3</roleId>"
                              "<isExpireInFewDays>false</isExpireInFewDays><isDualPassword>false</isDualPassword>"
                              "<secondPassword>p2</secondPassword></item></userList></np:modifyUsers>"),
              std::string::npos)
        << run.output;
}

TEST_F(XasoapTool, CallPrintsTheResponse)
{
    // The fake server answers with these values, and 65535 has to appear unchanged in the printed
    // response.
    xatest::FakeBasicStatus status;
    status.cpuFanSpeed = 65535;
    status.volumeCapacities = {{1, 10}};
    xatest::FakeSoapServer server("basicrecording", status);
    const ToolRun run = Run("call basicrecording getPresentServerBasicStatus " + Fixture("request-basic-status.xml")
                            + " --endpoint " + server.Endpoint());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // rfind with start 0 only matches at the beginning, so this tests that the output starts with
    // "rc 0".
    EXPECT_EQ(run.output.rfind("rc 0\n", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("<cpuFanSpeed>65535</cpuFanSpeed>"), std::string::npos) << run.output;
    ASSERT_EQ(server.Requests().size(), 1u);
    // The fake server records each request it reads; the serverId 12 comes from the request
    // fixture.
    EXPECT_EQ(server.Requests()[0].serverId, 12u);
}

TEST_F(XasoapTool, CallPrintsTheFaultAndKeepsThePasswordToItself)
{
    xatest::PythonSoapPeer peer;
    // The peer answers with HTTP status 500 and a SOAP 1.1 fault fixture.
    ASSERT_TRUE(peer.Reply(500, xatest::SoapFixture("fault11-server-errordata.xml")));
    const ToolRun run = Run("call basicrecording getPresentServerBasicStatus " + Fixture("request-basic-status.xml")
                                + " --endpoint " + peer.Endpoint() + " --user op",
                            "XA_SOAP_PASSWORD=s3cret");
    EXPECT_EQ(run.exitCode, 1);
    // The whole output is compared exactly, so the password cannot appear anywhere in it.
    EXPECT_EQ(run.output, "rc 2\nfault SOAP-ENV:Server operation failed\nerrorData 17 x\n");
    const auto request = peer.Request(0);
    ASSERT_TRUE(request);
    // The Authorization header must hold the Basic credentials built from --user and the password
    // in the environment.
    EXPECT_EQ(request->Header("Authorization").value_or(""), "Basic b3A6czNjcmV0");
}

TEST_F(XasoapTool, CallSendsAPtzCommandOfItsClass)
{
    xatest::FakeRecordingServer server;
    const ToolRun run = Run("call recording ptzControl " + Fixture("request-ptz-rectangle.xml") + " --endpoint "
                            + server.Endpoint());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.rfind("rc 0\n", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("np:ptzControlResponse"), std::string::npos) << run.output;
    const auto calls = server.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "ptzControl");
    // The request sent keeps xsi:type="Rectangle", so the server receives the derived command,
    // with the base members currentTime, cameraId and streamProfileId first.
    EXPECT_NE(calls[0].request.find("<ptzCommand xsi:type=\"Rectangle\"><currentTime>0</currentTime><cameraId>9</cameraId>"
                                    "<streamProfileId>100</streamProfileId>"),
              std::string::npos)
        << calls[0].request;
    EXPECT_NE(calls[0].request.find("<width>64</width>"), std::string::npos) << calls[0].request;
}

TEST_F(XasoapTool, RefusesARequestOfAnotherOperation)
{
    // basic-status.xml is not a getPresentServerBasicStatus request. The tool refuses it as a
    // usage error (exit 2) before any connection, since port 1 would otherwise give exit 1.
    const ToolRun run = Run("call basicrecording getPresentServerBasicStatus " + Fixture("basic-status.xml")
                            + " --endpoint http://127.0.0.1:1/api/RPC");
    EXPECT_EQ(run.exitCode, 2) << run.output;
}

// A picture goes up with --attach and comes back with --save-attachment,
// byte for byte; a reply without one saves nothing; a file that is no
// picture is refused before anything is sent.
TEST_F(XasoapTool, CallSendsAndSavesAttachments)
{
    xatest::FakeManagementServer fake;
    ASSERT_TRUE(fake.IsListening());
    std::string picture;
    // Seven is odd, so i * 7 modulo 256 takes every byte value once over the first 256 steps; the
    // file holds NUL and bytes at or above 0x80.
    for (int i = 0; i < 300; ++i)
        picture.push_back(static_cast<char>(i * 7));
    // The name ends in ".PNG" in capitals, and the part is still expected to be sent as image/png.
    const std::string upload = m_dir.File("map.PNG");
    xatest::WriteFile(upload, picture);
    const std::string setRequest = m_dir.File("set.xml");
    xatest::WriteFile(setRequest, xatest::SoapEnvelope("<np:setEMapImage><sessionId>5</sessionId><commitId>1</commitId>"
                                                       "<id>2</id></np:setEMapImage>"));
    const std::string getRequest = m_dir.File("get.xml");
    xatest::WriteFile(getRequest,
                      xatest::SoapEnvelope("<np:getEMapImage><sessionId>5</sessionId><id>2</id></np:getEMapImage>"));
    const std::string endpoint = " --endpoint " + fake.Endpoint();

    ToolRun run = Run("call management setEMapImage " + setRequest + endpoint + " --attach " + upload);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.rfind("rc 0\n", 0), 0u) << run.output;
    auto calls = fake.Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].attachments.size(), 1u);
    // The content id is expected with its angle brackets, as the fake server recorded it.
    EXPECT_EQ(calls[0].attachments[0].contentId, "<setEMapImage attachment>");
    EXPECT_EQ(calls[0].attachments[0].type, "image/png");
    EXPECT_EQ(calls[0].attachments[0].bytes, picture);

    // From now on the fake server attaches the picture to its getEMapImage reply.
    fake.SetAttachments("getEMapImage", {{"<getEMapImage attachment>", "image/png", picture}});
    const std::string saved = m_dir.File("saved.png");
    run = Run("call management getEMapImage " + getRequest + endpoint + " --save-attachment " + saved);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("attachment 300 bytes\n"), std::string::npos) << run.output;
    EXPECT_EQ(xatest::ReadFile(saved), picture);

    // With the list empty, the reply to getEMapImage carries no attachment.
    fake.SetAttachments("getEMapImage", {});
    const std::string none = m_dir.File("none.png");
    run = Run("call management getEMapImage " + getRequest + endpoint + " --save-attachment " + none);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("no attachment\n"), std::string::npos) << run.output;
    // "test -e" exits 1 when the path does not exist, so nothing was saved.
    EXPECT_EQ(xatest::RunCommand("test -e " + none), 1);

    const std::string text = m_dir.File("notes.txt");
    xatest::WriteFile(text, "x");
    run = Run("call management setEMapImage " + setRequest + endpoint + " --attach " + text);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    // Three calls reached the server (one set and two gets); the refused text file added none.
    EXPECT_EQ(fake.Calls().size(), 3u);
}

// Servers that never finish their reply: one stops halfway through the body,
// one sends the body a byte every half second, one sends without end, one
// never takes the connection. Each call ends within its time-outs and says
// which limit ran out, not what gSOAP made of the cut (3, or a bare -1).
TEST_F(XasoapTool, CallEndsWhenTheServerStallsTricklesOrFloods)
{
    struct Case {
        // The mode selects how the peer misbehaves.
        const char* mode;  // of slow_soap_peer.py
        int timeout;       // --timeout
        const char* output;
    };
    const Case cases[] = {
        {"stall", 2, "rc -1\ntime-out: no reply data for 2 s\n"},
        {"trickle", 2, "rc -1\ntime-out: the exchange took longer than 6 s\n"},
        // Reading 64 MiB takes its time on a busy machine: no time-out first.
        {"flood", 30, "rc -1\nreply larger than 67108864 bytes\n"},
        {"full", 2, "rc 28\ntime-out: no connection within 2 s\n"},
    };
    const std::string reply = Fixture("basic-status.xml");
    const std::string request = Fixture("request-basic-status.xml");
    // The cases run side by side: together they take as long as the longest.
    std::vector<std::unique_ptr<xatest::ChildProcess>> peers;
    std::vector<std::future<ToolRun>> runs;
    for (const Case& c : cases) {
        auto& peer = peers.emplace_back(std::make_unique<xatest::ChildProcess>());
        // "0.5" is passed to the peer together with its mode and the reply file; the header
        // comment gives half a second as the trickle's pace.
        ASSERT_TRUE(peer->Start({"/usr/bin/python3", XA_SLOW_SOAP_PEER, c.mode, reply, "0.5"}));
        std::string line;
        // The peer's first line must be "port N" within 10 s; substr(5) keeps the number after
        // "port ".
        ASSERT_TRUE(peer->ReadLine(line, 10000) && line.rfind("port ", 0) == 0) << c.mode;
        const std::string arguments = "call basicrecording getPresentServerBasicStatus " + request
                                      + " --endpoint http://127.0.0.1:" + line.substr(5) + "/api/RPC --timeout "
                                      + std::to_string(c.timeout);
        // arguments is captured by value because the loop variable ends with each pass. Each run
        // gets its own thread, and the peers live in the vector until every run is done.
        runs.push_back(std::async(std::launch::async, [this, arguments] { return Run(arguments); }));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].mode);
        // get waits for that run, so results are checked in table order whichever run finished
        // first.
        const ToolRun run = runs[i].get();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output, cases[i].output);
    }
}

// --timeout takes whole seconds from 1 to a day.
TEST_F(XasoapTool, RefusesATimeoutThatIsNoNumberOfSeconds)
{
    const std::string request = Fixture("request-basic-status.xml");
    // The values refused are zero, a negative number, a fraction, a non-number, an empty word, one
    // second over a day (86400 s), and a number beyond 64 bits. The single quotes keep the empty
    // value as an argument of its own.
    for (const char* timeout : {"0", "-1", "1.5", "x", "", "86401", "99999999999999999999"}) {
        SCOPED_TRACE(timeout);
        const ToolRun run = Run("call basicrecording getPresentServerBasicStatus " + request
                                + " --endpoint http://127.0.0.1:1/api/RPC --timeout '" + timeout + "'");
        EXPECT_EQ(run.exitCode, 2) << run.output;
    }
    const ToolRun refused = Run("call basicrecording getPresentServerBasicStatus " + request
                                + " --endpoint http://127.0.0.1:1/api/RPC --timeout 86400");
    // 86400 is accepted, so the call goes ahead and fails to connect to port 1 with exit 1 instead
    // of exit 2.
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
}

} // namespace
