// Shape overlays end to end: the fake XASP server, run as a program, pushes
// a point-of-sale text with an "Mdx=" line and a METADATAEXTENSION entry for
// its camera over the text session; the wall must show the entry's red
// rectangle over the camera's pane and the line's magenta line in the pane's
// text area. Python writes the messages (struct for the binary entry) and
// maps the shapes' coordinates onto the screen itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/StationRig.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Python.h"

namespace {

using xatest::StationProcess;

constexpr int kTwoByTwo = 1;
constexpr const char* kServerAddress = "127.0.0.5";
constexpr int kDevice = 1;
constexpr int kPosSource = 42;
// The caption font's default size: the text area starts six of them below
// the pane's top.
constexpr int kCaptionFontSize = 9;

// argv: messages file, pane left top right bottom. Prints "x y rrggbb" per
// pixel that must show a shape.
constexpr const char* kMessagesScript = R"(
import json, struct, sys
path = sys.argv[1]
left, top, right, bottom = map(int, sys.argv[2:6])
caption = int(sys.argv[6])
def edges(x1, y1, x2, y2): return (x1 << 27) | (y1 << 18) | (x2 << 9) | y2
def at(v, low, high): return low + (v * 128) * (high - low) // 65535
def message(method, headers, body):
    head = method.encode() + b" XATEXTSESSION/1.0\r\n"
    for name, value in headers:
        head += f"{name}: {value}\r\n".encode()
    return head + f"Content-Length: {len(body)}\r\n\r\n".encode() + body
shape = {"lds": [{"rc": edges(32, 256, 480, 256), "c": 0xFF00FF}]}
text = b"Total 4.30\r\nMdx=" + json.dumps(shape).encode() + b"\r\nThanks"
pos = message("TEXTTRANSACTION", [("PosID", 42), ("CameraID", 1)], text)
entry_json = json.dumps({"rect": [{"rc": edges(64, 64, 448, 448), "ci": 1}]}).encode()
cameras = b"1"
entry = struct.pack("<Q", 77) + struct.pack("<I", len(cameras)) + cameras + struct.pack("<I", len(entry_json)) + entry_json
mdx = message("METADATAEXTENSION", [("Version", 0), ("NumberOfMdx", 1)], entry)
with open(path, "wb") as out:
    out.write(pos + b"\r\n" + mdx)
# The entry's rectangle over the pane shrunk by one pixel.
l, t, r, b = left + 1, top + 1, right - 1, bottom - 1
x1, y1, x2, y2 = at(64, l, r), at(64, t, b), at(448, l, r), at(448, t, b)
print(x1, (y1 + y2) // 2, "ff0000")
print(x2, (y1 + y2) // 2, "ff0000")
print((x1 + x2) // 2, y1, "ff0000")
# The line of the text in the text area.
l, t, r, b = left + 1, top + 6 * caption, right - 2, bottom - 2
y = at(256, t, b)
for x in (at(40, l, r), at(256, l, r), at(470, l, r)):
    print(x, y, "ff00ff")
)";

struct Probe {
    int x = 0;
    int y = 0;
    uint32_t rgb = 0;
};

std::vector<Probe> ReadProbes(const std::string& text)
{
    std::vector<Probe> probes;
    std::istringstream lines(text);
    Probe probe;
    std::string hex;
    while (lines >> probe.x >> probe.y >> hex) {
        probe.rgb = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        probes.push_back(probe);
    }
    return probes;
}

// The probes that the screen does not show (as "x,y=rrggbb").
std::string MissingProbes(const std::vector<Probe>& probes)
{
    const xatest::Grab grab = xatest::GrabScreen();
    std::string missing;
    for (const Probe& p : probes) {
        if (grab.width == 0 || grab.At(p.x, p.y) != p.rgb) {
            std::ostringstream line;
            line << p.x << "," << p.y << "=" << std::hex << (grab.width ? grab.At(p.x, p.y) : 0) << " ";
            missing += line.str();
        }
    }
    return missing;
}

TEST(StationOverlay, PushedShapesAppearOverThePaneAndInItsTextArea)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    StationProcess station;
    ASSERT_TRUE(station.WriteConfiguration(xatest::FreePort()));
    const std::vector<XaRect> panes = xatest::WallPanes(kTwoByTwo);
    const XaRect& pane = panes[0];

    const std::string messages = station.File("messages.bin");
    std::string printed;
    ASSERT_EQ(xatest::RunPython(kMessagesScript,
                                {messages, std::to_string(pane.left), std::to_string(pane.top),
                                 std::to_string(pane.right), std::to_string(pane.bottom),
                                 std::to_string(kCaptionFontSize)},
                                printed),
              0);
    const std::vector<Probe> probes = ReadProbes(printed);
    ASSERT_EQ(probes.size(), 6u);
    // A dark grey camera: neither shape colour occurs in its pictures.
    const std::string stream = station.File("grey.h264");
    ASSERT_EQ(xatest::RunCommand("ffmpeg -v error -y -f lavfi -i color=c=0x303030:s=320x240:r=25 -frames:v 50 "
                                 "-c:v libx264 -bf 0 -g 10 -f h264 '" + stream + "'"),
              0);

    xatest::ChildProcess server;
    ASSERT_TRUE(server.Start({XA_FAKE_XASP_SERVER, "--file", stream, "--address", kServerAddress, "--text-messages",
                              messages, "--text-period", "200", "--until-stdin-closes"}));
    std::string line;
    ASSERT_TRUE(server.ReadLine(line, 30000));
    ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
    const int port = std::atoi(line.c_str() + 5);

    ASSERT_TRUE(station.Start());
    ASSERT_TRUE(station.WaitForLog("matrix server listening on port", 20000)) << station.Log();
    ASSERT_FALSE(station.Login().empty());
    const std::string session = station.Session();
    EXPECT_NE(station.Request("SETOPTION", {{"UserSessionNo", session}, {"DisplayPOS", "1"}, {"DisplayCam", "0"}})
                  .find("200 OK"),
              std::string::npos);
    EXPECT_NE(station.Request("POSWHITELIST", {{"UserSessionNo", session},
                                               {"POSNum", "1"},
                                               {"POS0000", std::string(kServerAddress) + "_" +
                                                               std::to_string(kPosSource)}})
                  .find("200 OK"),
              std::string::npos);
    EXPECT_NE(station.Request("CHANGEGRID", {{"UserSessionNo", session}, {"GridType", "1"}}).find("200 OK"),
              std::string::npos);
    EXPECT_NE(station
                  .Request("SHOW", xatest::ShowHeaders(session, kServerAddress, port, kDevice, kTwoByTwo, 0, "North"))
                  .find("200 OK"),
              std::string::npos);

    EXPECT_TRUE(xatest::WaitUntil([&] { return MissingProbes(probes).empty(); }, 30000, xatest::kScreenPollMs))
        << "not shown: " << MissingProbes(probes) << "\n"
        << station.Log();

    station.Logout();
    EXPECT_EQ(station.Stop(), 0) << station.Log();
    EXPECT_EQ(server.Finish(10000), 0);
}

} // namespace
