// fake_xasp_server: a fake XASP recording server on 127.0.0.1 that serves one
// ffmpeg-made (or given) video stream to every live session, or a given
// stream per URL path, for the demo and for end-to-end tests of other
// programs. It prints "port N" on its first line of output once it listens
// and "serving ..." on its second, then serves until SIGINT or SIGTERM (or,
// with --until-stdin-closes, until its standard input ends).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/peers/xasp/XaspDeviceService.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/peers/xasp/XaspPtzService.h"
#include "tests/peers/xasp/XaspSettingsService.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/support/TempDir.h"

namespace {

const char* kUsage =
    "usage: fake_xasp_server [options]\n"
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

struct Options {
    std::string codec = "h264";
    std::string size = "640x360";
    int frames = 250;
    std::string file;
    std::vector<std::pair<std::string, std::string>> streams; // path, file
    int fps = 25;
    int header = 32;
    bool scramble = true;
    int repeat = 0;
    bool untilStdinCloses = false;
    bool logRequests = false;
    std::string user = "admin";
    std::string password = "admin";
    int cameras = 4;
    int port = 0;
    std::string address = "127.0.0.1";
    std::string textMessages;
    int textPeriodMs = 1000;
    int textRepeat = 0;
};

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--no-scramble")
            options.scramble = false;
        else if (arg == "--until-stdin-closes")
            options.untilStdinCloses = true;
        else if (arg == "--log-requests")
            options.logRequests = true;
        else if (arg == "--codec" && hasValue)
            options.codec = argv[++i];
        else if (arg == "--size" && hasValue)
            options.size = argv[++i];
        else if (arg == "--frames" && hasValue)
            options.frames = std::atoi(argv[++i]);
        else if (arg == "--file" && hasValue)
            options.file = argv[++i];
        else if (arg == "--stream" && hasValue) {
            const std::string value = argv[++i];
            const size_t split = value.rfind('=');
            if (split == std::string::npos || split == 0 || split + 1 == value.size())
                return false;
            options.streams.emplace_back(value.substr(0, split), value.substr(split + 1));
        } else if (arg == "--fps" && hasValue)
            options.fps = std::atoi(argv[++i]);
        else if (arg == "--header" && hasValue)
            options.header = std::atoi(argv[++i]);
        else if (arg == "--repeat" && hasValue)
            options.repeat = std::atoi(argv[++i]);
        else if (arg == "--user" && hasValue)
            options.user = argv[++i];
        else if (arg == "--password" && hasValue)
            options.password = argv[++i];
        else if (arg == "--cameras" && hasValue)
            options.cameras = std::atoi(argv[++i]);
        else if (arg == "--port" && hasValue)
            options.port = std::atoi(argv[++i]);
        else if (arg == "--address" && hasValue)
            options.address = argv[++i];
        else if (arg == "--text-messages" && hasValue)
            options.textMessages = argv[++i];
        else if (arg == "--text-period" && hasValue)
            options.textPeriodMs = std::atoi(argv[++i]);
        else if (arg == "--text-repeat" && hasValue)
            options.textRepeat = std::atoi(argv[++i]);
        else
            return false;
    }
    return options.frames > 0 && options.fps >= 0 && (options.header == 32 || options.header == 56)
        && options.cameras >= 0 && options.cameras <= 256 && options.port >= 0 && options.port <= 65535
        && options.textPeriodMs > 0 && options.textRepeat >= 0;
}

// The messages of --text-messages; false with the reason printed.
bool LoadTextPush(const Options& options, xatest::XaspTextPush& push)
{
    push.periodMs = options.textPeriodMs;
    push.repeat = options.textRepeat;
    if (options.textMessages.empty())
        return true;
    std::string error;
    std::ifstream file(options.textMessages, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof())
        error = "cannot read it";
    else if (xatest::SplitTextSessionMessages(bytes, push.messages, error) && push.messages.empty())
        error = "it holds no message";
    if (error.empty())
        return true;
    std::cerr << "fake_xasp_server: --text-messages " << options.textMessages << ": " << error << "\n";
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    xatest::XaspTextPush textPush;
    if (!LoadTextPush(options, textPush))
        return 2;
    xatest::XaspTestMedia media;
    std::string error;
    xatest::TempDir folder;
    // With --stream every stream is named by its path; without, one stream
    // serves every path.
    std::vector<xatest::XaspTestMedia> pathMedia;
    for (const auto& [path, file] : options.streams) {
        xatest::XaspTestMedia loaded;
        if (!xatest::LoadXaspTestMedia(file, loaded, &error, false)) {
            std::cerr << "fake_xasp_server: --stream " << path << ": " << error << "\n";
            return 1;
        }
        pathMedia.push_back(std::move(loaded));
    }
    if (!pathMedia.empty()) {
        media.fourcc = pathMedia.front().fourcc;
    } else {
        const bool loaded = options.file.empty()
                                ? xatest::MakeXaspTestMedia(options.codec, options.size, options.frames,
                                                            folder.File("stream." + options.codec), media, &error, 25)
                                : xatest::LoadXaspTestMedia(options.file, media, &error, false);
        if (!loaded) {
            std::cerr << "fake_xasp_server: " << error << "\n";
            return 1;
        }
    }

    // Signals are taken by sigwait below, never by a handler on a server thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    xatest::XaspFakeStream stream;
    if (pathMedia.empty())
        stream.segments.push_back(media.segment);
    stream.fps = options.fps;
    xatest::XaspMediaOptions mediaOptions;
    mediaOptions.headerLength = options.header;
    mediaOptions.scramble = options.scramble;
    mediaOptions.paceFps = options.fps == 0 ? -1 : options.fps;
    mediaOptions.repeat = options.repeat;
    xatest::XaspFakeServer server(stream, mediaOptions, options.port, options.address);
    if (!server.IsListening()) {
        std::cerr << "fake_xasp_server: cannot listen on " << options.address << " port " << options.port << "\n";
        return 1;
    }
    for (size_t i = 0; i < pathMedia.size(); ++i) {
        xatest::XaspFakeStream pathStream;
        pathStream.segments.push_back(pathMedia[i].segment);
        pathStream.fps = options.fps;
        server.AddStream(options.streams[i].first, std::move(pathStream));
    }
    if (options.logRequests) {
        // Method and URL only: bodies carry encoded passwords.
        server.SetRequestObserver([](const xatest::XaspRecordedRequest& request) {
            static std::mutex lock;
            std::lock_guard guard(lock);
            std::printf("request %s %s\n", request.method.c_str(), request.url.c_str());
            std::fflush(stdout);
        });
    }
    // Logins, with a text session that answers keep-alives by itself.
    xatest::XaspLoginOptions login;
    login.user = options.user;
    login.password = options.password;
    login.textSession = xatest::XaspTextSessionMode::AutoAnswer;
    const auto textStopped = textPush.stopped;
    if (!textPush.messages.empty()) {
        login.metadataExtension = 1;
        login.textPush = std::move(textPush);
    }
    for (int i = 0; i < options.cameras; ++i) {
        xatest::XaspFakeCamera camera;
        camera.channel = i + 1;
        camera.id = static_cast<uint32_t>(i + 1);
        camera.name = "Camera " + std::to_string(i + 1);
        camera.model = media.fourcc;
        login.cameras.push_back(camera);
    }
    xatest::XaspLoginService loginService(server, login);
    // E-maps, language packs, profiles, masks, snapshots, IVS and POS
    // settings, kept while the server runs (xaspclient talks to them).
    xatest::XaspSettingsService settingsService(server, {});
    // I/O devices, server information, talk and fisheye, from canned replies.
    xatest::XaspDeviceService deviceService(server);
    // A PTZ camera with three presets, a patrol and every capability, for
    // the PTZ panel demo.
    xatest::XaspPtzOptions ptz;
    ptz.ptzInfoLines = "PTZCapability: 1280\r\nMaxPresetNumber: 3\r\nPresetSet_0: true\r\nPresetName_0: Gate\r\n"
                       "PresetSet_1: true\r\nPresetName_1: Parking\r\nPresetSet_2: true\r\nPresetName_2: Yard\r\n"
                       "PatrolEnabled: 0\r\nPatrolActiveGroupIndex: 0\r\nMaxPatrolGroupNum: 1\r\n"
                       "MaxPatrolPointNum: 3\r\nPatrolPresetPoint_0_0: 0\r\nPatrolPresetPoint_0_1: 1\r\n"
                       "PatrolPresetPoint_0_2: 2\r\nPatrolPointCount_0: 3\r\nPatrolName_0: Round\r\nPTZEnable: 1\r\n";
    xatest::XaspPtzService ptzService(server, ptz);

    std::printf("port %d\n", server.Port());
    // One line, whatever the streams: readers take the port line and this one.
    if (pathMedia.empty()) {
        std::printf("serving %s %dx%d, %zu pictures, at %s\n", media.fourcc.c_str(), media.width, media.height,
                    media.segment.frames.size(), server.Url().c_str());
    } else {
        std::printf("serving");
        for (size_t i = 0; i < pathMedia.size(); ++i)
            std::printf("%s %s %dx%d, %zu pictures, at %s/%s", i == 0 ? "" : ";", pathMedia[i].fourcc.c_str(),
                        pathMedia[i].width, pathMedia[i].height, pathMedia[i].segment.frames.size(),
                        server.Url().c_str(), options.streams[i].first.c_str());
        std::printf("\n");
    }
    std::fflush(stdout);

    if (options.untilStdinCloses) {
        std::thread([textStopped] {
            char buffer[256];
            std::string line;
            ssize_t got = 0;
            while ((got = ::read(STDIN_FILENO, buffer, sizeof(buffer))) > 0) {
                line.append(buffer, static_cast<size_t>(got));
                for (size_t end = line.find('\n'); end != std::string::npos; end = line.find('\n')) {
                    if (line.compare(0, end, "stop-text") == 0) {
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
    int signal = 0;
    sigwait(&stopSignals, &signal);
    loginService.Stop();
    server.Stop();
    return 0;
}
