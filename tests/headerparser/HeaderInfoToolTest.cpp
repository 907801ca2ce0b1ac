// The headerinfo tool on ffmpeg-made streams: one line per NAL unit, and the
// sizes ffprobe reports.
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

// Counts lines that begin with prefix: rfind from position 0 only matches at the start.
int CountLinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::istringstream in(text);
    std::string line;
    int count = 0;
    while (std::getline(in, line))
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

TEST(HeaderInfoTool, PrintsEveryUnitAndTheSizes)
{
    struct Case {
        const char* file;
        const char* size;
        const char* options;
        const char* sizeLine;    // from the SPS
        const char* stationLine; // what the station measures
    };
    // For H.264 the size line is the cropped 642x362. The station line adds crop 14x6, the gap to
    // 656x368, which is whole 16-sample macroblocks. For H.265 the size line is 648x368 because
    // the conformance window is not applied, and the station reports crop 0x0.
    const Case cases[] = {
        {"odd.264", "642x362", "-pix_fmt yuv420p -c:v libx264 -preset ultrafast", "  size 642x362 max-ref-frames 1",
         "station picture size 642x362 crop 14x6"},
        {"odd.hevc", "641x361", "-pix_fmt yuv444p -c:v libx265 -x265-params log-level=error", "  size 648x368",
         "station picture size 648x368 crop 0x0"},
    };
    // Each case builds a short clip at an odd size with ffmpeg, runs the tool on it and compares
    // its unit lines with the headers the trace finds.
    for (const auto& c : cases) {
        xatest::TempDir dir;
        const std::string file = dir.File(c.file);
        ASSERT_EQ(xatest::MakeTestVideo(c.size, 3, c.options, file), 0);
        std::string output;
        // The path is quoted so the shell passes it to the tool as one argument.
        ASSERT_EQ(xatest::RunCommand(std::string(XA_HEADERINFO_TOOL) + " '" + file + "'", &output), 0);
        EXPECT_EQ(static_cast<size_t>(CountLinesStartingWith(output, "unit ")), xatest::TraceHeaders(file).size())
            << output;
        EXPECT_NE(output.find(std::string("\n") + c.sizeLine + "\n"), std::string::npos) << output;
        EXPECT_NE(output.find(std::string("\n") + c.stationLine + "\n"), std::string::npos) << output;
    }

    std::string output;
    // A missing file and an unknown extension both give a nonzero status; stderr is dropped.
    EXPECT_NE(xatest::RunCommand(std::string(XA_HEADERINFO_TOOL) + " /nonexistent.264 2>/dev/null", &output), 0);
    EXPECT_NE(xatest::RunCommand(std::string(XA_HEADERINFO_TOOL) + " file.unknown 2>/dev/null", &output), 0);
}

// Bad input ends with status 1 and a message, never an abort; a codec name
// the tool does not know is refused, not replaced by the file's extension.
TEST(HeaderInfoTool, RefusesBadInputWithAMessage)
{
    xatest::TempDir dir;
    const std::string clip = dir.File("clip.h264");
    ASSERT_EQ(xatest::MakeTestVideo("64x64", 1, "-c:v libx264 -preset ultrafast", clip), 0);
    // A directory named like a clip, an empty file and a text file with no start code must each be
    // refused.
    std::filesystem::create_directories(dir.File("folder.h264"));
    xatest::WriteFile(dir.File("empty.h264"), "");
    xatest::WriteFile(dir.File("text.h264"), "no start code in here\n");
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"--codec vp9 " + clip, "unknown codec vp9"},
        {"--bogus " + clip, "unknown option --bogus"},
        {dir.File("folder.h264"), "is not a regular file"},
        {"--codec h264 " + dir.Path().string(), "is not a regular file"},
        {dir.File("missing.h264"), "No such file or directory"},
        {dir.File("empty.h264"), "is empty"},
        {dir.File("text.h264"), "finds no picture size"},
    };
    for (const Case& c : cases) {
        std::string output;
        // stderr is merged into the output so the message can be found, and the status must be
        // exactly 1.
        const int status = xatest::RunCommand(std::string(XA_HEADERINFO_TOOL) + " " + c.arguments + " 2>&1", &output);
        EXPECT_EQ(status, 1) << c.arguments << "\n" << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << "\n" << output;
    }
    std::string output;
    // The valid clip with --codec h264 succeeds, so the failures above come from the bad input,
    // not from the option itself.
    EXPECT_EQ(xatest::RunCommand(std::string(XA_HEADERINFO_TOOL) + " --codec h264 " + clip, &output), 0) << output;
}

} // namespace
