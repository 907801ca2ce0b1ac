#include "tests/support/MediaCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/TempDir.h"

namespace xatest {

namespace {

// FNV-1a over the bytes from the given start value.
uint64_t Fnv1a(const std::string& bytes, uint64_t hash)
{
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string Hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Two FNV-1a runs from different starts: 128 bits, enough that two inputs
// of a test run never share a name.
std::string Digest(const std::string& bytes)
{
    return Hex(Fnv1a(bytes, 0xcbf29ce484222325ull)) + Hex(Fnv1a(bytes, 0x84222325cbf29ce4ull));
}

// Holds an exclusive lock on a file for the life of the object.
class FileLock {
public:
    explicit FileLock(const std::string& path) : m_fd(::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace

std::string ContentKey(const std::string& bytes)
{
    return std::to_string(bytes.size()) + ":" + Digest(bytes);
}

bool CachedBytes(const std::string& key, std::string& bytes, const std::function<bool(std::string&)>& make)
{
    const char* folder = std::getenv(kMediaCacheVariable);
    if (folder == nullptr || folder[0] == '\0')
        return make(bytes);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string item = std::string(folder) + "/" + Digest(key);
    FileLock lock(item + ".lock");
    if (!lock.Held())
        return make(bytes);

    // The stored item starts with its key, so that a different item that
    // somehow got the same name is made afresh instead of being used.
    const std::string header = key + "\n";
    if (std::filesystem::exists(item)) {
        const std::string stored = ReadFile(item);
        if (stored.compare(0, header.size(), header) == 0) {
            bytes = stored.substr(header.size());
            return true;
        }
        return make(bytes);
    }
    if (!make(bytes))
        return false;
    // Written aside and renamed: a reader never sees half an item, even
    // one of a run that was killed while writing.
    const std::string part = item + ".part" + std::to_string(::getpid());
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << header << bytes;
    out.close();
    if (out)
        std::filesystem::rename(part, item, ignored);
    else
        std::filesystem::remove(part, ignored);
    return true;
}

} // namespace xatest
