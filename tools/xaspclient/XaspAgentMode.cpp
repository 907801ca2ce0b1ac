/*
 * Implements the --agent mode of xaspclient: it parses the agent options, logs in through
 * CXaAgentFacde, runs one operation and hands its "Key: value" report, closed by a "Result: n"
 * line, to AgentTextLines in one piece. RunAgentMode drives each run. ParseAgentOptions and
 * ParseCamera check the command line, the facade logs in, a per-operation helper fills an
 * ostringstream report, and the facade logs out. An operation that must wait for the recording
 * server's connection runs on a worker thread through WithEventLoop while the main thread runs a
 * Qt event loop. Live and playback write into an xatools::OutputFile that is committed only after
 * the whole count was written and the file closed without error.
 */
#include "tools/xaspclient/XaspAgentMode.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "agent/api/IDeviceManager.h"
#include "agent/api/IEventDispatcher.h"
#include "agent/api/IPTZAgent.h"
#include "common/GridText.h"
#include "platform/DateTimeFields.h"
#include "tools/support/OutputFile.h"
#include "tools/xaspclient/AgentTextLines.h"
#include "station/bridge/MetadataQueryListener.h"
#include "station/bridge/XaAgentBinding.h"
#include "station/bridge/XaAgentFacade.h"
#include "xasp/ILiveClient.h"
#include "xasp/POSSourceSetting.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

namespace {

// Exit statuses of RunAgentMode; 64 is returned when the command line does not parse.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitNoConnection = 2;
constexpr int kExitUsage = 64;
constexpr int kDefaultPort = 5250;
// Upper bound in milliseconds for the live pictures or the playback packets when -t is 0;
// kDefaultOutputWaitMs bounds the wait for a digital output's answer the same way.
constexpr int kDefaultLiveWaitMs = 30000;
constexpr int kDefaultOutputWaitMs = 10000;

// Command line of one agent run, filled by ParseAgentOptions. A key=value field stays empty, and
// frames stays 0, when it was not given, which is what the per-operation checks at the end of
// ParseAgentOptions test.
struct AgentOptions {
    std::string library;
    std::string host = "127.0.0.1";
    int port = kDefaultPort;
    // With 0 the facade keeps its own connect and login waits and each operation uses its kDefault
    // wait; any other value replaces all of them.
    int timeoutMs = 0;
    std::string user;
    std::string password;
    // Set whenever the option was given, so an empty --user or --password still counts as given.
    bool hasUser = false;
    bool hasPassword = false;
    std::string operation;
    std::string camera;
    std::string uri;
    long long frames = 0;
    std::string out;
    // playback: Unix seconds of the server's clock.
    long long start = -1;
    // -1 means not given; playback needs start >= 0 and end > start, each at most 2^40.
    long long end = -1;
    std::string word;
    std::string device;
    std::string state;
    // Comma-separated S:D list from source=, split by RunPosQuery.
    std::string sources;
    std::string from;
    std::string to;
    std::string filter;
};

void PrintAgentUsage()
{
    // Written to standard error, so standard output carries only the report.
    std::cerr << "usage: xaspclient --agent [--library FILE] [-h host] [-p port] [-t ms]\n"
                 "                  --user U --password P OPERATION [arguments]\n"
                 "       --password - reads the password from standard input\n"
                 "operations:\n"
                 "  login\n      log in through the agent library\n"
                 "  cameras\n      the cameras the login reports\n"
                 "  profiles camera=S:D\n      the camera's stream profiles (body text)\n"
                 "  live camera=S:D uri=U --frames N --out F.yuv\n"
                 "      N decoded pictures of the camera's stream, I420, into F.yuv,\n"
                 "      opened once the server is connected\n"
                 "  playback camera=S:D start=U end=U --frames N --out F\n"
                 "      N recorded packets from Unix time U on (server clock), each a 12-byte\n"
                 "      packet record and the packet, into F\n"
                 "  ptz camera=S:D word=W\n      one PTZ command word (PanLeft, PresetGo 5, Patrol 1, ...),\n      sent once the server is connected\n"
                 "  output device=S:D state=on|off\n      sets a digital output and waits for the server to switch it\n"
                 "  possources camera=S:D\n      the point-of-sale sources shown on the camera\n"
                 "  posquery source=S:D[,S:D...] from=YYYY-MM-DDTHH:MM:SS to=... [filter=T]\n"
                 "      the point-of-sale records of the sources in that span\n"
                 "exit status: 0 success, 1 failure, 2 no connection, 64 usage\n";
}

// Takes a decimal in 0..max. An empty text, trailing characters as in "12x", a negative value or
// an ERANGE overflow gives false and leaves value untouched. errno is cleared first because
// strtoll sets it only on failure.
bool ParseNumber(const std::string& text, long long max, long long& value)
{
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || number < 0 || number > max)
        return false;
    value = number;
    return true;
}

// "S:D": server id and device id.
bool ParseCamera(const std::string& text, uint64_t& serverId, uint64_t& deviceId)
{
    // Splits at the first colon: "7:12" gives server 7 and device 12, while "1:2:3" leaves the
    // device text "2:3", where strtoull stops at the colon and the trailing-character test rejects
    // it.
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const std::string server = text.substr(0, colon);
    const std::string device = text.substr(colon + 1);
    // strtoull would take a leading minus and wrap the value around, so halves starting with '-'
    // are refused here; both halves must also be non-empty.
    if (server.empty() || device.empty() || server[0] == '-' || device[0] == '-')
        return false;
    serverId = std::strtoull(server.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE)
        return false;
    // errno still holds the server half's outcome, already checked to be no ERANGE, so a range
    // error seen here is the device half's.
    deviceId = std::strtoull(device.c_str(), &end, 10);
    return *end == '\0' && errno != ERANGE;
}

// Options come in pairs up to the first argument not starting with '-', which is the operation;
// the words after it are --frames N, --out F and name=value words. Any unknown or malformed word,
// or an operation whose needed arguments are missing, gives false.
bool ParseAgentOptions(int argc, char** argv, AgentOptions& options)
{
    int i = 2;  // after --agent
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string arg = argv[i];
        // Every leading option takes a value, so an option in the last place is a usage error.
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        long long number = 0;
        if (arg == "--library") {
            options.library = value;
        } else if (arg == "-h") {
            options.host = value;
        } else if (arg == "-p" && ParseNumber(value, 65535, number)) {
            options.port = static_cast<int>(number);
        } else if (arg == "-t" && ParseNumber(value, 3600000, number)) {
            options.timeoutMs = static_cast<int>(number);
        } else if (arg == "--user") {
            options.hasUser = true;
            options.user = value;
        } else if (arg == "--password") {
            options.hasPassword = true;
            options.password = value;
        } else {
            return false;
        }
    }
    // Agent mode requires both --user and --password, and an operation word must follow them.
    if (!options.hasUser || !options.hasPassword || i >= argc)
        return false;
    options.operation = argv[i++];
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        long long number = 0;
        // --frames takes at most 100000; a bad or missing count matches none of the name= prefixes
        // and ends in the final else.
        if (arg == "--frames" && i + 1 < argc && ParseNumber(argv[i + 1], 100000, number)) {
            options.frames = number;
            ++i;
        } else if (arg == "--out" && i + 1 < argc) {
            options.out = argv[++i];
        } else if (arg.rfind("camera=", 0) == 0) {
            options.camera = arg.substr(7);
        } else if ((arg.rfind("start=", 0) == 0 && ParseNumber(arg.substr(6), 1LL << 40, number))
                   || (arg.rfind("end=", 0) == 0 && ParseNumber(arg.substr(4), 1LL << 40, number))) {
            (arg[0] == 's' ? options.start : options.end) = number;
        } else if (arg.rfind("uri=", 0) == 0) {
            options.uri = arg.substr(4);
        } else if (arg.rfind("word=", 0) == 0) {
            options.word = arg.substr(5);
        } else if (arg.rfind("device=", 0) == 0) {
            options.device = arg.substr(7);
        } else if (arg.rfind("state=", 0) == 0) {
            options.state = arg.substr(6);
        } else if (arg.rfind("source=", 0) == 0) {
            options.sources = arg.substr(7);
        } else if (arg.rfind("from=", 0) == 0) {
            options.from = arg.substr(5);
        } else if (arg.rfind("to=", 0) == 0) {
            options.to = arg.substr(3);
        } else if (arg.rfind("filter=", 0) == 0) {
            options.filter = arg.substr(7);
        } else {
            return false;
        }
    }
    // login and cameras must come without camera, uri, frames or out; the later operations require
    // what their run reads, and any other operation name fails.
    if (options.operation == "login" || options.operation == "cameras")
        return options.camera.empty() && options.uri.empty() && options.frames == 0 && options.out.empty();
    if (options.operation == "profiles")
        return !options.camera.empty() && options.uri.empty() && options.frames == 0 && options.out.empty();
    if (options.operation == "live")
        return !options.camera.empty() && !options.uri.empty() && options.frames > 0 && !options.out.empty();
    // Example: start=100 end=100 fails, because end must be strictly later than start.
    if (options.operation == "playback")
        return !options.camera.empty() && options.uri.empty() && options.frames > 0 && !options.out.empty()
            && options.start >= 0 && options.end > options.start;
    if (options.operation == "ptz")
        return !options.camera.empty() && !options.word.empty();
    if (options.operation == "output")
        return !options.device.empty() && (options.state == "on" || options.state == "off");
    if (options.operation == "possources")
        return !options.camera.empty();
    if (options.operation == "posquery")
        return !options.sources.empty() && !options.from.empty() && !options.to.empty();
    return false;
}

// An output stream that is closed when it goes; a run that succeeds closes
// it itself, to learn whether every byte was written.
struct CloseStream {
    // unique_ptr calls this only for a non-null pointer, so a released stream is not closed a
    // second time.
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, CloseStream>;

// The output file of a run, opened for writing; it takes the operation's
// place only when the operation succeeded (CommitOutput). A file written in
// place keeps its old contents until the first packet or picture is
// written to it.
Stream OpenOutput(xatools::OutputFile& output)
{
    // OutputFile supplies the reason text; the caller sees only a null Stream.
    std::string reason;
    Stream file(output.OpenStream(reason));
    if (!file)
        std::cerr << "xaspclient: cannot write " << output.Target() << ": " << reason << "\n";
    return file;
}

bool CommitOutput(xatools::OutputFile& output)
{
    std::string reason;
    if (output.Commit(reason))
        return true;
    std::cerr << "xaspclient: cannot write " << output.Target() << ": " << reason << "\n";
    return false;
}

// Recorded packets of a camera into a file: per packet its record (u32 total,
// u8 pictures, u8 audio sub-frames, u16 0, u32 milliseconds) and its bytes.
int RunPlayback(CXaAgentFacde& facade, const AgentOptions& options, uint64_t serverId, uint64_t deviceId,
                std::ostream& report)
{
    // The file is opened before the playback request, so an unwritable target fails the run before
    // the server is asked anything.
    xatools::OutputFile output(options.out);
    Stream file = OpenOutput(output);
    if (!file)
        return 0;
    const XAPPClientKey key{0, serverId, deviceId, 0};
    std::vector<PlaybackClipEntry> clips;
    XaspStreamFormat format;
    // Unix seconds become CFileDateTime ticks: start=60 gives kUnixEpochTicks plus 60 times
    // kTicksPerSecond.
    const CFileDateTime start(kUnixEpochTicks + options.start * kTicksPerSecond);
    const CFileDateTime end(kUnixEpochTicks + options.end * kTicksPerSecond);
    // A zero reply and an empty clip list both end the run with 0 before CommitOutput, so the
    // target is not replaced.
    if (facade.SendPlaybackCommand(key, start, end, clips, format) == 0 || clips.empty()) {
        std::cerr << "xaspclient: no recording of " << serverId << ":" << deviceId << "\n";
        return 0;
    }
    long long written = 0;
    bool failed = false;
    std::vector<uint8_t> buffer;
    // One deadline covers the whole loop, not each packet: with -t 0, all frames must arrive
    // within kDefaultLiveWaitMs.
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(options.timeoutMs != 0 ? options.timeoutMs : kDefaultLiveWaitMs);
    ClientLease client = facade.GetClient(key);
    // Ends at the wanted count or the deadline, and at once when the facade gave no client.
    while (client && written < options.frames && std::chrono::steady_clock::now() < deadline) {
        PlaybackPacketInfo info;
        std::vector<uint32_t> times;
        std::string name;
        uint32_t id = 0;
        // A non-zero return means no packet is available now; the loop polls every 20 ms until the
        // deadline.
        if (client->GetFrame(buffer, info, times, name, id, format) != 0) {
            // Past the range's end the adapter answers at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // The record is little-endian. Bytes 0-3 hold totalLength, byte 4 the picture count, byte
        // 5 the audio count, bytes 6-7 stay zero from the initializer and bytes 8-11 hold the
        // time. A totalLength of 0x00012345 is stored as 45 23 01 00.
        uint8_t record[12] = {};
        for (int i = 0; i < 4; ++i) {
            record[i] = static_cast<uint8_t>(info.totalLength >> (8 * i));
            record[8 + i] = static_cast<uint8_t>(info.time >> (8 * i));
        }
        record[4] = info.videoCount;
        record[5] = info.audioCount;
        // Once a write fails, the short-circuit skips every later fwrite, but packets are still
        // fetched and counted; the run then returns 0 and the target is not replaced.
        failed = failed || std::fwrite(record, 1, sizeof record, file.get()) != sizeof record
            || std::fwrite(buffer.data(), 1, info.totalLength, file.get()) != info.totalLength;
        ++written;
    }
    facade.ReleaseClient(client);
    // release() hands the FILE to fclose so the deleter does not close it again; a failing close
    // also fails the run.
    failed = std::fclose(file.release()) != 0 || failed;
    report << "Format: " << format.Fourcc() << " " << format.Width() << "x" << format.Height() << "\nPackets: "
              << written << "\n";
    // Through && short-circuiting, CommitOutput runs only after the count matched and every write
    // and the close succeeded.
    return written == options.frames && !failed && CommitOutput(output) ? 1 : 0;
}

// Pictures of a live stream into a file, until the wanted count.
struct PictureFile {
    Stream file;
    long long wanted = 0;
    // Guards every field of this struct, because OnPicture runs on whatever thread the live client
    // calls it from while RunLive waits and then reads the fields.
    std::mutex lock;
    std::condition_variable done;
    long long written = 0;
    int width = 0;
    int height = 0;
    bool failed = false;

    // Registered through SetCallbacks with this object as context. It drops pictures that come
    // after the wanted count, after the file was released, or with no positive size.
    static void OnPicture(int, const uint8_t* picture, int width, int height, void* context)
    {
        auto* self = static_cast<PictureFile*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        if (!self->file || self->written >= self->wanted || width <= 0 || height <= 0)
            return;
        // The I420 size is a full luma plane plus two chroma planes of half width and height
        // rounded up. 640x480 gives 307200 + 2*76800 = 460800 bytes, and 5x3 gives 15 + 2*3*2 =
        // 27.
        const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height)
            + static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2) * 2;
        self->failed = self->failed || std::fwrite(picture, 1, size, self->file.get()) != size;
        // Only the last picture's size is kept, for the Width and Height lines of the report.
        self->width = width;
        self->height = height;
        // Notified on reaching the count; RunLive's wait predicate checks the same count, so a
        // missed or spurious wake-up does not matter.
        if (++self->written >= self->wanted)
            self->done.notify_all();
    }
};

// Runs `operation` on a thread of its own while this (the main) thread runs
// the event loop: the agent library reports a recording server connected
// through the main thread's events, and an operation that waits for that
// connection would otherwise wait for itself.
int WithEventLoop(const std::function<int()>& operation)
{
    // The loop lives on the calling thread, and result is read only after join, so the worker's
    // write is visible.
    QEventLoop loop;
    int result = 0;
    std::thread worker([&] {
        result = operation();
        // Queued, so quit runs on the main thread. If the operation ends before exec starts, the
        // posted call waits in the queue and still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return result;
}

// Runs `operation` (as WithEventLoop does) once the recording server is
// connected, or once the facade's bounded wait for that ran out. The
// library reports the server connected only after the background login
// has re-read the device list and confirmed the server's address, each of
// which re-addresses the server's cameras: whatever ran before then is
// dropped (a request) or started over (a live session).
int WhenConnected(CXaAgentFacde& facade, uint64_t serverId, const std::function<int()>& operation)
{
    return WithEventLoop([&] {
        facade.WaitUntilConnected(serverId);
        return operation();
    });
}

// Sends one PTZ command word once the camera's server is connected and
// returns after the library has sent it: a preset reading queued behind it
// on the same server comes back only after the command went out, and the
// library drops what is still queued when it logs out.
int RunPtz(CXaAgentFacde& facade, const AgentOptions& options, uint32_t sessionNo, uint64_t serverId,
           uint64_t deviceId)
{
    // The agent is looked up before any waiting, so a camera without a PTZ agent fails at once.
    IPTZAgent* ptz = facade.FindPTZAgent(serverId, deviceId);
    if (ptz == nullptr)
        return 0;
    return WhenConnected(facade, serverId, [&] {
        // The session number comes from the facade login in RunAgentMode.
        const XaspSessionRecord session{sessionNo, serverId, deviceId};
        if (!facade.SendPTZCommand("", options.word, session))
            return 0;
        ptz->GetPresets(ptz->GetTargetServerId(), true);
        return 1;
    });
}

// Sets an output and waits for the recording server's answer to it: the
// agent library drops a request still queued when it logs out, so the tool
// reports success only for an output the server has switched.
int RunOutput(CXaAgentFacde& facade, const AgentOptions& options, uint32_t sessionNo, uint64_t serverId,
              uint64_t deviceId, std::ostream& report)
{
    IEventDispatcher* dispatcher = facade.Dispatcher();
    IDeviceManager* manager = dispatcher != nullptr ? dispatcher->GetDeviceManager() : nullptr;
    if (manager == nullptr)
        return 0;
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    bool switched = false;
    // DirectConnection runs the lambda on the emitting thread, so done and switched are written
    // under lock; answers for other outputs are ignored before the lock is taken.
    const QMetaObject::Connection connection = QObject::connect(
        manager, &IDeviceManager::ControlDigitalOutputFinished, manager,
        [&](qulonglong server, qulonglong device, bool, bool success, int) {
            if (server != serverId || device != deviceId)
                return;
            const std::lock_guard<std::mutex> guard(lock);
            done = true;
            switched = success;
            answered.notify_all();
        },
        Qt::DirectConnection);
    DeviceUniqueId output;
    // The output is named by host:port plus its parsed server and device ids, the same form that
    // possources and RunPosQuery build.
    output.Set(FormatHostPort(options.host, static_cast<unsigned>(options.port)), serverId, deviceId);
    const int result = WithEventLoop([&] {
        // If the request cannot be sent, the worker returns 0 at once, without waiting or writing
        // Output-Switched.
        if (!facade.XASPForceOutput("", sessionNo, "", 0, options.state == "on", 0, output))
            return 0;
        std::unique_lock<std::mutex> guard(lock);
        // On a time-out, switched stays false, so the report says 0 and the run fails.
        answered.wait_for(guard,
                          std::chrono::milliseconds(options.timeoutMs != 0 ? options.timeoutMs : kDefaultOutputWaitMs),
                          [&] { return done; });
        report << "Output-Switched: " << (switched ? 1 : 0) << "\n";
        return switched ? 1 : 0;
    });
    // This call has to stay ahead of the return, because the lambda captures this function's
    // locals by reference.
    QObject::disconnect(connection);
    return result;
}

// Opens the file and then the live stream, registers OnPicture, and plays once the server is
// connected, waiting for the count or the deadline. WhenConnected's result is ignored because
// success is judged by the pictures written.
int RunLive(CXaAgentFacde& facade, const AgentOptions& options, uint64_t serverId, uint64_t deviceId,
            std::ostream& report)
{
    PictureFile pictures;
    pictures.wanted = options.frames;
    xatools::OutputFile output(options.out);
    pictures.file = OpenOutput(output);
    if (!pictures.file)
        return 0;
    ILiveClient* live = facade.OpenLiveStream(options.uri, serverId, deviceId);
    if (live == nullptr) {
        std::cerr << "xaspclient: no camera " << serverId << ":" << deviceId << "\n";
        return 0;
    }
    // Set before Play, so the first picture already finds its context.
    live->SetCallbacks(&PictureFile::OnPicture, nullptr, &pictures);
    live->SetSkipKeyFrameWait(0);
    // A stream opened before would start over from its first picture.
    WhenConnected(facade, serverId, [&] {
        live->Play();
        std::unique_lock<std::mutex> guard(pictures.lock);
        pictures.done.wait_for(guard,
                               std::chrono::milliseconds(options.timeoutMs != 0 ? options.timeoutMs : kDefaultLiveWaitMs),
                               [&] { return pictures.written >= pictures.wanted; });
        return 1;
    });
    // Stopped and closed while the PictureFile on this stack frame still exists.
    live->Stop();
    facade.CloseLiveStream(&live);
    // Taking the lock lets a running callback finish first; after release the file is null, and
    // OnPicture drops any later picture.
    std::lock_guard<std::mutex> guard(pictures.lock);
    pictures.failed = std::fclose(pictures.file.release()) != 0 || pictures.failed;
    report << "Width: " << pictures.width << "\nHeight: " << pictures.height << "\nFrames: " << pictures.written
              << "\n";
    return pictures.written == pictures.wanted && !pictures.failed && CommitOutput(output) ? 1 : 0;
}

} // namespace

// "YYYY-MM-DDTHH:MM:SS" as a valid date-time, else false.
bool ParseDateTime(const std::string& text, CFileDateTime& time)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char rest = 0;
    // The trailing %c is filled only when text follows the seconds, which makes the count 7, so
    // trailing text is rejected and a missing field gives fewer than 6; checking the field values
    // is left to SetDateTime.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                    &rest)
        != 6)
        return false;
    return time.SetDateTime(year, month, day, hour, minute, second);
}

// The records go into `report`, written whole by the caller.
int RunPosQuery(CXaAgentFacde& facade, const AgentOptions& options, std::ostream& report)
{
    // Each comma-separated item must be an S:D pair; an empty item, as between two adjacent
    // commas, fails ParseCamera and ends the run.
    std::vector<DeviceUniqueId> sources;
    const std::string key = FormatHostPort(options.host, static_cast<unsigned>(options.port));
    std::stringstream list(options.sources);
    for (std::string item; std::getline(list, item, ',');) {
        uint64_t serverId = 0;
        uint64_t deviceId = 0;
        if (!ParseCamera(item, serverId, deviceId)) {
            std::cerr << "xaspclient: bad source " << item << "\n";
            return 0;
        }
        DeviceUniqueId source;
        source.Set(key, serverId, deviceId);
        sources.push_back(source);
    }
    CFileDateTime from(0);
    CFileDateTime to(0);
    if (!ParseDateTime(options.from, from) || !ParseDateTime(options.to, to)) {
        std::cerr << "xaspclient: from and to take YYYY-MM-DDTHH:MM:SS\n";
        return 0;
    }
    int out = 0;
    XAPPLoginRecord login;
    XAPPServerRecord server;
    // A second login, through the facade's XAPP side, comes before the query; any non-zero return
    // ends the run with 0.
    if (facade.LoginXAPP("xasp://" + options.host, options.user, options.password, out, login, server) != 0)
        return 0;
    std::vector<MetadataQueryRecord> records;
    int overflow = 0;
    // Only a return of 1 counts as success; the records found are reported either way.
    const int result = facade.XAPPPosRecord2(0, 0, options.filter, 0, sources, from, to, records, overflow);
    report << "Record-Count: " << records.size() << "\nOverflow: " << overflow << "\n";
    // Each record's lines carry its index as a suffix: Time_0, Camera_0, Text_0, then Time_1 and
    // so on.
    for (size_t i = 0; i < records.size(); ++i)
        report << "Time_" << i << ": " << records[i].time.Format("%Y/%m/%d %H:%M:%S") << "\nCamera_" << i << ": "
                  << records[i].cameraId << "\nText_" << i << ": " << records[i].description;
    return result == 1 ? 1 : 0;
}

bool IsAgentMode(int argc, char** argv)
{
    // Only argv[1] is checked, so --agent must come first; ParseAgentOptions starts after it, at
    // index 2.
    return argc > 1 && std::string(argv[1]) == "--agent";
}

int RunAgentMode(int argc, char** argv)
{
    AgentOptions options;
    uint64_t serverId = 0;
    uint64_t deviceId = 0;
    // The camera is parsed only when camera= was given; output's device= is parsed later, after
    // login.
    if (!ParseAgentOptions(argc, argv, options)
        || (!options.camera.empty() && !ParseCamera(options.camera, serverId, deviceId))) {
        PrintAgentUsage();
        return kExitUsage;
    }
    if (options.password == "-")
        std::getline(std::cin, options.password);
    // From here on the library may print: its texts go to standard error.
    AgentTextLines& lines = AgentTextLines::Install();
    // The agent library's threads run event loops.
    int qtArgc = 1;
    // Qt is shown only the program name, so it parses none of the tool's options. qtArgc must
    // outlive application, because QCoreApplication keeps a reference to it.
    QCoreApplication application(qtArgc, argv);
    if (!options.library.empty())
        XaAgentBinding::SetLibraryPath(options.library);

    int status = kExitOk;
    {
        // Scoped so that the facade is destroyed before FlushAll.
        CXaAgentFacde facade;
        facade.SetCommandPort(options.port);
        // With -t, the one value replaces both the connect time-out and the login wait.
        if (options.timeoutMs != 0) {
            facade.SetConnectTimeout(options.timeoutMs);
            facade.SetLoginWaitMs(options.timeoutMs);
        }
        std::string dualPassword;
        uint32_t sessionNo = 0;
        XaspLoginRequest request;
        XaspLoginV1Lists v1Lists;
        XaspLoginReply reply;
        const int login = facade.Login("xasp://" + options.host, options.user, options.password, dualPassword,
                                       sessionNo, nullptr, request, v1Lists, reply, false);
        // Unlike the plain client mode, a failed login here always exits with 2, and the report is
        // only "Result: 0".
        if (login != kXaspResultOk) {
            std::cerr << "xaspclient: login as " << options.user << " through the agent library failed (" << login
                      << ")\n";
            lines.WriteReport("Result: 0\n");
            return kExitNoConnection;
        }
        // The report is written whole, on standard output, after the
        // operation.
        std::ostringstream report;
        int result = 1;
        if (options.operation == "login") {
            // login reports the server type and code page from the request record, and the number
            // of cameras the reply lists.
            report << "Server-Type: " << request.serverType << "\nCode-Page: " << request.serverCodePage
                   << "\nCamera-Count: " << reply.cameraIds.size() << "\n";
        } else if (options.operation == "cameras") {
            report << "Camera-Count: " << reply.cameraIds.size() << "\n";
            // names, models and ptzFlags are indexed in step with cameraIds.
            for (size_t i = 0; i < reply.cameraIds.size(); ++i)
                report << "Camera-ID_" << i << ": " << reply.cameraIds[i].ToString() << "\nCamera-Name_" << i
                       << ": " << reply.names[i] << "\nCamera-Model_" << i << ": " << reply.models[i]
                       << "\nPTZ_" << i << ": " << (reply.ptzFlags[i] ? 1 : 0) << "\n";
        } else if (options.operation == "profiles") {
            std::string body;
            // The body text goes into the report as it came, ahead of the Result line.
            result = facade.GetCameraProfiles("", 0, serverId, deviceId, body) ? 1 : 0;
            report << body;
        } else if (options.operation == "playback") {
            result = RunPlayback(facade, options, serverId, deviceId, report);
        } else if (options.operation == "ptz") {
            result = RunPtz(facade, options, sessionNo, serverId, deviceId);
        } else if (options.operation == "output") {
            uint64_t outputServer = 0;
            uint64_t outputDevice = 0;
            // device= is parsed only for this operation; a bad value prints the usage and returns
            // 64.
            if (!ParseCamera(options.device, outputServer, outputDevice)) {
                PrintAgentUsage();
                return kExitUsage;
            }
            result = RunOutput(facade, options, sessionNo, outputServer, outputDevice, report);
        } else if (options.operation == "possources") {
            DeviceUniqueId camera;
            camera.Set(FormatHostPort(options.host, static_cast<unsigned>(options.port)), serverId, deviceId);
            std::vector<CPOSSourceSetting> settings;
            // Looks up the point-of-sale sources shown on the camera named by host:port and S:D.
            result = facade.FindPOSSource("xasp://" + options.host, settings, camera) ? 1 : 0;
            report << "Source-Count: " << settings.size() << "\n";
            for (size_t i = 0; i < settings.size(); ++i)
                report << "Source-ID_" << i << ": " << settings[i].sourceId.ToString() << "\nSource-Name_" << i
                       << ": " << settings[i].Name << "\n";
        } else if (options.operation == "posquery") {
            result = RunPosQuery(facade, options, report);
        } else {
            // Only live can reach this branch, because ParseAgentOptions rejects every other
            // operation name.
            result = RunLive(facade, options, serverId, deviceId, report);
        }
        report << "Result: " << result << "\n";
        lines.WriteReport(report.str());
        // Any non-zero result is success; 0 becomes exit status 1.
        status = result != 0 ? kExitOk : kExitFailure;
        // The report is written before the logout, so printing it does not wait for the logout.
        facade.Logout();
    }
    lines.FlushAll();
    return status;
}
