#pragma once
// Linux form of a named mutex that several processes share: an exclusive
// flock on a lock file. Inside one process it behaves like the Windows mutex
// it stands for: the thread that holds it may take it again, other threads
// wait. The kernel drops the lock when its holder dies, so a crashed station
// never leaves it taken.
#include <memory>
#include <string>

namespace platform {

class FileLock {
public:
    // The lock file is created (mode 0600) when it is first taken.
    explicit FileLock(std::string path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits for the lock; false when the lock file cannot be opened or
    // locked (the lock is then not held).
    bool Lock();
    void Unlock();

    const std::string& Path() const { return m_path; }

private:
    struct Shared;
    std::string m_path;
    std::shared_ptr<Shared> m_shared;
    int m_held = 0;
};

// Holds a FileLock for a scope; Held() tells whether it was taken.
class FileLockGuard {
public:
    explicit FileLockGuard(FileLock& lock) : m_lock(lock), m_held(lock.Lock()) {}
    ~FileLockGuard()
    {
        if (m_held)
            m_lock.Unlock();
    }
    FileLockGuard(const FileLockGuard&) = delete;
    FileLockGuard& operator=(const FileLockGuard&) = delete;

    bool Held() const { return m_held; }

private:
    FileLock& m_lock;
    bool m_held;
};

} // namespace platform
