// The station program end to end, as an operator sees it (needs an X
// display; not part of the test suite):
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/station_benchmark
//
//   ShowToFirstPicture   from SHOW's reply to the first picture drawn in its
//                        pane (grabbed from the X server), loopback servers
//   StreamReturn         from a lost stream (the server closed its media
//                        connection, its login stays; the clock starts
//                        when the station logs the loss) to the picture
//                        back on the wall, without a state text, through
//                        the 5000 ms reconnect scan
//   ServerReturn/L       from a stopped recording server's return to its
//                        picture back on the wall, with the station's
//                        5000 ms reconnect scan: the server's text session
//                        ended, so the station logs in again first, at most
//                        once per L ms (30000: the station's own spacing;
//                        1000 shows the scan alone)
//   CpuPerStream/N/H/L   N cells of an H-line H.264 clip with camera-like
//                        noise at 25 pictures a second (one fake server per
//                        four cells), measured over 30 s (XA_BENCH_WINDOW_S)
//                        while `ffmpeg -threads 1` decodes the same clip
//                        flat out at the same time, and L more such ffmpeg
//                        decodes load the machine. Processor time per
//                        decoded picture, the station's (the whole process)
//                        against ffmpeg's: vs_ffmpeg = ffmpeg's / the
//                        station's (above 1 the station needs less). From
//                        the render thread's own counters
//                        (XA_RENDER_STATS_MS): ticks_per_s, decoded and
//                        drawn pictures per cell and second, drawn_pct (of
//                        the pictures decoded) and the least and most drawn
//                        share and decoding rate of one pane; the resident
//                        size at the end and its peak; cores_<thread name>:
//                        the station's threads grouped by name.
//                        tools/wall-measure.sh runs them and prints a table.
//   ReconnectMemory/C    the station's resident size over C cycles of a
//                        recording server with four cameras on a 2 x 2 wall
//                        stopped and started again (each cycle ends when all
//                        four streams run again); rss_first_mb after the
//                        first cycle, rss_last_mb after the last, growth_pct
//                        between them (the goal: under 10)
#include <benchmark/benchmark.h>

// Before Xlib, whose macros (None, Status) would break the rig's names.
#include "station/command/MatrixServer.h"
#include "tests/e2e/StationRig.h"
#include "tools/support/ProcStat.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using xatest::RecordingServer;
using xatest::StationProcess;

constexpr int kOnePane = 0;

std::string Run(const std::string& command)
{
    std::string output;
    if (xatest::RunCommand(command, &output) != 0)
        throw std::runtime_error("failed: " + command);
    return output;
}

std::string MakeClip(const std::string& folder, const std::string& name, const std::string& size, int seconds)
{
    const std::string file = folder + "/" + name + ".h264";
    Run("ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i testsrc2=size=" + size +
        ":rate=25 -t " + std::to_string(seconds) +
        " -c:v libx264 -preset veryfast -bf 0 -g 50 -pix_fmt yuv420p -f h264 '" + file + "'");
    return file;
}

// The middle of a pane holds a picture (not black, not only red text).
bool PaneHasPicture(Display* display, const XaRect& pane)
{
    const int size = 32;
    const int x = (pane.left + pane.right) / 2 - size / 2;
    const int y = pane.top + (pane.bottom - pane.top) / 4;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, size, size, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    int lit = 0;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const unsigned long pixel = XGetPixel(image, i, j) & 0xFFFFFF;
            lit += pixel != 0 && pixel != 0xFF4040;
        }
    XDestroyImage(image);
    return lit > size * size / 2;
}

bool WaitForPicture(Display* display, const XaRect& pane, bool wanted, int timeoutMs)
{
    return xatest::WaitUntil([&] { return PaneHasPicture(display, pane) == wanted; }, timeoutMs);
}

// The pane shows a state text ("Connecting", "Disconnect", "No Data"): the
// station writes it in red in the pane's middle, over the picture kept
// there or over black. A band through the text's middle row is looked at.
bool PaneShowsStateText(Display* display, const XaRect& pane)
{
    const int width = (pane.right - pane.left) / 2;
    const int height = 16;
    const int x = pane.left + width / 2;
    const int y = (pane.top + pane.bottom) / 2 - height / 2;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    int red = 0;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            red += (XGetPixel(image, i, j) & 0xFFFFFF) == 0xFF4040;
    XDestroyImage(image);
    return red > 50;
}

// The pane shows a live picture: a picture, and no state text over it.
bool PaneShowsLivePicture(Display* display, const XaRect& pane)
{
    return PaneHasPicture(display, pane) && !PaneShowsStateText(display, pane);
}

// How many lost streams the station logged so far: its media receiver
// writes "... failed (code N); stream lost" when a stream's connection
// breaks under it (not when the station ends the stream itself).
size_t LoggedLosses(const StationProcess& station)
{
    static const std::string kLost = "stream lost";
    const std::string log = station.Log();
    size_t count = 0;
    for (size_t at = log.find(kLost); at != std::string::npos; at = log.find(kLost, at + kLost.size()))
        ++count;
    return count;
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

using xatools::StatCpuSeconds;

// Processor time (user + system) of a process so far, seconds.
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    return StatCpuSeconds(line.substr(line.rfind(')') + 2));
}

// The last "Render statistics:" line of the station's log.
struct RenderStatistics {
    double ms = 0;
    double ticks = 0;
    double stored = 0;
    double drawn = 0;
    bool found = false;
};
RenderStatistics LastRenderStatistics(const std::string& log)
{
    RenderStatistics statistics;
    const size_t at = log.rfind("Render statistics:");
    if (at == std::string::npos)
        return statistics;
    unsigned ms = 0;
    unsigned long long ticks = 0, stored = 0, drawn = 0;
    if (std::sscanf(log.c_str() + at, "Render statistics: ms=%u ticks=%llu stored=%llu drawn=%llu", &ms, &ticks,
                    &stored, &drawn) == 4)
        statistics = {double(ms), double(ticks), double(stored), double(drawn), true};
    return statistics;
}

struct Wall {
    StationProcess station;
    std::vector<std::unique_ptr<RecordingServer>> servers;
    // A management client PINGs: the station resets a wall whose client
    // stayed quiet for 60 s.
    std::mutex lock;
    std::condition_variable stopping;
    bool stopped = false;
    std::thread keepAlive;

    void Start(const std::vector<std::string>& environment = {})
    {
        if (!station.WriteConfiguration(xatest::FreePort()) || !station.Start({}, environment) ||
            !station.WaitForLog("matrix server listening on port", 20000) || station.Login().empty())
            throw std::runtime_error("the station did not start: " + station.Log());
        keepAlive = std::thread([this] {
            std::unique_lock<std::mutex> held(lock);
            while (!stopping.wait_for(held, std::chrono::seconds(20), [this] { return stopped; }))
                station.Request("PING", {{"UserSessionNo", station.Session()}});
        });
    }
    void Grid(int gridType)
    {
        station.Request("CHANGEGRID", {{"UserSessionNo", station.Session()}, {"GridType", std::to_string(gridType)}});
    }
    bool Show(const RecordingServer& server, int device, int gridType, int gridIndex)
    {
        const std::string reply = station.Request(
            "SHOW", xatest::ShowHeaders(station.Session(), server, device, gridType, gridIndex,
                                        "Server" + server.Address()));
        return reply.find("200 OK") != std::string::npos;
    }
    bool Hide(const RecordingServer& server, int device, int gridType, int gridIndex)
    {
        const std::string reply = station.Request(
            "HIDE", xatest::HideHeaders(station.Session(), server, device, gridType, gridIndex,
                                        "Server" + server.Address()));
        return reply.find("200 OK") != std::string::npos;
    }
    ~Wall()
    {
        if (keepAlive.joinable()) {
            {
                std::lock_guard<std::mutex> held(lock);
                stopped = true;
            }
            stopping.notify_all();
            keepAlive.join();
        }
        servers.clear();
        station.Logout();
        station.Stop();
    }
};

// One connection for the whole run, never closed: an X server with no
// client left resets itself, and a benchmark starting meanwhile would find
// no display.
Display* SharedDisplay()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The shared display; null, and the state told so, when there is none.
Display* DisplayOrSkip(benchmark::State& state)
{
    Display* display = SharedDisplay();
    if (display == nullptr)
        state.SkipWithError("no X display");
    return display;
}

void Report(benchmark::State& state, std::vector<double> times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
}

// Waits for the pane's picture and records the time since `start` as the
// iteration's; false (the state told why) when it does not come in time.
bool TimePicture(benchmark::State& state, Display* display, const XaRect& pane, Clock::time_point start,
                 int timeoutMs, std::vector<double>& times)
{
    if (!WaitForPicture(display, pane, true, timeoutMs)) {
        state.SkipWithError("the picture did not come");
        return false;
    }
    const double seconds = SecondsSince(start);
    state.SetIterationTime(seconds);
    times.push_back(seconds * 1000);
    return true;
}

// One camera of one recording server (127.0.0.2) on a one-pane wall, its
// first picture already drawn.
struct OneCameraWall {
    Display* display = SharedDisplay();
    xatest::TempDir folder;
    Wall wall;
    const XaRect pane = xatest::WallPanes(kOnePane)[0];

    // False, with the reason given to the state, when there is no display
    // or no first picture. `closeMediaAt` >= 0: every live session's media
    // connection is closed at that frame.
    bool Start(benchmark::State& state, int clipSeconds, int closeMediaAt = -1,
               const std::vector<std::string>& environment = {})
    {
        if (display == nullptr) {
            state.SkipWithError("no X display");
            return false;
        }
        wall.servers.push_back(std::make_unique<RecordingServer>(
            MakeClip(folder.Path().string(), "clip", "960x540", clipSeconds), "127.0.0.2"));
        Server().SetCloseMediaAt(closeMediaAt);
        Server().Start();
        wall.Start(environment);
        wall.Show(Server(), 1, kOnePane, 0);
        if (!WaitForPicture(display, pane, true, 15000)) {
            state.SkipWithError("no first picture");
            return false;
        }
        return true;
    }
    RecordingServer& Server() { return *wall.servers[0]; }
};

void ShowToFirstPicture(benchmark::State& state)
{
    Display* display = DisplayOrSkip(state);
    if (display == nullptr)
        return;
    xatest::TempDir folder;
    Wall wall;
    wall.servers.push_back(std::make_unique<RecordingServer>(MakeClip(folder.Path().string(), "clip", "960x540", 10),
                                                             "127.0.0.2"));
    wall.servers[0]->Start();
    wall.Start();
    const XaRect pane = xatest::WallPanes(kOnePane)[0];
    std::vector<double> times;
    int device = 1;
    for (auto _ : state) {
        if (!wall.Show(*wall.servers[0], device, kOnePane, 0)) {
            state.SkipWithError("SHOW refused");
            break;
        }
        if (!TimePicture(state, display, pane, Clock::now(), 10000, times))
            break;
        state.PauseTiming();
        wall.Hide(*wall.servers[0], device, kOnePane, 0);
        WaitForPicture(display, pane, false, 10000);
        ++device;
        state.ResumeTiming();
    }
    Report(state, times);
}

void StreamReturn(benchmark::State& state)
{
    // Each live session gets two seconds of pictures, then the server
    // closes its media connection. The station keeps the last picture with
    // "Disconnect" over it until its reconnect scan connects the camera
    // again; the clock starts when the station logs the loss and stops
    // when the pane shows a picture without a state text again.
    OneCameraWall one;
    if (!one.Start(state, 4, 50))
        return;
    const StationProcess& station = one.wall.station;
    size_t losses = LoggedLosses(station);
    std::vector<double> times;
    for (auto _ : state) {
        if (!xatest::WaitUntil([&] { return LoggedLosses(station) > losses; }, 10000)) {
            state.SkipWithError("the stream did not end: the station logged no lost stream");
            break;
        }
        const auto lost = Clock::now();
        losses = LoggedLosses(station);
        // The wall shows the loss (a state text, or a dark pane) before the
        // picture can be back.
        if (!xatest::WaitUntil([&] { return !PaneShowsLivePicture(one.display, one.pane); }, 10000)) {
            state.SkipWithError("the wall did not show the lost stream");
            break;
        }
        if (!xatest::WaitUntil([&] { return PaneShowsLivePicture(one.display, one.pane); }, 20000)) {
            state.SkipWithError("the picture did not come back");
            break;
        }
        const double seconds = SecondsSince(lost);
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
    }
    Report(state, times);
}

void ServerReturn(benchmark::State& state)
{
    const int loginSpacingMs = static_cast<int>(state.range(0));
    std::vector<std::string> environment;
    if (loginSpacingMs != static_cast<int>(CMatrixServer::kLoginRetryMs))
        environment.push_back("XA_LOGIN_RETRY_MS=" + std::to_string(loginSpacingMs));
    OneCameraWall one;
    if (!one.Start(state, 10, -1, environment))
        return;
    RecordingServer& server = one.Server();
    std::vector<double> times;
    for (auto _ : state) {
        const int port = server.Port();
        server.Stop();
        WaitForPicture(one.display, one.pane, false, 10000);
        // Away for a while, and back at a different point of the station's
        // scan and login periods each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000 + 1300 * (times.size() % 5)));
        const auto back = Clock::now();
        if (!server.Start(port)) {
            state.SkipWithError("the server could not listen on its port again");
            break;
        }
        if (!TimePicture(state, one.display, one.pane, back, 60000, times)) {
            std::fprintf(stderr, "%s\n", one.wall.station.Log().c_str());
            break;
        }
    }
    Report(state, times);
}

// A camera-like clip of that picture height (16:9), cached for the run:
// the moving test pattern with temporal sensor noise, libx264 veryfast, no
// B-frames, a key picture every 2 s, at most 0.15 bit per pixel (about
// 7.8 Mbit/s at 1080p, 3.5 at 720p, 0.9 at 360p), 20 s; beside it the same
// stream in Matroska (<file>.mkv) for ffmpeg.
std::string NoisyClip(int height)
{
    static xatest::TempDir folder;
    const int width = height * 16 / 9;
    const std::string file = folder.Path().string() + "/noisy" + std::to_string(height) + ".h264";
    if (std::filesystem::exists(file))
        return file;
    const long kbits = static_cast<long>(width) * height * 25 * 15 / 100 / 1000;
    Run("ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
        std::to_string(height) + ":rate=25 -vf noise=alls=8:allf=t -t 20 -c:v libx264 -preset veryfast -bf 0 -g 50 " +
        "-maxrate " + std::to_string(kbits) + "k -bufsize " + std::to_string(2 * kbits) +
        "k -pix_fmt yuv420p -f h264 '" + file + "'");
    // ffmpeg loops only a file it can seek in: the same stream in Matroska.
    Run("ffmpeg -hide_banner -nostdin -loglevel error -y -r 25 -i '" + file + "' -c copy '" + file + ".mkv'");
    return file;
}

// `ffmpeg -threads 1` decoding a clip over and over as fast as it can, from
// construction to destruction: the reference beside the wall (both see the
// same machine at the same time) or a competing load. Its processor time and
// the pictures it decoded can be read at any moment.
class FfmpegLoop {
public:
    FfmpegLoop(const std::string& clip, const std::string& progressFile) : m_progress(progressFile)
    {
        const std::vector<std::string> arguments = {
            "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-threads", "1", "-stream_loop", "-1",
            "-i", clip + ".mkv", "-progress", progressFile, "-stats_period", "0.1", "-f", "null", "-"};
        m_pid = ::fork();
        if (m_pid == 0) {
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        if (m_pid < 0)
            throw std::runtime_error("cannot start ffmpeg");
    }
    ~FfmpegLoop()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    FfmpegLoop(const FfmpegLoop&) = delete;
    FfmpegLoop& operator=(const FfmpegLoop&) = delete;

    pid_t Pid() const { return m_pid; }
    // Pictures decoded so far (its last progress report, at most 0.1 s old).
    double Pictures() const
    {
        std::ifstream file(m_progress);
        std::string line;
        double pictures = 0;
        while (std::getline(file, line))
            if (line.rfind("frame=", 0) == 0)
                pictures = std::strtod(line.c_str() + 6, nullptr);
        return pictures;
    }

private:
    std::string m_progress;
    pid_t m_pid = -1;
};

// Processor time of every thread of a process, summed by thread name (digits
// left out: the eight "ConnWorker<n>" are one group), seconds.
std::map<std::string, double> ThreadCpuSeconds(pid_t pid)
{
    std::map<std::string, double> groups;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::string name;
        for (char c : line.substr(open + 1, close - open - 1))
            if (!std::isdigit(static_cast<unsigned char>(c)))
                name += c;
        groups[name] += StatCpuSeconds(line.substr(close + 2));
    }
    return groups;
}

// The last render statistics line's per-channel counts: channel -> (stored,
// drawn).
std::map<int, std::pair<double, double>> ChannelCounts(const std::string& log)
{
    std::map<int, std::pair<double, double>> counts;
    const size_t line = log.rfind("Render statistics:");
    if (line == std::string::npos)
        return counts;
    const size_t at = log.find("channels=", line);
    const size_t end = log.find('\n', line);
    if (at == std::string::npos || at > end)
        return counts;
    std::istringstream list(log.substr(at + 9, end - at - 9));
    std::string entry;
    while (std::getline(list, entry, ',')) {
        int channel = 0;
        unsigned long long stored = 0, drawn = 0;
        if (std::sscanf(entry.c_str(), "%d:%llu/%llu", &channel, &stored, &drawn) == 3)
            counts[channel] = {double(stored), double(drawn)};
    }
    return counts;
}

double LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

int GridTypeOf(int cells)
{
    return cells <= 1 ? 0 : cells <= 4 ? 1 : cells <= 9 ? 3 : cells <= 16 ? 6 : cells <= 25 ? 7 : cells <= 36 ? 8
                                                                                                              : 10;
}

void CpuPerStream(benchmark::State& state)
{
    const int cells = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int competing = static_cast<int>(state.range(2));
    const int gridType = GridTypeOf(cells);
    const char* windowText = std::getenv("XA_BENCH_WINDOW_S");
    const double window = windowText != nullptr ? std::max(2.0, std::atof(windowText)) : 30.0;
    const std::string clip = NoisyClip(height);
    xatest::TempDir folder;
    Wall wall;
    // One server per four cells, each serving the clip to every session.
    for (int s = 0; s < (cells + 3) / 4; ++s) {
        wall.servers.push_back(std::make_unique<RecordingServer>(clip, "127.0.0." + std::to_string(2 + s)));
        wall.servers.back()->Start();
    }
    wall.Start({"XA_RENDER_STATS_MS=500"});
    wall.Grid(gridType);
    for (int cell = 0; cell < cells; ++cell)
        wall.Show(*wall.servers[static_cast<size_t>(cell / 4)], 1 + cell % 4, gridType, cell);
    auto streaming = [&] {
        int running = 0;
        for (const auto& server : wall.servers)
            running += server->StreamingSessions(50);
        return running;
    };
    if (!xatest::WaitUntil([&] { return streaming() >= cells; }, 60000, 100)) {
        state.SkipWithError("not every cell's stream started");
        return;
    }
    // The reference decodes beside the wall, at the same time, so both meet
    // the same machine; competing decodes load it further. A negative count
    // runs the wall alone, with nothing else on the machine: its ticks, drawn
    // share and memory, without a cost against ffmpeg.
    std::unique_ptr<FfmpegLoop> reference;
    if (competing >= 0)
        reference = std::make_unique<FfmpegLoop>(clip, folder.Path().string() + "/reference.progress");
    std::vector<std::unique_ptr<FfmpegLoop>> load;
    for (int i = 0; i < competing; ++i)
        load.push_back(std::make_unique<FfmpegLoop>(clip, folder.Path().string() + "/load" + std::to_string(i)));
    std::this_thread::sleep_for(std::chrono::seconds(5)); // warm-up
    const pid_t pid = wall.station.Pid();
    // The reference's processor time and pictures so far (none without it).
    const auto referenceProgress = [&] {
        return reference ? std::pair(ProcessCpuSeconds(reference->Pid()), reference->Pictures()) : std::pair(0.0, 0.0);
    };
    for (auto _ : state) {
        const double before = ProcessCpuSeconds(pid);
        const auto threadsBefore = ThreadCpuSeconds(pid);
        const auto [ffmpegBefore, ffmpegPicturesBefore] = referenceProgress();
        const std::string firstLog = wall.station.Log();
        const RenderStatistics first = LastRenderStatistics(firstLog);
        const auto firstChannels = ChannelCounts(firstLog);
        std::this_thread::sleep_for(std::chrono::duration<double>(window));
        const double used = ProcessCpuSeconds(pid) - before;
        const auto threadsAfter = ThreadCpuSeconds(pid);
        const auto [ffmpegAfter, ffmpegPicturesAfter] = referenceProgress();
        const double ffmpegUsed = ffmpegAfter - ffmpegBefore;
        const double ffmpegPictures = ffmpegPicturesAfter - ffmpegPicturesBefore;
        const std::string lastLog = wall.station.Log();
        const RenderStatistics last = LastRenderStatistics(lastLog);
        const auto lastChannels = ChannelCounts(lastLog);
        state.SetIterationTime(window);
        if (!first.found || !last.found || last.ms <= first.ms || last.stored <= first.stored ||
            (reference && ffmpegPictures <= 0)) {
            state.SkipWithError("the station wrote no render statistics or stored no pictures, or ffmpeg decoded none");
            break;
        }
        const double seconds = (last.ms - first.ms) / 1000.0;
        const double stored = last.stored - first.stored;
        const double stationPerPicture = used / (stored * window / seconds);
        state.counters["station_cpu_per_stream"] = used / window / cells;
        state.counters["station_ms_per_picture"] = 1000 * stationPerPicture;
        if (reference) {
            const double ffmpegPerPicture = ffmpegUsed / ffmpegPictures;
            state.counters["ffmpeg_ms_per_picture"] = 1000 * ffmpegPerPicture;
            state.counters["vs_ffmpeg"] = ffmpegPerPicture / stationPerPicture;
        }
        state.counters["ticks_per_s"] = (last.ticks - first.ticks) / seconds;
        state.counters["decoded_per_cell_s"] = stored / seconds / cells;
        state.counters["drawn_per_cell_s"] = (last.drawn - first.drawn) / seconds / cells;
        state.counters["drawn_pct"] = 100.0 * (last.drawn - first.drawn) / stored;
        // How evenly the panes lose pictures: the least and the most drawn
        // share of one channel, and the least and most pictures one channel
        // decoded.
        double minShare = 100, maxShare = 0, minDecoded = 1e9, maxDecoded = 0;
        for (const auto& [channel, counts] : lastChannels) {
            const auto was = firstChannels.find(channel);
            const double channelStored = counts.first - (was != firstChannels.end() ? was->second.first : 0);
            const double channelDrawn = counts.second - (was != firstChannels.end() ? was->second.second : 0);
            minDecoded = std::min(minDecoded, channelStored / seconds);
            maxDecoded = std::max(maxDecoded, channelStored / seconds);
            if (channelStored > 0) {
                minShare = std::min(minShare, 100 * channelDrawn / channelStored);
                maxShare = std::max(maxShare, 100 * channelDrawn / channelStored);
            }
        }
        state.counters["pane_drawn_min_pct"] = minShare;
        state.counters["pane_drawn_max_pct"] = maxShare;
        state.counters["pane_decoded_min_s"] = minDecoded;
        state.counters["pane_decoded_max_s"] = maxDecoded;
        state.counters["rss_mb"] = static_cast<double>(xatest::ProcessStatusField(pid, "VmRSS")) / 1024;
        state.counters["rss_peak_mb"] = static_cast<double>(xatest::ProcessStatusField(pid, "VmHWM")) / 1024;
        state.counters["load"] = LoadAverage();
        // Where the station's time goes: cores per thread group.
        for (const auto& [name, after] : threadsAfter) {
            const auto was = threadsBefore.find(name);
            state.counters["cores_" + name] = (after - (was != threadsBefore.end() ? was->second : 0)) / window;
        }
    }
}

void ReconnectMemory(benchmark::State& state)
{
    const int cycles = static_cast<int>(state.range(0));
    constexpr int kCameras = 4;
    constexpr int kTwoByTwo = 1;
    constexpr int kFramesBack = 25; // each stream runs a second before the next stop
    Display* display = DisplayOrSkip(state);
    if (display == nullptr)
        return;
    xatest::TempDir folder;
    Wall wall;
    wall.servers.push_back(
        std::make_unique<RecordingServer>(MakeClip(folder.Path().string(), "clip", "640x360", 4), "127.0.0.2"));
    RecordingServer& server = *wall.servers[0];
    server.Start();
    wall.Start({"XA_RECONNECT_SCAN_MS=200", "XA_LOGIN_RETRY_MS=300"});
    wall.Grid(kTwoByTwo);
    const std::vector<XaRect> panes = xatest::WallPanes(kTwoByTwo);
    for (int camera = 0; camera < kCameras; ++camera)
        wall.Show(server, 1 + camera, kTwoByTwo, camera);
    auto allStreaming = [&] { return server.StreamingSessions(kFramesBack) >= kCameras; };
    auto wallDark = [&] {
        for (const XaRect& pane : panes)
            if (PaneHasPicture(display, pane))
                return false;
        return true;
    };
    if (!xatest::WaitUntil(allStreaming, 30000)) {
        state.SkipWithError("the four streams did not start");
        return;
    }
    std::vector<double> residentMb;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int cycle = 0; cycle < cycles; ++cycle) {
            const int port = server.Port();
            server.Stop();
            if (!xatest::WaitUntil(wallDark, 20000)) {
                state.SkipWithError("the pictures stayed after the server stopped");
                return;
            }
            if (!server.Start(port)) {
                state.SkipWithError("the server could not listen on its port again");
                return;
            }
            if (!xatest::WaitUntil(allStreaming, 60000)) {
                state.SkipWithError("the streams did not come back");
                std::fprintf(stderr, "%s\n", wall.station.Log().c_str());
                return;
            }
            // The least of a few looks: pictures in flight come and go.
            long resident = xatest::ProcessStatusField(wall.station.Pid(), "VmRSS");
            for (int look = 0; look < 4; ++look) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                resident = std::min(resident, xatest::ProcessStatusField(wall.station.Pid(), "VmRSS"));
            }
            residentMb.push_back(static_cast<double>(resident) / 1024);
        }
        state.SetIterationTime(SecondsSince(start));
    }
    if (std::getenv("XA_RSS_TRACE") != nullptr)
        for (size_t i = 0; i < residentMb.size(); ++i)
            std::fprintf(stderr, "cycle %zu: %.1f MB\n", i + 1, residentMb[i]);
    state.counters["rss_first_mb"] = residentMb.front();
    state.counters["rss_last_mb"] = residentMb.back();
    state.counters["rss_max_mb"] = *std::max_element(residentMb.begin(), residentMb.end());
    state.counters["growth_pct"] = 100.0 * (residentMb.back() - residentMb.front()) / residentMb.front();
}

BENCHMARK(ShowToFirstPicture)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamReturn)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(ServerReturn)
    ->Arg(CMatrixServer::kLoginRetryMs)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
// Cells, picture height, competing ffmpeg decodes (-1: the wall alone,
// without the reference decode beside it).
BENCHMARK(CpuPerStream)
    ->Args({4, 1080, 0})
    ->Args({16, 1080, 0})
    ->Args({64, 720, 0})
    ->Args({64, 720, -1})
    ->Args({64, 360, 0})
    ->Args({64, 720, 3})
    ->Args({64, 720, 4})
    ->Args({16, 720, 0})
    ->Args({32, 720, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(ReconnectMemory)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
