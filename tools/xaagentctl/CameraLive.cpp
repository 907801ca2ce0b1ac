// xaagentctl camera-live: a camera agent set up by hand, as the device
// manager would set it up, for one recording server; the live video client
// of one of its profiles; and a receiver registered with the station's slot
// signatures. Prints what engine-live prints for the same session: "status 8"
// and "codec NAME" once the codec is known, "picture N WxH" (with --md5 also
// the picture's MD5) per picture, and "status 2", "status 7" or "status 11"
// for a refused login, a lost stream or a refused stream. It ends and exits
// as engine-live: at K pictures (25 without --frames) or the first error;
// exit status 0 once the K pictures came, 1 otherwise.
#include "CameraLive.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <string>

#include "agent/api/ILiveVideoStreamClient.h"
#include "agent/devices/CameraAgent.h"
#include "agent/streams/LiveStreamClient.h"
#include "CommandOptions.h"
#include "EngineLive.h"
#include "ExitCodes.h"

namespace {

const char* const kCameraUsage =
    "usage: xaagentctl camera-live --host H --port N --user U --password P --kind K --channel C --profile N\n"
    "                              --profile-name NAME [--stream-port N] [--frames K] [--md5]\n"
    "       (password also from XAAGENTCTL_PASSWORD)\n";

// The receiver a station window would be: its slots run on the engine's
// callback thread (the client connects them directly).
class LiveReceiver : public QObject {
    Q_OBJECT
public:
    bool md5 = false;
    int wanted = 25;

    // Until `wanted` pictures came or the session failed.
    void Wait()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_pictures >= wanted || !m_failure.empty(); });
    }
    // Once the receiver is unregistered (no slot runs any more).
    int ExitStatus()
    {
        std::lock_guard lock(m_lock);
        return LiveExitStatus(m_pictures, wanted, m_failure);
    }

public slots:
    void OnFrameGot(time64_t, SysUtils::RefcntPointer frame, int size, int width, int height, IPBPlayer::frameInfo,
                    IStreamClient*)
    {
        std::lock_guard lock(m_lock);
        if (m_pictures >= wanted)
            return;
        PrintLivePicture(m_pictures, width, height, frame.Data(), size, md5);
        ++m_pictures;
        m_changed.notify_all();
    }
    void OnCodecChanged(QString codec, IStreamClient*)
    {
        std::lock_guard lock(m_lock);
        std::printf("status %d\ncodec %s\n", EngineStatus::kCodecKnown, codec.toUtf8().constData());
        std::fflush(stdout);
    }
    void OnErrorOccurred(IStreamClient::ErrorType error, IStreamClient*)
    {
        // The engine statuses the live client turned into these errors.
        static const std::map<int, int> kStatusOf = {{IStreamClient::ErrorStreamLost, EngineStatus::kStreamLost},
                                                     {IStreamClient::ErrorConnectFailed, EngineStatus::kConnectFailed},
                                                     {IStreamClient::ErrorSessionRefused,
                                                      EngineStatus::kSessionRefused}};
        std::lock_guard lock(m_lock);
        const auto found = kStatusOf.find(error);
        if (found != kStatusOf.end())
            std::printf("status %d\n", found->second);
        else
            std::printf("error %d\n", static_cast<int>(error));
        std::fflush(stdout);
        if (m_failure.empty())
            m_failure = found != kStatusOf.end() ? LiveStatusText(found->second)
                                                 : "error " + std::to_string(static_cast<int>(error));
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_pictures = 0;
    std::string m_failure; // what ended the session early, in words
};

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kCameraUsage;
    return kExitUsage;
}

} // namespace

int RunCameraLive(const std::vector<std::string>& given)
{
    LiveReceiver receiver;
    std::vector<std::string> args;
    for (const std::string& arg : given) {
        if (arg == "--md5")
            receiver.md5 = true;
        else
            args.push_back(arg);
    }
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args,
                     {"--host", "--port", "--user", "--password", "--kind", "--channel", "--profile", "--profile-name",
                      "--stream-port", "--frames"},
                     options, problem))
        return Usage(problem);
    for (const char* required : {"--host", "--port", "--user", "--kind", "--channel", "--profile", "--profile-name"}) {
        if (options.count(required) == 0)
            return Usage(std::string("camera-live needs ") + required);
    }
    if (!TakePassword(options))
        return Usage("camera-live needs --password (or XAAGENTCTL_PASSWORD)");
    int port = 0;
    int kind = 0;
    int channel = 0;
    int profile = 0;
    int streamPort = CCameraAgent::kDefaultStreamPort;
    if (!ReadNumber(options["--port"], 1, 65535, port))
        return Usage("--port needs a number from 1 to 65535");
    if (!ReadNumber(options["--kind"], 0, 5, kind))
        return Usage("--kind needs a connect kind from 0 to 5");
    if (!ReadNumber(options["--channel"], 0, 1000000, channel))
        return Usage("--channel needs a number from 0 to 1000000");
    if (!ReadNumber(options["--profile"], 0, 1000, profile))
        return Usage("--profile needs a number from 0 to 1000");
    if (options.count("--stream-port") && !ReadNumber(options["--stream-port"], 1, 65535, streamPort))
        return Usage("--stream-port needs a number from 1 to 65535");
    if (options.count("--frames") && !ReadNumber(options["--frames"], 1, 1000000, receiver.wanted))
        return Usage("--frames needs a positive number");

    // The device id is the channel's: servers without a stream path of their
    // own serve the camera at "live/<device id>".
    CCameraAgent camera(nullptr);
    camera.SetConnection(options["--host"], port, 0, 0);
    camera.SetDeviceId(static_cast<uint64_t>(channel));
    camera.SetConnectKind(kind);
    camera.SetCredentials(options["--user"], options["--password"]);
    camera.SetChannel(channel);
    camera.SetStreamPort(streamPort);
    SStreamProfile streamProfile;
    streamProfile.profileNumber = profile;
    streamProfile.profileName = options["--profile-name"];
    camera.AddStreamProfile(streamProfile);

    ILiveVideoStreamClient* client = camera.GetLiveVideoStreamClient(profile);
    if (client == nullptr) {
        std::cerr << "xaagentctl: the camera made no live client\n";
        return kExitFailed;
    }
    QObject::connect(client, &IStreamClient::CodecChanged, &receiver, &LiveReceiver::OnCodecChanged,
                     Qt::DirectConnection);
    client->RegisterReceiver(&receiver,
                             SLOT(OnFrameGot(time64_t,SysUtils::RefcntPointer,int,int,int,IPBPlayer::frameInfo,IStreamClient*)),
                             nullptr, SLOT(OnErrorOccurred(IStreamClient::ErrorType,IStreamClient*)));
    // A refused session sends nothing; with no other live client here, no
    // open session left means this one was refused.
    if (CLiveStreamClient::GetOpenCount() == 0) {
        std::cerr << "xaagentctl: the engine refused the session\n";
        client->UnregisterReceiver(&receiver, true);
        return kExitFailed;
    }
    receiver.Wait();
    client->UnregisterReceiver(&receiver, true);
    return receiver.ExitStatus();
}

#include "CameraLive.moc"
