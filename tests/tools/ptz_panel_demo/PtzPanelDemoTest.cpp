// ptz_panel_demo against the fake XASP server: the script's steps reach the
// camera as PTZ words, the screenshot is a picture of the dialog, and a
// refused login or a malformed script ends with their own exit status. A
// server that is not listening yet is waited for; one that never listens
// ends the demo with the reason.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/peers/xasp/XaspPtzService.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"

using namespace xatest;

namespace {

struct DemoRig {
    DemoRig() : login(server, {}), ptz(server, Options()) {}
    ~DemoRig() { login.Stop(); }
    static XaspPtzOptions Options()
    {
        XaspPtzOptions options;
        options.ptzInfoLines = "PTZCapability: 1280\r\nMaxPresetNumber: 3\r\nPresetSet_2: true\r\n"
                               "PresetName_2: Yard\r\nPatrolActiveGroupIndex: 1\r\nMaxPatrolGroupNum: 2\r\n"
                               "PatrolPointCount_1: 3\r\nPTZEnable: 1\r\n";
        return options;
    }
    int Run(const std::string& arguments, std::string* output)
    {
        const std::string command = "QT_QPA_PLATFORM=offscreen " + std::string(XA_PTZ_PANEL_DEMO) + " --server 127.0.0.1:"
                                  + std::to_string(server.Port()) + " --url " + server.Url() + " --user admin "
                                  + arguments + " 2>&1";
        return RunCommand(command, output);
    }
    std::vector<std::string> Controls() const
    {
        std::vector<std::string> words;
        for (const XaspRecordedRequest& request : server.Requests("PTZCONTROL"))
            words.push_back(request.token + " " + request.Header("Control"));
        return words;
    }

    TempDir dir;
    XaspFakeServer server;
    XaspLoginService login;
    XaspPtzService ptz;
};

// A loopback port kept for the fake server the test starts on it
// (--port): bound with SO_REUSEADDR and never listening while the holder
// lives. The fake binds and listens on it with SO_REUSEADDR too (as every
// LoopbackServer does); meanwhile no bind to port 0 and no outgoing
// connection of any process gets it, and connects to it are refused.
class ReservedPort {
public:
    ReservedPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
            && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~ReservedPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

std::string DemoCommand(int port, const std::string& shot)
{
    return "QT_QPA_PLATFORM=offscreen " + std::string(XA_PTZ_PANEL_DEMO) + " --server 127.0.0.1:"
         + std::to_string(port) + " --url xasp://127.0.0.1 --user admin --password admin --screenshot " + shot;
}

} // namespace

TEST(PtzPanelDemo, AServerThatNeverListensEndsItWithTheReason)
{
    TempDir dir;
    // Held, not listening, for the demo's whole 10 s of tries.
    const ClosedPort closed;
    const int port = closed.Port();
    ASSERT_NE(port, 0);
    std::string output;
    const std::string shot = dir.File("none.png");
    EXPECT_EQ(RunCommand(DemoCommand(port, shot) + " 2>&1", &output), 1) << output;
    const std::string server = "127.0.0.1:" + std::to_string(port);
    EXPECT_NE(output.find("ptz_panel_demo: no session with " + server + ": login as admin failed (606): "
                          "no connection to " + server + " (tried for 10 s)"),
              std::string::npos)
        << output;
    EXPECT_FALSE(std::filesystem::exists(shot));
}

// The docs' two lines: the fake server in the background, the demo right
// after it.
TEST(PtzPanelDemo, LogsInToAServerStartedWithIt)
{
    TempDir dir;
    const ReservedPort reserved;
    const int port = reserved.Port();
    ASSERT_NE(port, 0);
    ChildProcess fake;
    ASSERT_TRUE(fake.Start({XA_FAKE_XASP_SERVER, "--port", std::to_string(port), "--until-stdin-closes"}));
    std::string output;
    const std::string shot = dir.File("panel.png");
    EXPECT_EQ(RunCommand(DemoCommand(port, shot) + " --script preset:1 2>&1", &output), 0) << output;
    EXPECT_NE(output.find("session started"), std::string::npos) << output;
    QImage picture;
    EXPECT_TRUE(picture.load(QString::fromStdString(shot)));
    EXPECT_EQ(fake.Finish(60000), 0);
}

TEST(PtzPanelDemo, RunsTheScriptAndSavesTheDialog)
{
    DemoRig rig;
    std::string output;
    const std::string shot = rig.dir.File("panel.png");
    ASSERT_EQ(rig.Run("--password admin --script press:1106,release:1106,press:1107,release:1107,preset:2,patrol"
                      " --screenshot " + shot,
                      &output),
              0)
        << output;
    EXPECT_EQ(rig.Controls(), (std::vector<std::string>{"XASP/2.0 TiltUp", "XASP/2.0 TiltStop", "XASP/2.0 Home",
                                                        "XASP/2.0 PresetGo 2", "XASP/2.0 Patrol 1"}));
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(shot)));
    EXPECT_GT(picture.width(), 150);
    EXPECT_GT(picture.height(), 200);
}

TEST(PtzPanelDemo, VersionOneAndAPasswordFromStandardInput)
{
    DemoRig rig;
    std::string output;
    const std::string shot = rig.dir.File("v1.png");
    ASSERT_EQ(RunCommand("printf 'admin\\n' | QT_QPA_PLATFORM=offscreen " + std::string(XA_PTZ_PANEL_DEMO)
                             + " --server 127.0.0.1:" + std::to_string(rig.server.Port()) + " --url "
                             + rig.server.Url() + " --user admin --password - --version 1 --script press:1108"
                             + " --screenshot " + shot + " 2>&1",
                         &output),
              0)
        << output;
    // The version-1 preset request has no body from this server: PTZ stays
    // off and the press sends nothing.
    EXPECT_EQ(rig.server.Requests("PTZGETPRESET").size(), 1u);
    EXPECT_TRUE(rig.Controls().empty());
}

TEST(PtzPanelDemo, BadArgumentsAndRefusedLoginsFail)
{
    DemoRig rig;
    std::string output;
    EXPECT_EQ(rig.Run("--password admin --script jump:3", &output), 2) << output;
    EXPECT_EQ(rig.Run("--password admin --version 3", &output), 2) << output;
    EXPECT_EQ(rig.Run("", &output), 2) << output;
    EXPECT_EQ(rig.Run("--password wrong --screenshot " + rig.dir.File("none.png"), &output), 1) << output;
    EXPECT_NE(output.find("no session"), std::string::npos) << output;
}
