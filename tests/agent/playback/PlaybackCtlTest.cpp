// xaagentctl playback and thumbnail against a recording served by
// fake_xasp_server: the picture lines carry ffmpeg's framemd5 of the served
// file from the sought picture on (the first marked "start"), and the
// thumbnail's equals ffmpeg's 320x240 scale of the asked picture.
#include <gtest/gtest.h>

#include "tests/agent/playback/RecordingServer.h"
#include "tests/support/FfmpegOracle.h"

using namespace xatest;

namespace {

// The program's standard output lines and exit status.
std::vector<std::string> RunCtl(const std::vector<std::string>& args, int& status)
{
    std::vector<std::string> argv = {XA_AGENTCTL};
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

    args = {"playback"};
    args.insert(args.end(), login.begin(), login.end());
    args.insert(args.end(), {"--seek", "yesterday"});
    RunCtl(args, status);
    EXPECT_NE(status, 0) << "a time that is none is refused";
}
