// crash_host: the station's crash and memory handling in a small program.
//
// Started like the station (-monitor, -instance, --Restart, --RsDump,
// --RsVirtaulMemoryOverruns, --CrashMessage), it installs the crash handler
// and runs the start-up recovery step as the station does. A first start
// then does what XA_CRASHHOST_ACTION asks; a copy started by the handler or
// the watchdog only records how it was started and ends.
//
// Environment:
//   XA_TEST_SETTINGS          "Name=value,..." the program's registry values
//   XA_CRASHHOST_ACTION       dump-test | two-threads | thread-overflow |
//                             smashed-stack | user-exit-crash | wait-then-crash |
//                             memory
//   XA_CRASHHOST_RECORD       folder for one "<pid>.log" per started copy
//   XA_CRASHHOST_COUNTDOWN    skip | cancel | wait (default wait)
//   XA_CRASHHOST_TICK_MS      countdown tick (default 1)
//   XA_CRASHHOST_RESTART_ATTEMPTS, XA_CRASHHOST_RESTART_WAIT_MS
//   XA_CRASHHOST_CRASH_AT     start | countdown | after-countdown: every
//                             copy, restarted ones too, crashes there (at
//                             start with abort(), as Qt does without a
//                             display) ...
//   XA_CRASHHOST_CRASHES      ... until that many copies have crashed
//                             (default 1), so a loop stays bounded
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "platform/NativeThread.h"
#include "station/core/CrashHandler.h"
#include "station/core/MemoryWatchdog.h"
#include "station/core/ProcessInfo.h"
#include "station/core/StationSettings.h"
#include "station/core/ui/CrashRecovery.h"
#include "tests/support/Faults.h"

namespace {

std::string Env(const char* name, const std::string& fallback = {})
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : fallback;
}

std::map<std::string, uint32_t> ParseSettings(const std::string& text)
{
    std::map<std::string, uint32_t> settings;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        const auto equals = item.find('=');
        if (equals != std::string::npos)
            settings[item.substr(0, equals)] = static_cast<uint32_t>(std::stoul(item.substr(equals + 1)));
    }
    return settings;
}

void Record(const std::string& line)
{
    const std::string folder = Env("XA_CRASHHOST_RECORD");
    if (folder.empty())
        return;
    // One record a line: line breaks of message texts are written as "\n".
    std::string escaped;
    for (const char c : line)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::ofstream out(folder + "/" + std::to_string(::getpid()) + ".log", std::ios::app);
    out << escaped << '\n';
}

// Whether this copy crashes at `point`: each crashing copy takes one of the
// XA_CRASHHOST_CRASHES tokens in the record folder.
bool CrashesAt(const char* point)
{
    const std::string folder = Env("XA_CRASHHOST_RECORD");
    if (Env("XA_CRASHHOST_CRASH_AT") != point || folder.empty())
        return false;
    const int crashes = std::stoi(Env("XA_CRASHHOST_CRASHES", "1"));
    for (int i = 0; i < crashes; ++i) {
        const std::string token = folder + "/crash-" + std::to_string(i) + ".token";
        const int fd = ::open(token.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

// Stands in for the operator: notes every dialog and message box that
// opens and answers it as the test asked.
class Operator : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        if (auto* countdown = dynamic_cast<CDumpRestartDlg*>(watched))
            OnCountdown(countdown, event->type() == QEvent::Show);
        else if (auto* box = dynamic_cast<QMessageBox*>(watched); box != nullptr && event->type() == QEvent::Show)
            OnMessageBox(box);
        return false;
    }

private:
    static void OnCountdown(CDumpRestartDlg* countdown, bool shown)
    {
        if (!shown) {
            Record("countdown closed: " + std::to_string(countdown->Countdown()) + " | " +
                   countdown->MessageText().toStdString());
            return;
        }
        Record("countdown shown: " + countdown->windowTitle().toStdString());
        if (CrashesAt("countdown")) {
            QTimer::singleShot(0, countdown, [] { RaiseDumpTestFault(); });
            return;
        }
        const std::string answer = Env("XA_CRASHHOST_COUNTDOWN", "wait");
        QPushButton* button = answer == "skip" ? countdown->SkipButton()
                              : answer == "cancel" ? countdown->CancelButton()
                                                   : nullptr;
        if (button != nullptr)
            QTimer::singleShot(0, button, &QPushButton::click);
    }

    static void OnMessageBox(QMessageBox* box)
    {
        const char* icon = box->icon() == QMessageBox::Critical ? "error" : "other";
        Record("message box: " + box->windowTitle().toStdString() + " | " + box->text().toStdString() + " | " +
               icon);
        QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
    }
};

void OverflowStationThread()
{
    auto overflow = [] { return static_cast<uint32_t>(xatest::RecurseUntilStackOverflow()); };
    auto thread = platform::NativeThread::Start(overflow, platform::kMinThreadStack, "overflow");
    thread->WaitEnded(60000);
}

// A fault with the stack pointer in unmapped memory: the handler runs on
// its alternate stack and the unwinder has nothing sound to walk.
void CrashWithSmashedStack()
{
#if defined(__x86_64__)
    asm volatile("mov $0x100, %%rsp\n\tpush %%rax" ::: "memory");
#endif
    RaiseDumpTestFault();
}

int RunMemoryWatchdog(QApplication& app)
{
    QWidget mainWindow;
    mainWindow.show();
    StationMemoryWatchdogTick(&mainWindow);
    if (GetProcessInfo().GetVirtualSizeMB() > StationMemoryLimits().hardMB) {
        // The watchdog posted its quit: the event loop must end by itself.
        const int code = app.exec();
        Record("event loop ended: " + std::to_string(code));
        return code;
    }
    StationMemoryWatchdogTick(&mainWindow);
    Record("ticks done");
    return 0;
}

int RunAction(QApplication& app, const std::string& action)
{
    if (action == "memory")
        return RunMemoryWatchdog(app);
    if (!IsDumpTestEnabled()) {
        Record("dump test off");
        return 0;
    }
    if (action == "two-threads")
        xatest::CrashTwoThreadsAtOnce(&RaiseDumpTestFault);
    else if (action == "thread-overflow")
        OverflowStationThread();
    else if (action == "smashed-stack")
        CrashWithSmashedStack();
    else if (action == "user-exit-crash")
        SetUserExitFlag();
    else if (action == "wait-then-crash") {
        std::cout << "ready" << std::endl;
        std::string line;
        std::getline(std::cin, line);
    }
    if (action != "none")
        RaiseDumpTestFault();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Crashes are expected here; no core files beside the tests.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    const auto settings = ParseSettings(Env("XA_TEST_SETTINGS"));
    SetStationSettingsReader([settings](const std::string& name, uint32_t& value) {
        const auto found = settings.find(name);
        if (found == settings.end())
            return false;
        value = found->second;
        return true;
    });
    const StationSwitches switches = ParseStationSwitches(argc, argv);
    CrashHandlerOptions options;
    options.restartAttempts = std::stoi(Env("XA_CRASHHOST_RESTART_ATTEMPTS", "101"));
    options.restartWaitMs = static_cast<uint32_t>(std::stoul(Env("XA_CRASHHOST_RESTART_WAIT_MS", "3000")));
    InstallCrashHandler(switches, options);

    for (int i = 1; i < argc; ++i)
        Record(std::string("arg: ") + argv[i]);

    if (CrashesAt("start"))
        std::abort();

    QApplication app(argc, argv);
    Operator watcher;
    app.installEventFilter(&watcher);
    const bool goOn = RunCrashRecoveryAtStart(switches, std::stoi(Env("XA_CRASHHOST_TICK_MS", "1")));
    Record(goOn ? "start: continue" : "start: end");
    if (goOn && CrashesAt("after-countdown"))
        RaiseDumpTestFault();
    if (!goOn || switches.restart)
        return 0;
    return RunAction(app, Env("XA_CRASHHOST_ACTION", "none"));
}
