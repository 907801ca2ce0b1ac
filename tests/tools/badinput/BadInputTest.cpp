// Every console tool met with bad input: a missing file, a folder, an empty
// or garbage file, an unknown option, a port out of range, a host that does
// not resolve, a port that refuses. Each must end by itself with a status
// from 1 to 127 (an abort or a crash reads 128 and above) and say what is
// wrong on standard error; xaagentctl may say it as its {"error": ...} line.
// A tool that fails writes no output file: it creates none, and one an
// earlier run left stays as it was. Many rows with an output fail before
// the tool opens it; the rows whose output may grow only so far (as on a
// full disk) fail while the tool writes it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/FfmpegOracle.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

// Only bounds the wait: a tool that hangs fails its row instead of the run.
constexpr int kRowTimeoutMs = 60000;

struct RunResult {
    int status = -1;  // exit status, 128 + signal, or -1 when it had to be killed
    std::string out;
    std::string err;
};

// The environment with `unset` names taken out and `set` entries
// ("NAME=value") put in.
std::vector<std::string> Environment(const std::vector<std::string>& unset, const std::vector<std::string>& set)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool drop = false;
        for (const std::string& gone : unset)
            drop = drop || name == gone;
        for (const std::string& over : set)
            drop = drop || name == over.substr(0, over.find('='));
        if (!drop)
            entries.push_back(text);
    }
    entries.insert(entries.end(), set.begin(), set.end());
    return entries;
}

// Runs the program in a process group of its own, standard input from
// `input` (/dev/null when empty), its output into files of `dir`. Whatever
// is left of the group when the program ends or runs out of time is killed,
// so that a program that restarts itself leaves nothing behind. With a
// `fileSizeLimit` no file it writes may grow beyond that many bytes: a write
// past it fails with EFBIG, as one on a full disk fails with ENOSPC.
RunResult RunTool(const std::vector<std::string>& argv, const std::string& input, const std::vector<std::string>& env,
              const xatest::TempDir& dir, rlim_t fileSizeLimit = 0)
{
    const std::string outPath = dir.File("run.out");
    const std::string errPath = dir.File("run.err");
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (fileSizeLimit != 0) {
            // Ignored, the signal stays ignored in the program and the
            // write fails instead of ending it.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
        }
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    RunResult result;
    if (pid < 0)
        return result;
    ::setpgid(pid, pid);
    // The leader is looked at without being reaped, so its group id cannot
    // be taken by another process before the group is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRowTimeoutMs);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            ended = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (ended)
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = xatest::ReadFile(outPath);
    result.err = xatest::ReadFile(errPath);
    return result;
}

bool HasText(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

bool HasErrorRecord(const std::string& out)
{
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("{\"error\":", 0) == 0)
            return true;
    return false;
}

struct Case {
    std::string name;
    std::vector<std::string> argv;  // argv[0]: the program's path
    std::string input;              // standard input, a file; empty: /dev/null
    std::vector<std::string> unset; // environment names to take out
    std::string output;             // the output file the row names, or empty
    rlim_t fileSizeLimit = 0;       // bytes a file the tool writes may hold; 0: no limit
    std::string says;               // what its standard error must hold, or empty
};

Case Row(std::string name, std::vector<std::string> argv, std::string input = {}, std::vector<std::string> unset = {})
{
    return Case{std::move(name), std::move(argv), std::move(input), std::move(unset), {}, 0, {}};
}

// A row whose tool would write `output` (the last argument unless given).
Case OutputRow(std::string name, std::vector<std::string> argv, std::string output = {})
{
    if (output.empty())
        output = argv.back();
    return Case{std::move(name), std::move(argv), {}, {}, std::move(output), 0, {}};
}

// A row whose tool begins to write `output` and fails on the way: no file
// it writes may grow beyond `limit` bytes. The message must say `says`, so
// that the row shows the write failed, not something before it.
Case FullDiskRow(std::string name, std::vector<std::string> argv, std::string output, rlim_t limit, std::string says)
{
    return Case{std::move(name), std::move(argv), {}, {}, std::move(output), limit, std::move(says)};
}

std::vector<std::string> Listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(BadInput, EveryToolSaysWhatIsWrongAndEndsWithItsStatus)
{
    xatest::TempDir dir;
    const std::string missing = dir.File("missing.h264");
    const std::string folder = dir.File("folder.h264");
    const std::string empty = dir.File("empty.h264");
    const std::string garbage = dir.File("garbage.h264");
    std::filesystem::create_directories(folder);
    xatest::WriteFile(empty, "");
    std::string noise;
    for (int i = 0; i < 1000; ++i)
        noise.push_back(static_cast<char>((i * 7919 + 13) % 251 + 1));
    xatest::WriteFile(garbage, noise);
    const std::string missingJson = dir.File("missing.json");
    const std::string folderJson = dir.File("folder.json");
    const std::string emptyJson = dir.File("empty.json");
    const std::string garbageJson = dir.File("garbage.json");
    std::filesystem::create_directories(folderJson);
    xatest::WriteFile(emptyJson, "");
    xatest::WriteFile(garbageJson, noise);
    // Outputs go into a folder of their own, so that whatever a failed run
    // leaves there (a temporary file too) shows.
    const std::filesystem::path outputs = dir.Path() / "outputs";
    const std::string out = (outputs / "out.bin").string();
    const std::string yuv = (outputs / "out.yuv").string();
    const std::string png = (outputs / "o.png").string();
    // An MP4 file under the name of a raw MPEG-4 stream: the stream reader
    // takes it for one and finds no picture in it.
    const std::string mp4 = dir.File("movie.m4v");
    ASSERT_EQ(xatest::MakeTestVideo("64x64", 2, "-c:v mpeg4 -f mp4", mp4), 0);
    const std::string home = dir.File("home");
    std::filesystem::create_directories(home);
    // Inputs the tools take whole: ten 64x64 pictures of H.264, three raw
    // I420 pictures of that size, an Mdx document without shapes and a
    // background whose 640x480 PNG takes some kilobytes (the messages of a
    // run take a few hundred bytes).
    const std::string h264 = dir.File("ten.h264");
    ASSERT_EQ(xatest::MakeTestVideo("64x64", 10, "-c:v libx264 -pix_fmt yuv420p -f h264", h264), 0);
    constexpr size_t kPicture = 64 * 64 * 3 / 2;
    const std::string i420 = dir.File("three.yuv");
    std::string pictures;
    while (pictures.size() < 3 * kPicture)
        pictures += noise;
    pictures.resize(3 * kPicture);
    xatest::WriteFile(i420, pictures);
    const std::string shapeless = dir.File("shapeless.json");
    xatest::WriteFile(shapeless, "{}");
    const std::string background = dir.File("background.png");
    ASSERT_EQ(xatest::MakeTestVideo("640x480", 1, "-c:v png -f image2", background), 0);

    // Nothing listens there for as long as the test runs: a connect is refused.
    xatest::ClosedPort closed;
    const std::string refused = std::to_string(closed.Port());
    const std::string unresolved = "nosuchhost.invalid";

    const std::string headerinfo = XA_TOOL_HEADERINFO;
    const std::string decodefile = XA_TOOL_DECODEFILE;
    const std::string dewarpfile = XA_TOOL_DEWARPFILE;
    const std::string overlaydraw = XA_TOOL_OVERLAYDRAW;
    const std::string xasoap = XA_TOOL_XASOAP;
    const std::string xaspclient = XA_TOOL_XASPCLIENT;
    const std::string xamxclient = XA_TOOL_XAMXCLIENT;
    const std::string xaagentctl = XA_TOOL_XAAGENTCTL;
    const std::string computeprobe = XA_TOOL_COMPUTEPROBE;
    const std::string station = XA_TOOL_QVT_MATRIX;

    // A well-formed request, so that the calls fail only at the connection.
    const RunResult np = RunTool({xasoap, "--np"}, "", Environment({}, {}), dir);
    ASSERT_EQ(np.status, 0) << np.err;
    const std::string request = dir.File("request.xml");
    xatest::WriteFile(request, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                               "xmlns:np=\"" + np.out.substr(0, np.out.find('\n')) + "\"><SOAP-ENV:Body>"
                               "<np:getPresentServerBasicStatus><sessionId>5</sessionId><serverId>12</serverId>"
                               "</np:getPresentServerBasicStatus></SOAP-ENV:Body></SOAP-ENV:Envelope>\n");

    const std::vector<std::string> dewarp{dewarpfile, "--lens", "imv", "--mount", "1", "--view-type", "1",
                                          "--size", "64x64"};
    auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::vector<std::string> overlay{overlaydraw, "--size", "64x64", "--out", png, "--mdx"};
    const std::vector<std::string> xasp{"--user", "admin", "--password", "admin", "emapversion"};
    const std::vector<std::string> login{"--user", "admin", "--password", "admin"};
    const std::vector<std::string> readStep{"--kind", "1", "--user", "admin", "--password", "admin", "--step", "1"};
    const std::vector<std::string> steps{xaagentctl, "steps", "--list", "post-login", "--user", "admin", "--password", "admin"};
    const std::vector<std::string> noDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    // A cache file that holds one entry, so that a read of another is a miss.
    const std::string cacheFolder = dir.File("cache");
    const std::vector<std::string> viewTree{"--user", "alice", "--typed", "ViewTree", "--id"};
    const RunResult put =
        RunTool(with({xaagentctl, "cache", "put", "--folder", cacheFolder}, with(viewTree, {"1", "--text", "hello"})),
                "", Environment({}, {}), dir);
    ASSERT_EQ(put.status, 0) << put.err;

    const std::vector<Case> cases{
        Row("headerinfo missing file", {headerinfo, missing}),
        Row("headerinfo folder", {headerinfo, folder}),
        Row("headerinfo folder with --codec", {headerinfo, "--codec", "h264", dir.Path().string()}),
        Row("headerinfo empty file", {headerinfo, empty}),
        Row("headerinfo garbage file", {headerinfo, garbage}),
        Row("headerinfo unknown option", {headerinfo, "--bogus", garbage}),
        Row("headerinfo unknown codec", {headerinfo, "--codec", "vp9", garbage}),

        Row("decodefile missing file", {decodefile, missing}),
        Row("decodefile folder", {decodefile, folder}),
        Row("decodefile empty file", {decodefile, empty}),
        Row("decodefile garbage file", {decodefile, garbage}),
        Row("decodefile unknown option", {decodefile, "--bogus", garbage}),
        OutputRow("decodefile empty file to a file", {decodefile, empty, yuv}),
        OutputRow("decodefile garbage file to a file", {decodefile, garbage, yuv}),
        OutputRow("decodefile MP4 file named as a stream to a file", {decodefile, mp4, yuv}),
        FullDiskRow("decodefile to a disk that fills after its first picture", {decodefile, h264, yuv}, yuv,
                    kPicture + 1000, "writing " + yuv + " failed"),

        OutputRow("dewarpfile missing file", with(dewarp, {missing, out})),
        OutputRow("dewarpfile folder", with(dewarp, {folder, out})),
        OutputRow("dewarpfile empty file", with(dewarp, {empty, out})),
        OutputRow("dewarpfile garbage file", with(dewarp, {garbage, out})),
        OutputRow("dewarpfile unknown option", with(dewarp, {"--bogus", garbage, out})),
        OutputRow("dewarpfile view type no lens has",
            {dewarpfile, "--lens", "generic", "--mount", "1", "--view-type", "5", "--size", "64x64", garbage, out}),
        OutputRow("dewarpfile mount out of range",
            {dewarpfile, "--lens", "generic", "--mount", "7", "--view-type", "1", "--size", "64x64", garbage, out}),
        FullDiskRow("dewarpfile to a disk that fills after its first picture", with(dewarp, {i420, out}), out,
                    kPicture + 1000, "File too large"),

        OutputRow("overlaydraw missing file", with(overlay, {missingJson}), png),
        OutputRow("overlaydraw folder", with(overlay, {folderJson}), png),
        OutputRow("overlaydraw empty file", with(overlay, {emptyJson}), png),
        OutputRow("overlaydraw garbage file", with(overlay, {garbageJson}), png),
        OutputRow("overlaydraw unknown option", with(overlay, {garbageJson, "--bogus", "1"}), png),
        FullDiskRow("overlaydraw to a disk that fills part way through the picture",
                    {overlaydraw, "--size", "640x480", "--background", background, "--mdx", shapeless, "--out", png},
                    png, 1024, "the picture cannot be written"),

        Row("xasoap read missing file", {xasoap, "read", "recording", missing}),
        Row("xasoap read folder", {xasoap, "read", "recording", folder}),
        Row("xasoap read empty file", {xasoap, "read", "recording", empty}),
        Row("xasoap read garbage file", {xasoap, "read", "recording", garbage}),
        Row("xasoap unknown option", {xasoap, "read", "recording", garbage, "--bogus"}),
        Row("xasoap call port out of range",
         {xasoap, "call", "basicrecording", "getPresentServerBasicStatus", request, "--endpoint",
          "http://127.0.0.1:70000/api/RPC"}),
        Row("xasoap call host that does not resolve",
         {xasoap, "call", "basicrecording", "getPresentServerBasicStatus", request, "--endpoint",
          "http://" + unresolved + ":80/api/RPC", "--timeout", "20"}),
        Row("xasoap call refused port",
         {xasoap, "call", "basicrecording", "getPresentServerBasicStatus", request, "--endpoint",
          "http://127.0.0.1:" + refused + "/api/RPC"}),
        OutputRow("xasoap call refused port with an attachment to save",
                  {xasoap, "call", "basicrecording", "getPresentServerBasicStatus", request, "--endpoint",
                   "http://127.0.0.1:" + refused + "/api/RPC", "--save-attachment", out}),

        Row("xaspclient unknown option", with({xaspclient, "--bogus"}, xasp)),
        Row("xaspclient port out of range", with({xaspclient, "-p", "70000"}, xasp)),
        Row("xaspclient host that does not resolve", with({xaspclient, "-h", unresolved}, xasp)),
        Row("xaspclient refused port", with({xaspclient, "-p", refused}, xasp)),
        OutputRow("xaspclient snapshot from a refused port",
                  with({xaspclient, "-p", refused}, with(login, {"snapshot", "deviceid=1", "file=" + png})), png),

        Row("xamxclient unknown option", {xamxclient, "--bogus", "PING"}),
        Row("xamxclient port out of range", {xamxclient, "-p", "70000", "PING"}),
        Row("xamxclient host that does not resolve", {xamxclient, "-h", unresolved, "PING"}),
        Row("xamxclient refused port", {xamxclient, "-p", refused, "PING"}),
        Row("xamxclient request from a folder", {xamxclient, "-p", refused, "-"}, folder),
        Row("xamxclient request from an empty file", {xamxclient, "-p", refused, "-"}, empty),

        Row("xaagentctl unknown command", {xaagentctl, "bogus"}),
        Row("xaagentctl unknown option", {xaagentctl, "time", "--bogus", "1"}),
        Row("xaagentctl audio-encode from a folder", {xaagentctl, "audio-encode", "--encoder", "0"}, folder),
        Row("xaagentctl xml from a folder", {xaagentctl, "xml", "launchers"}, folder),
        Row("xaagentctl xml from a garbage file", {xaagentctl, "xml", "launchers"}, garbage),
        Row("xaagentctl tree missing file",
         {xaagentctl, "tree", "--kind", "1", "--servers", missingJson, "--devices", missingJson}),
        Row("xaagentctl tree folder",
         {xaagentctl, "tree", "--kind", "1", "--servers", folderJson, "--devices", folderJson}),
        Row("xaagentctl tree empty file",
         {xaagentctl, "tree", "--kind", "1", "--servers", emptyJson, "--devices", emptyJson}),
        Row("xaagentctl tree garbage file",
         {xaagentctl, "tree", "--kind", "1", "--servers", garbageJson, "--devices", garbageJson}),
        Row("xaagentctl write missing file",
         with({xaagentctl, "write", "--what", "users", "--op", "add", "--input", missingJson, "--address",
               "127.0.0.1", "--port", refused},
              login)),
        Row("xaagentctl write folder",
         with({xaagentctl, "write", "--what", "users", "--op", "add", "--input", folderJson, "--address",
               "127.0.0.1", "--port", refused},
              login)),
        Row("xaagentctl write garbage file",
         with({xaagentctl, "write", "--what", "users", "--op", "add", "--input", garbageJson, "--address",
               "127.0.0.1", "--port", refused},
              login)),
        Row("xaagentctl read port out of range",
         with({xaagentctl, "read", "--address", "127.0.0.1", "--port", "70000"}, readStep)),
        Row("xaagentctl read host that does not resolve",
         with({xaagentctl, "read", "--address", unresolved, "--port", "80"}, readStep)),
        Row("xaagentctl read refused port",
         with({xaagentctl, "read", "--address", "127.0.0.1", "--port", refused}, readStep)),
        Row("xaagentctl steps refused port", with(steps, {"--address", "127.0.0.1", "--port", refused})),
        Row("xaagentctl steps host that does not resolve", with(steps, {"--address", unresolved, "--port", "80"})),
        Row("xaagentctl rpc port out of range",
         {xaagentctl, "rpc", "--endpoint", "http://127.0.0.1:70000", "--user", "admin", "--op", "beginCommit"}),
        Row("xaagentctl rpc host that does not resolve",
         {xaagentctl, "rpc", "--endpoint", "http://" + unresolved + ":80", "--user", "admin", "--op",
          "beginCommit"}),
        Row("xaagentctl rpc refused port",
         {xaagentctl, "rpc", "--endpoint", "http://127.0.0.1:" + refused, "--user", "admin", "--op",
          "beginCommit"}),
        Row("xaagentctl cache put where the folder is a regular file",
         with({xaagentctl, "cache", "put", "--folder", empty}, with(viewTree, {"1", "--text", "hello"}))),
        Row("xaagentctl cache get of an entry never put",
         with({xaagentctl, "cache", "get", "--folder", cacheFolder}, with(viewTree, {"5"}))),

        Row("ComputeProbe unknown option", {computeprobe, "--bogus"}),

        // The station runs here without any display: it must say so and end,
        // not start a window or restart itself without end. It passes over
        // switches it does not know, as it always has; without a display it
        // must end all the same.
        Row("QVT_Matrix no display", {station}, "", noDisplay),
        Row("QVT_Matrix unknown option", {station, "--bogus"}, "", noDisplay),
        Row("QVT_Matrix refused instance name", {station, "-instance", "../escape"}, "", noDisplay),
    };

    const std::vector<std::string> contained{
        "HOME=" + home,
        "XDG_DATA_HOME=" + home + "/data",
        "XDG_CONFIG_HOME=" + home + "/config",
        "XDG_CACHE_HOME=" + home + "/cache",
        "XA_DATA_DIR=" + home + "/xa-data",
        "XA_SETTINGS_DIR=" + home + "/xa-settings",
    };
    const std::string earlier = "what an earlier run wrote\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(std::filesystem::is_regular_file(c.argv[0])) << c.argv[0];
        // A row with an output runs twice: with no output file, and with
        // the one an earlier run left.
        const int runs = c.output.empty() ? 1 : 2;
        for (int round = 0; round < runs; ++round) {
            const bool hadOutput = round == 1;
            SCOPED_TRACE(hadOutput ? "an earlier output exists" : "no output exists");
            if (!c.output.empty()) {
                std::filesystem::remove_all(outputs);
                std::filesystem::create_directories(outputs);
                if (hadOutput)
                    xatest::WriteFile(c.output, earlier);
            }
            const RunResult run = RunTool(c.argv, c.input, Environment(c.unset, contained), dir, c.fileSizeLimit);
            const bool isAgentCtl = c.argv[0] == xaagentctl;
            const std::string shown = "status " + std::to_string(run.status) + "\nstdout:\n"
                                      + run.out.substr(0, 2000) + "\nstderr:\n" + run.err.substr(0, 2000);
            EXPECT_NE(run.status, -1) << "did not end within " << kRowTimeoutMs << " ms\n" << shown;
            EXPECT_GE(run.status, 1) << shown;
            EXPECT_LE(run.status, 127) << shown;
            EXPECT_TRUE(HasText(run.err) || (isAgentCtl && HasErrorRecord(run.out))) << "no message\n" << shown;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << shown;
            if (c.output.empty())
                continue;
            const std::vector<std::string> before =
                hadOutput ? std::vector<std::string>{std::filesystem::path(c.output).filename().string()}
                          : std::vector<std::string>{};
            EXPECT_EQ(Listing(outputs), before) << shown;
            if (hadOutput) {
                EXPECT_EQ(xatest::ReadFile(c.output), earlier) << shown;
            }
        }
    }
}

} // namespace
