// The FishEye.dat reader's rules over hand-written files: a block read back
// exactly as the writer wrote it (multi-line texts included), a block
// without "CalibrateStart", numbers that do not parse, lines before "start",
// and the ends of reading: a block cut short, a line over 64 KiB, a
// calibration text over 64 KiB (a text that never ends is not read whole), an
// entry count over 10000.
#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include "agent/export/FishEyeFile.h"
#include "tests/support/TempDir.h"

using namespace xatest;

namespace {

// "server camera default [w h text]..." per block read.
std::vector<std::string> Blocks(const std::string& content)
{
    TempDir folder;
    const std::string path = folder.File("FishEye.dat");
    WriteFile(path, content);
    std::vector<std::string> lines;
    for (const SFishEyeBlock& block : ReadFishEyeFile(QString::fromStdString(path))) {
        std::string line = std::to_string(block.serverId);
        line.append(" ").append(block.cameraName).append(" [").append(block.calibration.defaultCalibrate).append("]");
        for (const SCalibrateParameter& entry : block.calibration.specificList) {
            line.append(" ").append(std::to_string(entry.width)).append("x").append(std::to_string(entry.height));
            line.append("[").append(entry.calibrate).append("]");
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(FishEyeFileReader, ReadsBlocksByItsRules)
{
    CalibrateParameterList twoLines;
    twoLines.defaultCalibrate = "<a/>\n<b/>";
    twoLines.specificList = {{640, 480, "<c/>\n\n<d/>"}};
    const std::string written = FishEyeBlockText(7, 3, "Lobby", twoLines);
    const std::string good = "start\n7\n3\nGate\nCalibrateStart\n<g/>\nCalibrateEnd\n0\nend\n";
    std::string overLong = good;
    overLong.append(64 * 1024 + 1, 'x');
    overLong += "\n";
    overLong += good;
    const std::string name(64 * 1024, 'n');
    std::string longName = "start\n7\n3\n";
    longName += name;
    longName += "\nx\n0\n";
    std::string longNameBlock = "7 ";
    longNameBlock += name;
    longNameBlock += " []";
    // Texts of exactly the cap (two lines and their line feed) and one byte
    // more; and one whose "CalibrateEnd" never comes.
    const std::string half(kMaxFishEyeCalibrationBytes / 2, 'c');
    const std::string atCap = "start\n7\n3\nWide\nCalibrateStart\n" + half + "\n" + half.substr(1) +
                              "\nCalibrateEnd\n0\nend\n";
    const std::string overCap = "start\n7\n3\nWide\nCalibrateStart\n" + half + "\n" + half +
                                "\nCalibrateEnd\n0\nend\n";
    std::string endless = "start\n7\n3\nWide\nCalibrateStart\n";
    for (int i = 0; i < 200000; ++i)
        endless += "0123456789\n";
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> blocks;
    } cases[] = {
        {"written blocks read back exactly", written + good,
         {"7 Lobby [<a/>\n<b/>] 640x480[<c/>\n\n<d/>]", "7 Gate [<g/>]"}},
        {"lines before start are skipped", "noise\nend\n\n" + good, {"7 Gate [<g/>]"}},
        {"no CalibrateStart: an empty text, the line passed",
         "start\n7\n3\nGate\nother\n1\n10\n20\nnope\nend\n", {"7 Gate [] 10x20[]"}},
        {"numbers that do not parse read 0", "start\nseven\nx\nGate\nCalibrateStart\nCalibrateEnd\nmany\n", {"0 Gate []"}},
        {"an entry whose sizes do not parse", "start\n7\n3\nGate\nx\n1\nwide\n-\nCalibrateStart\n<e/>\nCalibrateEnd\n",
         {"7 Gate [] 0x0[<e/>]"}},
        {"a block cut short is not taken", good + "start\n7\n3\nGate\nCalibrateStart\n<g/>\n", {"7 Gate [<g/>]"}},
        {"an entry cut short is not taken", good + "start\n7\n3\nGate\nx\n2\n1\n2\nx\n", {"7 Gate [<g/>]"}},
        {"a line over 64 KiB ends the reading", overLong, {"7 Gate [<g/>]"}},
        {"a line of 64 KiB is read", longName, {longNameBlock}},
        {"a calibration text of 64 KiB is read", good + atCap,
         {"7 Gate [<g/>]", "7 Wide [" + half + "\n" + half.substr(1) + "]"}},
        {"a calibration text over 64 KiB ends the reading", good + overCap + good, {"7 Gate [<g/>]"}},
        {"a calibration text that never ends is not read whole", good + endless, {"7 Gate [<g/>]"}},
        {"a count over 10000 ends the reading", good + "start\n7\n3\nGate\nx\n10001\n" + good, {"7 Gate [<g/>]"}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocks(c.content), c.blocks) << c.what;
}

namespace {

std::vector<std::string> g_warnings;

void CatchWarning(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_warnings.push_back(text.toStdString());
}

} // namespace

// The text cap is told: the file and the cap.
TEST(FishEyeFileReader, ACalibrationTextOverTheCapIsReported)
{
    TempDir folder;
    const std::string path = folder.File("FishEye.dat");
    WriteFile(path, "start\n7\n3\nWide\nCalibrateStart\n" +
                        std::string(kMaxFishEyeCalibrationBytes / 2, 'c') + "\n" +
                        std::string(kMaxFishEyeCalibrationBytes / 2, 'c') + "\n");
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&CatchWarning);
    const std::vector<SFishEyeBlock> blocks = ReadFishEyeFile(QString::fromStdString(path));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(blocks.empty());
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_EQ(g_warnings[0], path + ": a calibration text longer than 64 KiB; the blocks from there on are not read");
}
