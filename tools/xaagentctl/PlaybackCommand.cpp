// xaagentctl playback and thumbnail: a camera agent of one recording server
// set up by hand (device D, 2.x connection), a remote playback controller
// over the streaming engine's playback player, and a receiver registered with
// the station's slot signatures.
//   playback: attaches the camera (profile N, 0 by default), seeks to the
//   time and plays; prints "picture N WxH" (with --md5 also the picture's
//   MD5, as engine-live) per picture, " start" after the picture that
//   carries the start flag, and "error N" for a stream error. It ends at K
//   pictures, at an error (with a line on standard error saying why), when
//   the recording ends first (a line says so), when the stream stalls and
//   the engine does not answer, or after 60 s.
//   thumbnail: makes the camera's thumbnail client and asks for the picture
//   at the time; prints its one picture line, or "error N" and a line on
//   standard error saying why.
// Exit status: playback 0 once the K pictures came, the recording ended
// after some of them, or 60 s passed while the pictures still came; 1 after
// an error, a stall, or without a picture. thumbnail 0 with its picture, 1
// otherwise.
#include "PlaybackCommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

#include "agent/api/IPlaybackStreamClient.h"
#include "agent/devices/CameraAgent.h"
#include "agent/playback/RemotePlaybackController.h"
#include "tools/streampack/AccessUnitReader.h"
#include "CommandOptions.h"
#include "ConsoleApplication.h"
#include "ExitCodes.h"
#include "PrintingLogListener.h"
#include "ProblemMessage.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kPlaybackUsage =
    "usage: xaagentctl playback --host H --port P --user U --password PW --device D [--profile N] --seek ISO\n"
    "                           [--frames K] [--md5]\n"
    "       xaagentctl thumbnail --host H --port P --user U --password PW --device D --at ISO [--md5]\n"
    "       (password also from XAAGENTCTL_PASSWORD)\n";

// How long a command waits for its pictures.
constexpr auto kWaitLimit = std::chrono::seconds(60);
// How long a playing stream may stay without a picture before the command
// asks whether the recording goes on (the station's playback waits as long
// for its next picture).
constexpr auto kQuietLimit = std::chrono::seconds(3);
// How long the engine may take to answer that question: at once past the
// recording's end; a server that stopped answering costs it its request
// time-outs (a teardown and a description, 5 s each).
constexpr auto kAnswerLimit = std::chrono::seconds(15);

// What the receiver has been told so far.
struct SReceived {
    int pictures = 0;
    time64_t lastTime = 0;       // of the last picture
    Clock::time_point lastAt;    // when it came
    bool failed = false;         // an error came
    IStreamClient::ErrorType error = IStreamClient::ErrorStreamLost;
    bool ended = false;          // the recording has no picture after the last one
    bool stalled = false;        // no picture came, and no answer to the end check
};

class PlaybackReceiver : public QObject {
    Q_OBJECT
public:
    bool md5 = false;
    int wanted = 25;

    SReceived Received()
    {
        std::lock_guard lock(m_lock);
        return m_received;
    }
    // Called after every picture and error, on the thread that delivered it.
    void SetWake(std::function<void()> wake)
    {
        std::lock_guard lock(m_lock);
        m_wake = std::move(wake);
    }
    // Before the command seeks to just after the last picture, to learn
    // whether the recording goes on: false when another picture came since
    // `pictures`. Until a picture comes, the engine's answer that there is
    // no picture there (error 5) ends the recording (no "error" line); any
    // other error is a broken stream, told as any error. Pictures that were
    // printed already are not printed again, and the start flag of the seek
    // is not shown: the playback goes on.
    bool BeginEndCheck(int pictures, time64_t& lastTime)
    {
        std::lock_guard lock(m_lock);
        if (m_received.pictures != pictures)
            return false;
        m_expectEnd = true;
        m_checked = true;
        lastTime = m_received.lastTime;
        return true;
    }
    // Nothing is printed or counted from now on.
    SReceived Close()
    {
        std::lock_guard lock(m_lock);
        m_closed = true;
        m_wake = nullptr;
        return m_received;
    }

public slots:
    void OnFrameGot(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                    IPBPlayer::frameInfo info, IStreamClient*)
    {
        std::lock_guard lock(m_lock);
        if (m_closed || m_received.pictures >= wanted || m_received.failed || m_received.ended)
            return;
        if (m_checked && time <= m_received.lastTime)
            return;
        std::printf("picture %d %dx%d", m_received.pictures, width, height);
        if (md5)
            std::printf(" %s",
                        xastream::Md5Hex(static_cast<const uint8_t*>(frame.Data()), static_cast<size_t>(size)).c_str());
        std::printf(info.startFlag != 0 && !m_checked ? " start\n" : "\n");
        std::fflush(stdout);
        ++m_received.pictures;
        m_received.lastTime = time;
        m_received.lastAt = Clock::now();
        m_expectEnd = false;
        Wake();
    }
    void OnErrorOccurred(IStreamClient::ErrorType error, IStreamClient*)
    {
        std::lock_guard lock(m_lock);
        // Once the pictures asked have come, an error before the close
        // changes nothing.
        if (m_closed || m_received.failed || m_received.ended || m_received.pictures >= wanted)
            return;
        if (m_expectEnd && error == IStreamClient::ErrorSessionRefused) {
            m_received.ended = true;
        } else {
            std::printf("error %d\n", static_cast<int>(error));
            std::fflush(stdout);
            m_received.failed = true;
            m_received.error = error;
        }
        Wake();
    }

private:
    void Wake()
    {
        if (m_wake)
            m_wake();
    }

    std::mutex m_lock;
    SReceived m_received;
    std::function<void()> m_wake;
    bool m_expectEnd = false;
    bool m_checked = false; // the command has sought past a picture
    bool m_closed = false;
};

// Runs this thread's event loop until the receiver is called or a time
// passes. The loop matters: a camera's playback client relays the engine's
// errors through a queued connection to the thread it was made on.
class EventWait {
public:
    explicit EventWait(PlaybackReceiver& receiver) : m_receiver(receiver)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        // Posted, so that a call from another thread, or one that comes
        // before the loop runs, still ends the next run.
        QEventLoop* loop = &m_loop;
        m_receiver.SetWake([loop] { QMetaObject::invokeMethod(loop, [loop] { loop->quit(); }, Qt::QueuedConnection); });
    }
    ~EventWait() { m_receiver.SetWake(nullptr); }
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    void RunUntil(Clock::time_point until)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        m_timer.start(static_cast<int>(std::max<long long>(left, 0) + 1));
        m_loop.exec();
        m_timer.stop();
    }

private:
    PlaybackReceiver& m_receiver;
    QEventLoop m_loop;
    QTimer m_timer;
};

// The agent library's error types in words.
std::string ErrorText(IStreamClient::ErrorType error)
{
    const std::string number = "error " + std::to_string(static_cast<int>(error));
    switch (error) {
    case IStreamClient::ErrorStreamLost:
        return number + ", the stream broke or fell silent";
    case IStreamClient::ErrorStreamFailed:
        return number + ", the playback stream could not go on";
    case IStreamClient::ErrorConnectFailed:
        return number + ", the login or the connection was refused";
    case IStreamClient::ErrorSessionRefused:
        return number + ", the server ended the stream: the recording has no picture there, or the server "
                        "has no such recording";
    }
    return number;
}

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
    for (const char* required : {"--host", "--port", "--user", "--device", timeOption}) {
        if (setup.options.count(required) == 0)
            return std::string(command) + " needs " + required;
    }
    if (!TakePassword(setup.options))
        return std::string(command) + " needs --password (or XAAGENTCTL_PASSWORD)";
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

// Waits for the asked pictures. A stream that stays without a picture for
// kQuietLimit is sought to just after its last picture: past the end of the
// recording the engine answers that there is no picture there, which ends
// the wait as the recording's end; a stream that was only slow plays on from
// the next picture; a broken one reports its error. A seek that gets no
// answer within kAnswerLimit, or a stream still quiet when the 60 s are
// over, has stalled.
SReceived WaitForPictures(PlaybackReceiver& receiver, CRemotePlaybackController& controller)
{
    EventWait wait(receiver);
    const Clock::time_point deadline = Clock::now() + kWaitLimit;
    int asked = 0; // pictures when the command last asked
    Clock::time_point askedAt;
    bool stalled = false;
    for (;;) {
        const SReceived received = receiver.Received();
        if (received.pictures >= receiver.wanted || received.failed || received.ended)
            break;
        const Clock::time_point now = Clock::now();
        const Clock::time_point quietEnd = received.lastAt + kQuietLimit;
        if (received.pictures > 0 && received.pictures == asked && now >= askedAt + kAnswerLimit) {
            stalled = true;
            break;
        }
        if (now >= deadline) {
            stalled = received.pictures > 0 && now >= quietEnd;
            break;
        }
        Clock::time_point until = deadline;
        if (received.pictures > asked) {
            time64_t lastTime = 0;
            if (now >= quietEnd && receiver.BeginEndCheck(received.pictures, lastTime)) {
                asked = received.pictures;
                askedAt = now;
                controller.Seek(lastTime + 1);
                continue;
            }
            if (now >= quietEnd)
                continue;
            until = std::min(until, quietEnd);
        } else if (received.pictures > 0) {
            until = std::min(until, askedAt + kAnswerLimit);
        }
        wait.RunUntil(until);
    }
    // The caller looks at the pictures, the end and an error first.
    SReceived received = receiver.Close();
    received.stalled = stalled;
    return received;
}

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

    const std::unique_ptr<QCoreApplication> application = EnsureApplication();
    CCameraAgent camera(nullptr);
    SetUpCamera(camera, setup);
    CRemotePlaybackController controller;
    if (controller.Player() == nullptr) {
        std::cerr << "xaagentctl: the streaming engine or its playback player is missing\n";
        return kExitFailed;
    }
    IPlaybackStreamClient* client = controller.AttachStream(&camera, profile);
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
    const SReceived received = WaitForPictures(receiver, controller);
    controller.Suspend();
    client->UnregisterReceiver(&receiver, true);

    if (received.pictures >= receiver.wanted)
        return kExitOk;
    if (received.ended) {
        PrintProblem("the recording ended after " + PicturesAsked(received.pictures, receiver.wanted));
        return kExitOk;
    }
    if (received.failed) {
        if (received.pictures == 0)
            PrintProblem("no picture at " + setup.options["--seek"] + ": " + ErrorText(received.error));
        else
            PrintStreamEnded(received.pictures, receiver.wanted, ErrorText(received.error));
        return kExitFailed;
    }
    if (received.stalled) {
        PrintStreamEnded(received.pictures, receiver.wanted,
                         "it stalled, and the engine did not answer within " +
                             std::to_string(std::chrono::seconds(kAnswerLimit).count()) + " s");
        return kExitFailed;
    }
    const std::string seconds = std::to_string(std::chrono::seconds(kWaitLimit).count());
    if (received.pictures == 0) {
        PrintProblem("no picture at " + setup.options["--seek"] + " within " + seconds + " s");
        return kExitFailed;
    }
    PrintProblem(PicturesAsked(received.pictures, receiver.wanted) + " came within " + seconds + " s");
    return kExitOk;
}

int RunThumbnail(const std::vector<std::string>& args)
{
    PlaybackReceiver receiver;
    receiver.wanted = 1;
    Setup setup;
    const std::string problem = ReadSetup(args, "thumbnail", "--at", {}, receiver, setup);
    if (!problem.empty())
        return Usage(problem);
    const std::unique_ptr<QCoreApplication> application = EnsureApplication();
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
    SReceived received;
    {
        EventWait wait(receiver);
        const Clock::time_point deadline = Clock::now() + kWaitLimit;
        for (received = receiver.Received(); received.pictures == 0 && !received.failed && Clock::now() < deadline;
             received = receiver.Received())
            wait.RunUntil(deadline);
    }
    receiver.Close();
    client->UnregisterReceiver(&receiver, true);
    controller.ReleaseThumbnailClient();
    if (received.pictures > 0)
        return kExitOk;
    if (received.failed)
        PrintProblem("no thumbnail at " + setup.options["--at"] + ": " + ErrorText(received.error));
    else
        PrintProblem("no thumbnail at " + setup.options["--at"] + " within " +
                     std::to_string(std::chrono::seconds(kWaitLimit).count()) + " s");
    return kExitFailed;
}

#include "PlaybackCommand.moc"
