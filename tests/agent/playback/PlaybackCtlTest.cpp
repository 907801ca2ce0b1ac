// xaagentctl playback and thumbnail against a recording served by
// fake_xasp_server: the picture lines carry ffmpeg's framemd5 of the served
// file from the sought picture on (the first marked "start"), and the
// thumbnail's equals ffmpeg's 320x240 scale of the asked picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/agent/playback/RecordingServer.h"
#include "tests/support/FfmpegOracle.h"

using namespace xatest;

namespace {

// The program's standard output lines and exit status; with `errorFile` its
// standard error goes to that file.
std::vector<std::string> RunCtl(const std::vector<std::string>& args, int& status, const std::string& errorFile = {})
{
    std::vector<std::string> argv = {XA_AGENTCTL};
    if (!errorFile.empty())
        argv = {"/bin/sh", "-c", "f=$1; shift; exec \"$@\" 2>\"$f\"", "sh", errorFile, XA_AGENTCTL};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child;
    EXPECT_TRUE(child.Start(argv));
    std::vector<std::string> lines;
    std::string line;
    while (child.ReadLine(line, 60000))
        lines.push_back(line);
    status = child.Finish(10000);
    return lines;
}

// The program's own lines ("xaagentctl: ...") in a standard error text,
// which also holds the library's progress texts.
std::vector<std::string> OwnLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("xaagentctl: ", 0) == 0)
            lines.push_back(line);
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
    const std::string kRefused = "error 5, the server ended the stream: the recording has no picture there, the "
                                 "server has no such recording, or the stream broke";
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
