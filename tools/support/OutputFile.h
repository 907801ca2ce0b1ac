#pragma once
// The output file of a tool run. The tool writes to a temporary file beside
// the one it was asked for, and only a run that succeeds puts it in place:
// a run that fails leaves no output file behind and an existing one as it
// was, never an empty or half-written file that passes for a result.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace xatools {

class OutputFile {
public:
    explicit OutputFile(std::string path) : m_target(std::move(path)) {}
    ~OutputFile()
    {
        if (!m_committed && !m_direct && !m_writePath.empty())
            ::unlink(m_writePath.c_str());
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file to write, with the mode the output would get if it
    // were written in place: an existing file's own, else what the umask
    // leaves of 0666. False, with the reason in `reason`, where the output
    // could not be written in place either (its folder, a folder of that
    // name, a file the user may not write).
    bool Create(std::string& reason)
    {
        struct stat existing{};
        const bool exists = ::stat(m_target.c_str(), &existing) == 0;
        if (exists && S_ISDIR(existing.st_mode))
            return Fail(EISDIR, reason);
        if (exists && !S_ISREG(existing.st_mode)) {
            // A device or a pipe (/dev/null, /dev/stdout) is written as it
            // is: it cannot be replaced, and a reader may be waiting on it.
            m_direct = true;
            m_writePath = m_target;
            return true;
        }
        if (exists && ::access(m_target.c_str(), W_OK) != 0)
            return Fail(errno, reason);
        std::error_code error;
        // Through a link the file it names is replaced, not the link.
        const std::string finalPath =
            exists && std::filesystem::is_symlink(m_target, error) ? std::filesystem::canonical(m_target, error).string()
                                                                    : m_target;
        if (error)
            return Fail(error.value(), reason);
        const std::filesystem::path target(finalPath);
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Hidden, so that a pattern naming the outputs does not take it.
            std::string name(1, '.');
            name += target.filename().string();
            name += '.';
            name += std::to_string(random() % 1000000000);
            name += ".part";
            const std::string candidate = (target.parent_path() / name).string();
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return Fail(errno, reason);
            const bool moded = !exists || ::fchmod(fd, existing.st_mode & 07777) == 0;
            const int modeError = errno;
            ::close(fd);
            m_writePath = candidate;
            if (!moded)
                return Fail(modeError, reason);
            m_finalPath = finalPath;
            return true;
        }
        return Fail(EEXIST, reason);
    }

    // Create(), and the file opened for writing; the caller closes it
    // before Commit().
    std::FILE* OpenStream(std::string& reason)
    {
        if (!Create(reason))
            return nullptr;
        std::FILE* stream = std::fopen(m_writePath.c_str(), "wb");
        if (stream == nullptr)
            Fail(errno, reason);
        return stream;
    }

    // Where the tool writes its bytes (a file it created; it may reopen it).
    const std::string& WritePath() const { return m_writePath; }
    // The output as the user named it, for messages.
    const std::string& Target() const { return m_target; }

    // Puts the written file in place of the output; call it after the file
    // was written whole and closed. False, with the reason, when it could
    // not be moved (the temporary file is removed all the same).
    bool Commit(std::string& reason)
    {
        if (m_direct) {
            m_committed = true;
            return true;
        }
        if (::rename(m_writePath.c_str(), m_finalPath.c_str()) != 0)
            return Fail(errno, reason);
        m_committed = true;
        return true;
    }

private:
    static bool Fail(int error, std::string& reason)
    {
        reason = std::strerror(error);
        return false;
    }

    std::string m_target;
    std::string m_finalPath;
    std::string m_writePath;
    bool m_direct = false;
    bool m_committed = false;
};

// Writes `bytes` as the output file at `path`, whole or not at all.
inline bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& reason)
{
    OutputFile output(path);
    std::FILE* stream = output.OpenStream(reason);
    if (stream == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    const int writeError = errno;
    if (std::fclose(stream) != 0 || !written) {
        reason = std::strerror(written ? errno : writeError);
        return false;
    }
    return output.Commit(reason);
}

} // namespace xatools
