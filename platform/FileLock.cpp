#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

// One per lock file and process: every FileLock object of that path shares
// it, so two objects in one process exclude each other as two processes do.
struct FileLock::Shared {
    std::recursive_mutex threads;
    int depth = 0;  // guarded by `threads`
    int fd = -1;
};

FileLock::FileLock(std::string path) : m_path(std::move(path))
{
    static std::mutex registryLock;
    static std::map<std::string, std::weak_ptr<Shared>> registry;
    const std::lock_guard<std::mutex> guard(registryLock);
    std::weak_ptr<Shared>& entry = registry[m_path];
    m_shared = entry.lock();
    if (!m_shared) {
        m_shared = std::make_shared<Shared>();
        entry = m_shared;
    }
}

FileLock::~FileLock()
{
    while (m_held > 0)
        Unlock();
}

bool FileLock::Lock()
{
    m_shared->threads.lock();
    if (m_shared->depth == 0) {
        const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        int locked = -1;
        if (fd >= 0) {
            do {
                locked = ::flock(fd, LOCK_EX);
            } while (locked != 0 && errno == EINTR);
        }
        if (locked != 0) {
            if (fd >= 0)
                ::close(fd);
            m_shared->threads.unlock();
            return false;
        }
        m_shared->fd = fd;
    }
    ++m_shared->depth;
    ++m_held;
    return true;
}

void FileLock::Unlock()
{
    if (m_held == 0)
        return;
    --m_held;
    if (--m_shared->depth == 0) {
        ::flock(m_shared->fd, LOCK_UN);
        ::close(m_shared->fd);
        m_shared->fd = -1;
    }
    m_shared->threads.unlock();
}

} // namespace platform
