// The task manager and the motion search task: the record a search hands
// the engine, progress, results and the engine's status codes against a
// scripted search playback, and whole searches through the engine stand-in
// decoding clips ffmpeg made with a known moment of motion, also through
// xaagentctl motion.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "agent/api/ClientEngine.h"
#include "agent/core/DynamicLibrary.h"
#include "agent/devices/CameraAgent.h"
#include "agent/tasks/TaskManager.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

namespace motion_search_test {
using namespace xatest;

namespace {

constexpr time64_t kSecond = 10000000;
constexpr time64_t kStart = 133485408000000000; // 2024-01-01 in ticks

// Records what a task tells its listeners.
class Listener : public IMotionSearchListener {
public:
    void OnMotionFound(time64_t time) override
    {
        const std::lock_guard lock(m_lock);
        found.push_back(time);
    }
    void OnSearchEnded() override
    {
        const std::lock_guard lock(m_lock);
        ++ended;
        m_changed.notify_all();
    }
    void OnSearchError(int code, QString caption) override
    {
        const std::lock_guard lock(m_lock);
        errors.push_back(std::to_string(code) + " " + caption.toStdString());
    }
    void OnSearchProgress(int percent) override
    {
        const std::lock_guard lock(m_lock);
        progress.push_back(percent);
        m_changed.notify_all();
    }
    // Until the search ended or reached 100 %.
    bool WaitDone()
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return ended > 0 || (!progress.empty() && progress.back() == 100); });
    }

    std::vector<time64_t> found;
    std::vector<int> progress;
    std::vector<std::string> errors;
    int ended = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// A counted picture that notes its deletion.
struct Bytes : SysUtils::IRefcntObject {
    explicit Bytes(std::vector<uint8_t> data) : bytes(std::move(data)) {}
    ~Bytes() override { *released = true; }
    void AddRef() override { ++count; }
    long Release() override { return --count; }
    void* Data() override { return bytes.data(); }
    std::vector<uint8_t> bytes;
    long count = 1;
    bool* released = nullptr;
};

// A search playback that keeps what it was asked and lets the test call
// back.
class ScriptedPlayback : public ISearchPlayback {
public:
    int Start(int* handle, SExportItem item, int mode, SearchFrameCallback frame, void* frameContext,
              SearchStatusCallback status, void* statusContext) override
    {
        items.push_back(item);
        modes.push_back(mode);
        m_frame = frame;
        m_frameContext = frameContext;
        m_status = status;
        m_statusContext = statusContext;
        *handle = ++m_opened;
        return *handle;
    }
    void Stop(int* handle) override
    {
        stopped.push_back(*handle);
        *handle = 0;
    }
    // One picture of `value` everywhere, held by a counted object of the
    // test's own making; answers whether the task released it.
    bool Picture(time64_t time, uint8_t value, int width = 64, int height = 64)
    {
        auto* bytes = new Bytes(std::vector<uint8_t>(static_cast<size_t>(width * height), value));
        bool released = false;
        bytes->released = &released;
        SSearchFrameInfo info;
        info.width = width;
        info.height = height;
        m_frame(time, SysUtils::RefcntPointer(nullptr, bytes), info, m_frameContext);
        return released;
    }
    void Status(int code) { m_status(code, m_statusContext); }

    std::vector<SExportItem> items;
    std::vector<int> modes;
    std::vector<int> stopped;

private:
    SearchFrameCallback m_frame = nullptr;
    void* m_frameContext = nullptr;
    SearchStatusCallback m_status = nullptr;
    void* m_statusContext = nullptr;
    int m_opened = 0;
};

std::unique_ptr<CCameraAgent> Camera(int connectKind)
{
    auto camera = std::make_unique<CCameraAgent>(nullptr);
    camera->SetConnection("10.1.2.3", 8080, 7, 9);
    camera->SetDeviceId(5);
    camera->SetConnectKind(connectKind);
    return camera;
}

CMotionSearchTask* NewSearch(CTaskManager& manager)
{
    return dynamic_cast<CMotionSearchTask*>(manager.CreateTask(kMotionSearchTaskType));
}

} // namespace

TEST(TaskManager, TasksAreMadeFoundCountedAndRemoved)
{
    CTaskManager manager;
    EXPECT_EQ(manager.CreateTask(2), nullptr);
    EXPECT_TRUE(manager.GetTaskList().isEmpty());
    IBaseTask* firstTask = manager.CreateTask(kMotionSearchTaskType);
    auto* first = dynamic_cast<CMotionSearchTask*>(firstTask);
    CMotionSearchTask* second = NewSearch(manager);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetType(), kMotionSearchTaskType);
    auto camera = Camera(1);
    first->SetCamera(camera.get(), 3, "u", "p", "Lobby", 1);
    EXPECT_EQ(manager.FindTask(kMotionSearchTaskType, 7, 5), firstTask);
    EXPECT_EQ(manager.FindTask(kMotionSearchTaskType, 7, 6), nullptr);
    EXPECT_EQ(manager.FindTask(2, 7, 5), nullptr);

    first->Start();
    second->Start(); // device 0: running, nothing more
    EXPECT_EQ(manager.CountRunningTasks(kMotionSearchTaskType), 2);
    EXPECT_EQ(manager.CountRunningTasks(0), 2);
    EXPECT_EQ(manager.CountRunningTasks(2), 0);
    second->Stop();
    EXPECT_EQ(manager.CountRunningTasks(0), 1);

    manager.RemoveTask(firstTask);
    EXPECT_EQ(manager.FindTask(kMotionSearchTaskType, 7, 5), nullptr);
    manager.RemoveTask(firstTask); // no longer held: nothing
    EXPECT_EQ(manager.GetTaskList().size(), 1);
    manager.RemoveAllTasks();
    EXPECT_TRUE(manager.GetTaskList().isEmpty());
}

TEST(MotionSearch, TheEngineIsAskedForTheCamerasRangeSmallAndDecoded)
{
    const struct {
        int kind;
        int port;
        const char* path;
    } cases[] = {{1, 8080, ""}, {5, 8080, "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ScriptedPlayback engine; // not owned by the task: it outlives the manager
        CTaskManager manager;
        CMotionSearchTask* task = NewSearch(manager);
        auto camera = Camera(c.kind);
        camera->SetChannel(3);
        task->SetCamera(camera.get(), 42, "user", "secret", "Lobby", c.kind);
        task->SetTimeRange(kStart, kStart + 60 * kSecond);
        task->SetSearchEngine(&engine);
        task->Start();
        ASSERT_EQ(engine.items.size(), 1U);
        const SExportItem& item = engine.items[0];
        EXPECT_EQ(engine.modes[0], 1);
        EXPECT_EQ(item.session.sessionId, 42);
        EXPECT_EQ(item.session.originalServerId, 7U);
        EXPECT_EQ(item.session.targetServerId, 9U);
        EXPECT_EQ(item.session.deviceId, 5U);
        EXPECT_EQ(item.session.HostAddress(), "10.1.2.3");
        EXPECT_EQ(item.session.port, c.port);
        EXPECT_EQ(item.session.UserName(), "user");
        EXPECT_EQ(item.session.Password(), "secret");
        EXPECT_EQ(item.session.StreamPath(), c.path);
        EXPECT_EQ(item.session.connectKind, c.kind);
        EXPECT_EQ(item.format, -1);
        EXPECT_EQ(item.start, kStart);
        EXPECT_EQ(item.end, kStart + 60 * kSecond);
        EXPECT_EQ(item.value0, 352);
        EXPECT_EQ(item.value1, 240);
        task->Stop();
        EXPECT_EQ(engine.stopped, std::vector<int>{1});
    }

    // SetSource replaces the address; the port only when the kind is not 4.
    ScriptedPlayback engine;
    {
        CTaskManager manager;
        CMotionSearchTask* task = NewSearch(manager);
        auto camera = Camera(4);
        task->SetCamera(camera.get(), 1, "", "", "", 4);
        task->SetSource(11, "10.9.9.9", 9999);
        task->SetSearchEngine(&engine);
        task->Start();
        ASSERT_EQ(engine.items.size(), 1U);
        EXPECT_EQ(engine.items[0].session.HostAddress(), "10.9.9.9");
        EXPECT_EQ(engine.items[0].session.targetServerId, 11U);
        EXPECT_NE(engine.items[0].session.port, 9999);
    }
    // The engine is not the task's: it outlives the manager, which stops the
    // search still running when it deletes the task, so that no callback of
    // the engine reaches a task that is gone.
    EXPECT_EQ(engine.stopped, std::vector<int>{1});
}

TEST(MotionSearch, ProgressResultsAndStatusCodes)
{
    CTaskManager manager;
    CMotionSearchTask* task = NewSearch(manager);
    ScriptedPlayback engine;
    Listener listener;
    auto camera = Camera(1);
    task->SetCamera(camera.get(), 1, "", "", "Lobby", 1);
    task->SetTimeRange(kStart, kStart + 10 * kSecond);
    task->AddListener(&listener);
    task->AddListener(&listener); // once only
    task->AddListener(nullptr);
    const std::vector<uint8_t> all(32 * 32, 1);
    ASSERT_TRUE(task->SetMask(32, 32, all.data()));
    ASSERT_TRUE(task->SetDetectParameter(1, 0.9f)); // truncated: level 0
    EXPECT_EQ(task->GetDetectParameter(1), 0.0f);
    EXPECT_FALSE(task->SetDetectParameter(2, 1.0f));
    EXPECT_FALSE(task->SetDetectParameter(0, 7.0f));
    task->SetSearchEngine(&engine);
    task->Start();
    EXPECT_EQ(listener.progress, std::vector<int>{0});

    // Outside the range: neither progress nor results.
    engine.Picture(kStart - kSecond, 0);
    engine.Picture(kStart + 11 * kSecond, 0);
    EXPECT_EQ(listener.progress, std::vector<int>{0});
    // Progress only when it grows.
    EXPECT_TRUE(engine.Picture(kStart + 2 * kSecond + kSecond / 2, 0));
    engine.Picture(kStart + kSecond, 0);
    EXPECT_EQ(listener.progress, (std::vector<int>{0, 25}));
    // Motion: the first picture at least the hold time (level 0: 0.09 s)
    // after the last still one begins it; found once per time.
    engine.Picture(kStart + 3 * kSecond, 200);
    engine.Picture(kStart + 3 * kSecond, 0);
    EXPECT_EQ(listener.found, std::vector<time64_t>{kStart + 3 * kSecond});
    EXPECT_EQ(task->GetResults(), QList<time64_t>{kStart + 3 * kSecond});

    engine.Status(6);
    engine.Status(8);
    EXPECT_TRUE(listener.errors.empty());
    engine.Status(9);
    EXPECT_EQ(listener.progress.back(), 100);
    EXPECT_EQ(task->GetStatus(), 100);
    EXPECT_EQ(listener.ended, 0);
    for (const int code : {1, 4, 7, 10}) {
        engine.Status(code);
        EXPECT_EQ(listener.errors.back(), std::to_string(code) + " Lobby");
    }
    EXPECT_EQ(listener.ended, 4);
    engine.Status(3); // other codes: nothing
    EXPECT_EQ(listener.errors.size(), 4U);

    // A range of no length reports 0 for every picture.
    task->SetTimeRange(kStart, kStart);
    EXPECT_EQ(task->GetStatus(), 100);
    task->SetTimeRange(-5, -1);
    time64_t start = 1, end = 1;
    task->GetTimeRange(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);

    // Results are handed out once.
    EXPECT_EQ(task->TakeResults(), QList<time64_t>{kStart + 3 * kSecond});
    EXPECT_TRUE(task->GetResults().isEmpty());

    // Reset: stopped, emptied, listeners gone, kind 1 again.
    task->Reset();
    EXPECT_FALSE(task->IsRunning());
    EXPECT_EQ(task->GetDeviceId(), 0U);
    EXPECT_EQ(task->GetServerId(), 0U);
    EXPECT_EQ(task->GetType(), kMotionSearchTaskType);
    const int endedBefore = listener.ended;
    task->Stop();
    EXPECT_EQ(listener.ended, endedBefore);
}

namespace {

// Gray for 1 s, then a white square moving right for 1 s, then still: ten
// pictures a second. The name's ending gives the file's kind: Matroska or a
// raw H.264 stream (libx264, whose headers give the rate), or a raw H.265
// stream (libx265, with `x265` added to its parameters).
std::string MakeMotionClip(TempDir& folder, const std::string& name = "motion.mkv", const std::string& x265 = "")
{
    const std::string clip = folder.File(name);
    const std::string encoder = name.ends_with(".h265") ? "-c:v libx265 -x265-params log-level=error" + x265
                                                        : std::string("-c:v libx264 -bf 0");
    const int status =
        RunCommand("ffmpeg -v error -y -f lavfi -i color=c=gray:s=352x240:r=10:d=4 -f lavfi -i "
                   "color=c=white:s=64x64:r=10:d=4 -filter_complex "
                   "\"[0][1]overlay=x='40+200*clip(t-1,0,1)':y=80\" " +
                   encoder + " -pix_fmt yuv420p " + ShellQuote(clip));
    EXPECT_EQ(status, 0);
    return clip;
}

struct EngineSearch {
    EngineSearch()
    {
        const auto create = library.Entry<CreateSearchPlaybackFunction>(kCreateSearchPlaybackExport);
        EXPECT_NE(create, nullptr);
        if (create != nullptr)
            playback = create();
    }
    ~EngineSearch()
    {
        const auto release = library.Entry<ReleaseSearchPlaybackFunction>(kReleaseSearchPlaybackExport);
        if (release != nullptr)
            release(&playback);
    }
    CDynamicLibrary library{kEngineLibraryName};
    ISearchPlayback* playback = nullptr;
};

} // namespace

TEST(MotionSearch, ThroughTheEngineTheMomentTheSquareStartsMovingIsFound)
{
    TempDir folder;
    const std::string mkv = MakeMotionClip(folder);
    // Raw streams carry no times: their pictures are timed at the rate the
    // headers give, else 25 a second.
    const std::string h264 = MakeMotionClip(folder, "motion.h264");
    const std::string h265 = MakeMotionClip(folder, "motion.h265");
    const std::string untimed = MakeMotionClip(folder, "untimed.h265", ":vui-timing-info=0");
    const std::string script = folder.File("engine.json");
    const struct {
        const char* name;
        const std::string& clip;
        time64_t clipStart;
        std::string extra;
        std::vector<time64_t> found;
        std::vector<std::string> errors;
    } cases[] = {
        // Still until 1.0 s; moving from 1.1 s; the hold time (0.33 s)
        // makes 1.4 s the start.
        {"the whole clip", mkv, kStart, "", {kStart + 14 * kSecond / 10}, {}},
        {"raw H.264, ten a second by its headers", h264, kStart, "", {kStart + 14 * kSecond / 10}, {}},
        {"raw H.265, ten a second by its headers", h265, kStart, "", {kStart + 14 * kSecond / 10}, {}},
        // Timed 0.04 s apart: still until 0.40 s, so 0.76 s.
        {"raw H.265 that tells no rate", untimed, kStart, "", {kStart + 76 * kSecond / 100}, {}},
        {"an engine error after three pictures", mkv, kStart, ", \"error\": {\"code\": 7, \"afterFrames\": 3}",
         {}, {"7 Lobby"}},
        // Not a search without motion: no picture was looked at.
        {"a clip that begins after the range", mkv, kStart + 5 * kSecond, "", {}, {"4 Lobby"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(script, "{\"sessions\": [{\"kind\": \"search\", \"server\": 7, \"device\": 5, \"file\": \"" +
                              c.clip + "\", \"start\": \"" + std::to_string(c.clipStart) + "\"" + c.extra +
                              "}]}");
        ScopedEnv env("XA_ENGINE_SCRIPT", script);
        EngineSearch engine;
        ASSERT_NE(engine.playback, nullptr);
        CTaskManager manager;
        CMotionSearchTask* task = NewSearch(manager);
        Listener listener;
        auto camera = Camera(1);
        task->SetCamera(camera.get(), 1, "", "", "Lobby", 1);
        task->SetTimeRange(kStart, kStart + 4 * kSecond);
        const std::vector<uint8_t> all(32 * 32, 1);
        ASSERT_TRUE(task->SetMask(32, 32, all.data()));
        task->AddListener(&listener);
        task->SetSearchEngine(engine.playback);
        task->Start();
        ASSERT_TRUE(listener.WaitDone());
        task->Stop();
        EXPECT_EQ(listener.found, c.found);
        EXPECT_EQ(listener.errors, c.errors);
        if (c.errors.empty()) {
            EXPECT_EQ(listener.progress.back(), 100);
            // Every picture of the range moved the progress on: 0, then
            // 2.5 % a picture rounded down, then the end.
            EXPECT_GE(listener.progress.size(), 30U);
        }
    }
}

// xaagentctl motion over the same clip: one line per listener call, the
// motion start found where the task finds it, in the .mkv and in the raw
// H.264 stream alike, progress up to 100 and the end; a mask that watches
// only where the square never goes finds nothing; a missing clip is the
// engine's error 1 with the clip's name, a clip of which no picture could be
// looked at its error 4; bad options are refused.
TEST(MotionSearch, TheConsoleScriptsTheEngineAndPrintsEachListenerCall)
{
    TempDir folder;
    const std::string clip = MakeMotionClip(folder);
    // 2026-01-01 00:00:00 UTC in ticks.
    const time64_t from = 134116992000000000LL;
    const auto run = [&](const std::string& file, std::vector<std::string> extra) {
        std::vector<std::string> args = {"motion", "--clip", file, "--from", "2026-01-01T00:00:00Z",
                                         "--to", "2026-01-01T00:00:04Z"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunAgentCtl(XA_AGENTCTL, args);
    };
    // A raw stream: its pictures carry no times.
    const std::string raw = MakeMotionClip(folder, "motion.h264");
    const struct {
        const char* name;
        const std::string& file;
        std::vector<std::string> options;
        std::vector<std::string> found;
    } cases[] = {
        {"the whole picture", clip, {}, {std::to_string(from + 14 * kSecond / 10)}},
        {"the whole picture, levels given", clip, {"--sensitivity", "2", "--duration", "2", "--mask", "11,11"},
         {std::to_string(from + 14 * kSecond / 10)}},
        {"only the bottom quarter, where the square never goes", clip, {"--mask", "0,0,0,1"}, {}},
        {"a raw H.264 stream", raw, {}, {std::to_string(from + 14 * kSecond / 10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CtlRun out = run(c.file, c.options);
        EXPECT_EQ(out.status, 0);
        ASSERT_GE(out.lines.size(), 2u);
        std::vector<std::string> found;
        std::vector<int> progress;
        for (size_t i = 0; i + 1 < out.lines.size(); ++i) {
            const QJsonObject& line = out.lines[i];
            if (line["call"] == "OnMotionFound")
                found.push_back(line["time"].toString().toStdString());
            else if (line["call"] == "OnSearchProgress")
                progress.push_back(line["percent"].toInt());
            else
                ADD_FAILURE() << "unexpected line " << line["call"].toString().toStdString();
        }
        EXPECT_EQ(found, c.found);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front(), 0);
        EXPECT_EQ(progress.back(), 100);
        EXPECT_EQ(out.lines.back(), (QJsonObject{{"call", "OnSearchEnded"}}));
    }

    const CtlRun missing = run(folder.File("none.mkv"), {});
    EXPECT_EQ(missing.status, 1);
    ASSERT_EQ(missing.lines.size(), 3u);
    EXPECT_EQ(missing.lines[1], (QJsonObject{{"call", "OnSearchError"}, {"code", 1}, {"caption", "none.mkv"}}));
    EXPECT_EQ(missing.lines[2], (QJsonObject{{"call", "OnSearchEnded"}}));

    // The raw stream without its key picture: the decoder shows none of its
    // pictures, and a search that looked at none is the engine's error 4
    // with one line of reason, not a search without motion.
    const std::string keyless = folder.File("keyless.h264");
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -i " + ShellQuote(raw) + " -c copy -bsf:v filter_units=remove_types=5 " +
                         ShellQuote(keyless)),
              0);
    const CtlRun unseen = run(keyless, {});
    EXPECT_EQ(unseen.status, 1);
    ASSERT_EQ(unseen.lines.size(), 3u);
    EXPECT_EQ(unseen.lines[1], (QJsonObject{{"call", "OnSearchError"}, {"code", 4}, {"caption", "keyless.h264"}}));
    EXPECT_EQ(unseen.lines[2], (QJsonObject{{"call", "OnSearchEnded"}}));
    EXPECT_NE(unseen.err.find("no picture of the range in " + keyless + "\n"), std::string::npos) << unseen.err;

    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--mask", "10,1"}, {"--mask", "12"}, {"--mask", ""},
                                               {"--sensitivity", "5"}, {"--duration", "-1"}, {"--bogus", "1"}}) {
        SCOPED_TRACE(bad[0] + " " + bad[1]);
        EXPECT_EQ(run(clip, bad).status, 64);
    }
    EXPECT_EQ(RunAgentCtl(XA_AGENTCTL, {"motion", "--clip", clip, "--from", "2026-01-01T00:00:04Z", "--to",
                                        "2026-01-01T00:00:00Z"})
                  .status,
              64);
}
}  // namespace motion_search_test
