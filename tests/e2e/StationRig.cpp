/*
 * Provides the rig that end-to-end tests use to drive the station program and its peers.
 * StationProcess writes the station's configuration, forks the program into its own process group
 * with its data and settings folders, then talks XAMX to it over loopback on the port the
 * configuration recorded; so WriteConfiguration must come before Start and Request, and Login
 * before Logout. RecordingServer wraps a fake XASP server and login service with four cameras. The
 * free functions pick ports, grab the X screen, find windows through xdotool and place layout
 * panes on the screen.
 */
#include "tests/e2e/StationRig.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/HeaderReaders.h"
#include "common/SoftwareVersion.h"
#include "platform/RegistryStore.h"
#include "station/app/DisplayGeometry.h"
#include "station/core/MatrixConfig.h"
#include "station/video/PaneLayout.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/LoopbackPeer.h"

#ifndef XA_STATION_PROGRAM
#error "XA_STATION_PROGRAM names the QVT_Matrix program under test"
#endif

namespace xatest {

namespace fs = std::filesystem;

namespace {

// The key under which SetRegistryValue writes values into the store kept in the settings folder.
constexpr const char* kRegistryKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEDAZU";

// Builds one XAMX request text: the request line, one "key: value" line per header, then a blank
// line. For example, LOGOUT with UserSessionNo 7 gives "LOGOUT XAMX/1.0\r\nUserSessionNo:
// 7\r\n\r\n".
std::string XamxText(const std::string& method, const XamxHeaders& headers)
{
    std::string request = method + " XAMX/1.0\r\n";
    for (const auto& [key, value] : headers)
        request += key + ": " + value + "\r\n";
    return request + "\r\n";
}

} // namespace

int FreePort()
{
    // The station binds the port some time after this returns, so the port
    // must stay free meanwhile. A port the kernel hands out itself (the
    // ephemeral range, for bind to port 0 and for every outgoing
    // connection's own end) can be taken by any other test in between; one
    // below that range is taken only by a program that asks for it by
    // number. Parallel tests keep out of each other's way through a lock
    // file per port, held until this test process ends.
    int ephemeralLow = 32768;
    // Only the first number of the file, the range's low end, is read; if the file cannot be read,
    // 32768 stays.
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralLow;
    // With a low end of 32768, the candidates are 24768 up to 32767, which is 8000 ports; the
    // floor of 1024 keeps clear of privileged ports.
    const int first = std::max(1024, ephemeralLow - 8000);
    const int count = ephemeralLow - first;
    const fs::path locks = fs::temp_directory_path() / "xa-test-ports";
    std::error_code ignored;
    fs::create_directories(locks, ignored);
    // Starting at an offset taken from the pid spreads parallel test processes over the range: pid
    // 12345 gives offset 4345, so port 29113 is tried first. The max guards the modulo when count
    // is zero or less, and then the loop does not run.
    const int offset = static_cast<int>(::getpid()) % std::max(count, 1);
    for (int i = 0; i < count; ++i) {
        const int port = first + (offset + i) % count;
        const int lock = ::open((locks / std::to_string(port)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock < 0)
            continue;
        // A non-blocking exclusive lock; if another test process holds this port's lock, the port
        // is skipped rather than waited for.
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);
            continue;
        }
        // Not in use by anything else on this machine right now.
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<uint16_t>(port));
        // Binding to the port on every address shows whether any socket on the machine holds it
        // now; the probe is closed again, so the station can bind it later.
        const bool free = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (probe >= 0)
            ::close(probe);
        if (free)
            return port; // the lock stays held until the process ends
        ::close(lock);
    }
    // Reached only when every candidate was locked, could not be opened or was bound.
    return ClosedPort().Port();
}

Grab GrabScreen()
{
    // Without a display this returns an empty Grab. Callers read a width of zero as "nothing
    // shown".
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    Grab grab = GrabWindow(display, DefaultRootWindow(display));
    XCloseDisplay(display);
    return grab;
}

// ---------------------------------------------------------------- StationProcess

StationProcess::StationProcess()
{
    // The folders exist from construction on, so WriteConfiguration and SetRegistryValue work
    // before Start.
    fs::create_directories(DataFolder());
    fs::create_directories(SettingsFolder());
}

StationProcess::~StationProcess()
{
    // Kills and reaps a station the test did not stop, so no zombie remains.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // Copies the station started of itself (a restart after a crash) are
    // in its group too; none may outlive the test.
    if (m_group > 0)
        ::kill(-m_group, SIGKILL);
}

// Writes a configuration store into the data folder, first loading the named instance when one is
// given. It fails without writing if that load fails. m_port is recorded so that Request connects
// to the same port.
bool StationProcess::WriteConfiguration(int port, const std::string& instance)
{
    CMatrixConfig::Options options;
    options.folder = DataFolder();
    CMatrixConfig config(options);
    if (!instance.empty() && !config.LoadInstance(instance))
        return false;
    config.SetPort(port);
    m_port = port;
    return config.WriteStore();
}

bool StationProcess::SetRegistryValue(const std::string& name, uint32_t value)
{
    return platform::RegistryStore(SettingsFolder(), kRegistryKey).WriteDword(name, value);
}

// Takes the test's own environment, drops the three variables the rig sets and adds its own values
// for them. Each entry of `environment` then replaces any variable of the same name, and an entry
// without '=' only removes it; for example "XA_DEBUG" unsets XA_DEBUG.
bool StationProcess::Start(const std::vector<std::string>& switches, const std::vector<std::string>& environment)
{
    std::vector<std::string> arguments{XA_STATION_PROGRAM};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("QT_QPA_PLATFORM=", 0) != 0 && text.rfind("XA_DATA_DIR=", 0) != 0 &&
            text.rfind("XA_SETTINGS_DIR=", 0) != 0)
            env.push_back(text);
    }
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("XA_DATA_DIR=" + DataFolder());
    env.push_back("XA_SETTINGS_DIR=" + SettingsFolder());
    for (const std::string& entry : environment) {
        const std::string name = entry.substr(0, entry.find('='));
        std::erase_if(env, [&name](const std::string& text) { return text.rfind(name + "=", 0) == 0; });
        if (entry.find('=') != std::string::npos)
            env.push_back(entry);
    }
    const std::string logPath = File("station.log");

    // The pointers point into `arguments` and `env`, which live until execve. Building them before
    // fork leaves the child only system calls to make.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    m_pid = ::fork();
    if (m_pid < 0)
        return false;
    // In the child: a new process group, stdin from /dev/null, stdout and stderr appended to
    // station.log. The log is never truncated, so it keeps the output of every earlier Start of
    // this object. Exit code 127 means execve failed.
    if (m_pid == 0) {
        ::setpgid(0, 0);
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::setpgid(m_pid, m_pid);  // either side may run first
    // Stop does not clear the group, so the destructor and GroupRunning still reach copies the
    // station started of itself after the first process is gone.
    m_group = m_pid;
    return true;
}

bool StationProcess::GroupRunning() const
{
    // Signal 0 sends nothing; kill succeeds while any process in the group still exists.
    return m_group > 0 && ::kill(-m_group, 0) == 0;
}

bool StationProcess::Running()
{
    // WNOHANG returns 0 while the child runs. A child that has exited is reaped here, but m_pid is
    // left as it is.
    return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0;
}

std::string StationProcess::Log() const
{
    std::error_code error;
    // Rereads the whole log on every call; WaitForLog polls it at the screen poll interval.
    return fs::exists(File("station.log"), error) ? ReadFile(File("station.log")) : std::string();
}

bool StationProcess::WaitForLog(const std::string& text, int timeoutMs)
{
    return WaitUntil([&] { return Log().find(text) != std::string::npos; }, timeoutMs, kScreenPollMs);
}

// Polls every 10 ms. It returns the exit code, or 128 plus the signal number for a killed process
// (SIGKILL gives 137), or -1 when there is no child or the time runs out.
int StationProcess::Wait(int timeoutMs)
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// SIGTERM first; if the station has not exited in time, SIGKILL and a blocking reap, and the
// result stays -1.
int StationProcess::Stop(int timeoutMs)
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGTERM);
    const int status = Wait(timeoutMs);
    if (status < 0 && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    return status;
}

// One fresh loopback connection per request, read until the station closes it or 10 seconds pass.
// The raw reply comes back, or "connect failed", and callers search it for "200 OK".
std::string StationProcess::Request(const std::string& method, const XamxHeaders& headers)
{
    LoopbackConnection connection;
    if (!connection.Connect(m_port))
        return "connect failed";
    connection.Send(XamxText(method, headers));
    return connection.ReadUntilClose(10000).bytes;
}

std::string StationProcess::Login()
{
    m_session.clear();
    // m_session was cleared above, so a refused or unreadable login leaves the returned session
    // empty.
    GetHeaderValue(Request("LOGIN", {{"ClientVersion", GetStationSoftwareVersion()}}), "UserSessionNo:", m_session);
    return m_session;
}

std::string StationProcess::Logout()
{
    return Request("LOGOUT", {{"UserSessionNo", m_session}});
}

// ---------------------------------------------------------------- RecordingServer

RecordingServer::RecordingServer(const std::string& file, std::string address, int fps)
    : m_address(std::move(address)), m_fps(fps)
{
    // A load failure is kept in m_error rather than thrown.
    LoadXaspTestMedia(file, m_media, &m_error, false);
}

RecordingServer::~RecordingServer()
{
    Stop();
}

// Stopping first lets Start run again on the same object. The stream is one segment paced at
// m_fps. When m_closeMediaAt is zero or more, the server closes the media connection at that
// frame. Cameras 1 to 4 get lens settings from m_fisheyes when listed there.
bool RecordingServer::Start(int port)
{
    Stop();
    XaspFakeStream stream;
    stream.segments.push_back(m_media.segment);
    stream.fps = m_fps;
    XaspMediaOptions options;
    options.paceFps = m_fps;
    options.repeat = 0;
    if (m_closeMediaAt >= 0) {
        options.fault = XaspMediaFault::CloseConnection;
        options.faultAtFrame = m_closeMediaAt;
    }
    m_server = std::make_unique<XaspFakeServer>(stream, options, port, m_address);
    if (!m_server->IsListening())
        return false;
    XaspLoginOptions login;
    login.textSession = XaspTextSessionMode::AutoAnswer;
    for (int i = 1; i <= 4; ++i) {
        XaspFakeCamera camera;
        camera.channel = i;
        camera.id = static_cast<uint32_t>(i);
        camera.name = "Camera " + std::to_string(i);
        camera.model = m_media.fourcc;
        if (const auto fisheye = m_fisheyes.find(i); fisheye != m_fisheyes.end()) {
            camera.lensPosition = fisheye->second.first;
            camera.lensType = fisheye->second.second;
        }
        login.cameras.push_back(camera);
    }
    m_login = std::make_unique<XaspLoginService>(*m_server, login);
    // The port is read back from the server rather than taken from the argument.
    m_port = m_server->Port();
    return true;
}

void RecordingServer::Stop()
{
    // The login service stops before the server it was built on, and both are released.
    if (m_login)
        m_login->Stop();
    if (m_server)
        m_server->Stop();
    m_login.reset();
    m_server.reset();
}

int RecordingServer::StreamingSessions(int frames) const
{
    if (!m_server)
        return 0;
    int running = 0;
    // Counts sessions that have sent at least `frames` frames and are still open; with frames 25,
    // a session at 30 frames that has ended does not count.
    for (const XaspSessionStats& session : m_server->Sessions())
        running += session.framesSent >= frames && !session.ended;
    return running;
}

XamxHeaders ShowHeaders(const std::string& session, const RecordingServer& server, int device, int gridType,
                        int gridIndex, const std::string& serverName)
{
    return ShowHeaders(session, server.Address(), server.Port(), device, gridType, gridIndex, serverName);
}

XamxHeaders ShowHeaders(const std::string& session, const std::string& address, int port, int device,
                        int gridType, int gridIndex, const std::string& serverName)
{
    return {{"UserSessionNo", session},
            {"Url", "xasp://" + address + "/live/" + std::to_string(device)},
            {"Port", std::to_string(port)},
            {"ServerName", serverName},
            {"CameraName", "Cam" + std::to_string(device)},
            {"CameraType", "Box"},
            {"DeviceUniqueID", serverName + ";0;" + std::to_string(device) + ";"},
            {"ServerUName", "admin"},
            {"ServerPass", "admin"},
            {"GridType", std::to_string(gridType)},
            {"GridIndex", std::to_string(gridIndex)}};
}

XamxHeaders HideHeaders(const std::string& session, const RecordingServer& server, int device, int gridType,
                        int gridIndex, const std::string& serverName)
{
    return HideHeaders(session, server.Address(), server.Port(), device, gridType, gridIndex, serverName);
}

XamxHeaders HideHeaders(const std::string& session, const std::string& address, int port, int device, int gridType,
                        int gridIndex, const std::string& serverName)
{
    return {{"UserSessionNo", session},
            {"Url", "xasp://" + address + "/live/" + std::to_string(device)},
            {"Port", std::to_string(port)},
            {"ServerName", serverName},
            {"DeviceUniqueID", serverName + ";0;" + std::to_string(device) + ";"},
            {"ViewIndex", "0"},
            {"GridType", std::to_string(gridType)},
            {"GridIndex", std::to_string(gridIndex)}};
}

long ProcessStatusField(pid_t pid, const std::string& field)
{
    // A line such as "VmRSS:   1234 kB" yields 1234. The result is -1 when the field is absent or
    // the process is gone.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = field + ":";
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

ScreenWindow FindWindow(const std::string& title)
{
    ScreenWindow window;
    // xdotool takes the name as an extended regular expression.
    std::string pattern = "^";
    // Escapes regex metacharacters and anchors both ends, so "Wall (1)" becomes "^Wall \(1\)$" and
    // matches only that exact title.
    for (const char c : title) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    pattern += '$';
    std::string ids;
    if (RunCommand("xdotool search --onlyvisible --name " + ShellQuote(pattern) + " 2>/dev/null", &ids) != 0)
        return window;
    std::istringstream list(ids);
    std::string id;
    while (list >> id) {
        std::string shell;
        if (RunCommand("xdotool getwindowgeometry --shell " + id + " 2>/dev/null", &shell) != 0)
            continue;
        std::istringstream fields(shell);
        std::string line;
        while (std::getline(fields, line)) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = line.substr(0, equals);
            const int value = std::atoi(line.c_str() + equals + 1);
            if (key == "X")
                window.x = value;
            else if (key == "Y")
                window.y = value;
            else if (key == "WIDTH")
                window.width = value;
            else if (key == "HEIGHT")
                window.height = value;
        }
        // The first visible match larger than one pixel each way wins. If no match qualifies,
        // found stays false.
        window.found = window.width > 1 && window.height > 1;
        if (window.found)
            return window;
    }
    return window;
}

int XdoTool(const std::string& arguments)
{
    // Output is discarded; only xdotool's exit status comes back.
    return RunCommand("xdotool " + arguments + " >/dev/null 2>&1");
}

std::vector<XaRect> WallPanes(int layoutType, int monitorWidth, int monitorHeight)
{
    // The screen window fills the full-screen window's full rectangle.
    const ScreenRects rects = ComputeScreenRects(monitorWidth, monitorHeight);
    std::vector<PaneRect> panes(static_cast<size_t>(LayoutPaneCount(layoutType)));
    // The layout is computed within the full rectangle and then shifted by its origin, giving pane
    // rectangles in screen coordinates that tests can grab pixels from.
    ComputeLayoutRects(layoutType, rects.full.Width(), rects.full.Height(), panes.data());
    for (PaneRect& pane : panes) {
        pane.left += rects.full.left;
        pane.right += rects.full.left;
        pane.top += rects.full.top;
        pane.bottom += rects.full.top;
    }
    return panes;
}

} // namespace xatest
