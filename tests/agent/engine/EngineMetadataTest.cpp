// Live metadata sessions of the streaming engine stand-in, served from its
// canned-data file (XA_ENGINE_SCRIPT): blocks reach the metadata callback in
// order, not before their times, as counted engine objects on the session's
// own thread; a missing or faulty file refuses the session with a log line
// that says why.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/api/ClientEngine.h"
#include "agent/core/DynamicLibrary.h"
#include "outside/xaclientengine/CannedScript.h"
#include "tests/agent/support/LoadedEngine.h"
#include "tests/support/TempDir.h"

namespace engine_metadata_test {
using namespace xatest;

namespace {

// One metadata block as received: its bytes, the steady-clock moment it arrived and the thread
// that delivered it, so timing and threading can be checked afterwards.
struct Block {
    std::string bytes;
    std::chrono::steady_clock::time_point at;
    std::thread::id thread;
};

class MetadataReceiver {
public:
    // Static because the engine calls a plain function; context carries the receiver. Every block
    // must carry a positive time.
    static void OnMetadata(time64_t time, SysUtils::RefcntPointer data, int size, void* context)
    {
        auto* self = static_cast<MetadataReceiver*>(context);
        std::lock_guard lock(self->m_lock);
        EXPECT_GT(time, 0);
        self->m_blocks.push_back({std::string(static_cast<const char*>(data.Data()), static_cast<size_t>(size)),
                                  std::chrono::steady_clock::now(), std::this_thread::get_id()});
        self->m_changed.notify_all();
    }
    // Waits for a running total of at least count blocks, up to 30 s; returns false on timeout.
    bool WaitForBlocks(size_t count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_blocks.size() >= count; });
    }
    std::vector<Block> Blocks()
    {
        std::lock_guard lock(m_lock);
        return m_blocks;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Block> m_blocks;
};

// The engine's log lines, caught while the object lives.
class WarningCapture {
public:
    // Qt's handler is a bare function pointer with no context, so caught lines go to
    // function-local statics shared by all instances; the destructor puts the previous handler
    // back.
    WarningCapture() { m_previous = qInstallMessageHandler(&Catch); }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    // Swaps the stored lines out, leaving the store empty, so each case sees only the lines logged
    // since the last Take.
    static std::vector<std::string> Take()
    {
        std::lock_guard lock(Lock());
        std::vector<std::string> lines;
        lines.swap(Lines());
        return lines;
    }

private:
    // Messages of every type are kept, not only warnings, and the checks below expect exactly one
    // line per refused open.
    static void Catch(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        std::lock_guard lock(Lock());
        Lines().push_back(text.toStdString());
    }
    // A function-local static is built on first use, so the handler works even if it fires before
    // any Take.
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    QtMessageHandler m_previous = nullptr;
};

struct Engine : LoadedEngine {
    // As the live metadata client opens: no video or audio callback.
    int Open(const SConnectSessionInfo& record, MetadataReceiver& receiver, int& handle)
    {
        // Starts at −1 so that a refusal must visibly write 0; on success the nonzero handle
        // written here is also what Open returns.
        handle = -1;
        return player->Open(&handle, &record, nullptr, nullptr, nullptr, nullptr, &MetadataReceiver::OnMetadata,
                            &receiver, nullptr, nullptr, 0);
    }
};

// The defaults are the host and port of the first metadata session in the script below; the record
// is cleared before it is filled in.
SConnectSessionInfo MetadataRecord(uint64_t device, const std::string& host = "127.0.0.1", int port = 5150)
{
    SConnectSessionInfo record;
    record.Clear();
    record.SetHostAddress(host);
    record.port = port;
    record.deviceId = device;
    record.streamProfile = 1;
    record.sessionType = kEngineSessionMetadata;
    return record;
}

} // namespace

TEST(EngineMetadata, BlocksOfTheMatchingSessionArriveInOrderNotBeforeTheirTimes)
{
    TempDir folder;
    const std::string script = folder.File("script.json");
    WriteFile(script, R"({"sessions": [
        {"kind": "playback", "anything": "later kinds are left alone"},
        {"kind": "metadata", "host": "127.0.0.1", "port": 5150, "device": 1,
         "blocks": [{"at": 0, "text": "<pos>first</pos>"}, {"at": 150, "text": "zweite \u00fc"},
                    {"at": 150, "text": "third"}, {"at": 400, "text": "fourth"}]},
        {"kind": "metadata", "device": "18446744073709551615", "path": "/meta/2",
         "blocks": [{"at": 0, "base64": "AAEC/w=="}]},
        {"kind": "metadata", "device": 1, "blocks": [{"at": 0, "text": "shadowed by the first match"}]}
    ]})");
    // The engine reads the file this variable names when a session opens, so it is set before the
    // Engine and before any Open.
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    Engine engine;
    ASSERT_NE(engine.player, nullptr);

    MetadataReceiver first;
    int handleA = 0;
    // Block arrival times are measured from this moment, just before the first Open.
    const auto opened = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.Open(MetadataRecord(1), first, handleA), handleA);
    ASSERT_NE(handleA, 0);
    MetadataReceiver second;
    SConnectSessionInfo wide = MetadataRecord(UINT64_MAX, "10.1.2.3", 80);
    wide.SetStreamPath("meta/2");
    int handleB = 0;
    engine.Open(wide, second, handleB);
    ASSERT_NE(handleB, 0);
    EXPECT_NE(handleA, handleB);

    // Four blocks, all from the first matching session; the fourth script session also names
    // device 1, but only the first match in list order serves.
    ASSERT_TRUE(first.WaitForBlocks(4));
    ASSERT_TRUE(second.WaitForBlocks(1));
    const auto blocks = first.Blocks();
    std::vector<std::string> texts;
    for (const auto& b : blocks)
        texts.push_back(b.bytes);
    EXPECT_EQ(texts, (std::vector<std::string>{"<pos>first</pos>", "zweite \xc3\xbc", "third", "fourth"}));
    // Milliseconds after the open, from the script's "at" values; only lower bounds are checked,
    // and two blocks share 150.
    const int expectedMs[] = {0, 150, 150, 400};
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_GE(blocks[i].at - opened, std::chrono::milliseconds(expectedMs[i])) << i;
        EXPECT_EQ(blocks[i].thread, blocks[0].thread) << "one callback thread per session";
    }
    // Callbacks never run on the test's thread, and the check against session B below shows each
    // session has a thread of its own.
    EXPECT_NE(blocks[0].thread, std::this_thread::get_id());
    // The base64 block arrives as raw bytes including a zero byte, so the size argument, not a
    // terminator, sets its length.
    EXPECT_EQ(second.Blocks().at(0).bytes, std::string("\x00\x01\x02\xff", 4));
    EXPECT_NE(second.Blocks().at(0).thread, blocks[0].thread);

    // A metadata session still answers session calls; with no video, its bitrate and frame rate
    // are 0.
    EXPECT_TRUE(engine.player->SetSessionValue(handleA, 1)) << "the session exists";
    EXPECT_EQ(engine.player->GetBitrate(handleA), 0.0f);
    EXPECT_EQ(engine.player->GetFrameRate(handleA), 0.0f);
    engine.player->Close(&handleA);
    engine.player->Close(&handleB);
    EXPECT_EQ(handleA, 0);
    EXPECT_EQ(handleB, 0);
    // After both closes, handle 1 names no session.
    EXPECT_FALSE(engine.player->SetSessionValue(1, 1));
}

TEST(EngineMetadata, CloseEndsTheSessionBeforeItsLaterBlocks)
{
    TempDir folder;
    const std::string script = folder.File("script.json");
    // The second block is due 600000 ms (ten minutes) after the open, so it can only arrive if the
    // session outlives Close.
    WriteFile(script, R"({"sessions": [{"kind": "metadata", "blocks": [{"at": 0, "text": "now"},
                                                                        {"at": 600000, "text": "much later"}]}]})");
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    // Declared outside the engine's scope so it outlives the player and any callback during its
    // teardown.
    MetadataReceiver receiver;
    {
        Engine engine;
        int handle = 0;
        engine.Open(MetadataRecord(3), receiver, handle);
        ASSERT_NE(handle, 0);
        ASSERT_TRUE(receiver.WaitForBlocks(1));
        engine.player->Close(&handle);
        EXPECT_EQ(handle, 0);
        // A session the player still holds ends with the player.
        int open = 0;
        // The script's single session names no device, so device 4 matches as well; this session
        // is not closed before the player goes.
        engine.Open(MetadataRecord(4), receiver, open);
        ASSERT_NE(open, 0);
        ASSERT_TRUE(receiver.WaitForBlocks(2));
    }
    // Only the two "now" blocks: neither the closed session nor the one ended with the player
    // delivered its late block.
    EXPECT_EQ(receiver.Blocks().size(), 2u);
}

TEST(EngineMetadata, AMissingOrFaultyScriptRefusesTheSessionWithALogLine)
{
    TempDir folder;
    // One refusal case: a label (also used as the file's name), the script text, and a fragment
    // the log line must contain.
    struct Case {
        const char* what;
        const char* json;  // null: the variable names no file; "": names a missing file
        const char* logged;
    };
    const Case cases[] = {
        {"no variable", nullptr, "XA_ENGINE_SCRIPT names no file"},
        {"missing file", "", "cannot read"},
        {"not JSON", "{\"sessions\": [", "not JSON"},
        {"no sessions list", "{\"sessions\": {}}", "only \"sessions\", a list"},
        {"unknown top key", "{\"sessions\": [], \"extra\": 1}", "only \"sessions\", a list"},
        {"session without kind", "{\"sessions\": [{\"blocks\": []}]}", "session 0: must be an object with a \"kind\""},
        {"misspelt key", "{\"sessions\": [{\"kind\": \"metadata\", \"devce\": 3, \"blocks\": []}]}",
         "session 0: unknown key \"devce\""},
        {"no blocks", "{\"sessions\": [{\"kind\": \"metadata\"}]}", "\"blocks\" must be a list"},
        {"text and base64", "{\"sessions\": [{\"kind\": \"metadata\", \"blocks\": [{\"at\": 0, \"text\": \"a\", "
                            "\"base64\": \"YQ==\"}]}]}",
         "block 0: needs either \"text\" or \"base64\""},
        {"no bytes", "{\"sessions\": [{\"kind\": \"metadata\", \"blocks\": [{\"at\": 0}]}]}",
         "block 0: needs either"},
        {"empty text", "{\"sessions\": [{\"kind\": \"metadata\", \"blocks\": [{\"at\": 0, \"text\": \"\"}]}]}",
         "block 0: a block needs at least one byte"},
        {"bad base64", "{\"sessions\": [{\"kind\": \"metadata\", \"blocks\": [{\"at\": 0, \"base64\": \"%%\"}]}]}",
         "\"base64\" must be base64 text"},
        {"time backwards", "{\"sessions\": [{\"kind\": \"metadata\", \"blocks\": [{\"at\": 5, \"text\": \"a\"}, "
                           "{\"at\": 4, \"text\": \"b\"}]}]}",
         "block 1: \"at\" comes before the block before it"},
        {"negative time", "{\"sessions\": [{\"kind\": \"metadata\", \"blocks\": [{\"at\": -1, \"text\": \"a\"}]}]}",
         "\"at\" must be whole milliseconds"},
        {"fractional time", "{\"sessions\": [{\"kind\": \"metadata\", \"blocks\": [{\"at\": 1.5, \"text\": \"a\"}]}]}",
         "\"at\" must be whole milliseconds"},
        {"port as text", "{\"sessions\": [{\"kind\": \"metadata\", \"port\": \"5150\", \"blocks\": []}]}",
         "\"port\" must be a number"},
        {"fault in a later session", "{\"sessions\": [{\"kind\": \"metadata\", \"blocks\": []}, {\"kind\": "
                                     "\"metadata\", \"host\": 1, \"blocks\": []}]}",
         "session 1: \"host\" must be a text"},
        {"misspelt events key", "{\"sessions\": [{\"kind\": \"events\", \"outcome\": []}]}",
         "session 0: unknown key \"outcome\""},
        {"events outcome type", "{\"sessions\": [{\"kind\": \"events\", \"outcomes\": [{\"at\": 0, \"type\": 256}]}]}",
         "outcome 0: \"type\" must be a number from 0 to 255"},
        {"events record time", "{\"sessions\": [{\"kind\": \"events\", \"outcomes\": [{\"at\": 0, \"type\": 2, "
                               "\"records\": [{\"time\": \"-5\"}]}]}]}",
         "outcome 0 record 0: \"time\" must be a whole number or a text of digits"},
        {"events record key", "{\"sessions\": [{\"kind\": \"events\", \"outcomes\": [{\"at\": 0, \"type\": 2, "
                              "\"records\": [{\"txt1\": \"a\"}]}]}]}",
         "outcome 0 record 0: unknown key \"txt1\""},
        {"no match", "{\"sessions\": [{\"kind\": \"metadata\", \"device\": 9, \"blocks\": []}]}",
         "no metadata session for host 127.0.0.1 port 5150 device 7 path \"\""},
    };
    // One engine serves every case; each Open reads the script the variable names at that moment,
    // so each case gets its own log line.
    Engine engine;
    // Built after the engine, so it is destroyed first and the previous handler is back before the
    // engine goes.
    WarningCapture warnings;
    for (const auto& c : cases) {
        std::string file;
        // A null json leaves file empty; an empty json builds a path but writes nothing there, so
        // the named file is missing.
        if (c.json != nullptr) {
            file = folder.File(std::string(c.what) + ".json");
            if (*c.json != '\0')
                WriteFile(file, c.json);
        }
        ScopedEnv env("XA_ENGINE_SCRIPT", file);
        MetadataReceiver receiver;
        int handle = -1;
        // A refusal returns 0 and overwrites the −1 handle with 0.
        EXPECT_EQ(engine.Open(MetadataRecord(7), receiver, handle), 0) << c.what;
        EXPECT_EQ(handle, 0) << c.what;
        const auto lines = WarningCapture::Take();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        // rfind at position 0 tests that the line starts with the common prefix.
        EXPECT_EQ(lines[0].rfind("xaclientengine: live metadata session refused: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << c.what << ": " << lines[0];
        EXPECT_TRUE(receiver.Blocks().empty());
    }

    // The size cap: a script of exactly the cap is read (it answers no
    // session here); one byte more is refused, naming the file and the cap.
    for (const size_t size : {xaengine::kMaxEngineScriptBytes, xaengine::kMaxEngineScriptBytes + 1}) {
        std::string json = "{\"sessions\": []}";
        // Trailing spaces keep the JSON valid, so only the size differs between the two files.
        json.resize(size, ' ');
        const std::string file = folder.File("padded" + std::to_string(size) + ".json");
        WriteFile(file, json);
        ScopedEnv env("XA_ENGINE_SCRIPT", file);
        MetadataReceiver receiver;
        int handle = -1;
        EXPECT_EQ(engine.Open(MetadataRecord(7), receiver, handle), 0);
        const auto lines = WarningCapture::Take();
        ASSERT_EQ(lines.size(), 1u);
        // At the cap the file is read and the only complaint is that no session matches device 7.
        if (size == xaengine::kMaxEngineScriptBytes)
            EXPECT_NE(lines[0].find("no metadata session"), std::string::npos) << lines[0];
        else
            EXPECT_NE(lines[0].find(file + ": larger than 4 MiB, the most an engine script may hold"),
                      std::string::npos)
                << lines[0];
    }
}
}  // namespace engine_metadata_test
