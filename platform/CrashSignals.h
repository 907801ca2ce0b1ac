#pragma once
// Linux form of the process-wide unhandled-exception filter: the fatal
// signals SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT are caught with
// sigaction on an alternate signal stack, so even a thread that ran out of
// stack reaches the crash callback.
//
// The callback runs on the crashing thread, in signal context: it may use
// async-signal-safe calls only (no allocation, no locks, no stdio). The first
// thread to crash owns the handling; any other thread that crashes meanwhile
// is parked until the owner ends the process, so one crash is handled once
// and its restart is never cut short by a second thread's exit. A fault
// inside the callback itself ends the process with the signal's default
// action.
#include <sys/types.h>

#include <csignal>
#include <cstdint>

namespace platform {

inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

struct CrashSignalInfo {
    int signal = 0;
    int code = 0;              // si_code
    uintptr_t address = 0;     // si_addr: the faulting address for memory faults
    uintptr_t instruction = 0; // instruction pointer of the crashed thread; 0 when unknown
    pid_t process = 0;
    pid_t thread = 0;
};

// True: the crash was dealt with and the process ends at once with exit
// status 128 + signal. False: the signal's default action (a core dump where
// enabled) follows, as the system's own handling of an unhandled crash.
using CrashCallback = bool (*)(const CrashSignalInfo& info);

// Installs the handler for the five signals and an alternate stack for the
// calling thread (call it on the main thread). Also loads the unwinder that
// WriteBacktrace needs, so nothing is loaded in signal context. False when a
// signal could not be caught.
bool InstallCrashSignals(CrashCallback callback);
bool CrashSignalsInstalled();

// "SIGSEGV", ...; "signal" for others.
const char* CrashSignalName(int signal);

// Writes the calling thread's backtrace to `fd`, one frame a line.
// Async-signal-safe once InstallCrashSignals has run.
void WriteBacktrace(int fd);

// The signal's default action, now: used when a crash cannot be handled.
[[noreturn]] void DieOfSignal(int signal);

// An alternate signal stack for the calling thread for as long as the object
// lives, when crash signals are installed and the thread has none yet.
// Station threads hold one, so a stack overflow there still reaches the
// crash handler instead of killing the process silently.
class ThreadAltStack {
public:
    ThreadAltStack();
    ~ThreadAltStack();
    ThreadAltStack(const ThreadAltStack&) = delete;
    ThreadAltStack& operator=(const ThreadAltStack&) = delete;

private:
    void* m_mapping = nullptr;
    size_t m_size = 0;
};

} // namespace platform
