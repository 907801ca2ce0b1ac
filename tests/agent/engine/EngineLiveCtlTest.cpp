// xaagentctl engine-live against fake_xasp_server, both run as programs: the
// printed pictures must match ffmpeg's framemd5 of the served file, and the
// server's request log shows the session from login to TEARDOWN.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "tests/agent/support/AgentCtl.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace engine_live_ctl_test {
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

// A fake server serving `file` (or the streams of `streams`, "--stream"
// values) at `fps` pictures a second (0: as fast as it can), its port read
// from its first line.
struct Server {
    explicit Server(const std::string& file, const std::vector<std::string>& streams = {},
                    const std::string& fps = "0")
    {
        std::vector<std::string> argv = {XA_FAKE_XASP_SERVER, "--fps", fps, "--log-requests", "--until-stdin-closes"};
        if (streams.empty())
            argv.insert(argv.end(), {"--file", file});
        for (const std::string& stream : streams)
            argv.insert(argv.end(), {"--stream", stream});
        EXPECT_TRUE(child.Start(argv));
        std::string line;
        EXPECT_TRUE(child.ReadLine(line, 30000));
        EXPECT_EQ(line.rfind("port ", 0), 0u) << line;
        port = line.substr(5);
        child.ReadLine(line, 5000); // "serving ..."
    }
    // The URLs of the DESCRIBE requests logged until the TEARDOWN.
    std::vector<std::string> Described()
    {
        std::vector<std::string> urls;
        for (const std::string& line : RequestsUntil("request TEARDOWN"))
            if (line.rfind("request DESCRIBE ", 0) == 0)
                urls.push_back(line.substr(17));
        return urls;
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

// camera-live: a camera agent set up by hand, its live client of one
// profile, a receiver with the station's slots. What it prints is what
// engine-live prints; the server's log shows which stream each connect kind
// asks for.
TEST(XaAgentCtlCameraLive, PrintsAsEngineLiveAndAsksTheConnectKindsStream)
{
    TempDir folder;
    XaspTestMedia big;
    XaspTestMedia small;
    std::string error;
    ASSERT_TRUE(MakeXaspTestMedia("h264", "640x360", 6, folder.File("big.h264"), big, &error, 3)) << error;
    ASSERT_TRUE(MakeXaspTestMedia("h264", "320x180", 6, folder.File("small.h264"), small, &error, 3)) << error;
    const std::string bigFile = folder.File("big.h264");
    const std::string smallFile = folder.File("small.h264");
    Server server("", {"live/3=" + bigFile, "live/3?profile=1=" + smallFile, "LV/ch3/main=" + smallFile,
                       "3?profile=2=" + smallFile, "3=" + bigFile});
    auto expectedOf = [](const XaspTestMedia& media) {
        std::vector<std::string> lines = {"status 8", "codec H264"};
        for (size_t i = 0; i < media.md5s.size(); ++i)
            lines.push_back("picture " + std::to_string(i) + " " + std::to_string(media.width) + "x" +
                            std::to_string(media.height) + " " + media.md5s[i]);
        return lines;
    };
    struct Case {
        const char* kind;
        const char* profile;
        bool streamPort; // the server's port given as the camera's stream port, a closed one as the server's
        const XaspTestMedia* media;
        const char* described;
    };
    const Case cases[] = {
        {"1", "0", false, &big, "xasp://127.0.0.1/live/3"},
        {"1", "1", false, &small, "xasp://127.0.0.1/live/3?profile=1"},
        {"4", "0", true, &small, "xasp://127.0.0.1/LV/ch3/main"},
        {"5", "1", false, &small, "xasp://127.0.0.1/3?profile=2"},
        {"5", "7", false, &big, "xasp://127.0.0.1/3"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string("kind ") + c.kind + " profile " + c.profile;
        int status = 0;
        const auto lines =
            RunToEnd({XA_AGENTCTL, "camera-live", "--host", "127.0.0.1", "--port", c.streamPort ? "9" : server.port,
                      "--user", "admin", "--password", "admin", "--kind", c.kind, "--channel", "3", "--profile",
                      c.profile, "--profile-name", "main", "--stream-port", c.streamPort ? server.port : "9",
                      "--frames", "6", "--md5"},
                     status);
        EXPECT_EQ(status, 0) << what;
        EXPECT_EQ(lines, expectedOf(*c.media)) << what;
        EXPECT_EQ(server.Described(), std::vector<std::string>{c.described}) << what;
    }

    // A refused login: status 2; the password never shows.
    int status = 0;
    const auto refused = RunToEnd({XA_AGENTCTL, "camera-live", "--host", "127.0.0.1", "--port", server.port,
                                   "--user", "admin", "--password", "s3cret-pw", "--kind", "1", "--channel", "3",
                                   "--profile", "0", "--profile-name", "main"},
                                  status);
    EXPECT_EQ(refused, std::vector<std::string>{"status 2"});
    EXPECT_EQ(status, 1);
    // A profile name that does not fit the stream path opens nothing: no
    // status, no picture, a failed exit.
    const auto tooLong = RunToEnd({XA_AGENTCTL, "camera-live", "--host", "127.0.0.1", "--port", "9", "--user",
                                   "admin", "--password", "admin", "--kind", "4", "--channel", "3", "--profile", "0",
                                   "--profile-name", std::string(1100, 'n'), "--stream-port", server.port},
                                  status);
    EXPECT_TRUE(tooLong.empty());
    EXPECT_EQ(status, 1);
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {XA_AGENTCTL, "camera-live", "--host", "h", "--port", "1"},
             {XA_AGENTCTL, "camera-live", "--host", "h", "--port", "1", "--user", "u", "--password", "p", "--kind",
              "9", "--channel", "1", "--profile", "0", "--profile-name", "m"},
             {XA_AGENTCTL, "camera-live", "--host", "h", "--port", "1", "--user", "u", "--password", "p", "--kind",
              "1", "--channel", "1", "--profile", "0", "--profile-name", "m", "--frames", "0"},
             {XA_AGENTCTL, "camera-live", "--host", "h", "--port", "1", "--port", "2"}}) {
        EXPECT_TRUE(RunToEnd(bad, status).empty());
        EXPECT_EQ(status, 64);
    }
    server.child.Finish(10000);
}

// A live stream that breaks before the pictures asked have come fails the
// run: engine-live and camera-live alike print "status 7" when the server is
// killed part way, end with status 1 and say on standard error how far the
// stream came. A server killed once the pictures asked have come leaves the
// run a success, whether the loss reaches the command before its close (a
// last "status 7") or not. The server, paced at 25 pictures a second, is
// killed once the command has printed the case's picture lines: a run asking
// 400 never has them all by then.
TEST(XaAgentCtlEngineLive, AServerKilledFailsTheRunOnlyBeforeThePicturesAsked)
{
    TempDir folder;
    XaspTestMedia media;
    std::string error;
    ASSERT_TRUE(MakeXaspTestMedia("h264", "176x144", 12, folder.File("stream.h264"), media, &error, 6)) << error;
    const std::vector<std::string> engine = {"engine-live", "--user", "admin", "--password", "admin"};
    const std::vector<std::string> camera = {"camera-live", "--user", "admin", "--password", "admin", "--kind", "1",
                                             "--channel", "3", "--profile", "0", "--profile-name", "main"};
    struct Case {
        const char* name;
        const std::vector<std::string>* command;
        int frames;
        size_t killAfter; // picture lines printed before the server is killed
        int status;
    };
    const Case cases[] = {
        {"engine-live, killed part way", &engine, 400, 5, 1},
        {"camera-live, killed part way", &camera, 400, 5, 1},
        {"engine-live, killed after the pictures asked", &engine, 12, 12, 0},
        {"camera-live, killed after the pictures asked", &camera, 12, 12, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Server server(folder.File("stream.h264"), {}, "25");
        std::vector<std::string> argv = {XA_AGENTCTL};
        argv.insert(argv.end(), test.command->begin(), test.command->end());
        argv.insert(argv.end(),
                    {"--host", "127.0.0.1", "--port", server.port, "--frames", std::to_string(test.frames)});
        const std::string errorFile = folder.File("stderr.txt");
        ChildProcess ctl;
        ASSERT_TRUE(ctl.Start(WithStderrTo(errorFile, argv)));
        std::vector<std::string> pictures;
        std::vector<std::string> others;
        std::string line;
        auto keep = [&](const std::string& text) {
            (text.rfind("picture ", 0) == 0 ? pictures : others).push_back(text);
        };
        while (pictures.size() < test.killAfter && ctl.ReadLine(line, 30000))
            keep(line);
        ASSERT_EQ(pictures.size(), test.killAfter);
        ASSERT_EQ(::kill(server.child.Pid(), SIGKILL), 0);
        while (ctl.ReadLine(line, 60000))
            keep(line);
        EXPECT_EQ(ctl.Finish(10000), test.status);

        for (size_t i = 0; i < pictures.size(); ++i)
            EXPECT_EQ(pictures[i], "picture " + std::to_string(i) + " 176x144");
        const std::vector<std::string> opened = {"status 8", "codec H264"};
        std::vector<std::string> lost = opened;
        lost.push_back("status 7");
        const auto own = OwnLines(ReadFile(errorFile));
        if (test.status == 1) {
            EXPECT_LT(pictures.size(), static_cast<size_t>(test.frames));
            EXPECT_EQ(others, lost);
            EXPECT_EQ(own, std::vector<std::string>{"xaagentctl: the stream ended after " +
                                                    std::to_string(pictures.size()) + " of the " +
                                                    std::to_string(test.frames) +
                                                    " pictures asked: status 7, the stream broke or fell silent"});
        } else {
            EXPECT_EQ(pictures.size(), static_cast<size_t>(test.frames));
            EXPECT_TRUE(others == opened || others == lost) << testing::PrintToString(others);
            EXPECT_TRUE(own.empty()) << testing::PrintToString(own);
        }
    }
}
}  // namespace engine_live_ctl_test
