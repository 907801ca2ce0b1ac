#pragma once
// A joinable native thread with a chosen stack size and a timed wait for its
// end (what a Win32 thread handle offers: WaitForSingleObject and the exit
// code). std::thread cannot set a stack size, so this sits on pthreads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <pthread.h>
#include <string>

#include "platform/Event.h"

namespace platform {

// Every station thread reserves at least this much stack: library code under
// the bodies (codecs, Qt, the resolver) needs more than Windows' 256 KiB habit.
inline constexpr size_t kMinThreadStack = 1024 * 1024;

class NativeThread {
public:
    // Starts `body` at once on a new thread; returns null when the thread
    // cannot be created. The name (at most 15 characters) shows in debuggers.
    static std::shared_ptr<NativeThread> Start(std::function<uint32_t()> body, size_t stackSize,
                                               const std::string& name = {});
    ~NativeThread();

    // True when the body has returned (within timeoutMs; 0 only looks).
    bool WaitEnded(uint32_t timeoutMs);
    bool HasEnded() const { return m_ended.IsSet(); }
    uint32_t ExitCode() const { return m_exitCode; }
    bool IsCurrentThread() const;
    // Gives up the thread: it runs on to its end on its own.
    void Detach();

    NativeThread(const NativeThread&) = delete;
    NativeThread& operator=(const NativeThread&) = delete;

private:
    NativeThread() = default;
    static void* Entry(void* arg);

    std::function<uint32_t()> m_body;
    pthread_t m_handle{};
    bool m_joinable = false;
    Event m_ended{Event::Reset::Manual};
    uint32_t m_exitCode = 0;
};

} // namespace platform
