// xaagentctl motion --clip F --from ISO --to ISO [--mask M] [--sensitivity L]
//   [--duration L]
// A motion search of the agent library run over a clip: the streaming
// engine stand-in is scripted (XA_ENGINE_SCRIPT, a "search" session) to play
// F through its search playback as a camera's recording whose first picture
// is at --from (the pictures of a raw stream, which carry no times, follow
// at the stream's rate), and the task searches --from to --to. --mask
// watches the cells marked 1: rows of 0 and 1 separated by commas, all of
// one length, spread over the picture (default "1", the whole picture);
// --sensitivity and --duration are the detector's levels 0 to 4 (default 2).
// One JSON line per listener call, as it comes:
//   {"call":"OnSearchProgress","percent":40}
//   {"call":"OnMotionFound","time":"133485408140000000"}
//   {"call":"OnSearchError","code":1,"caption":"lobby.mkv"}
//   {"call":"OnSearchEnded"}
// Exit status 0 when the search reached its end, 1 after an error (the
// engine's 4 when no picture of the clip fell in the range), 2 when it did
// not end within ten minutes, 64 for bad options.
#include "MotionCommand.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>

#include "agent/api/ClientEngine.h"
#include "agent/core/DynamicLibrary.h"
#include "agent/devices/CameraAgent.h"
#include "agent/tasks/TaskManager.h"
#include "CommandOptions.h"
#include "ExitCodes.h"
#include "PrintingLogListener.h"

namespace {

const char* const kMotionUsage =
    "usage: xaagentctl motion --clip F --from ISO --to ISO [--mask M] [--sensitivity L] [--duration L]\n"
    "       (M: rows of 0 and 1 separated by commas, 1 watched, default 1; L: 0 to 4, default 2)\n";
constexpr auto kLongestSearch = std::chrono::minutes(10);
// The largest mask the console takes, in cells per side.
constexpr size_t kMaxMaskSide = 256;
constexpr quint64 kServer = 1;
constexpr quint64 kDevice = 1;

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kMotionUsage;
    return kExitUsage;
}

// "101,010": columns, rows and the cells row by row; false when the rows are
// empty, of different lengths, too many or hold other characters.
bool ReadMask(const std::string& text, int& columns, int& rows, std::vector<unsigned char>& cells)
{
    cells.clear();
    size_t width = 0;
    size_t height = 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string row = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (row.empty() || row.size() > kMaxMaskSide || (height != 0 && row.size() != width) ||
            ++height > kMaxMaskSide)
            return false;
        width = row.size();
        for (const char c : row) {
            if (c != '0' && c != '1')
                return false;
            cells.push_back(c == '1' ? 1 : 0);
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    columns = static_cast<int>(width);
    rows = static_cast<int>(height);
    return true;
}

void PrintLine(const QJsonObject& line)
{
    std::cout << QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() << "\n";
    std::cout.flush();
}

// Prints each call as it comes (from the engine's thread, and from the
// console's own when the task stops) and notes how the search ended.
class PrintingMotionListener : public IMotionSearchListener {
public:
    void OnMotionFound(time64_t time) override
    {
        const std::lock_guard lock(m_lock);
        PrintLine({{"call", "OnMotionFound"}, {"time", QString::number(time)}});
    }
    void OnSearchEnded() override
    {
        const std::lock_guard lock(m_lock);
        PrintLine({{"call", "OnSearchEnded"}});
        m_ended = true;
        m_changed.notify_all();
    }
    void OnSearchError(int code, QString caption) override
    {
        const std::lock_guard lock(m_lock);
        PrintLine({{"call", "OnSearchError"}, {"code", code}, {"caption", caption}});
        m_failed = true;
    }
    void OnSearchProgress(int percent) override
    {
        const std::lock_guard lock(m_lock);
        PrintLine({{"call", "OnSearchProgress"}, {"percent", percent}});
        m_done = percent >= 100;
        m_changed.notify_all();
    }

    // Until the search reached its end or ended otherwise; false when it
    // did neither in time.
    bool Wait()
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, kLongestSearch, [&] { return m_done || m_ended; });
    }
    bool Ended()
    {
        const std::lock_guard lock(m_lock);
        return m_ended;
    }
    bool Failed()
    {
        const std::lock_guard lock(m_lock);
        return m_failed;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_ended = false;
    bool m_failed = false;
};

} // namespace

int RunMotion(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--clip", "--from", "--to", "--mask", "--sensitivity", "--duration"}, options, problem))
        return Usage(problem);
    for (const char* required : {"--clip", "--from", "--to"}) {
        if (options.count(required) == 0)
            return Usage(std::string("motion needs ") + required);
    }
    time64_t from = 0;
    time64_t to = 0;
    if (!xactl::ReadIsoTime(options["--from"], from) || !xactl::ReadIsoTime(options["--to"], to) || to <= from)
        return Usage("--from and --to need ISO 8601 times, --to after --from");
    int columns = 1;
    int rows = 1;
    std::vector<unsigned char> cells = {1};
    if (options.count("--mask") && !ReadMask(options["--mask"], columns, rows, cells))
        return Usage("--mask needs rows of 0 and 1 of one length separated by commas");
    int sensitivity = 2;
    int duration = 2;
    if (options.count("--sensitivity") && !ReadNumber(options["--sensitivity"], 0, 4, sensitivity))
        return Usage("--sensitivity needs a level from 0 to 4");
    if (options.count("--duration") && !ReadNumber(options["--duration"], 0, 4, duration))
        return Usage("--duration needs a level from 0 to 4");

    // The engine plays the clip for every search it is asked for.
    QTemporaryFile script;
    const QJsonObject session{{"kind", "search"}, {"file", QString::fromStdString(options["--clip"])}};
    if (!script.open() ||
        script.write(QJsonDocument(QJsonObject{{"sessions", QJsonArray{session}}}).toJson()) < 0 ||
        !script.flush()) {
        std::cerr << "xaagentctl: cannot write the engine's script\n";
        return kExitFailed;
    }
    qputenv("XA_ENGINE_SCRIPT", script.fileName().toLocal8Bit());
    CDynamicLibrary engine(kEngineLibraryName);
    const auto create = engine.Entry<CreateSearchPlaybackFunction>(kCreateSearchPlaybackExport);
    const auto release = engine.Entry<ReleaseSearchPlaybackFunction>(kReleaseSearchPlaybackExport);
    ISearchPlayback* playback = create != nullptr && release != nullptr ? create() : nullptr;
    if (playback == nullptr) {
        std::cerr << "xaagentctl: the streaming engine or its search playback is missing\n";
        return kExitFailed;
    }

    CCameraAgent camera(nullptr);
    camera.SetConnection("127.0.0.1", 0, kServer, kServer);
    camera.SetDeviceId(kDevice);
    PrintingMotionListener listener;
    bool reachedEnd = false;
    {
        CTaskManager manager;
        auto* task = dynamic_cast<CMotionSearchTask*>(manager.CreateTask(kMotionSearchTaskType));
        task->SetCamera(&camera, 0, {}, {}, QFileInfo(QString::fromStdString(options["--clip"])).fileName(), 1);
        task->SetTimeRange(from, to);
        task->SetMask(columns, rows, cells.data());
        task->SetDetectParameter(0, static_cast<float>(sensitivity));
        task->SetDetectParameter(1, static_cast<float>(duration));
        task->AddListener(&listener);
        task->SetSearchEngine(playback);
        task->Start();
        reachedEnd = listener.Wait();
        // An error already told the end; a search that ran to its end is
        // told it when the task stops.
        if (listener.Ended())
            task->RemoveListener(&listener);
        task->Stop();
    }
    release(&playback);
    if (!reachedEnd) {
        std::cerr << "xaagentctl: the search did not end\n";
        return kExitNoAnswer;
    }
    return listener.Failed() ? kExitFailed : kExitOk;
}
