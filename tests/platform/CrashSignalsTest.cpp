/*
 * Tests the crash signal handler by running each crash in a forked child that installs Report as
 * the callback; Report writes one line per call to a file the parent reads after waitpid. The
 * globals are set before the fork so the child inherits them: g_handled is the callback's answer,
 * g_faultInCallback makes it fault, and g_calls numbers the calls so a second entry would show as
 * "call 2". A handled crash is expected to exit with 128 plus the signal number, and a declined or
 * faulting callback to let the signal end the child.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/CrashSignals.h"
#include "platform/NativeThread.h"
#include "platform/SignalSafeText.h"
#include "tests/support/Faults.h"
#include "tests/support/TempDir.h"

namespace {

using xatest::RecurseUntilStackOverflow;
using xatest::WriteBadPointer;

// The child's report goes to this descriptor; the callback's answer and
// extra behaviour are set before the fork.
int g_reportFd = -1;
bool g_handled = true;
bool g_faultInCallback = false;
std::atomic<int> g_calls{0};
// Address 8 is written to make the callback fault on purpose; the volatile pointer keeps the store
// in place.
volatile int* volatile g_callbackFault = reinterpret_cast<volatile int*>(uintptr_t{8});

// The line is built in a fixed SignalSafeText<256> buffer and sent with one write call. For a
// fault at 0x10 the first call writes "handled SIGSEGV call 1 address 0x10 ip".
bool Report(const platform::CrashSignalInfo& info)
{
    platform::SignalSafeText<256> line;
    line.Append("handled ").Append(platform::CrashSignalName(info.signal)).Append(" call ");
    line.AppendDecimal(static_cast<uint64_t>(++g_calls)).Append(" address ").AppendHex(info.address, 1);
    line.Append(info.instruction != 0 ? " ip" : " no-ip").AppendChar('\n');
    ssize_t ignored = ::write(g_reportFd, line.c_str(), line.size());
    (void)ignored;
    if (g_faultInCallback)
        *g_callbackFault = 1;
    // Time for a second crashing thread to arrive while this one is busy.
    const timespec pause{0, 200'000'000};
    ::nanosleep(&pause, nullptr);
    return g_handled;
}

struct ChildResult {
    int status = 0;
    std::string report;
};

// Runs `body` in a forked child with the crash handler installed; the child
// ends with status 0 when the body returns.
ChildResult RunCrashingChild(const std::function<void()>& body)
{
    xatest::TempDir dir;
    const std::string reportPath = dir.File("report.txt");
    // Forking keeps each crash out of the test process; the child opens the report file and
    // installs the handler itself.
    const pid_t pid = ::fork();
    if (pid == 0) {
        g_reportFd = ::open(reportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit 3 marks a failed install, which the tests would see as a wrong status.
        if (!platform::InstallCrashSignals(&Report))
            ::_exit(3);
        body();
        ::_exit(0);
    }
    ChildResult result;
    ::waitpid(pid, &result.status, 0);
    // The file is read only after the child ended, so the report is complete.
    result.report = xatest::ReadFile(reportPath);
    return result;
}

// Volatile so the division by zero cannot be folded away at compile time.
volatile int g_zero = 0;

// The processor's own SIGFPE: the undefined-behaviour checks of a sanitizer
// build would stop the division before it runs.
__attribute__((no_sanitize("undefined"))) void DivideByZero()
{
    g_zero = 10 / g_zero;
}

TEST(CrashSignals, EachFatalSignalReachesTheCallbackAndEndsTheProcess)
{
    struct Case {
        int signal;
        std::function<void()> crash;
    };
    const Case cases[] = {
        {SIGSEGV, &WriteBadPointer},
        {SIGABRT, [] { std::abort(); }},
        {SIGBUS, [] { ::raise(SIGBUS); }},
        {SIGILL, [] { __builtin_trap(); }},
        {SIGFPE, &DivideByZero},
    };
    for (const Case& c : cases) {
        g_handled = true;
        const ChildResult result = RunCrashingChild(c.crash);
        const std::string name = platform::CrashSignalName(c.signal);
        ASSERT_TRUE(WIFEXITED(result.status)) << name;
        // For SIGSEGV, signal 11 on Linux, the expected status is 139.
        EXPECT_EQ(WEXITSTATUS(result.status), 128 + c.signal) << name;
        // rfind from position 0 tests that the report starts with the expected line.
        EXPECT_EQ(result.report.rfind("handled " + name + " call 1", 0), 0u) << result.report;
    }
    const ChildResult segv = RunCrashingChild(&WriteBadPointer);
    // WriteBadPointer's fault is expected at address 0x10, with an instruction address present.
    EXPECT_NE(segv.report.find("address 0x10 ip"), std::string::npos) << segv.report;
}

TEST(CrashSignals, AnUnhandledCrashTakesTheDefaultAction)
{
    // The callback declines, so the default action runs and the child dies by SIGSEGV instead of
    // exiting.
    g_handled = false;
    const ChildResult result = RunCrashingChild(&WriteBadPointer);
    g_handled = true;
    ASSERT_TRUE(WIFSIGNALED(result.status));
    EXPECT_EQ(WTERMSIG(result.status), SIGSEGV);
    EXPECT_EQ(result.report.rfind("handled SIGSEGV call 1", 0), 0u);
}

TEST(CrashSignals, StackOverflowIsHandledOnTheMainThreadAndOnStationThreads)
{
    const ChildResult main = RunCrashingChild([] { RecurseUntilStackOverflow(); });
    ASSERT_TRUE(WIFEXITED(main.status)) << main.status;
    EXPECT_EQ(WEXITSTATUS(main.status), 128 + SIGSEGV);
    EXPECT_EQ(main.report.rfind("handled SIGSEGV", 0), 0u);

    const ChildResult worker = RunCrashingChild([] {
        auto thread = platform::NativeThread::Start([] { return static_cast<uint32_t>(RecurseUntilStackOverflow()); },
                                                    platform::kMinThreadStack, "overflow");
        thread->WaitEnded(60000);
    });
    ASSERT_TRUE(WIFEXITED(worker.status)) << worker.status;
    EXPECT_EQ(WEXITSTATUS(worker.status), 128 + SIGSEGV);
    EXPECT_EQ(worker.report.rfind("handled SIGSEGV", 0), 0u);
}

TEST(CrashSignals, TwoThreadsCrashingAtOnceAreHandledOnce)
{
    const ChildResult result = RunCrashingChild([] { xatest::CrashTwoThreadsAtOnce(&WriteBadPointer); });
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 128 + SIGSEGV);
    // Exactly one line: the second thread's crash never reaches the callback during the first
    // one's 200 ms pause.
    EXPECT_EQ(result.report, "handled SIGSEGV call 1 address 0x10 ip\n");
}

TEST(CrashSignals, AFaultInsideTheCallbackEndsTheProcessWithoutReentering)
{
    g_faultInCallback = true;
    const ChildResult result = RunCrashingChild([] { std::abort(); });
    g_faultInCallback = false;
    ASSERT_TRUE(WIFSIGNALED(result.status));
    EXPECT_EQ(WTERMSIG(result.status), SIGSEGV);
    // The abort's line is the only one: the fault inside the callback ends the child by SIGSEGV
    // without entering the callback again, so no "call 2" appears.
    EXPECT_EQ(result.report, "handled SIGABRT call 1 address 0x0 ip\n");
}

} // namespace
