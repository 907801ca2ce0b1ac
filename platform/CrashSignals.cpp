#include "platform/CrashSignals.h"

#include <execinfo.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace platform {

namespace {

// The handler itself needs little, but the unwinder behind the backtrace
// walks the crashed stack from here.
constexpr size_t kAltStackSize = 256 * 1024;

std::atomic<CrashCallback> g_callback{nullptr};
std::atomic<bool> g_installed{false};
// Thread id of the thread handling a crash; 0 while none does.
std::atomic<pid_t> g_owner{0};

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

uintptr_t InstructionPointer(const void* context)
{
    if (context == nullptr)
        return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

void OnCrashSignal(int signal, siginfo_t* info, void* context)
{
    const pid_t self = CurrentThreadId();
    pid_t owner = 0;
    if (!g_owner.compare_exchange_strong(owner, self)) {
        if (owner == self)
            DieOfSignal(signal);
        // Another thread is handling its crash and will end the process;
        // leaving now would end it before the successor is started.
        for (;;)
            ::pause();
    }
    CrashSignalInfo crash;
    crash.signal = signal;
    crash.code = info != nullptr ? info->si_code : 0;
    // Only a signal the kernel raised for a fault carries an address; one
    // sent by kill or raise holds the sender there instead.
    if (info != nullptr && info->si_code > 0)
        crash.address = reinterpret_cast<uintptr_t>(info->si_addr);
    crash.instruction = InstructionPointer(context);
    crash.process = ::getpid();
    crash.thread = self;
    const CrashCallback callback = g_callback.load();
    if (callback != nullptr && callback(crash))
        ::_exit(128 + signal);
    DieOfSignal(signal);
}

// Maps a stack with a guard page below it; null when the memory is not there.
void* MapAltStack(size_t size)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* mapping = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    ::mprotect(mapping, page, PROT_NONE);
    return mapping;
}

bool ThreadHasAltStack()
{
    stack_t current{};
    return ::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
}

// Sets a stack on the calling thread; returns the mapping (size + guard
// page) or null.
void* SetAltStack(size_t& mappedSize)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t size = std::max<size_t>(kAltStackSize, static_cast<size_t>(::sysconf(_SC_SIGSTKSZ)));
    void* mapping = MapAltStack(size);
    if (mapping == nullptr)
        return nullptr;
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = size;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(mapping, size + page);
        return nullptr;
    }
    mappedSize = size + page;
    return mapping;
}

} // namespace

bool InstallCrashSignals(CrashCallback callback)
{
    g_callback.store(callback);
    // backtrace() loads the unwinder on its first call, which allocates;
    // do that now rather than in the handler.
    void* frames[4];
    ::backtrace(frames, 4);

    if (!ThreadHasAltStack()) {
        size_t ignored = 0;
        SetAltStack(ignored);  // the main thread's stack lives as long as the process
    }

    struct sigaction action{};
    action.sa_sigaction = &OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fault while one is handled on this thread ends the process
    // with the default action rather than re-entering the handler.
    sigemptyset(&action.sa_mask);
    for (const int signal : kCrashSignals)
        sigaddset(&action.sa_mask, signal);
    bool all = true;
    for (const int signal : kCrashSignals)
        all = ::sigaction(signal, &action, nullptr) == 0 && all;
    g_installed.store(all);
    return all;
}

bool CrashSignalsInstalled()
{
    return g_installed.load();
}

const char* CrashSignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void WriteBacktrace(int fd)
{
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
}

void DieOfSignal(int signal)
{
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    // Only a signal whose default action is to continue gets here.
    ::_exit(128 + signal);
}

ThreadAltStack::ThreadAltStack()
{
    if (!CrashSignalsInstalled() || ThreadHasAltStack())
        return;
    m_mapping = SetAltStack(m_size);
}

ThreadAltStack::~ThreadAltStack()
{
    if (m_mapping == nullptr)
        return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(m_mapping, m_size);
}

} // namespace platform
