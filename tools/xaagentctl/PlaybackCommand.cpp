// xaagentctl playback and thumbnail: a camera agent of one recording server
// set up by hand (device D, 2.x connection), a remote playback controller
// over the streaming engine's playback player, and a receiver registered with
// the station's slot signatures.
//   playback: attaches the camera (profile N, 0 by default), seeks to the
//   time and plays; prints "picture N WxH" (with --md5 also the picture's
//   MD5, as engine-live) per picture, " start" after the picture that
//   carries the start flag, and "error N" for a stream error.
//   thumbnail: makes the camera's thumbnail client and asks for the picture
//   at the time; prints its one picture line.
// Exit status 0 once a picture arrived, 1 otherwise.
#include "PlaybackCommand.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>

#include "agent/api/IPlaybackStreamClient.h"
#include "agent/devices/CameraAgent.h"
#include "agent/playback/RemotePlaybackController.h"
#include "tools/streampack/AccessUnitReader.h"
#include "CommandOptions.h"
#include "ExitCodes.h"
#include "PrintingLogListener.h"

namespace {

const char* const kPlaybackUsage =
    "usage: xaagentctl playback --host H --port P --user U --password PW --device D [--profile N] --seek ISO\n"
    "                           [--frames K] [--md5]\n"
    "       xaagentctl thumbnail --host H --port P --user U --password PW --device D --at ISO [--md5]\n";

// How long a command waits for its pictures.
constexpr auto kWaitLimit = std::chrono::seconds(60);

class PlaybackReceiver : public QObject {
    Q_OBJECT
public:
    bool md5 = false;
    int wanted = 25;

    int Wait()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, kWaitLimit, [&] { return m_pictures >= wanted || m_failed; });
        return m_pictures;
    }

public slots:
    void OnFrameGot(time64_t, SysUtils::RefcntPointer frame, int size, int width, int height,
                    IPBPlayer::frameInfo info, IStreamClient*)
    {
        std::lock_guard lock(m_lock);
        if (m_pictures >= wanted)
            return;
        std::printf("picture %d %dx%d", m_pictures, width, height);
        if (md5)
            std::printf(" %s",
                        xastream::Md5Hex(static_cast<const uint8_t*>(frame.Data()), static_cast<size_t>(size)).c_str());
        std::printf(info.startFlag != 0 ? " start\n" : "\n");
        std::fflush(stdout);
        ++m_pictures;
        m_changed.notify_all();
    }
    void OnErrorOccurred(IStreamClient::ErrorType error, IStreamClient*)
    {
        std::lock_guard lock(m_lock);
        std::printf("error %d\n", static_cast<int>(error));
        std::fflush(stdout);
        m_failed = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_pictures = 0;
    bool m_failed = false;
};

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kPlaybackUsage;
    return kExitUsage;
}

struct Setup {
    std::map<std::string, std::string> options;
    int port = 0;
    unsigned long long device = 0;
    time64_t time = 0;
};

// Reads the options both commands share plus `timeOption`; empty when fine.
std::string ReadSetup(const std::vector<std::string>& args, const char* command, const char* timeOption,
                      std::vector<std::string> extra, PlaybackReceiver& receiver, Setup& setup)
{
    std::vector<std::string> rest;
    for (const std::string& arg : args) {
        if (arg == "--md5")
            receiver.md5 = true;
        else
            rest.push_back(arg);
    }
    std::vector<std::string> known = {"--host", "--port", "--user", "--password", "--device", timeOption};
    known.insert(known.end(), extra.begin(), extra.end());
    std::string problem;
    if (!ReadOptions(rest, known, setup.options, problem))
        return problem;
    for (const char* required : {"--host", "--port", "--user", "--password", "--device", timeOption}) {
        if (setup.options.count(required) == 0)
            return std::string(command) + " needs " + required;
    }
    if (!ReadNumber(setup.options["--port"], 1, 65535, setup.port))
        return "--port needs a number from 1 to 65535";
    if (!ReadUnsigned(setup.options["--device"], ~0ULL, setup.device))
        return "--device needs a device id";
    if (!xactl::ReadIsoTime(setup.options[timeOption], setup.time))
        return std::string(timeOption) + " needs an ISO 8601 date and time";
    return {};
}

// A camera of server 0 at the given address, device D, on a 2.x server.
void SetUpCamera(CCameraAgent& camera, Setup& setup)
{
    camera.SetConnection(setup.options["--host"], setup.port, 0, 0);
    camera.SetDeviceId(setup.device);
    camera.SetConnectKind(CDeviceAgent::kConnectKind2x);
    camera.SetCredentials(setup.options["--user"], setup.options["--password"]);
}

const char* const kFrameSlot =
    SLOT(OnFrameGot(time64_t,SysUtils::RefcntPointer,int,int,int,IPBPlayer::frameInfo,IStreamClient*));
const char* const kErrorSlot = SLOT(OnErrorOccurred(IStreamClient::ErrorType,IStreamClient*));

} // namespace

int RunPlayback(const std::vector<std::string>& args)
{
    PlaybackReceiver receiver;
    Setup setup;
    const std::string problem = ReadSetup(args, "playback", "--seek", {"--profile", "--frames"}, receiver, setup);
    if (!problem.empty())
        return Usage(problem);
    int profile = 0;
    if (setup.options.count("--profile") && !ReadNumber(setup.options["--profile"], 0, 1000, profile))
        return Usage("--profile needs a number from 0 to 1000");
    if (setup.options.count("--frames") && !ReadNumber(setup.options["--frames"], 1, 1000000, receiver.wanted))
        return Usage("--frames needs a positive number");

    CCameraAgent camera(nullptr);
    SetUpCamera(camera, setup);
    CRemotePlaybackController controller;
    if (controller.Player() == nullptr) {
        std::cerr << "xaagentctl: the streaming engine or its playback player is missing\n";
        return kExitFailed;
    }
    IPlaybackStreamClient* client = controller.AttachStream(&camera, profile);
    // Errors are connected directly: this command runs no event loop.
    QObject::connect(client, &IStreamClient::ErrorOccurred, &receiver, &PlaybackReceiver::OnErrorOccurred,
                     Qt::DirectConnection);
    client->RegisterReceiver(&receiver, kFrameSlot, nullptr, nullptr);
    client->SetPlayerOption(0);
    if (client->GetSessionHandle() == 0) {
        std::cerr << "xaagentctl: the engine refused the session\n";
        client->UnregisterReceiver(&receiver, true);
        return kExitFailed;
    }
    controller.Seek(setup.time);
    controller.PlayForward();
    const int pictures = receiver.Wait();
    controller.Suspend();
    client->UnregisterReceiver(&receiver, true);
    return pictures > 0 ? kExitOk : kExitFailed;
}

int RunThumbnail(const std::vector<std::string>& args)
{
    PlaybackReceiver receiver;
    receiver.wanted = 1;
    Setup setup;
    const std::string problem = ReadSetup(args, "thumbnail", "--at", {}, receiver, setup);
    if (!problem.empty())
        return Usage(problem);
    CCameraAgent camera(nullptr);
    SetUpCamera(camera, setup);
    CRemotePlaybackController controller;
    if (controller.Player() == nullptr) {
        std::cerr << "xaagentctl: the streaming engine or its playback player is missing\n";
        return kExitFailed;
    }
    IPlaybackStreamClient* client = controller.CreateThumbnailClient(&camera);
    QObject::connect(client, &IStreamClient::ErrorOccurred, &receiver, &PlaybackReceiver::OnErrorOccurred,
                     Qt::DirectConnection);
    client->RegisterReceiver(&receiver, kFrameSlot, nullptr, nullptr);
    controller.RequestThumbnail(setup.time);
    const int pictures = receiver.Wait();
    client->UnregisterReceiver(&receiver, true);
    controller.ReleaseThumbnailClient();
    return pictures > 0 ? kExitOk : kExitFailed;
}

#include "PlaybackCommand.moc"
