#pragma once
// Thread base of the station's workers, the worker template, and the locking
// primitives every station component uses.
//
// A CXaThread is steered from other threads by posting a command code and
// waiting until its body has acknowledged it. The body (Run) decides what each
// code means; code 0 always means stop. The body's side of the handshake:
// between units of work look at the command event (IsCommandPending), act on
// CommandCode(), then Acknowledge(result): the result is written, the command
// event reset and only then the acknowledge event set, because the poster
// leaves the post lock as soon as it has the result and the next poster may
// set the command event again at once.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <chrono>

#include "platform/Event.h"
#include "platform/NativeThread.h"

// Result of a post to a thread that never started or has already ended.
inline constexpr int XA_E_FAIL = static_cast<int>(0x80004005u);

// A lock that lives and dies with its owner. Re-entrant for the thread that
// holds it, like the critical section it stands for.
class CCriticalSectionObject {
public:
    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }
    bool TryEnter() { return m_mutex.try_lock(); }
    // BasicLockable, so std::lock_guard and std::scoped_lock work too.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex m_mutex;
};

// Enters the lock on construction and leaves it when the scope ends.
class CScopedLock {
public:
    explicit CScopedLock(CCriticalSectionObject* lock) : m_lock(lock) { m_lock->Enter(); }
    explicit CScopedLock(CCriticalSectionObject& lock) : CScopedLock(&lock) {}
    ~CScopedLock() { m_lock->Leave(); }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    CCriticalSectionObject* m_lock;
};

// Holder of one file descriptor (the kernel handles of this platform: timerfd,
// eventfd, sockets). -1 when empty.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(int fd) : m_fd(fd) {}
    ~OwnedHandle() { CloseOwnedHandle(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    OwnedHandle(OwnedHandle&& other) noexcept : m_fd(other.Release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept;

    int Get() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }
    void Reset(int fd);
    int Release();
    // Closes a held descriptor; true when one was held and closed.
    bool CloseOwnedHandle();

private:
    int m_fd = -1;
};

class CXaThread {
public:
    virtual ~CXaThread();
    CXaThread(const CXaThread&) = delete;
    CXaThread& operator=(const CXaThread&) = delete;

    // Creates the thread and runs Run() on it. False when a thread is already
    // held (starting twice is a programming error) or creation failed.
    bool Start();
    // Posts a command and waits without limit for the body's acknowledgement;
    // returns the body's result, or XA_E_FAIL when no thread was started or
    // the thread has ended (also when it ends without acknowledging).
    int PostCommand(int code);
    // Posts 0 when a thread is held, then waits up to 10000 ms for its end.
    void Stop();
    // As Stop, but a thread that does not end in time is abandoned (Linux
    // cannot terminate one thread of a process safely). Always 1.
    int ForceStop();
    // True while a thread handle is held (started and not yet stopped).
    bool HasThread() const;

protected:
    CXaThread();

    // The body; its return value is the thread's exit code.
    virtual uint32_t Run() = 0;

    // Called on the posting thread right after the command is set, before it
    // waits: a body that sleeps in poll() on descriptors of its own wakes up
    // here (the render thread writes its eventfd).
    virtual void OnCommandPosted() {}

    // Body side: true when a command is waiting (looks for at most waitMs).
    bool IsCommandPending(uint32_t waitMs = 0) { return m_commandEvent.Wait(waitMs); }
    int CommandCode() const { return m_command; }
    // A body with a queue of its own sleeps in WaitForWork until work arrives
    // or a command is posted, instead of polling: whoever queues work calls
    // WakeBody after it. The wake-up is remembered until the next wait, so
    // work queued between the body's last look and its wait is not missed.
    void WakeBody() { m_wakeEvent.Set(); }
    void WaitForWork(uint32_t waitMs = platform::kInfinite) { m_wakeEvent.Wait(waitMs); }
    void Acknowledge(int result);

    // Shown in debuggers and `ps -L`; set by the subclass before Start.
    void SetThreadName(std::string name) { m_threadName = std::move(name); }
    void SetStackSize(uint32_t bytes) { m_stackSize = bytes; }

    // Exposed for the stop sequences of subclasses.
    std::shared_ptr<platform::NativeThread> TakeThread();
    static void WaitAndClose(const std::shared_ptr<platform::NativeThread>& thread, uint32_t timeoutMs);

private:
    static constexpr uint32_t kStopWaitMs = 10000;
    // How often a poster waiting for an acknowledgement checks that the body
    // still runs.
    static constexpr uint32_t kEndCheckMs = 20;

    platform::Event m_commandEvent{platform::Event::Reset::Manual};
    platform::Event m_ackEvent{platform::Event::Reset::Auto};
    platform::Event m_wakeEvent{platform::Event::Reset::Auto};
    int m_command = 0;
    int m_result = 0;
    // The Windows original reserves 256 KiB; NativeThread raises it to at
    // least 1 MiB.
    uint32_t m_stackSize = 256 * 1024;
    std::string m_threadName;
    mutable std::mutex m_handleMutex;
    std::shared_ptr<platform::NativeThread> m_thread;
    std::mutex m_postLock;
};

// Worker over CXaThread with a locked first-in-first-out queue. The body drains
// the queue into Process() and then sleeps until an item is queued (the
// subclass appends under the queue lock and then calls WakeBody) or a command
// is posted; any command stops it.
template <typename T>
class XaWorker : public CXaThread {
public:
    ~XaWorker() override = default;

protected:
    XaWorker() = default;

    // Called on the worker's thread without the queue lock held, so it may
    // append new items (they are handled in the same drain).
    virtual void Process(T& item) = 0;

    uint32_t Run() override
    {
        for (;;) {
            if (IsCommandPending(0)) {
                Acknowledge(0);
                return 0;
            }
            T item;
            while (Dequeue(item))
                Process(item);
            WaitForWork();
        }
    }

    bool Dequeue(T& item)
    {
        CScopedLock lock(m_queueLock);
        if (m_queue.empty())
            return false;
        item = m_queue.front();
        m_queue.pop_front();
        return true;
    }

    // The subclass appends under the queue lock, then calls WakeBody.
    CCriticalSectionObject m_queueLock;
    std::deque<T> m_queue;
};
