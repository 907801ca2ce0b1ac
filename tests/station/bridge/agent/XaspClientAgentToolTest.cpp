// xaspclient --agent as a program: it logs in through the agent facade and
// the real agent library (the engine stand-in scripted through its script
// file, as a separate process needs), lists the cameras and their profiles,
// and writes a camera's live pictures, each equal to ffmpeg's decoding of the
// served stream; it finds point-of-sale sources and their records. The
// password never appears in its output.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/FileDateTime.h"
#include "tests/agent/support/EngineMedia.h"
#include "tests/station/bridge/agent/AgentInstallation.h"
#include "tests/station/bridge/agent/FakeAgentSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"
#include "tools/streampack/AccessUnitReader.h"

using namespace xatest;

namespace {

struct ToolRun {
    std::vector<std::string> lines;
    int status = -1;

    // The agent library's own debug lines end without a line feed, so a
    // tool line may follow one on the same line of the merged output.
    bool Has(const std::string& line) const
    {
        for (const std::string& seen : lines)
            if (seen.size() >= line.size() && seen.compare(seen.size() - line.size(), line.size(), line) == 0)
                return true;
        return false;
    }
    // Every line, for a failure's message.
    std::string Text() const
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
};

ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& password)
{
    std::vector<std::string> argv = {XA_XASPCLIENT};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ToolRun run;
    ChildProcess tool;
    if (!tool.Start(argv, true))
        return run;
    tool.WriteLine(password);
    std::string line;
    while (tool.ReadLine(line, 60000))
        run.lines.push_back(line);
    run.status = tool.Finish(10000);
    return run;
}

// The engine stand-in's script for the tool's process: the management
// server's event session logs in, and with `recording` also the recording
// server's (the installation must have ScriptRecordingSession'd), so the
// library passes that server's requests on.
void WriteEngineScript(AgentInstallation& installation, const std::string& file, bool recording)
{
    std::ofstream script(file);
    script << R"({"sessions": [{"kind": "eventsession", "host": ")" << installation.ManagementHost()
           << R"(", "port": )" << installation.ManagementPort()
           << R"(, "login": "0x10001000", "properties": {"0x10001": 7, "0x10002": "3.2.0.2"}})";
    if (recording)
        script << R"(, {"kind": "eventsession", "host": ")" << installation.RecordingHost()
               << R"(", "port": )" << installation.RecordingPort() << R"(, "login": "0x10001000"})";
    script << "]}";
}

// The tool's arguments for one operation through the real library against
// the installation's management server, as "admin" (the password comes on
// standard input).
std::vector<std::string> AgentCommand(const AgentInstallation& installation, const std::vector<std::string>& operation)
{
    std::vector<std::string> arguments = {"--agent", "--library", XA_AGENT_LIBRARY, "-h", installation.ManagementHost(),
                                          "-p", std::to_string(installation.ManagementPort()), "--user", "admin",
                                          "--password", "-"};
    arguments.insert(arguments.end(), operation.begin(), operation.end());
    return arguments;
}

// The requests of one operation the recording server has served.
std::vector<std::string> CallsOf(AgentInstallation& installation, const std::string& operation)
{
    std::vector<std::string> found;
    for (const auto& call : installation.Recording().Calls())
        if (call.operation == operation)
            found.push_back(call.request);
    return found;
}

} // namespace

TEST(XaspClientAgentTool, ListsCamerasProfilesAndWritesLivePictures)
{
    AgentInstallation installation;
    ASSERT_TRUE(installation.IsListening());
    installation.ScriptRecordingSession();
    TempDir dir;
    const std::string script = dir.File("engine.json");
    WriteEngineScript(installation, script, true);
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    auto with = [&](const std::vector<std::string>& operation) { return AgentCommand(installation, operation); };

    const ToolRun login = RunTool(with({"login"}), "admin");
    EXPECT_EQ(login.status, 0);
    EXPECT_TRUE(login.Has("Server-Type: Vorun/Brannic"));
    EXPECT_TRUE(login.Has("Code-Page: 65001"));
    EXPECT_TRUE(login.Has("Camera-Count: 2"));

    const ToolRun cameras = RunTool(with({"cameras"}), "admin");
    EXPECT_EQ(cameras.status, 0);
    const std::string key = installation.ManagementHost() + ":" + std::to_string(installation.ManagementPort());
    EXPECT_TRUE(cameras.Has("Camera-ID_0: " + key + ";5;13;") || cameras.Has("Camera-ID_1: " + key + ";5;13;"));
    EXPECT_TRUE(cameras.Has("Camera-Name_0: door") || cameras.Has("Camera-Name_1: door"));

    const ToolRun profiles = RunTool(with({"profiles", "camera=5:13"}), "admin");
    EXPECT_EQ(profiles.status, 0);
    EXPECT_TRUE(profiles.Has("Profile-Count_0: 3\r"));
    EXPECT_TRUE(profiles.Has("Profile-Name_0_2: Stream 3\r"));
    const ToolRun unknown = RunTool(with({"profiles", "camera=5:99"}), "admin");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.Has("Result: 0"));
    // The first camera has a PTZ head, the second none.
    const ToolRun ptz = RunTool(with({"ptz", "camera=5:13", "word=PresetGo 2"}), "admin");
    EXPECT_EQ(ptz.status, 0);
    EXPECT_TRUE(ptz.Has("Result: 1"));
    // The tool ends after the command went out.
    const std::vector<std::string> commands = CallsOf(installation, "ptzControl");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_NE(commands[0].find("<presetNo>2</presetNo>"), std::string::npos) << commands[0];
    EXPECT_EQ(RunTool(with({"ptz", "camera=5:14", "word=Home"}), "admin").status, 1);

    // The library re-addresses the server's cameras until it reports the
    // server connected, the last time when it confirmed the server's
    // address; a live session open then starts over. The tool opens its
    // stream after that: one PLAY, after the address check.
    const int earlierChecks = static_cast<int>(CallsOf(installation, "AddressConfirm").size());
    std::atomic<int> checksBeforePlay{-1};
    installation.Xasp().SetRequestObserver([&](const XaspRecordedRequest& request) {
        if (request.method == "PLAY")
            checksBeforePlay = static_cast<int>(CallsOf(installation, "AddressConfirm").size()) - earlierChecks;
    });
    const std::vector<std::string>& expected = installation.Media().md5s;
    const std::string out = dir.File("live.yuv");
    const ToolRun live = RunTool(
        with({"live", "camera=5:13", "uri=live_Minimum", "--frames", std::to_string(expected.size()), "--out", out}),
        "admin");
    installation.Xasp().SetRequestObserver(nullptr);
    EXPECT_EQ(live.status, 0) << live.Text();
    EXPECT_TRUE(live.Has("Width: 176")) << live.Text();
    EXPECT_TRUE(live.Has("Height: 144")) << live.Text();
    EXPECT_EQ(installation.Xasp().Requests("PLAY").size(), 1u) << live.Text();
    EXPECT_GT(checksBeforePlay.load(), 0) << live.Text();
    std::ifstream file(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t frameSize = 176 * 144 * 3 / 2;
    ASSERT_EQ(bytes.size(), frameSize * expected.size()) << live.Text();
    std::vector<std::string> md5s;
    for (size_t offset = 0; offset < bytes.size(); offset += frameSize)
        md5s.push_back(xastream::Md5Hex(reinterpret_cast<const uint8_t*>(bytes.data()) + offset, frameSize));
    EXPECT_EQ(md5s, expected) << live.Text();
}

// An output is set only when the user's role holds the output rights: the
// tool's session reaches the recording server (its own engine script lets
// both event sessions log in), and the tool ends only after the server
// answered the relay request it sent.
TEST(XaspClientAgentTool, SetsAnOutputOnlyWithTheOutputRights)
{
    AgentInstallation installation;
    ASSERT_TRUE(installation.IsListening());
    installation.ScriptRecordingSession();
    TempDir dir;
    const std::string script = dir.File("engine.json");
    WriteEngineScript(installation, script, true);
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    auto output = [&](const std::string& state) {
        return RunTool(AgentCommand(installation, {"output", "device=5:16", "state=" + state}), "admin");
    };
    auto relayCalls = [&] { return CallsOf(installation, "outputRelayControl"); };

    // The role is read at each login: first without the rights.
    installation.ScriptOutputRights(false);
    const ToolRun refused = output("on");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.Has("Result: 0"));
    EXPECT_TRUE(relayCalls().empty());

    installation.ScriptOutputRights(true);
    const ToolRun set = output("on");
    EXPECT_EQ(set.status, 0);
    EXPECT_TRUE(set.Has("Output-Switched: 1"));
    EXPECT_TRUE(set.Has("Result: 1"));
    const std::vector<std::string> calls = relayCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("<outputRelayId server=\"5\" device=\"16\""), std::string::npos) << calls[0];
    EXPECT_NE(calls[0].find("<turnOn>true</turnOn>"), std::string::npos) << calls[0];
}

// The tool's standard output is its report alone; the agent library's texts
// (written to the process's standard output, without line ends) go to
// standard error, each on a line of its own.
TEST(XaspClientAgentTool, StandardOutputHoldsOnlyTheReport)
{
    AgentInstallation installation;
    ASSERT_TRUE(installation.IsListening());
    installation.ScriptRecordingSession();
    TempDir dir;
    const std::string script = dir.File("engine.json");
    WriteEngineScript(installation, script, true);
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    ProbePorts ports;
    struct Case {
        std::vector<std::string> arguments;
        std::string lastLine;
        std::string libraryText; // on standard error
    };
    const std::vector<Case> cases = {
        {AgentCommand(installation, {"login"}), "Result: 1", "Login. sHostAddress:"},
        {AgentCommand(installation, {"cameras"}), "Result: 1", "Login. sHostAddress:"},
        {{"--agent", "--library", XA_AGENT_LIBRARY, "-t", "3000", "-p", std::to_string(ports.refused), "--user",
          "admin", "--password", "-", "login"},
         "Result: 0", ""},
    };
    const std::regex reportLine(R"(^[A-Za-z][A-Za-z0-9_-]*: .*$)");
    for (const Case& c : cases) {
        std::string command = "printf 'admin\\n' | " + ShellQuote(XA_XASPCLIENT);
        for (const std::string& argument : c.arguments)
            command += " " + ShellQuote(argument);
        std::string out;
        const std::string errFile = dir.File("stderr.txt");
        RunCommand(command + " 2>" + ShellQuote(errFile), &out);
        const std::string err = ReadFile(errFile);
        SCOPED_TRACE(c.arguments.back() + "\nstdout:\n" + out + "\nstderr:\n" + err);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), '\n');
        std::istringstream lines(out);
        std::string line;
        std::string last;
        while (std::getline(lines, line)) {
            EXPECT_TRUE(std::regex_match(line, reportLine)) << line;
            last = line;
        }
        EXPECT_EQ(last, c.lastLine);
        if (!c.libraryText.empty()) {
            EXPECT_EQ(out.find(c.libraryText), std::string::npos);
            EXPECT_NE(err.find(c.libraryText), std::string::npos);
        }
        // The memory logger's text, when it came in time, is a line of its
        // own on standard error.
        EXPECT_EQ(out.find("Memory usage"), std::string::npos);
        const size_t memory = err.find("Memory usage: ");
        if (memory != std::string::npos) {
            EXPECT_TRUE(memory == 0 || err[memory - 1] == '\n');
            EXPECT_EQ(err.find(" bytes).\n", memory), err.find(" bytes).", memory));
        }
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.back(), '\n');
    }
}

TEST(XaspClientAgentTool, FailuresAndBadInputAnswerTheirExitStatus)
{
    ProbePorts ports;
    const std::string password = "pw-that-stays-out-of-logs";
    auto run = [&](int port, std::vector<std::string> operation) {
        std::vector<std::string> arguments = {"--agent", "--library", XA_FAKE_AGENT_LIBRARY, "-t", "2000", "-p",
                                              std::to_string(port), "--user", "admin", "--password", "-"};
        arguments.insert(arguments.end(), operation.begin(), operation.end());
        return RunTool(arguments, password);
    };
    struct Case {
        int port;
        std::vector<std::string> operation;
        int status;
    };
    const std::vector<Case> cases = {
        {ports.open, {"login"}, 0},
        {ports.refused, {"login"}, 2},
        {ports.open, {"live", "camera=1:2", "uri=x_High", "--frames", "1", "--out", "/nonexistent/x.yuv"}, 1},
        {ports.open, {"live", "camera=1:2", "uri=x_High", "--frames", "1"}, 64},
        {ports.open, {"profiles", "camera=1"}, 64},
        {ports.open, {"profiles", "camera=-1:2"}, 64},
        {ports.open, {"snapshot"}, 64},
        // PTZ, outputs and point-of-sale: nothing there to drive or find.
        {ports.open, {"ptz", "camera=1:2", "word=PanLeft"}, 1},
        {ports.open, {"ptz", "camera=1:2"}, 64},
        {ports.open, {"output", "device=1:2", "state=on"}, 1},
        {ports.open, {"output", "device=1:2", "state=maybe"}, 64},
        {ports.open, {"possources", "camera=1:2"}, 1},
        {ports.open, {"posquery", "source=1:2", "from=2024-03-07T09:00:00", "to=2024-03-07T10:00:00"}, 1},
        {ports.open, {"posquery", "source=1:2", "from=yesterday", "to=2024-03-07T10:00:00"}, 1},
        {ports.open, {"posquery", "source=1:2"}, 64},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(c.port, c.operation);
        EXPECT_EQ(result.status, c.status) << c.operation[0];
        for (const std::string& line : result.lines)
            EXPECT_EQ(line.find(password), std::string::npos) << line;
    }
}

TEST(XaspClientAgentTool, WritesRecordedPacketsEqualToFfmpeg)
{
    // The served stream is a recording from this Unix time on; the engine
    // stand-in's playback player decodes it, so every packet's picture is an
    // I420 picture equal to ffmpeg's decoding, in order from the first.
    constexpr int64_t kRecordingStart = 1700000000;
    AgentInstallation installation(kRecordingStart);
    ASSERT_TRUE(installation.IsListening());
    TempDir dir;
    const std::string script = dir.File("engine.json");
    WriteEngineScript(installation, script, false);
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    const std::vector<std::string>& expected = installation.Media().md5s;
    const std::string out = dir.File("packets.bin");
    const ToolRun playback = RunTool(
        AgentCommand(installation, {"playback", "camera=5:13", "start=" + std::to_string(kRecordingStart),
                                    "end=" + std::to_string(kRecordingStart + 600), "--frames",
                                    std::to_string(expected.size()), "--out", out}),
        "admin");
    EXPECT_EQ(playback.status, 0);
    EXPECT_TRUE(playback.Has("Packets: " + std::to_string(expected.size())));
    const std::vector<std::string> lines = RunPythonLines(ReadFile(XA_PLAYBACK_PACKETS), {out});
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(" audio=0 "), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].find(" md5=") + 5), expected[i]) << i;
    }
}

TEST(XaspClientAgentTool, FindsPointOfSaleSourcesAndTheirRecords)
{
    // The metadata server's searches answer two records of the span and one
    // after it, in the server's time (the management server's zone is
    // UTC+1:30).
    AgentInstallation installation(SharedTestMedia("h264"), HeldMediaOptions(SharedTestMedia("h264"), true), true);
    ASSERT_TRUE(installation.IsListening());
    CFileDateTime from(0);
    from.SetDateTime(2024, 3, 7, 9, 0, 0);
    const int64_t serverFrom = from.GetTicks() - int64_t{AgentInstallation::kTimeZoneMinutes} * 600000000;
    auto record = [&](int seconds, const std::string& text) {
        return R"({"time": ")" + std::to_string(serverFrom + seconds * int64_t{10000000}) + R"(", "value": )" +
               std::to_string(text.size() - std::count(text.begin(), text.end(), '\\')) + R"(, "text": ")" + text +
               R"(", "server": 6, "device": 19})";
    };
    TempDir dir;
    const std::string script = dir.File("engine.json");
    std::ofstream(script) << R"({"sessions": [{"kind": "eventsession", "host": ")" << installation.ManagementHost()
                          << R"(", "port": )" << installation.ManagementPort()
                          << R"(, "login": "0x10001000", "properties": {"0x10001": 7, "0x10002": "3.2.0.2"}},)"
                          << R"({"kind": "metadataquery", "host": ")" << installation.MetadataHost()
                          << R"(", "port": )" << installation.MetadataPort() << R"(, "queryKind": 1, "records": [)"
                          << record(5, "SALE 1\\nTOTAL 4.50") << ", " << record(600, "VOID") << ", "
                          << record(3600 + 60, "AFTER") << "]}]}";
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    auto with = [&](const std::vector<std::string>& operation) { return AgentCommand(installation, operation); };
    const std::string key = installation.ManagementHost() + ":" + std::to_string(installation.ManagementPort());

    const ToolRun sources = RunTool(with({"possources", "camera=5:13"}), "admin");
    EXPECT_EQ(sources.status, 0);
    EXPECT_TRUE(sources.Has("Source-Count: 1"));
    EXPECT_TRUE(sources.Has("Source-ID_0: " + key + ";6;19;"));
    EXPECT_TRUE(sources.Has("Source-Name_0: metadata-till"));
    EXPECT_TRUE(sources.Has("Result: 1"));
    // The second camera's source is one the role does not show.
    const ToolRun none = RunTool(with({"possources", "camera=5:14"}), "admin");
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.Has("Source-Count: 0"));

    const ToolRun query =
        RunTool(with({"posquery", "source=6:19", "from=2024-03-07T09:00:00", "to=2024-03-07T10:00:00"}), "admin");
    EXPECT_EQ(query.status, 0);
    EXPECT_TRUE(query.Has("Record-Count: 2"));
    EXPECT_TRUE(query.Has("Overflow: 0"));
    EXPECT_TRUE(query.Has("Time_0: 2024/03/07 09:00:05"));
    EXPECT_TRUE(query.Has("Camera_0: 19"));
    EXPECT_TRUE(query.Has("Text_0: SALE 1\r"));
    EXPECT_TRUE(query.Has("TOTAL 4.50\r"));
    EXPECT_TRUE(query.Has("Time_1: 2024/03/07 09:10:00"));
    EXPECT_TRUE(query.Has("Result: 1"));
    // A source no metadata server owns.
    const ToolRun unowned =
        RunTool(with({"posquery", "source=5:13", "from=2024-03-07T09:00:00", "to=2024-03-07T10:00:00"}), "admin");
    EXPECT_EQ(unowned.status, 1);
    EXPECT_TRUE(unowned.Has("Record-Count: 0"));
}

// A live or playback run that fails writes no output file: it creates none,
// and one an earlier run left stays as it was.
TEST(XaspClientAgentTool, AFailedRunLeavesNoOutputFile)
{
    AgentInstallation installation;
    ASSERT_TRUE(installation.IsListening());
    installation.ScriptRecordingSession();
    TempDir dir;
    const std::string script = dir.File("engine.json");
    WriteEngineScript(installation, script, true);
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    const std::filesystem::path outputs = dir.Path() / "outputs";
    const std::string out = (outputs / "pictures.bin").string();
    const std::string earlier = "what an earlier run wrote\n";
    struct Case {
        std::string name;
        std::vector<std::string> operation;
    };
    const std::vector<Case> cases = {
        {"live of a camera the server does not have",
         {"live", "camera=5:99", "uri=live_Minimum", "--frames", "2", "--out", out}},
        {"playback of a camera the server does not have",
         {"playback", "camera=5:99", "start=1000", "end=2000", "--frames", "2", "--out", out}},
    };
    for (const Case& c : cases) {
        for (const bool hadOutput : {false, true}) {
            SCOPED_TRACE(c.name + (hadOutput ? ", an earlier output exists" : ", no output exists"));
            std::filesystem::remove_all(outputs);
            std::filesystem::create_directories(outputs);
            if (hadOutput)
                WriteFile(out, earlier);
            const ToolRun run = RunTool(AgentCommand(installation, c.operation), "admin");
            EXPECT_EQ(run.status, 1);
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(outputs))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, hadOutput ? std::vector<std::string>{"pictures.bin"} : std::vector<std::string>{});
            if (hadOutput) {
                EXPECT_EQ(ReadFile(out), earlier);
            }
        }
    }
}
