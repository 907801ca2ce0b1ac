#pragma once
// The output file of a tool run. The tool writes to a hidden temporary file
// beside the output, and only a run that succeeds puts it in place: a run
// that fails leaves no output file behind and an existing one as it was,
// never an empty or half-written file that passes for a result.
//
// Through a symbolic link the file the link names is written, as a plain
// write would: the link stays, and a link that names no file yet gets it.
// Two outputs are written in place instead:
// - a device or a pipe (/dev/null, /dev/stdout): it cannot be replaced, and
//   a reader may be waiting on it;
// - an existing file the user may write in a folder the user may not: no
//   file can be made beside it, and writing it in place is the only way the
//   run can write it at all. There the old contents are gone as soon as the
//   run begins to write, and a run that fails after that leaves the file cut
//   short.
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
        if (!m_committed && !m_inPlace && !m_writePath.empty())
            ::unlink(m_writePath.c_str());
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file to write, with the mode the output would get if it
    // were written in place: an existing file's own, else what the umask
    // leaves of 0666. False, with the reason in `reason`, where a write in
    // place would fail too (no such folder, a folder of that name, a file
    // the user may not write, a new file in a folder the user may not
    // write).
    bool Create(std::string& reason)
    {
        std::string finalPath;
        if (const int error = FollowLinks(m_target, finalPath); error != 0)
            return Fail(error, reason);
        struct stat existing{};
        const bool exists = ::stat(finalPath.c_str(), &existing) == 0;
        if (exists && S_ISDIR(existing.st_mode))
            return Fail(EISDIR, reason);
        if (exists && !S_ISREG(existing.st_mode))
            return WriteInPlace(finalPath);
        if (exists && ::access(finalPath.c_str(), W_OK) != 0)
            return Fail(errno, reason);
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
            // The folder takes no new file, but the file in it may be written.
            if (fd < 0 && exists && (errno == EACCES || errno == EPERM))
                return WriteInPlace(finalPath);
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

    // Where the tool writes its bytes: the file Create() made, or the output
    // itself where it is written in place. The tool may reopen it.
    const std::string& WritePath() const { return m_writePath; }
    // The output as the user named it, for messages.
    const std::string& Target() const { return m_target; }

    // Puts the written file in place of the output; call it after the file
    // was written whole and closed. False, with the reason, when it could
    // not be moved (the temporary file is removed all the same).
    bool Commit(std::string& reason)
    {
        if (m_inPlace) {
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

    bool WriteInPlace(const std::string& path)
    {
        m_inPlace = true;
        m_writePath = path;
        return true;
    }

    // The file a write to `path` lands on: `path` with its symbolic links
    // followed, the last one too when it names no file yet. 0, or the error.
    static int FollowLinks(const std::string& path, std::string& followed)
    {
        std::filesystem::path current(path);
        // The kernel gives up after as many links.
        for (int hop = 0; hop < 40; ++hop) {
            struct stat link{};
            if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
                followed = current.string();
                return 0;
            }
            std::error_code error;
            const std::filesystem::path named = std::filesystem::read_symlink(current, error);
            if (error)
                return error.value();
            // A relative link names a file from the link's folder; an
            // absolute one replaces the path.
            current = current.parent_path() / named;
        }
        return ELOOP;
    }

    std::string m_target;
    std::string m_finalPath;
    std::string m_writePath;
    bool m_inPlace = false;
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
