#include "station/core/CrashHandler.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "common/FileVersionInfo.h"
#include "common/ProductConfig.h"
#include "common/SysUtils.h"
#include "platform/DataFolder.h"
#include "platform/DebugOutput.h"
#include "platform/FdIo.h"
#include "platform/ModulePath.h"
#include "platform/PrivateFile.h"
#include "platform/ProcessSpawn.h"
#include "platform/SignalSafeText.h"
#include "station/core/StationSettings.h"

namespace {

constexpr const char* kIpcamLibraryName = "libXaIPCamX.so";
constexpr size_t kPathCapacity = 4096 + 512;
using PathText = platform::SignalSafeText<kPathCapacity>;
using MessageText = platform::SignalSafeText<kPathCapacity + 512>;
using LineText = platform::SignalSafeText<1024>;

// An argument list ready for execve. Built in normal context and published
// through an atomic pointer; once published it is never changed or freed,
// since a crashing thread may be reading it.
struct LaunchCommand {
    std::vector<std::string> arguments;  // the program first
    std::vector<char*> argv;             // into `arguments`, null-ended
};

const LaunchCommand* MakeLaunchCommand(std::vector<std::string> arguments)
{
    auto* command = new LaunchCommand{std::move(arguments), {}};
    for (std::string& argument : command->arguments)
        command->argv.push_back(argument.data());
    command->argv.push_back(nullptr);
    return command;
}

// What the handler needs, prepared at install time; never freed, so a
// crash during the exit's static destructors still finds it.
struct CrashState {
    std::string applicationName;
    std::string programPath;
    std::string programVersion;
    std::string ipcamVersion;
    std::string namePrefix;
    std::string dumpFolder;
    std::string fallbackFolder;  // empty when there is no home folder
    int restartAttempts = 101;
    uint32_t restartWaitMs = 3000;
    uint32_t reportTimeoutMs = 10000;
};

std::atomic<const CrashState*> g_state{nullptr};
std::atomic<const LaunchCommand*> g_restartCommand{nullptr};
std::atomic<int> g_restartOnce{0};
std::atomic<int> g_userExit{0};
std::atomic<int> g_restartEnabled{1};
// Why a crash of this copy starts nothing: it is still in the countdown of
// a restart after a crash, or it is the copy that shows a crash message.
enum RestartHold : int { kNotHeld = 0, kHeldInCountdown = 1, kHeldForMessage = 2 };
std::atomic<int> g_restartHold{kNotHeld};
std::atomic<int> g_dumpTestEnabled{0};
std::atomic<long> g_utcOffsetSeconds{0};

// The instance switches a restarted station gets; guarded for the normal
// context (start-up sets them, the watchdog reads them).
std::mutex g_instanceLock;
std::vector<std::string> g_instanceSwitches;

volatile int* volatile g_dumpTestAddress = nullptr;

// --- signal context -------------------------------------------------------
// (platform::WriteExact only calls write(): it is safe here)

template <size_t N>
bool WriteText(int fd, const platform::SignalSafeText<N>& text)
{
    return platform::WriteExact(fd, text.c_str(), text.size());
}

// One line on standard error, which the station's log collector keeps.
template <size_t N>
void LogLine(const CrashState& state, const platform::SignalSafeText<N>& text)
{
    MessageText line;
    line.Append(state.applicationName.c_str()).Append(": ").Append(text.c_str()).AppendChar('\n');
    WriteText(STDERR_FILENO, line);
}

void SleepMs(uint32_t ms)
{
    timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int64_t MonotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

DateTimeFields LocalNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t seconds = int64_t{now.tv_sec} + g_utcOffsetSeconds.load();
    return FieldsFromFileTime(kUnixEpochTicks + seconds * kTicksPerSecond + now.tv_nsec / 100);
}

// Creates every missing folder of `folder`; true when it exists after.
bool MakeFolders(char* folder)
{
    for (char* p = folder + 1; *p != '\0'; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        ::mkdir(folder, 0755);
        *p = '/';
    }
    return ::mkdir(folder, 0755) == 0 || errno == EEXIST;
}

// The dump file, created for writing (emptied when it exists) after the
// folders leading to it; -1 with errno set on failure.
int CreateDumpFile(const char* path)
{
    PathText folder;
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr && slash != path) {
        folder.Append(path, static_cast<size_t>(slash - path));
        char copy[kPathCapacity];
        std::memcpy(copy, folder.c_str(), folder.size() + 1);
        MakeFolders(copy);
    }
    return platform::OpenPrivateFd(path, O_WRONLY | O_TRUNC);
}

bool CopyFile(const char* from, int to)
{
    const int fd = ::open(from, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;  // nothing to copy is no write failure
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (!platform::WriteExact(to, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// The program's own command line, arguments separated by blanks.
bool WriteCommandLine(int to)
{
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0)
        return true;
    for (ssize_t i = 0; i + 1 < n; ++i) {
        if (buffer[i] == '\0')
            buffer[i] = ' ';
    }
    return platform::WriteExact(to, "Command line: ", 14) &&
           platform::WriteExact(to, buffer, static_cast<size_t>(n - 1)) && platform::WriteExact(to, "\n", 1);
}

void AppendLocalTime(LineText& line, const DateTimeFields& local)
{
    line.AppendDecimal(static_cast<uint64_t>(local.year), 4).AppendChar('-');
    line.AppendDecimal(static_cast<uint64_t>(local.month), 2).AppendChar('-');
    line.AppendDecimal(static_cast<uint64_t>(local.day), 2).AppendChar(' ');
    line.AppendDecimal(static_cast<uint64_t>(local.hour), 2).AppendChar(':');
    line.AppendDecimal(static_cast<uint64_t>(local.minute), 2).AppendChar(':');
    line.AppendDecimal(static_cast<uint64_t>(local.second), 2).AppendChar('.');
    line.AppendDecimal(static_cast<uint64_t>(local.millisecond), 3);
    const long offset = g_utcOffsetSeconds.load();
    const uint64_t magnitude = static_cast<uint64_t>(offset < 0 ? -offset : offset);
    line.Append(" (UTC").AppendChar(offset < 0 ? '-' : '+');
    line.AppendDecimal(magnitude / 3600, 2).AppendChar(':').AppendDecimal(magnitude / 60 % 60, 2).Append(")\n");
}

bool WriteReportText(int fd, const CrashState& state, const platform::CrashSignalInfo& info,
                     const DateTimeFields& local)
{
    LineText line;
    line.Append(state.applicationName.c_str()).Append(" crash report\nTime: ");
    AppendLocalTime(line, local);
    bool ok = WriteText(fd, line);
    line.Clear();
    line.Append("Program: ").Append(state.programPath.c_str()).Append("\nProgram version: ");
    line.Append(state.programVersion.c_str()).Append("\nXaIPCamX version: ").Append(state.ipcamVersion.c_str());
    line.Append("\nProcess: ").AppendDecimal(static_cast<uint64_t>(info.process));
    line.Append(", thread ").AppendDecimal(static_cast<uint64_t>(info.thread)).AppendChar('\n');
    ok = WriteText(fd, line) && ok;
    ok = WriteCommandLine(fd) && ok;
    line.Clear();
    line.Append("Signal: ").AppendDecimal(static_cast<uint64_t>(info.signal)).AppendChar(' ');
    line.Append(platform::CrashSignalName(info.signal)).Append(", code ").AppendSigned(info.code);
    line.Append(", address ").AppendHex(info.address).Append("\nInstruction: ").AppendHex(info.instruction);
    line.Append("\n\nBacktrace:\n");
    ok = WriteText(fd, line) && ok;
    // Header first: should the unwinder fail on a broken stack, the file
    // still says what crashed.
    platform::WriteBacktrace(fd);
    ok = platform::WriteExact(fd, "\nMemory map:\n", 13) && ok;
    return CopyFile("/proc/self/maps", fd) && ok;
}

// Records the report writer sends back to the crashed process.
enum ReportStep : int32_t { kCreated = 1, kCreateFailed = 2, kSaved = 3, kSaveFailed = 4 };
struct ReportRecord {
    int32_t step = 0;
    int32_t pathIndex = 0;
    int32_t error = 0;
};

void SendRecord(int channel, ReportStep step, int pathIndex, int error)
{
    const ReportRecord record{step, pathIndex, error};
    platform::WriteExact(channel, &record, sizeof record);
}

void WriteReport(const CrashState& state, const platform::CrashSignalInfo& info, const char* const paths[2],
                 const DateTimeFields& local, int channel)
{
    int fd = -1;
    int index = 0;
    int error = 0;
    for (; index < 2 && paths[index] != nullptr; ++index) {
        fd = CreateDumpFile(paths[index]);
        if (fd >= 0)
            break;
        error = errno;
    }
    if (fd < 0) {
        SendRecord(channel, kCreateFailed, index - 1, error);
        return;
    }
    SendRecord(channel, kCreated, index, 0);
    bool ok = WriteReportText(fd, state, info, local);
    int saveError = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saveError = errno;
    }
    SendRecord(channel, ok ? kSaved : kSaveFailed, index, saveError);
}

struct ReportOutcome {
    bool created = false;
    bool written = false;
    int pathIndex = 0;
    int error = EIO;  // a writer that died without saying why
};

void Apply(ReportOutcome& outcome, const ReportRecord& record)
{
    outcome.pathIndex = record.pathIndex;
    switch (record.step) {
    case kCreated:
        outcome.created = true;
        break;
    case kCreateFailed:
    case kSaveFailed:
        outcome.error = record.error;
        break;
    case kSaved:
        outcome.written = true;
        break;
    default:
        break;
    }
}

// Reads the writer's records until it closes its end or the time is up;
// false on time-out.
bool ReadRecords(int channel, uint32_t timeoutMs, ReportOutcome& outcome)
{
    const int64_t deadline = MonotonicMs() + timeoutMs;
    ReportRecord record;
    size_t got = 0;
    for (;;) {
        const int64_t left = deadline - MonotonicMs();
        if (left <= 0)
            return false;
        pollfd wait{channel, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return false;
        if (ready < 0)
            return true;
        const ssize_t n = ::read(channel, reinterpret_cast<char*>(&record) + got, sizeof record - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        got += static_cast<size_t>(n);
        if (got == sizeof record) {
            Apply(outcome, record);
            got = 0;
        }
    }
}

void ResetCrashSignals()
{
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (const int signal : platform::kCrashSignals)
        ::sigaction(signal, &fallback, nullptr);
}

// The report is written by a forked child: if unwinding the broken stack
// faults, or waits on a loader lock another thread held, only the child is
// lost, and the crashed process goes on to restart the station.
ReportOutcome RunReportWriter(const CrashState& state, const platform::CrashSignalInfo& info,
                              const char* const paths[2], const DateTimeFields& local)
{
    ReportOutcome outcome;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        outcome.error = errno;
        return outcome;
    }
    const pid_t writer = ::_Fork();
    if (writer == 0) {
        ::close(channel[0]);
        ResetCrashSignals();
        WriteReport(state, info, paths, local, channel[1]);
        ::_exit(0);
    }
    if (writer < 0)
        WriteReport(state, info, paths, local, channel[1]);  // no process to spare: write it here
    ::close(channel[1]);
    const bool finished = ReadRecords(channel[0], state.reportTimeoutMs, outcome);
    ::close(channel[0]);
    if (writer > 0) {
        if (!finished)
            ::kill(writer, SIGKILL);
        while (::waitpid(writer, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return outcome;
}

void ComposeMessage(MessageText& message, const ReportOutcome& outcome, const char* path)
{
    message.Append(kCrashFirstText).Append("\n\n");
    if (!outcome.created) {
        message.Append("Failed to create dump file '").Append(path).Append("' (error ");
        message.AppendSigned(outcome.error).AppendChar(')');
    } else if (outcome.written) {
        message.Append("Saved dump file to '").Append(path).AppendChar('\'');
    } else {
        message.Append("Failed to save dump file to '").Append(path).Append("' (error ");
        message.AppendSigned(outcome.error).AppendChar(')');
    }
}

// A crash of a held copy: starting a successor (or a message copy) here
// would repeat without end when the crash comes back at every start.
void LogHeldRestart(const CrashState& state, int hold)
{
    LineText line;
    if (hold == kHeldForMessage)
        line.Append("crashed while showing a crash message; starting nothing");
    else
        line.Append("crashed before the restart countdown ended; not restarting again");
    LogLine(state, line);
}

void AppendCommand(MessageText& text, const LaunchCommand& command)
{
    for (size_t i = 0; command.argv[i] != nullptr; ++i) {
        if (i > 0)
            text.AppendChar(' ');
        text.Append(command.argv[i]);
    }
}

// Only the first crash of a process restarts it; the attempts end after the
// configured count, so a station that cannot be started is not retried
// without end.
int RestartAfterCrash(int /*parameter*/)
{
    if (g_restartOnce.exchange(1) != 0)
        return 1;
    const CrashState* state = g_state.load();
    const LaunchCommand* command = g_restartCommand.load();
    if (state == nullptr || command == nullptr)
        return 1;
    for (int attempt = 1; attempt <= state->restartAttempts; ++attempt) {
        const int error = platform::SpawnDetached(command->argv[0], command->argv.data());
        MessageText line;
        if (error == 0) {
            line.Append("started again: ");
            AppendCommand(line, *command);
            LogLine(*state, line);
            return 1;
        }
        line.Append("restart attempt ").AppendDecimal(static_cast<uint64_t>(attempt)).Append(" failed (error ");
        line.AppendSigned(error).AppendChar(')');
        LogLine(*state, line);
        if (attempt < state->restartAttempts)
            SleepMs(state->restartWaitMs);
    }
    return 1;
}

// A signal handler cannot open a window: the message box is shown by a new
// copy of the program started with "--CrashMessage" and the texts.
void ShowCrashMessageDetached(const CrashState& state, const MessageText& message)
{
    char* argv[] = {const_cast<char*>(state.programPath.c_str()), const_cast<char*>(kSwitchCrashMessage),
                    const_cast<char*>(state.applicationName.c_str()), const_cast<char*>(message.c_str()),
                    nullptr};
    if (!state.programPath.empty())
        platform::SpawnDetached(argv[0], argv);
}

// --- normal context -------------------------------------------------------

std::string FallbackDumpFolder(const std::string& appDataType)
{
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        base = std::string(home) + "/.local/share";
    if (base.empty() || appDataType.empty())
        return {};
    return SysUtils::CombinePath(SysUtils::CombinePath(base, appDataType), "dump");
}

std::string FileVersionOf(const std::string& path)
{
    CFileVersionInfo info;
    info.LoadFromFile(path);
    return DumpVersionText(info.fileVersion);
}

void PublishInstanceSwitches(std::vector<std::string> switches)
{
    std::lock_guard lock(g_instanceLock);
    g_instanceSwitches = std::move(switches);
    const CrashState* state = g_state.load();
    if (state == nullptr || state->programPath.empty())
        return;
    std::vector<std::string> arguments{state->programPath};
    for (std::string& argument : RestartArguments({kSwitchRestartAfterDump}, g_instanceSwitches))
        arguments.push_back(std::move(argument));
    // A replaced command stays where a crashing thread may still read it:
    // every published one is kept for the life of the process.
    static auto* published = new std::vector<std::unique_ptr<const LaunchCommand>>;
    published->emplace_back(MakeLaunchCommand(std::move(arguments)));
    g_restartCommand.store(published->back().get());
}

} // namespace

bool WriteCrashDump(const platform::CrashSignalInfo& info)
{
    const CrashState* state = g_state.load();
    if (state == nullptr)
        return false;
    const DateTimeFields local = LocalNow();
    char name[512];
    FormatDumpName(name, sizeof name, state->namePrefix.c_str(), local);
    PathText primary;
    primary.Append(state->dumpFolder.c_str()).AppendChar('/').Append(name).Append(".dmp");
    PathText fallback;
    if (!state->fallbackFolder.empty())
        fallback.Append(state->fallbackFolder.c_str()).AppendChar('/').Append(name).Append(".dmp");
    const char* paths[2] = {primary.c_str(), fallback.empty() ? nullptr : fallback.c_str()};

    const ReportOutcome outcome = RunReportWriter(*state, info, paths, local);
    const char* path = paths[outcome.pathIndex == 1 && paths[1] != nullptr ? 1 : 0];
    MessageText message;
    ComposeMessage(message, outcome, path);
    LogLine(*state, message);

    if (g_userExit.load() != 0)
        return outcome.written;
    if (const int hold = g_restartHold.load(); hold != kNotHeld) {
        LogHeldRestart(*state, hold);
        return outcome.written;
    }
    if (g_restartEnabled.load() != 0)
        RestartAfterCrash(0);
    else
        ShowCrashMessageDetached(*state, message);
    return outcome.written;
}

bool InstallCrashHandler(const StationSwitches& switches, const CrashHandlerOptions& options)
{
    auto* state = new CrashState;
    state->applicationName = options.applicationName.substr(0, 255);
    state->programPath = platform::ProgramFilePath();
    CFileVersionInfo program;
    program.LoadFromProgram();
    state->programVersion = DumpVersionText(program.fileVersion);
    state->ipcamVersion = FileVersionOf(SysUtils::GetAppFilePath(kIpcamLibraryName));
    state->namePrefix = DumpNamePrefix(state->applicationName, state->programVersion, state->ipcamVersion);
    state->dumpFolder = SysUtils::CombinePath(platform::DataFolder(), "dump");
    state->fallbackFolder = FallbackDumpFolder(ProductConfig::Instance().GetAppDataFolder());
    state->restartAttempts = options.restartAttempts;
    state->restartWaitMs = options.restartWaitMs;
    state->reportTimeoutMs = options.reportTimeoutMs;
    g_state.store(state);  // an earlier state stays allocated: a crash may be using it

    g_restartHold.store(switches.crashMessage             ? kHeldForMessage
                        : switches.ShowsRestartCountdown() ? kHeldInCountdown
                                                           : kNotHeld);
    ReadRestartSettings();
    RefreshCrashClock();
    PublishInstanceSwitches(InstanceSwitchArguments(switches));
    if (state->programPath.empty())
        platform::DebugOutput("crash handler: the program's path is unknown, a crash cannot restart it");
    return platform::InstallCrashSignals(&WriteCrashDump);
}

void SetCrashRestartInstance(int monitorSwitch, const std::string& instanceName)
{
    PublishInstanceSwitches(InstanceSwitchArguments(monitorSwitch, instanceName));
}

void EndCrashRestartHold()
{
    int expected = kHeldInCountdown;
    g_restartHold.compare_exchange_strong(expected, kNotHeld);
}

void SetUserExitFlag()
{
    g_userExit.store(1);
}

void ReadRestartSettings()
{
    uint32_t value = 0;
    const bool disabled = ReadStationSetting(kDisableDumpRestartValue, value) && value != 0;
    g_restartEnabled.store(disabled ? 0 : 1);
    value = 0;
    g_dumpTestEnabled.store(ReadStationSetting(kEnableDumpTestValue, value) && value != 0 ? 1 : 0);
}

bool IsDumpRestartEnabled()
{
    return g_restartEnabled.load() != 0;
}

bool IsDumpTestEnabled()
{
    return g_dumpTestEnabled.load() != 0;
}

// The null write is the point: the sanitizers must let the signal through.
__attribute__((no_sanitize("undefined"))) void RaiseDumpTestFault()
{
    *g_dumpTestAddress = 0;
    std::abort();
}

bool RestartProgram(const std::vector<std::string>& extraArguments)
{
    // The path read at start-up: once an update has replaced the program
    // file, /proc/self/exe names the deleted one.
    const CrashState* state = g_state.load();
    std::vector<std::string> arguments{state != nullptr ? state->programPath : platform::ProgramFilePath()};
    {
        std::lock_guard lock(g_instanceLock);
        for (std::string& argument : RestartArguments(extraArguments, g_instanceSwitches))
            arguments.push_back(std::move(argument));
    }
    if (arguments.front().empty())
        return false;
    const std::unique_ptr<const LaunchCommand> command(MakeLaunchCommand(std::move(arguments)));
    const int error = platform::SpawnDetached(command->argv[0], command->argv.data());
    if (error != 0)
        platform::DebugOutputF("restart of %s failed (error %d)", command->argv[0], error);
    return error == 0;
}

void RefreshCrashClock()
{
    const time_t now = std::time(nullptr);
    tm local{};
    if (::localtime_r(&now, &local) != nullptr)
        g_utcOffsetSeconds.store(local.tm_gmtoff);
}

std::string DumpVersionText(const std::string& fileVersion)
{
    std::string text;
    for (const char c : fileVersion) {
        if (c == ' ')
            continue;
        text += c == ',' ? '.' : c;
    }
    return text;
}

std::string DumpNamePrefix(const std::string& applicationName, const std::string& programVersion,
                           const std::string& ipcamVersion)
{
    return applicationName + "_" + programVersion + "_" + ipcamVersion + "_";
}

size_t FormatDumpName(char* out, size_t capacity, const char* prefix, const DateTimeFields& local)
{
    if (capacity == 0)
        return 0;
    platform::SignalSafeText<512> name;
    name.Append(prefix);
    name.AppendDecimal(static_cast<uint64_t>(local.year), 4).AppendDecimal(static_cast<uint64_t>(local.month), 2);
    name.AppendDecimal(static_cast<uint64_t>(local.day), 2).AppendDecimal(static_cast<uint64_t>(local.hour), 2);
    name.AppendDecimal(static_cast<uint64_t>(local.minute), 2);
    name.AppendDecimal(static_cast<uint64_t>(local.second), 2).AppendChar('.');
    name.AppendDecimal(static_cast<uint64_t>(local.millisecond), 3);
    const size_t length = name.size() < capacity ? name.size() : capacity - 1;
    std::memcpy(out, name.c_str(), length);
    out[length] = '\0';
    return length;
}

std::vector<std::string> RestartArguments(const std::vector<std::string>& extraArguments,
                                          const std::vector<std::string>& instanceSwitches)
{
    std::vector<std::string> arguments{kSwitchRestart};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    arguments.insert(arguments.end(), instanceSwitches.begin(), instanceSwitches.end());
    return arguments;
}
