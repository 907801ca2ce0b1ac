// xaagentctl playback and thumbnail against a recording served by
// fake_xasp_server: the picture lines carry ffmpeg's framemd5 of the served
// file from the sought picture on (the first marked "start"), and the
// thumbnail's equals ffmpeg's 320x240 scale of the asked picture.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

#include "tests/agent/playback/RecordingServer.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/LoopbackPeer.h"

using namespace xatest;

namespace {

// The program's standard output lines and exit status; with `errorFile` its
// standard error goes to that file.
std::vector<std::string> RunCtl(const std::vector<std::string>& args, int& status, const std::string& errorFile = {})
{
    std::vector<std::string> argv = {XA_AGENTCTL};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!errorFile.empty())
        argv = WithStderrTo(errorFile, argv);
    ChildProcess child;
    EXPECT_TRUE(child.Start(argv));
    std::vector<std::string> lines;
    std::string line;
    while (child.ReadLine(line, 60000))
        lines.push_back(line);
    status = child.Finish(10000);
    return lines;
}

} // namespace

TEST(PlaybackCtl, PlaybackPrintsTheSoughtPicturesAndThumbnailTheScaledOne)
{
    std::string file;
    const XaspTestMedia& media = IntraMedia(file);
    ASSERT_EQ(media.md5s.size(), static_cast<size_t>(kFrames));
    RecordingServer server(file);
    const std::vector<std::string> login = {"--host", "127.0.0.1", "--port", std::to_string(server.port), "--user",
                                            "admin", "--password", "admin", "--device", "1"};
    // Picture 10 is one second after the start (2023-11-14T22:13:20Z).
    std::vector<std::string> args = {"playback"};
    args.insert(args.end(), login.begin(), login.end());
    args.insert(args.end(), {"--seek", "2023-11-14T22:13:21Z", "--frames", "4", "--md5"});
    int status = -1;
    const auto lines = RunCtl(args, status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i)
        expected.push_back("picture " + std::to_string(i) + " 176x144 " + media.md5s[static_cast<size_t>(10 + i)] +
                           (i == 0 ? " start" : ""));
    EXPECT_EQ(lines, expected);

    args = {"thumbnail"};
    args.insert(args.end(), login.begin(), login.end());
    args.insert(args.end(), {"--at", "2023-11-14T22:13:21Z", "--md5"});
    const auto thumbnail = RunCtl(args, status);
    EXPECT_EQ(status, 0);
    const auto scaled = FileFrameMd5s(
        file, "-vf " + ShellQuote("select=eq(n\\,10),scale=320:240:flags=fast_bilinear") + " -pix_fmt yuv420p");
    ASSERT_EQ(scaled.size(), 1u);
    ASSERT_EQ(thumbnail.size(), 1u);
    EXPECT_EQ(thumbnail[0].substr(0, thumbnail[0].find(" start")), "picture 0 320x240 " + scaled[0]);

    // The password may come from the environment instead, out of the process
    // list.
    std::vector<std::string> withoutPassword = {"thumbnail", "--host", "127.0.0.1", "--port",
                                                std::to_string(server.port), "--user", "admin", "--device", "1",
                                                "--at", "2023-11-14T22:13:21Z", "--md5"};
    ASSERT_EQ(setenv("XAAGENTCTL_PASSWORD", "admin", 1), 0);
    const auto fromEnvironment = RunCtl(withoutPassword, status);
    unsetenv("XAAGENTCTL_PASSWORD");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fromEnvironment, thumbnail);
    RunCtl(withoutPassword, status);
    EXPECT_EQ(status, 64) << "no password at all is a usage error";

    args = {"playback"};
    args.insert(args.end(), login.begin(), login.end());
    args.insert(args.end(), {"--seek", "yesterday"});
    RunCtl(args, status);
    EXPECT_NE(status, 0) << "a time that is none is refused";
}

// How playback ends when the recording cannot give the pictures asked: a seek
// outside it ends with the library's error and a line saying why, a recording
// that ends first with a line saying so (and status 0: it gave what it has).
// Without a word from the library the command would wait out its 60 s.
TEST(PlaybackCtl, PlaybackSaysWhyItEndsBeforeThePicturesAsked)
{
    std::string file;
    const XaspTestMedia& media = IntraMedia(file);
    ASSERT_EQ(media.md5s.size(), static_cast<size_t>(kFrames));
    RecordingServer server(file);
    TempDir folder;
    const std::string kRefused = "error 5, the server ended the stream: the recording has no picture there, or "
                                 "the server has no such recording";
    // Pictures 10 to 19, the recording's last.
    std::vector<std::string> lastTen;
    for (int i = 0; i < 10; ++i)
        lastTen.push_back("picture " + std::to_string(i) + " 176x144 " + media.md5s[static_cast<size_t>(10 + i)] +
                          (i == 0 ? " start" : ""));
    struct Case {
        const char* name;
        std::string seek;
        std::string frames;
        int status;
        std::vector<std::string> output;
        std::string line;
    };
    const Case cases[] = {
        {"two hours after the recording", "2023-11-15T00:13:20Z", "25", 1, {"error 5"},
         "xaagentctl: no picture at 2023-11-15T00:13:20Z: " + kRefused},
        {"before the recording", "2023-11-14T22:00:00Z", "25", 1, {"error 5"},
         "xaagentctl: no picture at 2023-11-14T22:00:00Z: " + kRefused},
        {"80 pictures from picture 10 of 20", "2023-11-14T22:13:21Z", "80", 0, lastTen,
         "xaagentctl: the recording ended after 10 of the 80 pictures asked"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string errorFile = folder.File("stderr.txt");
        int status = -1;
        const auto lines = RunCtl({"playback", "--host", "127.0.0.1", "--port", std::to_string(server.port), "--user",
                                   "admin", "--password", "admin", "--device", "1", "--seek", test.seek, "--frames",
                                   test.frames, "--md5"},
                                  status, errorFile);
        EXPECT_EQ(status, test.status);
        EXPECT_EQ(lines, test.output);
        EXPECT_EQ(OwnLines(ReadFile(errorFile)), std::vector<std::string>{test.line});
    }
}

// A refused login or a server that cannot be reached is told at once as
// error 3, by playback and thumbnail alike: neither waits out its 60 s, and
// neither takes it for a time without pictures.
TEST(PlaybackCtl, ARefusedLoginOrAClosedPortIsErrorThree)
{
    std::string file;
    IntraMedia(file);
    RecordingServer server(file);
    ClosedPort closed;
    TempDir folder;
    const std::string kWords = "error 3, the login or the connection was refused";
    struct Case {
        const char* name;
        const char* command;
        const char* timeOption;
        int port;
        const char* password;
        std::string line;
    };
    const Case cases[] = {
        {"playback, wrong password", "playback", "--seek", server.port, "wrong",
         "xaagentctl: no picture at 2023-11-14T22:13:21Z: " + kWords},
        {"playback, closed port", "playback", "--seek", closed.Port(), "admin",
         "xaagentctl: no picture at 2023-11-14T22:13:21Z: " + kWords},
        {"thumbnail, wrong password", "thumbnail", "--at", server.port, "wrong",
         "xaagentctl: no thumbnail at 2023-11-14T22:13:21Z: " + kWords},
        {"thumbnail, closed port", "thumbnail", "--at", closed.Port(), "admin",
         "xaagentctl: no thumbnail at 2023-11-14T22:13:21Z: " + kWords},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string errorFile = folder.File("stderr.txt");
        int status = -1;
        const auto lines = RunCtl({test.command, "--host", "127.0.0.1", "--port", std::to_string(test.port), "--user",
                                   "admin", "--password", test.password, "--device", "1", test.timeOption,
                                   "2023-11-14T22:13:21Z"},
                                  status, errorFile);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(lines, std::vector<std::string>{"error 3"});
        EXPECT_EQ(OwnLines(ReadFile(errorFile)), std::vector<std::string>{test.line});
    }
}

// A stream that breaks part way is a failure, never the recording's end: a
// server killed after some pictures (its connections reset) and one frozen
// (its connections stay open and silent) both end the run with status 1 and
// a line that says the stream ended; the recording's real end is the row of
// PlaybackSaysWhyItEndsBeforeThePicturesAsked.
TEST(PlaybackCtl, AServerKilledOrFrozenPartWayIsAFailureNotTheEnd)
{
    // 30 s of pictures at 10 a second: far more than pass before the server
    // goes.
    TempDir folder;
    const std::string file = folder.File("long.h264");
    XaspTestMedia media;
    std::string error;
    ASSERT_TRUE(MakeXaspTestMedia("h264", "176x144", 300, file, media, &error, 1)) << error;
    struct Case {
        const char* name;
        int signal;
    };
    for (const Case& test : {Case{"killed", SIGKILL}, Case{"frozen", SIGSTOP}}) {
        SCOPED_TRACE(test.name);
        // The shell prints its process number and becomes the server.
        ChildProcess server;
        ASSERT_TRUE(server.Start({"/bin/sh", "-c", "echo $$; exec \"$@\"", "sh", XA_FAKE_XASP_SERVER, "--file", file,
                                  "--fps", std::to_string(kFps), "--start-time", std::to_string(kStart),
                                  "--until-stdin-closes"}));
        std::string line;
        ASSERT_TRUE(server.ReadLine(line, 30000));
        const pid_t serverPid = std::atoi(line.c_str());
        ASSERT_GT(serverPid, 0) << line;
        ASSERT_TRUE(server.ReadLine(line, 30000));
        ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
        const std::string port = line.substr(5);
        ASSERT_TRUE(server.ReadLine(line, 30000)); // "serving ..."

        const std::string errorFile = folder.File("stderr.txt");
        ChildProcess ctl;
        ASSERT_TRUE(ctl.Start(WithStderrTo(errorFile, {XA_AGENTCTL, "playback", "--host", "127.0.0.1", "--port", port,
                                                       "--user", "admin", "--password", "admin", "--device", "1",
                                                       "--seek", "2023-11-14T22:13:20Z", "--frames", "250"})));
        std::vector<std::string> lines;
        while (lines.size() < 5 && ctl.ReadLine(line, 30000))
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 5u);
        ASSERT_EQ(::kill(serverPid, test.signal), 0);
        while (ctl.ReadLine(line, 60000))
            lines.push_back(line);
        const int status = ctl.Finish(10000);
        if (test.signal == SIGSTOP)
            ::kill(serverPid, SIGCONT);
        EXPECT_EQ(status, 1);
        // Every picture line, then the error of the broken stream.
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines.back(), "error 1");
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i].rfind("picture " + std::to_string(i) + " 176x144", 0), 0u) << lines[i];
        const auto own = OwnLines(ReadFile(errorFile));
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0], "xaagentctl: the stream ended after " + std::to_string(lines.size() - 1) +
                              " of the 250 pictures asked: error 1, the stream broke or fell silent");
    }
}
