/*
 * Builds the fake XASP server program from command-line options. ParseXaspProgramOption and
 * XaspProgramOptionsValid turn arguments into XaspProgramOptions, and XaspProgram::Start loads
 * stream files or plans an ffmpeg-made stream, then starts the server with its login, settings,
 * device and PTZ services. MakeStream must follow Start. For a made stream, a request gate holds
 * DESCRIBE, SETUP, RANGE and GETSNAPSHOT until a maker thread sets the stream state shared under
 * m_streamLock. SIGINT and SIGTERM are blocked in every thread and taken by sigwait, and both a
 * failed stream and the end of standard input raise SIGTERM on the process itself.
 */
#include "tests/peers/xasp/XaspServerProgram.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>

#include "tests/peers/xasp/XaspSnapshotJpeg.h"

namespace xatest {

const char* const kXaspProgramOptionsUsage =
    "  --codec h264|h265|mjpeg|mpeg4   stream made by ffmpeg (default h264)\n"
    "  --size WxH                      picture size of the made stream (default 640x360)\n"
    "  --frames N                      pictures of the made stream (default 250)\n"
    "  --file PATH                     serve this elementary stream file instead\n"
    "  --stream PATH=FILE              serve this elementary stream file for the URL path PATH\n"
    "                                  (after the host, with its query: \"live/1?profile=1\"; split\n"
    "                                  at the last \"=\"); repeatable; other paths have no stream\n"
    "  --fps N                         pace of the media (default 25; 0: as fast as possible)\n"
    "  --header 32|56                  XASP/2.0 frame header length (default 32)\n"
    "  --no-scramble                   never scramble, even when the client offers it\n"
    "  --repeat N                      passes over the stream (default 0: without end)\n"
    "  --start-time T                  serve each stream once as a recording beginning at Unix time T\n"
    "                                  (picture k at T + k / fps): RANGE tells the range, SEEK moves\n"
    "                                  to the picture at its time, PAUSE holds, PLAY resumes\n"
    "  --until-stdin-closes            also stop when standard input ends; a line \"stop-text\"\n"
    "                                  on it ends the pushed text messages (answered \"text stopped\")\n"
    "  --user NAME --password PW       the account logins must use (default admin/admin)\n"
    "  --cameras N                     cameras the login reply lists (default 4)\n"
    "  --log-requests                  print \"request METHOD URL\" for every request\n"
    "  --port N                        listen on this port (default 0: one the system picks)\n"
    "  --address 127.X.Y.Z             listen on this loopback address (default 127.0.0.1)\n"
    "  --text-messages FILE            push the whole XATEXTSESSION messages of FILE over every\n"
    "                                  text session (logins then offer SupportMetadataExtension)\n"
    "  --text-period MS                one pushed message per MS milliseconds (default 1000)\n"
    "  --text-repeat N                 passes over the messages (default 0: without end)\n";

// Flags without a value return true at once. An argument outside both groups returns nothing, so
// the caller can try its own options, and a valued option given as the last argument returns false
// without moving i.
std::optional<bool> ParseXaspProgramOption(int argc, char** argv, int& i, XaspProgramOptions& options)
{
    const std::string arg = argv[i];
    if (arg == "--no-scramble") {
        options.scramble = false;
        return true;
    }
    if (arg == "--until-stdin-closes") {
        options.untilStdinCloses = true;
        return true;
    }
    if (arg == "--log-requests") {
        options.logRequests = true;
        return true;
    }
    static const char* const kValued[] = {"--codec",  "--size",   "--frames",   "--file",    "--stream",
                                          "--fps",    "--header", "--repeat",   "--user",    "--password",
                                          "--cameras", "--port",  "--address",  "--text-messages",
                                          "--text-period", "--text-repeat", "--start-time"};
    bool known = false;
    for (const char* name : kValued)
        known = known || arg == name;
    if (!known)
        return std::nullopt;
    // On success i ends on the value, not after it.
    if (i + 1 >= argc)
        return false;
    const std::string value = argv[++i];
    // Numbers go through atoi, so text that is not a number reads as 0; XaspProgramOptionsValid
    // checks the ranges afterwards.
    if (arg == "--codec")
        options.codec = value;
    else if (arg == "--size")
        options.size = value;
    else if (arg == "--frames")
        options.frames = std::atoi(value.c_str());
    else if (arg == "--file")
        options.file = value;
    else if (arg == "--stream") {
        // Splitting at the last '=' lets the path keep a query: "live/1?profile=1=a.264" gives the
        // path "live/1?profile=1" and the file "a.264". No '=', an empty path or an empty file is
        // rejected.
        const size_t split = value.rfind('=');
        if (split == std::string::npos || split == 0 || split + 1 == value.size())
            return false;
        options.streams.emplace_back(value.substr(0, split), value.substr(split + 1));
    } else if (arg == "--fps")
        options.fps = std::atoi(value.c_str());
    else if (arg == "--header")
        options.header = std::atoi(value.c_str());
    else if (arg == "--repeat")
        options.repeat = std::atoi(value.c_str());
    else if (arg == "--user")
        options.user = value;
    else if (arg == "--password")
        options.password = value;
    else if (arg == "--cameras")
        options.cameras = std::atoi(value.c_str());
    else if (arg == "--port")
        options.port = std::atoi(value.c_str());
    else if (arg == "--address")
        options.address = value;
    else if (arg == "--text-messages")
        options.textMessages = value;
    else if (arg == "--text-period")
        options.textPeriodMs = std::atoi(value.c_str());
    else if (arg == "--text-repeat")
        options.textRepeat = std::atoi(value.c_str());
    else if (arg == "--start-time") {
        // end must reach the end of the string, so "12x" and "" fail, and negative times fail too,
        // leaving only the default below 0.
        char* end = nullptr;
        options.startTime = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || options.startTime < 0)
            return false;
    }
    return true;
}

bool XaspProgramOptionsValid(const XaspProgramOptions& options)
{
    // The ranges kept are at least one frame, fps of 0 or more (0 is unpaced), a header length of
    // exactly 32 or 56, 0 to 256 cameras, a port from 0 to 65535, a positive text period and a
    // text repeat of 0 or more.
    return options.frames > 0 && options.fps >= 0 && (options.header == 32 || options.header == 56)
        && options.cameras >= 0 && options.cameras <= 256 && options.port >= 0 && options.port <= 65535
        && options.textPeriodMs > 0 && options.textRepeat >= 0;
}

namespace {

// How long a request that needs the stream waits while ffmpeg makes it.
constexpr int kStreamWaitMs = 60000;

// The stream ffmpeg will make, as far as it is known before it is made:
// its code and picture size, checked so that a bad option fails at once.
bool PlanMadeMedia(const XaspProgramOptions& options, XaspTestMedia& media, std::string& error)
{
    // An empty fourcc means XaspCodecFourcc does not know the codec name.
    media.fourcc = XaspCodecFourcc(options.codec);
    if (media.fourcc.empty()) {
        error = "unknown codec " + options.codec;
        return false;
    }
    char rest = 0;
    // sscanf must fill exactly the two numbers. "640x360" gives 2, while "640" gives 1 and
    // "640x360p" gives 3 because %c takes the trailing character, so both of those fail.
    if (std::sscanf(options.size.c_str(), "%dx%d%c", &media.width, &media.height, &rest) != 2 || media.width <= 0
        || media.height <= 0) {
        error = "--size " + options.size + ": not WIDTHxHEIGHT";
        return false;
    }
    return true;
}

// The messages of --text-messages; false with the reason.
bool LoadTextPush(const XaspProgramOptions& options, XaspTextPush& push, std::string& error)
{
    // Period and repeat are copied even without a message file.
    push.periodMs = options.textPeriodMs;
    push.repeat = options.textRepeat;
    if (options.textMessages.empty())
        return true;
    // The whole file is read as raw bytes. A file that cannot be opened leaves the stream failed
    // but not at end, which gives "cannot read it".
    std::ifstream file(options.textMessages, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string reason;
    if (!file.good() && !file.eof())
        reason = "cannot read it";
    else if (SplitTextSessionMessages(bytes, push.messages, reason) && push.messages.empty())
        reason = "it holds no message";
    if (reason.empty())
        return true;
    error = "--text-messages " + options.textMessages + ": " + reason;
    return false;
}

} // namespace

namespace {

// Blocking and waiting build the same set, so both act on exactly SIGINT and SIGTERM.
sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

} // namespace

void BlockStopSignals()
{
    const sigset_t signals = StopSignals();
    // Threads started after this inherit the mask, so the two signals stay pending until sigwait
    // takes them, rather than taking their default action on some thread.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void WaitForStopSignal()
{
    const sigset_t signals = StopSignals();
    int signal = 0;
    // Which signal arrived is not used; either one means stop.
    sigwait(&signals, &signal);
}

void StopWhenStdinCloses(std::shared_ptr<std::atomic<bool>> textStopped)
{
    // The thread holds its own copy of the shared flag, so the flag stays alive even after the
    // program object is gone; the thread is detached and never joined.
    std::thread([textStopped] {
        char buffer[256];
        std::string line;
        ssize_t got = 0;
        // read returns 0 at end of input and -1 on error. Both end the loop and raise SIGTERM,
        // which the blocked mask routes to WaitForStopSignal.
        while ((got = ::read(STDIN_FILENO, buffer, sizeof(buffer))) > 0) {
            line.append(buffer, static_cast<size_t>(got));
            // Bytes gather across reads until a newline. Each full line is checked and dropped,
            // and a partial one waits for the next read. The whole line without its newline is
            // compared, so "stop-text" matches but "stop-text\r" and "stop-texts" do not.
            for (size_t end = line.find('\n'); end != std::string::npos; end = line.find('\n')) {
                if (textStopped && line.compare(0, end, "stop-text") == 0) {
                    textStopped->store(true);
                    std::printf("text stopped\n");
                    std::fflush(stdout);
                }
                line.erase(0, end + 1);
            }
        }
        ::kill(::getpid(), SIGTERM);
    }).detach();
}

XaspProgram::~XaspProgram()
{
    Stop();
}

bool XaspProgram::Start(const XaspProgramOptions& options, int listenPort, std::string& error)
{
    // The options are kept for MakeMadeStream and ServingLine, which run later.
    m_options = options;
    XaspTextPush textPush;
    if (!LoadTextPush(options, textPush, error))
        return false;
    // With --stream every stream is named by its path; without, one stream
    // serves every path.
    for (const auto& [path, file] : options.streams) {
        XaspTestMedia loaded;
        std::string reason;
        if (!LoadXaspTestMedia(file, loaded, &reason, false)) {
            error = "--stream " + path + ": " + reason;
            return false;
        }
        m_pathMedia.push_back(std::move(loaded));
    }
    // made means neither --stream nor --file was given, so ffmpeg makes the one stream later. With
    // path streams, the fourcc of the first one serves as the camera model.
    const bool made = m_pathMedia.empty() && options.file.empty();
    if (!m_pathMedia.empty()) {
        m_media.fourcc = m_pathMedia.front().fourcc;
    } else if (!made) {
        if (!LoadXaspTestMedia(options.file, m_media, &error, false))
            return false;
    } else if (!PlanMadeMedia(options, m_media, error)) {
        return false;
    }

    // The default stream is used only without --stream. For a made stream PlanMadeMedia filled no
    // segment, and MakeMadeStream replaces the stream through SetStream once ffmpeg is done.
    XaspFakeStream stream;
    if (m_pathMedia.empty())
        stream.segments.push_back(m_media.segment);
    stream.fps = options.fps;
    XaspMediaOptions mediaOptions;
    mediaOptions.headerLength = options.header;
    mediaOptions.scramble = options.scramble;
    // An fps of 0 becomes a pace of -1: --fps 0 serves unpaced while the stream's own fps stays 0.
    mediaOptions.paceFps = options.fps == 0 ? -1 : options.fps;
    mediaOptions.repeat = options.repeat;
    mediaOptions.recordingStart = options.startTime;
    m_server = std::make_unique<XaspFakeServer>(stream, mediaOptions, listenPort, options.address);
    if (!m_server->IsListening()) {
        error = "cannot listen on " + options.address + " port " + std::to_string(listenPort);
        return false;
    }
    // Path streams are added in option order, so index i of m_pathMedia and index i of
    // options.streams name the same stream; ServingLine relies on this.
    for (size_t i = 0; i < m_pathMedia.size(); ++i) {
        XaspFakeStream pathStream;
        pathStream.segments.push_back(m_pathMedia[i].segment);
        pathStream.fps = options.fps;
        m_server->AddStream(options.streams[i].first, std::move(pathStream));
    }
    // Only a made stream needs the gate, and its state starts at Making here. For file streams the
    // state keeps its default Ready, so MakeStream prints the serving line at once.
    if (made) {
        m_streamState = StreamState::Making;
        m_server->SetRequestGate([this](const XaspRecordedRequest& request) { return WaitForStream(request); });
    }
    if (options.logRequests) {
        // Method and URL only: bodies carry encoded passwords.
        m_server->SetRequestObserver([](const XaspRecordedRequest& request) {
            static std::mutex lock;
            std::lock_guard guard(lock);
            std::printf("request %s %s\n", request.method.c_str(), request.url.c_str());
            std::fflush(stdout);
        });
    }
    // Logins, with a text session that answers keep-alives by itself.
    XaspLoginOptions login;
    login.user = options.user;
    login.password = options.password;
    login.textSession = XaspTextSessionMode::AutoAnswer;
    // The program keeps the push's own stop flag, so the flag TextStopped returns and a
    // "stop-text" line sets is the same object the text push holds.
    m_textStopped = textPush.stopped;
    // Messages turn on the metadata extension in login replies; without messages the push is not
    // handed to the login service.
    if (!textPush.messages.empty()) {
        login.metadataExtension = 1;
        login.textPush = std::move(textPush);
    }
    // Cameras are numbered from 1: --cameras 4 lists channels and ids 1 to 4, named "Camera 1" to
    // "Camera 4", each with the stream's fourcc as its model.
    for (int i = 0; i < options.cameras; ++i) {
        XaspFakeCamera camera;
        camera.channel = i + 1;
        camera.id = static_cast<uint32_t>(i + 1);
        camera.name = "Camera " + std::to_string(i + 1);
        camera.model = m_media.fourcc;
        login.cameras.push_back(camera);
    }
    m_login = std::make_unique<XaspLoginService>(*m_server, login);
    // E-maps, language packs, profiles, masks, snapshots, IVS and POS
    // settings, kept while the server runs (xaspclient talks to them).
    m_settings = std::make_unique<XaspSettingsService>(*m_server, XaspSettingsOptions{});
    // File streams have their pictures now; a made stream gets its snapshot in MakeMadeStream.
    if (!made)
        SetSnapshot(m_pathMedia.empty() ? m_media : m_pathMedia.front());
    // I/O devices, server information, talk and fisheye, from canned replies.
    m_device = std::make_unique<XaspDeviceService>(*m_server);
    // A PTZ camera with three presets, a patrol and every capability, for
    // the PTZ panel demo.
    XaspPtzOptions ptz;
    // Three presets (0 Gate, 1 Parking, 2 Yard) and one patrol group "Round" visiting presets 0, 1
    // and 2; the binary preset body below must list the same names and order.
    ptz.ptzInfoLines = "PTZCapability: 1280\r\nMaxPresetNumber: 3\r\nPresetSet_0: true\r\nPresetName_0: Gate\r\n"
                       "PresetSet_1: true\r\nPresetName_1: Parking\r\nPresetSet_2: true\r\nPresetName_2: Yard\r\n"
                       "PatrolEnabled: 0\r\nPatrolActiveGroupIndex: 0\r\nMaxPatrolGroupNum: 1\r\n"
                       "MaxPatrolPointNum: 3\r\nPatrolPresetPoint_0_0: 0\r\nPatrolPresetPoint_0_1: 1\r\n"
                       "PatrolPresetPoint_0_2: 2\r\nPatrolPointCount_0: 3\r\nPatrolName_0: Round\r\nPTZEnable: 1\r\n";
    // PTZGETPRESET tells the same presets and patrol in its binary body.
    ptz.presetLines = "Camera-ContinusPatrol: disable\r\nPreset-ClearAllSuooprt: enable\r\nPTZCapability: 1280\r\n";
    ptz.presetBody = MakePtzPresetBody(XaspPresetTable{{"Gate", "Parking", "Yard"}, "Round", {0, 1, 2}});
    m_ptz = std::make_unique<XaspPtzService>(*m_server, ptz);
    return true;
}

void XaspProgram::SetSnapshot(const XaspTestMedia& shown)
{
    std::string jpeg;
    std::string reason;
    // A failed encoding is reported on standard error but does not stop the server; whatever jpeg
    // holds is still installed.
    if (!EncodeSnapshotJpeg(shown.codecName, shown.leadingUnits, jpeg, reason))
        std::cerr << "fake_xasp_server: snapshots stay empty: " << reason << "\n";
    m_settings->SetSnapshot(std::move(jpeg));
}

void XaspProgram::MakeStream(const std::string& program)
{
    bool making = false;
    {
        std::lock_guard lock(m_streamLock);
        // The state is read under the lock because Stop and the maker thread share it. Any state
        // other than Making means the streams came from files and are already served.
        making = m_streamState == StreamState::Making;
    }
    if (!making) {
        StreamDone(program, {});
        return;
    }
    // The maker thread publishes Ready or Failed under the lock. If Stop has begun, it returns
    // without printing or raising SIGTERM, and Stop's own notify wakes the waiters.
    m_streamMaker = std::thread([this, program] {
        std::string error;
        const bool made = MakeMadeStream(error);
        {
            std::lock_guard lock(m_streamLock);
            m_streamState = made ? StreamState::Ready : StreamState::Failed;
            if (m_stopping)
                return;
        }
        // Waiters are woken after the lock is released, so gated requests resume and see the new
        // state.
        m_streamChanged.notify_all();
        StreamDone(program, made ? std::string() : error);
    });
}

void XaspProgram::StreamDone(const std::string& program, const std::string& error)
{
    if (error.empty()) {
        std::printf("%s\n", ServingLine().c_str());
        std::fflush(stdout);
        return;
    }
    std::cerr << program << ": " << error << "\n";
    // The flag is set before the signal, so once WaitForStopSignal returns, StreamFailed already
    // reads true.
    m_streamFailed = true;
    ::kill(::getpid(), SIGTERM);
}

bool XaspProgram::MakeMadeStream(std::string& error)
{
    XaspTestMedia media;
    // The stream file lives in the program's temporary folder, named after the codec, e.g.
    // "stream.h264".
    if (!MakeXaspTestMedia(m_options.codec, m_options.size, m_options.frames,
                           m_folder.File("stream." + m_options.codec), media, &error, 25))
        return false;
    // All of this happens before the maker thread sets Ready, so gated requests find both the
    // snapshot and the stream in place.
    SetSnapshot(media);
    XaspFakeStream stream;
    stream.segments.push_back(media.segment);
    stream.fps = m_options.fps;
    m_server->SetStream(std::move(stream));
    m_media = std::move(media);
    return true;
}

bool XaspProgram::WaitForStream(const XaspRecordedRequest& request)
{
    static const char* const kNeedStream[] = {"DESCRIBE", "SETUP", "RANGE", "GETSNAPSHOT"};
    // Other methods pass straight through, so logins and settings are answered while ffmpeg runs.
    if (std::find(std::begin(kNeedStream), std::end(kNeedStream), request.method) == std::end(kNeedStream))
        return true;
    std::unique_lock lock(m_streamLock);
    // The wait lasts at most 60 seconds. A request is let through only when the state is Ready, so
    // Failed, a timeout, or Stop during making all refuse it.
    m_streamChanged.wait_for(lock, std::chrono::milliseconds(kStreamWaitMs),
                             [&] { return m_stopping || m_streamState != StreamState::Making; });
    return m_streamState == StreamState::Ready;
}

std::string XaspProgram::ServingLine() const
{
    char buffer[512];
    // With one stream the line reads "serving h264 640x360, 250 pictures, at URL". With path
    // streams each entry follows the previous one after "; ", e.g. "serving h264 ..., at
    // URL/live/1; h265 ..., at URL/live/2".
    if (m_pathMedia.empty()) {
        std::snprintf(buffer, sizeof buffer, "serving %s %dx%d, %zu pictures, at %s", m_media.fourcc.c_str(),
                      m_media.width, m_media.height, m_media.segment.frames.size(), m_server->Url().c_str());
        return buffer;
    }
    std::string line = "serving";
    for (size_t i = 0; i < m_pathMedia.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%s %s %dx%d, %zu pictures, at %s/%s", i == 0 ? "" : ";",
                      m_pathMedia[i].fourcc.c_str(), m_pathMedia[i].width, m_pathMedia[i].height,
                      m_pathMedia[i].segment.frames.size(), m_server->Url().c_str(),
                      m_options.streams[i].first.c_str());
        line += buffer;
    }
    return line;
}

void XaspProgram::Stop()
{
    {
        std::lock_guard lock(m_streamLock);
        // m_stopping is set under the lock so that a waiting gate sees it through its predicate
        // and the maker thread skips its output.
        m_stopping = true;
    }
    m_streamChanged.notify_all();
    // The login service stops before the server, and both stop before the maker thread is joined.
    if (m_login)
        m_login->Stop();
    if (m_server)
        m_server->Stop();
    // ffmpeg is not interrupted: the stream is made within seconds.
    if (m_streamMaker.joinable())
        m_streamMaker.join();
}

} // namespace xatest
