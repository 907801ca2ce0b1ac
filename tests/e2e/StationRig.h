#pragma once
// The station program QVT_Matrix run as an operator runs it, for end-to-end
// tests and benchmarks: its data and settings folders in a temporary folder,
// its command port chosen here, its log (standard output and error) in a
// file, and the wall it shows grabbed from the X server. A management client
// talks to it over XAMX/1.0, one request per connection.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "renderer/XaRect.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/X11TestWindow.h"

namespace xatest {

using XamxHeaders = std::vector<std::pair<std::string, std::string>>;

// A port no one listens on, and that no other test or outgoing connection
// takes before the station binds it.
int FreePort();

// The whole X screen as the viewer sees it.
Grab GrabScreen();

// How often the waits on the screen, its windows and the station's log look:
// each look grabs the screen, runs xdotool or reads the log.
constexpr int kScreenPollMs = 50;

class StationProcess {
public:
    StationProcess();
    ~StationProcess();
    StationProcess(const StationProcess&) = delete;
    StationProcess& operator=(const StationProcess&) = delete;

    std::string DataFolder() const { return m_dir.File("data"); }
    std::string SettingsFolder() const { return m_dir.File("settings"); }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    int Port() const { return m_port; }

    // Writes the configuration store (of the instance, when named) with this
    // command port.
    bool WriteConfiguration(int port, const std::string& instance = {});
    // A registry value of the program's key (settings folder).
    bool SetRegistryValue(const std::string& name, uint32_t value);

    // Starts the program with the switches, in a process group of its own;
    // extra environment entries ("NAME=value") replace the inherited ones,
    // and a bare "NAME" removes the variable.
    bool Start(const std::vector<std::string>& switches = {}, const std::vector<std::string>& environment = {});
    bool Running();
    // Whether any process of the program's group is left, copies it
    // started of itself included.
    bool GroupRunning() const;
    pid_t Pid() const { return m_pid; }
    // Everything the program wrote so far.
    std::string Log() const;
    bool WaitForLog(const std::string& text, int timeoutMs);
    // Waits for the exit status (-1: still running after the time-out, or
    // ended by a signal: 128 + signal).
    int Wait(int timeoutMs);
    // SIGTERM, then the exit status (SIGKILL after the time-out: -1).
    int Stop(int timeoutMs = 20000);

    // One XAMX/1.0 request; the whole reply.
    std::string Request(const std::string& method, const XamxHeaders& headers = {});
    // LOGIN with the station's version; the session number (empty on failure).
    std::string Login();
    std::string Logout();
    const std::string& Session() const { return m_session; }

private:
    TempDir m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
    pid_t m_group = -1;
    std::string m_session;
};

// A fake XASP recording server in this process, with logins, serving one
// stream file to every live session; it can be stopped and started again on
// its port.
class RecordingServer {
public:
    // `file`: an elementary stream (LoadXaspTestMedia); `address`: its own
    // loopback address, so the station sees a server of its own.
    RecordingServer(const std::string& file, std::string address = "127.0.0.1", int fps = 25);
    ~RecordingServer();

    // Every live session's media connection is closed by the server at
    // that frame (-1, the default: never); for the next Start.
    void SetCloseMediaAt(int frame) { m_closeMediaAt = frame; }
    // Camera `device` is listed as a fisheye camera with that mount
    // ("Ceiling") and lens type ("ImmerVision", "Korvel", "Generic"); for the
    // next Start.
    void SetFisheye(int device, std::string mount, std::string lensType)
    {
        m_fisheyes[device] = {std::move(mount), std::move(lensType)};
    }
    bool Start(int port = 0);
    void Stop();
    int Port() const { return m_port; }
    const std::string& Address() const { return m_address; }
    XaspFakeServer* Server() { return m_server.get(); }
    // Live sessions of the present start that sent at least `frames` media
    // frames and still run.
    int StreamingSessions(int frames) const;
    const XaspTestMedia& Media() const { return m_media; }
    const std::string& Error() const { return m_error; }

private:
    XaspTestMedia m_media;
    std::string m_error;
    std::string m_address;
    int m_fps;
    int m_closeMediaAt = -1;
    std::map<int, std::pair<std::string, std::string>> m_fisheyes;
    int m_port = 0;
    std::unique_ptr<XaspFakeServer> m_server;
    std::unique_ptr<XaspLoginService> m_login;
};

// The SHOW headers of camera `device` of a server on this machine into a
// pane of the grid type.
XamxHeaders ShowHeaders(const std::string& session, const RecordingServer& server, int device, int gridType,
                        int gridIndex, const std::string& serverName);
// The same for a server at that address and command port.
XamxHeaders ShowHeaders(const std::string& session, const std::string& address, int port, int device,
                        int gridType, int gridIndex, const std::string& serverName);
// The HIDE headers that take that camera out of the pane again.
XamxHeaders HideHeaders(const std::string& session, const RecordingServer& server, int device, int gridType,
                        int gridIndex, const std::string& serverName);
XamxHeaders HideHeaders(const std::string& session, const std::string& address, int port, int device, int gridType,
                        int gridIndex, const std::string& serverName);

// A number field of a process's /proc/<pid>/status ("VmRSS", in kB;
// "Threads"); -1 when the process or the field is not there.
long ProcessStatusField(pid_t pid, const std::string& field);

// A visible top-level window of that exact title: its place on the screen.
struct ScreenWindow {
    bool found = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
ScreenWindow FindWindow(const std::string& title);
// Runs xdotool with the arguments (the operator's pointer and keys); its
// exit status.
int XdoTool(const std::string& arguments);

// The screen window's panes of a layout type on a monitor of the Xvfb
// screen's size (1920 x 1080), in screen coordinates.
std::vector<XaRect> WallPanes(int layoutType, int monitorWidth = 1920, int monitorHeight = 1080);

} // namespace xatest
