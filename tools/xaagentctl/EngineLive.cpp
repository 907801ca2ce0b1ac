// xaagentctl engine-live: one live session of the streaming engine, loaded by
// name as the agents load it, against the XASP server given. Prints
// "status N" per status, "codec NAME" once the codec is known, and
// "picture N WxH" (with --md5 also the picture's MD5, as decodefile --md5)
// per picture, until K pictures came (25 without --frames) or the session
// ended with status 2, 7 or 11. Exit status 0 once the K pictures came, 1
// otherwise; a stream that ended after some of them says so on standard
// error.
#include "EngineLive.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "agent/api/ClientEngine.h"
#include "agent/core/DynamicLibrary.h"
#include "tools/streampack/AccessUnitReader.h"
#include "CommandOptions.h"
#include "ExitCodes.h"
#include "ProblemMessage.h"

namespace {

const char* const kEngineUsage =
    "usage: xaagentctl engine-live --host H --port N [--user U --password P] [--path P] [--profile N]\n"
    "                              [--frames K] [--md5]   (password also from XAAGENTCTL_PASSWORD)\n";

struct Session {
    std::mutex lock;
    std::condition_variable changed;
    bool md5 = false;
    int wanted = 25;
    int pictures = 0;
    int failure = 0; // the status that ended the session early
    bool codecKnown = false;
    ILiveViewPlayer* player = nullptr;
    int handle = 0;
};

void OnVideo(time64_t, SysUtils::RefcntPointer frame, int size, int width, int height, int, int, int, void* context)
{
    auto* session = static_cast<Session*>(context);
    std::lock_guard lock(session->lock);
    if (session->pictures >= session->wanted)
        return;
    PrintLivePicture(session->pictures, width, height, frame.Data(), size, session->md5);
    ++session->pictures;
    session->changed.notify_all();
}

void OnStatus(int status, void* context)
{
    auto* session = static_cast<Session*>(context);
    std::lock_guard lock(session->lock);
    std::printf("status %d\n", status);
    if (status == EngineStatus::kCodecKnown) {
        char codec[kEngineCodecNameSize] = {};
        session->player->GetCodecName(session->handle, codec);
        std::printf("codec %s\n", codec);
    }
    if ((status == EngineStatus::kConnectFailed || status == EngineStatus::kStreamLost ||
         status == EngineStatus::kSessionRefused) &&
        session->failure == 0)
        session->failure = status;
    std::fflush(stdout);
    session->changed.notify_all();
}

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kEngineUsage;
    return kExitUsage;
}

} // namespace

void PrintLivePicture(int index, int width, int height, const void* data, int size, bool md5)
{
    if (md5)
        std::printf("picture %d %dx%d %s\n", index, width, height,
                    xastream::Md5Hex(static_cast<const uint8_t*>(data), static_cast<size_t>(size)).c_str());
    else
        std::printf("picture %d %dx%d\n", index, width, height);
    std::fflush(stdout);
}

std::string LiveStatusText(int status)
{
    const std::string number = "status " + std::to_string(status);
    switch (status) {
    case EngineStatus::kConnectFailed:
        return number + ", the login or the connection failed";
    case EngineStatus::kStreamLost:
        return number + ", the stream broke or fell silent";
    case EngineStatus::kSessionRefused:
        return number + ", the server refused the stream";
    }
    return number;
}

int LiveExitStatus(int pictures, int wanted, const std::string& why)
{
    if (pictures >= wanted)
        return kExitOk;
    if (pictures > 0)
        PrintStreamEnded(pictures, wanted, why);
    return kExitFailed;
}

int RunEngineLive(const std::vector<std::string>& args)
{
    SConnectSessionInfo record;
    record.sessionType = kEngineSessionVideo;
    // --password below replaces it.
    record.SetPassword(PasswordOption({}));
    Session session;
    bool hasHost = false;
    bool hasPort = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--md5") {
            session.md5 = true;
            continue;
        }
        if (i + 1 >= args.size())
            return Usage(name + " needs a value");
        const std::string& value = args[++i];
        if (name == "--host") {
            record.SetHostAddress(value);
            hasHost = true;
        } else if (name == "--port") {
            if (!ReadNumber(value, 1, 65535, record.port))
                return Usage("--port needs a number from 1 to 65535");
            hasPort = true;
        } else if (name == "--user") {
            record.SetUserName(value);
        } else if (name == "--password") {
            record.SetPassword(value);
        } else if (name == "--path") {
            record.SetStreamPath(value);
        } else if (name == "--profile") {
            if (!ReadNumber(value, 0, 1000, record.streamProfile))
                return Usage("--profile needs a number from 0 to 1000");
        } else if (name == "--frames") {
            if (!ReadNumber(value, 1, 1000000, session.wanted))
                return Usage("--frames needs a positive number");
        } else {
            return Usage("unknown option " + name);
        }
    }
    if (!hasHost || !hasPort)
        return Usage("engine-live needs --host and --port");

    CDynamicLibrary engine(kEngineLibraryName);
    const auto create = engine.Entry<CreateLiveViewPlayerFunction>(kCreateLiveViewPlayerExport);
    if (create == nullptr) {
        std::cerr << "xaagentctl: the streaming engine or its live player is missing\n";
        return kExitFailed;
    }
    ILiveViewPlayer* player = create();
    session.player = player;
    int handle = 0;
    {
        // Held so the status callback sees the handle once it is written.
        std::unique_lock lock(session.lock);
        player->Open(&handle, &record, &OnVideo, &session, nullptr, nullptr, nullptr, nullptr, &OnStatus, &session,
                     0);
        session.handle = handle;
    }
    if (handle == 0) {
        std::cerr << "xaagentctl: the engine refused the session\n";
        delete player;
        return kExitFailed;
    }
    {
        std::unique_lock lock(session.lock);
        session.changed.wait(lock, [&] { return session.pictures >= session.wanted || session.failure != 0; });
    }
    player->Close(&handle);
    delete player;
    // No callback runs after the close: the count is the one printed.
    std::lock_guard lock(session.lock);
    return LiveExitStatus(session.pictures, session.wanted, LiveStatusText(session.failure));
}
