// The xamxclient tool against the real matrix server: a request from its
// arguments or from stdin, the reply printed, the status in its exit code.
#include <gtest/gtest.h>

#include "common/SoftwareVersion.h"
#include "tests/station/command/fakes/MatrixTestServer.h"

#ifdef XAMXCLIENT_PATH

namespace {

using xatest::MatrixTestServer;
using xatest::RunCommand;

// Holds the exit status and the captured standard output of one run of the tool.
struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Builds a shell command from the tool path and the raw arguments, so quoting and redirections in
// the arguments reach the shell as written.
ToolRun RunTool(const std::string& arguments, const std::string& input = {})
{
    ToolRun run;
    std::string command = std::string(XAMXCLIENT_PATH) + " " + arguments;
    // A non-empty input is piped in through printf, which turns each \n written in the test into a
    // newline.
    if (!input.empty())
        command = "printf '" + input + "' | " + command;
    run.exitCode = RunCommand(command, &run.output);
    return run;
}

TEST(XamxClientTool, SendsOneRequestAndReportsTheStatus)
{
    MatrixTestServer host;
    const std::string port = "-p " + std::to_string(host.port);

    const ToolRun ping = RunTool(port + " PING");
    // PING gets a 200 reply with no headers, and a 2xx status gives exit code 0.
    EXPECT_EQ(ping.exitCode, 0);
    EXPECT_EQ(ping.output, "XAMX/1.0 200 OK\r\n\r\n");

    // A LOGIN carrying the station's own software version is answered with the server's session
    // number.
    const ToolRun login = RunTool(port + " LOGIN ClientVersion=" + GetStationSoftwareVersion());
    EXPECT_EQ(login.exitCode, 0);
    EXPECT_NE(login.output.find("UserSessionNo: " + host.server.GetSessionNumber()), std::string::npos);

    // SHOW without a UserSessionNo header is refused with 408, and a non-2xx status gives exit
    // code 1.
    const ToolRun show = RunTool(port + " SHOW 'Url: xasp://10.0.0.1/live/1'");
    EXPECT_EQ(show.exitCode, 1);
    EXPECT_EQ(show.output, "XAMX/1.0 408 Invalide User Session\r\n\r\n");

    // The argument - makes the tool read the whole request, header lines included, from stdin;
    // GridType 40 is refused with 406.
    const ToolRun fromStdin = RunTool(port + " -", "CHANGEGRID XAMX/1.0\\nUserSessionNo: " +
                                                       host.server.GetSessionNumber() + "\\nGridType: 40\\n");
    EXPECT_EQ(fromStdin.exitCode, 1);
    EXPECT_EQ(fromStdin.output, "XAMX/1.0 406 Invalid Parameters\r\n\r\n");
}

TEST(XamxClientTool, NoServerAndBadArgumentsHaveTheirOwnExitCodes)
{
    MatrixTestServer host;
    const int port = host.port;
    // Shutting the server down keeps its port number known but leaves nothing listening there, so
    // the run fails to connect and exits with 2.
    host.server.Shutdown();
    EXPECT_EQ(RunTool("-p " + std::to_string(port) + " -t 500 PING 2>/dev/null").exitCode, 2);
    // A non-numeric port and an empty argument list are usage errors with exit code 64; stderr is
    // discarded because only the code is checked.
    EXPECT_EQ(RunTool("-p nine PING 2>/dev/null").exitCode, 64);
    EXPECT_EQ(RunTool("2>/dev/null").exitCode, 64);
}

// Bad options are refused before anything is sent: a port out of range is
// not narrowed, a mistyped option never goes out as the method, and a host
// that does not resolve is named.
TEST(XamxClientTool, RefusesBadOptionsAndNamesAHostThatDoesNotResolve)
{
    MatrixTestServer host;
    const std::string port = "-p " + std::to_string(host.port);
    // Each case gives the arguments, the expected exit code and text expected in the merged
    // output; stdin from /dev/null is empty so there is no request line, stdin from the directory
    // / cannot be read, and an unresolvable host exits with 2 like an unreachable server.
    const struct {
        std::string arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        {"-p 70000 PING", 64, "from 1 to 65535"},
        {"-p 0 PING", 64, "from 1 to 65535"},
        {port + " --bogus PING", 64, "unknown option --bogus"},
        {port + " -t", 64, "-t needs a value"},
        {port + " -h nosuchhost.invalid PING", 2, "cannot resolve nosuchhost.invalid"},
        {port + " - < /dev/null", 64, "no request line"},
        {port + " - < /", 64, "cannot read the request"},
    };
    for (const auto& c : cases) {
        // stderr is merged into the captured output so the message can be checked, and the absence
        // of any XAMX/1.0 text shows that no reply was printed.
        const ToolRun run = RunTool(c.arguments + " 2>&1");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
        EXPECT_EQ(run.output.find("XAMX/1.0"), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

} // namespace

#endif
