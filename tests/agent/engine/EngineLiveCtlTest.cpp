// xaagentctl engine-live against fake_xasp_server, both run as programs: the
// printed pictures must match ffmpeg's framemd5 of the served file, and the
// server's request log shows the session from login to TEARDOWN.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

using namespace xatest;

namespace {

// Every output line of a program run to its end.
std::vector<std::string> RunToEnd(const std::vector<std::string>& argv, int& status)
{
    ChildProcess child;
    std::vector<std::string> lines;
    if (!child.Start(argv)) {
        status = -2;
        return lines;
    }
    std::string line;
    while (child.ReadLine(line, 60000))
        lines.push_back(line);
    status = child.Finish(10000);
    return lines;
}

// A fake server serving `file`, its port read from its first line.
struct Server {
    explicit Server(const std::string& file)
    {
        EXPECT_TRUE(child.Start({XA_FAKE_XASP_SERVER, "--file", file, "--fps", "0", "--log-requests",
                                 "--until-stdin-closes"}));
        std::string line;
        EXPECT_TRUE(child.ReadLine(line, 30000));
        EXPECT_EQ(line.rfind("port ", 0), 0u) << line;
        port = line.substr(5);
        child.ReadLine(line, 5000); // "serving ..."
    }
    std::vector<std::string> RequestsUntil(const std::string& last)
    {
        std::vector<std::string> lines;
        std::string line;
        while (child.ReadLine(line, 10000)) {
            lines.push_back(line);
            if (line.rfind(last, 0) == 0)
                break;
        }
        return lines;
    }
    ChildProcess child;
    std::string port;
};

} // namespace

TEST(XaAgentCtlEngineLive, PrintsStatusesCodecAndPicturesThatMatchFfmpeg)
{
    TempDir folder;
    XaspTestMedia media;
    std::string error;
    ASSERT_TRUE(MakeXaspTestMedia("h264", "176x144", 12, folder.File("stream.h264"), media, &error, 6)) << error;
    Server server(folder.File("stream.h264"));

    int status = 0;
    const auto lines = RunToEnd({XA_AGENTCTL, "engine-live", "--host", "127.0.0.1", "--port", server.port, "--user",
                                 "admin", "--password", "admin", "--path", "/live/4", "--frames", "12", "--md5"},
                                status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> expected = {"status 8", "codec H264"};
    for (size_t i = 0; i < media.md5s.size(); ++i)
        expected.push_back("picture " + std::to_string(i) + " 176x144 " + media.md5s[i]);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(server.RequestsUntil("request TEARDOWN"),
              (std::vector<std::string>{"request USERLOGIN xasp://127.0.0.1", "request DESCRIBE xasp://127.0.0.1/live/4",
                                        "request SETUP xasp://127.0.0.1/live/4", "request PLAY xasp://127.0.0.1/live/4",
                                        "request TEARDOWN xasp://127.0.0.1/live/4"}));

    // A wrong password: status 2, no picture, a failed exit; the password
    // never shows.
    const auto refused = RunToEnd({XA_AGENTCTL, "engine-live", "--host", "127.0.0.1", "--port", server.port,
                                   "--user", "admin", "--password", "s3cret-pw", "--profile", "2"},
                                  status);
    EXPECT_EQ(refused, std::vector<std::string>{"status 2"});
    EXPECT_NE(status, 0);

    // Usage errors.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {XA_AGENTCTL, "engine-live", "--port", "5150"},
             {XA_AGENTCTL, "engine-live", "--host", "h", "--port", "70000"},
             {XA_AGENTCTL, "engine-live", "--host", "h", "--port", "1", "--frames", "0"},
             {XA_AGENTCTL, "engine-live", "--host", "h", "--port", "1", "--bogus", "1"}}) {
        EXPECT_TRUE(RunToEnd(bad, status).empty());
        EXPECT_EQ(status, 64);
    }
    server.child.Finish(10000);
}
