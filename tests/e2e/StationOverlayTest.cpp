// Overlays end to end, with the fake XASP server run as a program that
// pushes text-session messages for its camera:
// - shapes: a point-of-sale text with an "Mdx=" line and a METADATAEXTENSION
//   entry; the wall must show the entry's red rectangle over the camera's
//   pane and the line's magenta line in the pane's text area;
// - analytics: UPDATEIVSINFO with the camera's configuration block and its
//   metadata; the wall must show the configured zone and the event's red box
//   over the pane while results come, and neither once they have stopped
//   for five seconds.
// Python writes the messages (struct for binary parts, base64 for the
// configuration block) and maps the coordinates onto the screen itself.
#include <gtest/gtest.h>

#include <chrono>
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

// A pixel that must show a colour, each channel within `tolerance`.
struct Probe {
    int x = 0;
    int y = 0;
    uint32_t rgb = 0;
    int tolerance = 0;
};

// Lines "x y rrggbb [tolerance]".
std::vector<Probe> ReadProbes(const std::string& text)
{
    std::vector<Probe> probes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Probe probe;
        std::string hex;
        if (!(fields >> probe.x >> probe.y >> hex))
            continue;
        probe.rgb = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        fields >> probe.tolerance;
        probes.push_back(probe);
    }
    return probes;
}

bool Shows(const xatest::Grab& grab, const Probe& p)
{
    const uint32_t shown = grab.At(p.x, p.y);
    for (int shift : {0, 8, 16}) {
        const int difference = static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>((p.rgb >> shift) & 0xFF);
        if (std::abs(difference) > p.tolerance)
            return false;
    }
    return true;
}

// The probes that the screen does not show (as "x,y=rrggbb").
std::string MissingProbes(const std::vector<Probe>& probes)
{
    const xatest::Grab grab = xatest::GrabScreen();
    std::string missing;
    for (const Probe& p : probes) {
        if (grab.width == 0 || !Shows(grab, p)) {
            std::ostringstream line;
            line << p.x << "," << p.y << "=" << std::hex << (grab.width ? grab.At(p.x, p.y) : 0) << " ";
            missing += line.str();
        }
    }
    return missing;
}

// The wall and a fake server, run as a program, that pushes a messages file
// to its camera's text session. The camera is dark grey: no overlay colour
// occurs in its pictures.
struct PushedWall {
    StationProcess station;
    xatest::ChildProcess server;
    int port = 0;
    std::string session;
};

// Starts the server (one message every periodMs) and the station and logs
// in.
::testing::AssertionResult StartPushedWall(PushedWall& wall, const std::string& messages, const char* periodMs)
{
    const std::string stream = wall.station.File("grey.h264");
    if (xatest::RunCommand("ffmpeg -v error -y -f lavfi -i color=c=0x303030:s=320x240:r=25 -frames:v 50 "
                           "-c:v libx264 -bf 0 -g 10 -f h264 '" + stream + "'") != 0)
        return ::testing::AssertionFailure() << "ffmpeg made no stream";
    if (!wall.server.Start({XA_FAKE_XASP_SERVER, "--file", stream, "--address", kServerAddress, "--text-messages",
                            messages, "--text-period", periodMs, "--until-stdin-closes"}))
        return ::testing::AssertionFailure() << "the fake server did not start";
    std::string line;
    if (!wall.server.ReadLine(line, 30000) || line.rfind("port ", 0) != 0)
        return ::testing::AssertionFailure() << "the fake server said " << line;
    wall.port = std::atoi(line.c_str() + 5);
    if (!wall.server.ReadLine(line, 30000)) // what it serves
        return ::testing::AssertionFailure() << "the fake server said no more";
    if (!wall.station.Start() || !wall.station.WaitForLog("matrix server listening on port", 20000))
        return ::testing::AssertionFailure() << wall.station.Log();
    if (wall.station.Login().empty())
        return ::testing::AssertionFailure() << "no login";
    wall.session = wall.station.Session();
    return ::testing::AssertionSuccess();
}

// The camera in the first pane of a 2 x 2 grid.
void ShowCamera(PushedWall& wall)
{
    EXPECT_NE(wall.station.Request("CHANGEGRID", {{"UserSessionNo", wall.session}, {"GridType", "1"}}).find("200 OK"),
              std::string::npos);
    EXPECT_NE(wall.station
                  .Request("SHOW", xatest::ShowHeaders(wall.session, kServerAddress, wall.port, kDevice, kTwoByTwo, 0,
                                                       "North"))
                  .find("200 OK"),
              std::string::npos);
}

void StopPushedWall(PushedWall& wall)
{
    wall.station.Logout();
    EXPECT_EQ(wall.station.Stop(), 0) << wall.station.Log();
    EXPECT_EQ(wall.server.Finish(10000), 0);
}

// Writes the station's configuration, then runs a messages script with the
// messages file and the first pane's left, top, right and bottom (and
// `extra`); what it printed comes back in `printed`.
::testing::AssertionResult WriteMessages(PushedWall& wall, const char* script, const std::string& messages,
                                         const std::vector<std::string>& extra, std::string& printed)
{
    if (!wall.station.WriteConfiguration(xatest::FreePort()))
        return ::testing::AssertionFailure() << "no configuration";
    const XaRect pane = xatest::WallPanes(kTwoByTwo)[0];
    std::vector<std::string> args = {messages, std::to_string(pane.left), std::to_string(pane.top),
                                     std::to_string(pane.right), std::to_string(pane.bottom)};
    args.insert(args.end(), extra.begin(), extra.end());
    if (xatest::RunPython(script, args, printed) != 0)
        return ::testing::AssertionFailure() << "the messages script failed";
    return ::testing::AssertionSuccess();
}

TEST(StationOverlay, PushedShapesAppearOverThePaneAndInItsTextArea)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    PushedWall wall;
    const std::string messages = wall.station.File("messages.bin");
    std::string printed;
    ASSERT_TRUE(WriteMessages(wall, kMessagesScript, messages, {std::to_string(kCaptionFontSize)}, printed));
    const std::vector<Probe> probes = ReadProbes(printed);
    ASSERT_EQ(probes.size(), 6u);
    ASSERT_TRUE(StartPushedWall(wall, messages, "200"));
    StationProcess& station = wall.station;
    const std::string& session = wall.session;
    EXPECT_NE(station.Request("SETOPTION", {{"UserSessionNo", session}, {"DisplayPOS", "1"}, {"DisplayCam", "0"}})
                  .find("200 OK"),
              std::string::npos);
    EXPECT_NE(station.Request("POSWHITELIST", {{"UserSessionNo", session},
                                               {"POSNum", "1"},
                                               {"POS0000", std::string(kServerAddress) + "_" +
                                                               std::to_string(kPosSource)}})
                  .find("200 OK"),
              std::string::npos);
    ShowCamera(wall);

    EXPECT_TRUE(xatest::WaitUntil([&] { return MissingProbes(probes).empty(); }, 30000, xatest::kScreenPollMs))
        << "not shown: " << MissingProbes(probes) << "\n"
        << station.Log();
    StopPushedWall(wall);
}

// argv: messages file, pane left top right bottom. Prints the probes of the
// zone (a green fill at alpha 128 over the grey picture) and of the event's
// red box.
constexpr const char* kAnalyticsScript = R"(
import base64, struct, sys
path = sys.argv[1]
left, top, right, bottom = map(int, sys.argv[2:6])
W, H = right - left, bottom - top
def px(v): return left + (W - 1) * v // 65535
def py(v): return top + (H - 1) * v // 65535
def message(body):
    return (b"UPDATEIVSINFO XATEXTSESSION/1.0\r\n" + f"Content-Length: {len(body)}\r\n\r\n".encode() + body)
def entries(kind, fields):
    text = f"IVSInfoType: {kind}\r\nIVSChannelCount: 1\r\nIVSAssociatedCameraID0000: 1\r\n"
    for name, value in fields:
        text += f"{name}0000: {value}\r\n"
    return text.encode()
# One area zone over the top-left part of the picture: strong fill, green.
block = bytearray(404576)
struct.pack_into('<I', block, 0, 1)
corners = [(4096, 4096), (28672, 4096), (28672, 28672), (4096, 28672), (4096, 4096)]
struct.pack_into('<HHHHI', block, 4, 1, 0, 2, 0, len(corners))
for k, (x, y) in enumerate(corners):
    struct.pack_into('<HH', block, 4 + 12 + 4 * k, x, y)
struct.pack_into('<II', block, 4 + 428, 8, 0x0000FF00)
struct.pack_into('<i', block, 398972 + 16, 1)
config = base64.b64encode(bytes(block)).decode()
# A zone event of rule 5 with its box at the right half's middle.
bx, by, bw, bh = 49152, 32768, 16384, 16384
meta = ("<vca><vca_hdr><vca_status>1</vca_status></vca_hdr><events><event><type>zone</type>"
        f"<rule_id>5</rule_id><obj_id>3</obj_id><bb><x>{bx}</x><y>{by}</y><w>{bw}</w><h>{bh}</h></bb>"
        "</event></events></vca>")
with open(path, "wb") as out:
    out.write(message(entries("Config", [("IVSSupportCalibration", 1), ("IVSFunctionsPrivilege", 0),
                                         ("IVSConfigDataLength", len(config)), ("IVSConfigData", config)])))
    result = entries("Result", [("IVSResultDataLength", len(meta)), ("IVSResultData", meta),
                                ("IVSObjectScrambleRectDataLength", 0)])
    for _ in range(4):
        out.write(b"\r\n" + message(result))
grey = 0x30
blend = lambda c: round(c * 128 / 255 + grey * (1 - 128 / 255))
print(px(16384), py(16384), "%02x%02x%02x" % (blend(0), blend(255), blend(0)), 24)
l, t, r, b = px(bx - bw // 2), py(by - bh // 2), px(bx + bw // 2), py(by + bh // 2)
print((l + r) // 2, t, "ff0000")
print((l + r) // 2, b, "ff0000")
print(l, (t + b) // 2, "ff0000")
print(r, (t + b) // 2, "ff0000")
)";

// True when none of the probes shows.
bool NoneShown(const std::vector<Probe>& probes)
{
    const xatest::Grab grab = xatest::GrabScreen();
    if (grab.width == 0)
        return false;
    for (const Probe& p : probes)
        if (Shows(grab, p))
            return false;
    return true;
}

TEST(StationOverlay, AnalyticsZonesAndEventBoxesShowWhileResultsAreFresh)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    PushedWall wall;
    const std::string messages = wall.station.File("analytics.bin");
    std::string printed;
    ASSERT_TRUE(WriteMessages(wall, kAnalyticsScript, messages, {}, printed));
    const std::vector<Probe> probes = ReadProbes(printed);
    ASSERT_EQ(probes.size(), 5u);
    ASSERT_TRUE(StartPushedWall(wall, messages, "100"));
    ShowCamera(wall);
    // The pane's overlay switches: areas, lines, counters; every object.
    EXPECT_NE(wall.station
                  .Request("IVSOp", {{"UserSessionNo", wall.session},
                                     {"GridType", std::to_string(kTwoByTwo)},
                                     {"GridIndex", "0"},
                                     {"DrawZone", "1"},
                                     {"DrawLine", "1"},
                                     {"DrawCounter", "1"},
                                     {"DisplayFlags", "2"}})
                  .find("200 OK"),
              std::string::npos);

    EXPECT_TRUE(xatest::WaitUntil([&] { return MissingProbes(probes).empty(); }, 30000, xatest::kScreenPollMs))
        << "not shown: " << MissingProbes(probes) << "\n"
        << wall.station.Log();

    // No more results: the overlay goes once the last one is five seconds
    // old, and not before.
    std::string line;
    ASSERT_TRUE(wall.server.WriteLine("stop-text"));
    ASSERT_TRUE(wall.server.ReadLine(line, 10000));
    EXPECT_EQ(line, "text stopped");
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_TRUE(xatest::WaitUntil([&] { return NoneShown(probes); }, 30000, xatest::kScreenPollMs))
        << "still shown: " << printed;
    EXPECT_GE(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(4500));
    StopPushedWall(wall);
}

} // namespace
