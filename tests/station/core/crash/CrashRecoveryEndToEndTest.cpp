// The crash handler and the memory watchdog end to end: crash_host stands in
// for the station, crashes for real, and every copy of it that the handler
// or the watchdog starts records its arguments and what it showed. This
// test process is a child subreaper, so those copies become its children
// and are waited for rather than raced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The opening the handler writes to standard error before either "Saved dump file to" or "Failed
// to create dump file".
constexpr const char* kCrashedText = "System encountered a problem and needed to close.\n\n";
// Upper bound for waiting on the host and on each copy it leaves behind.
constexpr int kDeadlineMs = 60000;

// What one process recorded, split into its arguments and its other lines.
struct Copy {
    Lines arguments;
    Lines events;  // everything else it recorded
};

// status stays -1 unless the host was waited for. first holds the record of the process forked
// here, whose log file is named after its pid.
struct HostResult {
    int status = -1;
    Copy first;
    std::vector<Copy> started;  // copies started by the handler or the watchdog
    std::string errors;         // standard error of all copies
    Lines dumps;                // paths of the dump files found
};

// Reads a record file: "arg: " lines, then one event a line (line breaks
// inside an event are written as "\n").
Copy ReadRecord(const std::string& path)
{
    Copy copy;
    std::istringstream in(xatest::ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            // A backslash followed by n becomes a newline again, so multi-line texts such as
            // kCountdownDone compare as one event.
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
                text += '\n';
                ++i;
            } else {
                text += line[i];
            }
        }
        // rfind at position 0 is a prefix test; substr(5) drops "arg: ".
        if (text.rfind("arg: ", 0) == 0)
            copy.arguments.push_back(text.substr(5));
        else
            copy.events.push_back(text);
    }
    return copy;
}

bool WaitForProcess(pid_t pid, int& status)
{
    // Polls with WNOHANG every 5 ms, so a hung host ends the run at the deadline instead of
    // blocking it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // Past the deadline the host has been killed and reaped, so it leaves no zombie, and the
    // caller sees false.
    return false;
}

// Waits until every process this one adopted has ended.
bool ReapAdopted()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // waitpid(-1) reaps any child. A positive pid loops at once to reap the next, zero means
        // children still run, and ECHILD means none is left.
        const pid_t done = ::waitpid(-1, nullptr, WNOHANG);
        if (done < 0 && errno == ECHILD)
            return true;
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class CrashRig {
public:
    // Becoming a child subreaper before any fork means copies the host starts, and that outlive
    // it, become children of this process, so ReapAdopted can wait for them.
    CrashRig()
    {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        // The data folder, the user data folder and the record folder, which the host is pointed
        // at through its environment.
        fs::create_directories(Data());
        fs::create_directories(Xdg());
        fs::create_directories(Records());
    }

    std::string Data() const { return m_dir.File("data"); }
    std::string Xdg() const { return m_dir.File("xdg"); }
    std::string Records() const { return m_dir.File("records"); }
    std::string File(const std::string& name) const { return m_dir.File(name); }

    // Variables applied last, so they override anything Environment sets.
    std::map<std::string, std::string> env;
    // The binary Run starts; a test may point it at a copy.
    std::string program = XA_CRASH_HOST;

    // Runs the host with the station switches; `interact` gets its standard
    // input and output while it runs (both closed when not given).
    HostResult Run(const Lines& switches, const std::function<void(int in, int out)>& interact = {})
    {
        // Pipes are made only when interact is given. O_CLOEXEC keeps the original pipe ends out
        // of the host, while dup2 onto 0 and 1 gives it copies without that flag. Closing the
        // test's ends is therefore enough for each side to see end of file.
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        if (interact) {
            EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
            EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        }
        const std::string errorsPath = File("errors.txt");
        // argv and envp point into these strings, which live through the fork; the child works on
        // its own copy of them.
        std::vector<std::string> arguments{program};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = Environment();
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        const pid_t pid = ::fork();
        // Only the child takes this branch. If execve fails it leaves with 127 through _exit,
        // which skips the exit handlers inherited from the test process.
        if (pid == 0) {
            // Standard input is /dev/null or the pipe, standard output is the pipe or the errors
            // file, and standard error is always the errors file opened for appending. Every copy
            // that inherits it therefore adds to the one file.
            const int nullFd = ::open("/dev/null", O_RDWR);
            const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(interact ? in[0] : nullFd, 0);
            ::dup2(interact ? out[1] : errors, 1);
            ::dup2(errors, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        // The parent closes the child's pipe ends before interact runs, so reads in interact end
        // if the host exits.
        if (interact) {
            ::close(in[0]);
            ::close(out[1]);
            interact(in[1], out[0]);
            ::close(in[1]);
            ::close(out[0]);
        }
        HostResult result;
        // The host is waited for first, then every copy it left, and only then are the records
        // read, so none is still being written.
        EXPECT_TRUE(WaitForProcess(pid, result.status)) << "the host did not end";
        EXPECT_TRUE(ReapAdopted()) << "a started copy did not end";
        Collect(pid, result);
        return result;
    }

private:
    // Takes this process's environment minus every XA_ variable, so the outer shell cannot steer
    // the host. It then sets the rig's folders, the offscreen Qt platform and a fixed time zone;
    // the map keeps one value per name.
    std::vector<std::string> Environment() const
    {
        std::map<std::string, std::string> values;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            const auto equals = text.find('=');
            if (equals != std::string::npos && text.rfind("XA_", 0) != 0)
                values[text.substr(0, equals)] = text.substr(equals + 1);
        }
        values["XA_DATA_DIR"] = Data();
        values["XDG_DATA_HOME"] = Xdg();
        values["XA_CRASHHOST_RECORD"] = Records();
        values["QT_QPA_PLATFORM"] = "offscreen";
        values["TZ"] = "Asia/Kolkata";  // +05:30: the dump name must carry local time
        for (const auto& [name, value] : env)
            values[name] = value;
        std::vector<std::string> list;
        for (const auto& [name, value] : values)
            list.push_back(name + "=" + value);
        return list;
    }

    void Collect(pid_t first, HostResult& result) const
    {
        // Each process writes <pid>.log. The log whose stem is the forked pid is the first copy,
        // and every other log is a started copy.
        for (const auto& entry : fs::directory_iterator(Records())) {
            if (entry.path().extension() != ".log")
                continue;  // the crash tokens of XA_CRASHHOST_CRASHES
            Copy copy = ReadRecord(entry.path().string());
            if (entry.path().stem() == std::to_string(first))
                result.first = std::move(copy);
            else
                result.started.push_back(std::move(copy));
        }
        result.errors = xatest::ReadFile(File("errors.txt"));
        // Dumps are searched for under both the data folder and the user data folder, at any
        // depth.
        for (const std::string& root : {Data(), Xdg()}) {
            for (const auto& entry : fs::recursive_directory_iterator(root)) {
                if (entry.is_regular_file() && entry.path().extension() == ".dmp")
                    result.dumps.push_back(entry.path().string());
            }
        }
    }

    xatest::TempDir m_dir;
};

bool Contains(const Lines& lines, const std::string& wanted)
{
    for (const std::string& line : lines) {
        if (line == wanted)
            return true;
    }
    return false;
}

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    // Searching again from one past each match counts overlapping matches: "aaa" holds "aa" twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Formats a time like the dump name stamp: local YYYYMMDDhhmmss, then .mmm. At fixed width these
// strings sort in the same order as the times.
std::string LocalStamp(std::chrono::system_clock::time_point when)
{
    const time_t seconds = std::chrono::system_clock::to_time_t(when);
    tm local{};
    ::localtime_r(&seconds, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    char date[32];
    std::strftime(date, sizeof date, "%Y%m%d%H%M%S", &local);
    char text[40];
    std::snprintf(text, sizeof text, "%s.%03d", date, static_cast<int>(ms));
    return text;
}

// True only for a normal exit with that code, not for death by a signal. After a dump the
// handler's end shows as exit code 128 plus the signal.
bool ExitedWith(int status, int code)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// The event a copy records when its countdown runs to zero: the remaining seconds, then the dialog
// text.
const std::string kCountdownDone = "countdown closed: 0 | System encountered a problem.\nRecovery procedure has "
                                   "started.\nQVT Zadaza will restart in 0 seconds.\nPress Skip to restart QVT "
                                   "Zadaza immediately or press Cancel to stop restart.";

TEST(CrashRecoveryEndToEnd, CrashWritesTheDumpAndRestartsTheSameInstance)
{
    struct Case {
        Lines switches;
        Lines successor;
    };
    // The successor gets --Restart and --RsDump ahead of the crashed copy's switches; an empty
    // instance name is dropped altogether.
    const Case cases[] = {
        {{"-monitor", "2"}, {"--Restart", "--RsDump", "-monitor", "2"}},
        {{"-instance", "Lobby Hall"}, {"--Restart", "--RsDump", "-instance", "Lobby Hall"}},
        {{}, {"--Restart", "--RsDump"}},
        {{"-instance", ""}, {"--Restart", "--RsDump"}},
    };
    ::setenv("TZ", "Asia/Kolkata", 1);
    ::tzset();
    // This process uses the host's time zone, so LocalStamp here and the dump name there read the
    // clock alike.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.switches));
        CrashRig rig;
        rig.env = {{"XA_TEST_SETTINGS", "EnableDumpTest=1"}, {"XA_CRASHHOST_ACTION", "dump-test"}};
        // The dump's stamp must fall between this reading and the one after the run.
        const std::string before = LocalStamp(std::chrono::system_clock::now());
        const HostResult result = rig.Run(c.switches);
        const std::string after = LocalStamp(std::chrono::system_clock::now());

        EXPECT_TRUE(ExitedWith(result.status, 128 + SIGSEGV)) << result.status;
        EXPECT_EQ(result.first.arguments, c.switches);
        ASSERT_EQ(result.dumps.size(), 1u) << result.errors;
        const std::string name = fs::path(result.dumps[0]).filename().string();
        EXPECT_EQ(fs::path(result.dumps[0]).parent_path(), fs::path(rig.Data()) / "dump");
        std::smatch match;
        // Two underscores follow the version because no XaIPCamX library lies beside the host.
        ASSERT_TRUE(std::regex_match(name, match, std::regex(R"(Tilewall_2\.0\.0\.35__(\d{14}\.\d{3})\.dmp)")))
            << name;
        EXPECT_LE(before, match[1].str());
        EXPECT_LE(match[1].str(), after);
        // The dump is readable and writable by its owner only.
        EXPECT_EQ(fs::status(result.dumps[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        const std::string report = xatest::ReadFile(result.dumps[0]);
        EXPECT_NE(report.find("Signal: 11 SIGSEGV, code 1"), std::string::npos) << report;
        EXPECT_NE(report.find("Program version: 2.0.0.35\n"), std::string::npos);
        EXPECT_NE(report.find("\nBacktrace:\n"), std::string::npos);
        EXPECT_NE(report.find("crash_host"), std::string::npos);
        EXPECT_NE(result.errors.find(std::string(kCrashedText) + "Saved dump file to '" + result.dumps[0] + "'"),
                  std::string::npos)
            << result.errors;

        // Exactly one successor, whose record shows its countdown running to zero and the station
        // then continuing.
        ASSERT_EQ(result.started.size(), 1u) << result.errors;
        const Copy& successor = result.started[0];
        EXPECT_EQ(successor.arguments, c.successor);
        EXPECT_EQ(successor.events, (Lines{"countdown shown: Restart QVT Zadaza", kCountdownDone, "start: continue"}));
    }
}

TEST(CrashRecoveryEndToEnd, CancelInTheSuccessorsCountdownStartsNothing)
{
    CrashRig rig;
    // The countdown is cancelled. With a one-second tick it closes while 30 is still shown, and
    // "start: end" records that the station is then not started.
    rig.env = {{"XA_TEST_SETTINGS", "EnableDumpTest=1"},
               {"XA_CRASHHOST_ACTION", "dump-test"},
               {"XA_CRASHHOST_COUNTDOWN", "cancel"},
               {"XA_CRASHHOST_TICK_MS", "1000"}};
    const HostResult result = rig.Run({"-monitor", "1"});
    ASSERT_EQ(result.started.size(), 1u);
    const Lines& events = result.started[0].events;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "countdown shown: Restart QVT Zadaza");
    EXPECT_EQ(events[1].rfind("countdown closed: 30 | ", 0), 0u) << events[1];
    EXPECT_EQ(events[2], "start: end");
}

TEST(CrashRecoveryEndToEnd, DisableDumpRestartShowsTheMessageInsteadOfRestarting)
{
    // With restarts disabled, the only copy started shows the crash message it got as arguments in
    // an error box, then ends.
    CrashRig rig;
    rig.env = {{"XA_TEST_SETTINGS", "EnableDumpTest=1,DisableDumpRestart=1"}, {"XA_CRASHHOST_ACTION", "dump-test"}};
    const HostResult result = rig.Run({"-monitor", "2"});
    EXPECT_TRUE(ExitedWith(result.status, 128 + SIGSEGV));
    ASSERT_EQ(result.dumps.size(), 1u);
    ASSERT_EQ(result.started.size(), 1u) << "only the message copy";
    const std::string message = std::string(kCrashedText) + "Saved dump file to '" + result.dumps[0] + "'";
    EXPECT_EQ(result.started[0].arguments, (Lines{"--CrashMessage", "Tilewall", message}));
    EXPECT_EQ(result.started[0].events, (Lines{"message box: Tilewall | " + message + " | error", "start: end"}));
}

TEST(CrashRecoveryEndToEnd, WithoutTheDumpTestSettingNothingCrashes)
{
    // Only the action is set. Without EnableDumpTest the host records "dump test off", exits with
    // 0 and writes no dump.
    CrashRig rig;
    rig.env = {{"XA_CRASHHOST_ACTION", "dump-test"}};
    const HostResult result = rig.Run({});
    EXPECT_TRUE(ExitedWith(result.status, 0));
    EXPECT_TRUE(Contains(result.first.events, "dump test off"));
    EXPECT_TRUE(result.started.empty());
    EXPECT_TRUE(result.dumps.empty());
}

TEST(CrashRecoveryEndToEnd, DumpGoesToTheUsersDataFolderWhenTheDataFolderIsNotWritable)
{
    struct Case {
        bool userFolderWritable;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.userFolderWritable);
        CrashRig rig;
        rig.env = {{"XA_TEST_SETTINGS", "EnableDumpTest=1"}, {"XA_CRASHHOST_ACTION", "dump-test"}};
        // A file where a folder should be: refused even to root.
        xatest::WriteFile(rig.Data() + "/dump", "not a folder");
        if (!c.userFolderWritable)
            xatest::WriteFile(rig.Xdg() + "/XAVO", "not a folder");
        // The station is restarted in both cases; what differs is where the dump lands, or whether
        // one is written.
        const HostResult result = rig.Run({"-instance", "Lobby"});

        ASSERT_EQ(result.started.size(), 1u) << "the station is started again either way\n" << result.errors;
        EXPECT_EQ(result.started[0].arguments, (Lines{"--Restart", "--RsDump", "-instance", "Lobby"}));
        if (c.userFolderWritable) {
            // The missing "XAVO" folder is made too.
            ASSERT_EQ(result.dumps.size(), 1u);
            EXPECT_EQ(fs::path(result.dumps[0]).parent_path(), fs::path(rig.Xdg()) / "XAVO" / "dump");
            EXPECT_TRUE(ExitedWith(result.status, 128 + SIGSEGV));
        } else {
            EXPECT_TRUE(result.dumps.empty());
            // The message names the path tried last, under the user data folder.
            const std::regex failed(std::string(kCrashedText) + "Failed to create dump file '" + rig.Xdg() +
                                    R"(/XAVO/dump/Tilewall_2\.0\.0\.35__\d{14}\.\d{3}\.dmp' \(error 20\))");
            EXPECT_TRUE(std::regex_search(result.errors, failed)) << result.errors;
            // No dump: the signal's own default action ends the process.
            EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGSEGV) << result.status;
        }
    }
}

TEST(CrashRecoveryEndToEnd, EveryKindOfCrashStartsExactlyOneSuccessor)
{
    struct Case {
        const char* action;
        bool fullReport;
    };
    // Each action crashes in its own way, and every one must still start a single successor and
    // write a single dump.
    const Case cases[] = {
        {"two-threads", true},      // two threads crash at once
        {"thread-overflow", true},  // a station thread runs out of stack
#if defined(__x86_64__)
        {"smashed-stack", false},   // nothing sound to unwind: the report may stop short
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        CrashRig rig;
        rig.env = {{"XA_TEST_SETTINGS", "EnableDumpTest=1"}, {"XA_CRASHHOST_ACTION", c.action}};
        const HostResult result = rig.Run({"-monitor", "0"});
        ASSERT_EQ(result.started.size(), 1u) << result.errors;
        EXPECT_EQ(result.started[0].arguments, (Lines{"--Restart", "--RsDump", "-monitor", "0"}));
        ASSERT_EQ(result.dumps.size(), 1u);
        // Even when two threads crash at once, the handler reports one restart.
        EXPECT_EQ(CountOf(result.errors, "started again: "), 1) << result.errors;
        const std::string report = xatest::ReadFile(result.dumps[0]);
        EXPECT_NE(report.find("Signal: 11 SIGSEGV"), std::string::npos) << report;
        // Cases whose report may stop short are held only to the signal line.
        if (c.fullReport) {
            EXPECT_NE(report.find("\nMemory map:\n"), std::string::npos);
            EXPECT_TRUE(ExitedWith(result.status, 128 + SIGSEGV));
        }
    }
}

TEST(CrashRecoveryEndToEnd, ACrashAfterTheOperatorEndedTheStationOnlyWritesItsDump)
{
    // The host crashes after an operator exit. With restarts disabled it would otherwise show a
    // message, yet nothing at all is started.
    CrashRig rig;
    rig.env = {{"XA_TEST_SETTINGS", "EnableDumpTest=1,DisableDumpRestart=1"},
               {"XA_CRASHHOST_ACTION", "user-exit-crash"}};
    const HostResult result = rig.Run({"-monitor", "2"});
    EXPECT_TRUE(ExitedWith(result.status, 128 + SIGSEGV));
    EXPECT_EQ(result.dumps.size(), 1u);
    EXPECT_TRUE(result.started.empty()) << "neither a successor nor a message";
}

TEST(CrashRecoveryEndToEnd, RestartAttemptsEndWhenTheProgramCannotStart)
{
    // A copy of the host beside an XaIPCamX library with a version resource;
    // the copy is deleted after start-up, so every restart attempt fails.
    CrashRig rig;
    // A private copy of the host in its own folder, so the binary can be deleted while it runs.
    const std::string folder = rig.File("bin");
    fs::create_directories(folder);
    rig.program = folder + "/crash_host";
    fs::copy_file(XA_CRASH_HOST, rig.program);
    const std::string version = rig.File("version.txt");
    xatest::WriteFile(version, "\\=1.3.1.0 1.3.1.0\n\\VarFileInfo\\Translation=040904B0\n"
                               "\\StringFileInfo\\040904B0\\FileVersion=1, 3, 1, 0\n");
    // /bin/true is copied with an added xa_version section holding the version text. The host copy
    // thus finds an XaIPCamX library beside it, and the dump name carries 1.3.1.0.
    ASSERT_EQ(xatest::RunCommand("objcopy --add-section xa_version=" + version + " /bin/true " + folder +
                                 "/libXaIPCamX.so"),
              0);
    // Three attempts 10 ms apart, so the run ends quickly once each fails.
    rig.env = {{"XA_TEST_SETTINGS", "EnableDumpTest=1"},
               {"XA_CRASHHOST_ACTION", "wait-then-crash"},
               {"XA_CRASHHOST_RESTART_ATTEMPTS", "3"},
               {"XA_CRASHHOST_RESTART_WAIT_MS", "10"}};
    // The host writes "ready" once started. The binary is then deleted and a line is sent that
    // lets the host crash, so every restart attempt finds no program.
    const HostResult result = rig.Run({"-monitor", "1"}, [&](int in, int out) {
        char ready[6] = {};
        ASSERT_EQ(::read(out, ready, 5), 5);
        EXPECT_STREQ(ready, "ready");
        fs::remove(rig.program);
        ASSERT_EQ(::write(in, "\n", 1), 1);
    });

    EXPECT_TRUE(ExitedWith(result.status, 128 + SIGSEGV)) << result.errors;
    EXPECT_TRUE(result.started.empty());
    for (const char* attempt : {"restart attempt 1 failed (error 2)", "restart attempt 2 failed (error 2)",
                                "restart attempt 3 failed (error 2)"})
        EXPECT_NE(result.errors.find(attempt), std::string::npos) << result.errors;
    // No fourth attempt: the attempt limit holds.
    EXPECT_EQ(result.errors.find("restart attempt 4"), std::string::npos);
    ASSERT_EQ(result.dumps.size(), 1u);
    EXPECT_TRUE(std::regex_match(fs::path(result.dumps[0]).filename().string(),
                                 std::regex(R"(Tilewall_2\.0\.0\.35_1\.3\.1\.0_\d{14}\.\d{3}\.dmp)")))
        << result.dumps[0];
}

// A station that crashes at every start must not restart itself without
// end: a copy that crashes before its restart countdown has ended (or while
// it shows a crash message) writes its dump and starts nothing. Each case
// lets up to five copies crash, so a loop shows as extra copies and dumps
// rather than as a hang.
TEST(CrashRecoveryEndToEnd, ACopyThatCrashesBeforeItsCountdownEndedStartsNothing)
{
    const std::string held = "Tilewall: crashed before the restart countdown ended; not restarting again";
    const std::string heldMessage = "Tilewall: crashed while showing a crash message; starting nothing";
    struct Case {
        const char* name;
        Lines switches;
        std::string settings;
        const char* crashAt;
        int signal;                   // of the first copy
        size_t dumps;
        std::vector<Lines> started;   // arguments of the copies started
        int heldLines;                // "not restarting again" lines
        int heldMessageLines;
    };
    // The first two cases start from an already restarted copy, which must not restart itself. In
    // the third, the first copy restarts once and its successor, crashing at start, ends the
    // chain. In the fourth, the message copy crashes and starts nothing.
    const Case cases[] = {
        {"restarted copy crashes at start", {"--Restart", "--RsDump", "-monitor", "1"}, "", "start", SIGABRT, 1,
         {}, 1, 0},
        {"restarted copy crashes in its countdown", {"--Restart", "--RsDump", "-monitor", "1"}, "", "countdown",
         SIGSEGV, 1, {}, 1, 0},
        {"first start and its successor crash at start", {"-monitor", "1"}, "", "start", SIGABRT, 2,
         {{"--Restart", "--RsDump", "-monitor", "1"}}, 1, 0},
        {"the message copy crashes too", {"-monitor", "1"}, "DisableDumpRestart=1", "start", SIGABRT, 2,
         {{"--CrashMessage", "Tilewall"}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrashRig rig;
        // A one-second tick keeps the countdown open long enough for the "countdown" crash point.
        rig.env = {{"XA_TEST_SETTINGS", c.settings},
                   {"XA_CRASHHOST_CRASH_AT", c.crashAt},
                   {"XA_CRASHHOST_CRASHES", "5"},
                   {"XA_CRASHHOST_TICK_MS", "1000"}};
        const HostResult result = rig.Run(c.switches);
        EXPECT_TRUE(ExitedWith(result.status, 128 + c.signal)) << result.status << "\n" << result.errors;
        EXPECT_EQ(result.dumps.size(), c.dumps) << result.errors;
        ASSERT_EQ(result.started.size(), c.started.size()) << result.errors;
        for (size_t i = 0; i < c.started.size(); ++i) {
            const Lines& arguments = result.started[i].arguments;
            // Only the leading arguments are compared, since the message copy also receives the
            // message text.
            ASSERT_GE(arguments.size(), c.started[i].size());
            EXPECT_EQ(Lines(arguments.begin(), arguments.begin() + static_cast<long>(c.started[i].size())),
                      c.started[i]);
        }
        EXPECT_EQ(CountOf(result.errors, held), c.heldLines) << result.errors;
        EXPECT_EQ(CountOf(result.errors, heldMessage), c.heldMessageLines) << result.errors;
        // Every dump written is announced once on standard error.
        EXPECT_EQ(CountOf(result.errors, "Saved dump file to '"), static_cast<int>(c.dumps)) << result.errors;
    }
}

// Once its countdown has ended, a restarted station is a running wall again:
// its next crash restarts it as before.
TEST(CrashRecoveryEndToEnd, ARestartedCopyRestartsAgainAfterItsCountdown)
{
    // No XA_TEST_SETTINGS here: the crash comes from the point after the countdown, and only once,
    // so the successor does not crash.
    CrashRig rig;
    rig.env = {{"XA_CRASHHOST_CRASH_AT", "after-countdown"}, {"XA_CRASHHOST_CRASHES", "1"}};
    const HostResult result = rig.Run({"--Restart", "--RsDump", "-instance", "Lobby"});
    EXPECT_TRUE(ExitedWith(result.status, 128 + SIGSEGV)) << result.errors;
    EXPECT_EQ(result.first.events, (Lines{"countdown shown: Restart QVT Zadaza", kCountdownDone, "start: continue"}));
    EXPECT_EQ(result.dumps.size(), 1u);
    ASSERT_EQ(result.started.size(), 1u) << result.errors;
    EXPECT_EQ(result.started[0].arguments, (Lines{"--Restart", "--RsDump", "-instance", "Lobby"}));
    EXPECT_EQ(result.started[0].events,
              (Lines{"countdown shown: Restart QVT Zadaza", kCountdownDone, "start: continue"}));
    EXPECT_EQ(result.errors.find("not restarting again"), std::string::npos) << result.errors;
}

TEST(CrashRecoveryEndToEnd, MemoryWatchdogWarnsAboveTheSoftLimitOnce)
{
    CrashRig rig;
    // The 1 MB soft limit lies below any running process, while the hard limit is far above; two
    // ticks must give one box.
    rig.env = {{"XA_TEST_SETTINGS", "MemorySoftLimitMB=1,MemoryHardLimitMB=1000000"},
               {"XA_CRASHHOST_ACTION", "memory"}};
    const HostResult result = rig.Run({"-monitor", "1"});
    EXPECT_TRUE(ExitedWith(result.status, 0));
    const Lines expected{"start: continue", "message box: QVT Zadaza | Virtual memory is not enough. | error",
                         "ticks done"};
    EXPECT_EQ(result.first.events, expected) << "one box for two ticks";
    EXPECT_TRUE(result.started.empty());
}

TEST(CrashRecoveryEndToEnd, MemoryWatchdogRestartsAboveTheHardLimitAndEnds)
{
    CrashRig rig;
    // With the hard limit also at 1 MB, the host ends its event loop with 0 and starts a successor
    // with the memory reason.
    rig.env = {{"XA_TEST_SETTINGS", "MemorySoftLimitMB=1,MemoryHardLimitMB=1"}, {"XA_CRASHHOST_ACTION", "memory"}};
    const HostResult result = rig.Run({"-monitor", "1"});
    EXPECT_TRUE(ExitedWith(result.status, 0));
    EXPECT_EQ(result.first.events, (Lines{"start: continue", "event loop ended: 0"}));
    ASSERT_EQ(result.started.size(), 1u);
    EXPECT_EQ(result.started[0].arguments, (Lines{"--Restart", "--RsVirtaulMemoryOverruns", "-monitor", "1"}));
    EXPECT_EQ(result.started[0].events, (Lines{"start: continue"})) << "no countdown without --RsDump";
}

} // namespace
