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
//   run can write it at all. The stream OpenStream() gives empties the file
//   just before the first byte goes out, not when it is opened: a run that
//   fails before it has output leaves the file exactly as it was, and one
//   that fails after its first byte leaves the file cut short. A run that
//   succeeds with no bytes at all leaves the file empty (Commit()).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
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
        // A device, a pipe or a socket, named by the kernel's own links too:
        // a link of /proc to a pipe holds no path to follow ("pipe:[N]").
        struct stat named{};
        if (::stat(m_target.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode))
            return WriteInPlace(m_target, false);
        std::string finalPath;
        if (const int error = FollowLinks(m_target, finalPath); error != 0)
            return Fail(error, reason);
        struct stat existing{};
        const bool exists = ::stat(finalPath.c_str(), &existing) == 0;
        if (exists && S_ISDIR(existing.st_mode))
            return Fail(EISDIR, reason);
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
                return WriteInPlace(finalPath, true);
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
    // before Commit(). A regular file written in place is opened as it is
    // and emptied by the stream's first write; fclose() fails when a write
    // or the closing failed, with errno saying why.
    std::FILE* OpenStream(std::string& reason)
    {
        if (!Create(reason))
            return nullptr;
        std::FILE* stream = m_emptiedOnWrite ? OpenInPlace() : std::fopen(m_writePath.c_str(), "wb");
        if (stream == nullptr)
            Fail(errno, reason);
        return stream;
    }

    // Where the tool writes its bytes: the file Create() made, or the output
    // itself where it is written in place. A tool that opens it itself opens
    // it only once it has its bytes: opening with truncation empties a file
    // written in place there and then.
    const std::string& WritePath() const { return m_writePath; }
    // The output as the user named it, for messages.
    const std::string& Target() const { return m_target; }

    // Puts the written file in place of the output; call it after the file
    // was written whole and closed. False, with the reason, when it could
    // not be moved (the temporary file is removed all the same).
    bool Commit(std::string& reason)
    {
        if (m_inPlace) {
            // The stream never wrote, so the file still holds what it held:
            // the output is empty.
            if (m_emptied != nullptr && !*m_emptied && ::truncate(m_writePath.c_str(), 0) != 0)
                return Fail(errno, reason);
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

    // `regular`: a regular file, which the stream empties on its first
    // write; a device or a pipe is opened as a plain write opens it.
    bool WriteInPlace(const std::string& path, bool regular)
    {
        m_inPlace = true;
        m_emptiedOnWrite = regular;
        m_writePath = path;
        return true;
    }

    // What the stream of a file written in place works on. The stream owns
    // it; `emptied` is shared with the OutputFile, which may be gone before
    // the stream is closed.
    struct InPlaceWriter {
        int fd = -1;
        std::shared_ptr<bool> emptied;
        int error = 0; // the first failure, which fclose() reports too
    };

    // The file written in place, opened without emptying it, as a stream
    // that empties it just before its first write. Null, with errno, when
    // it cannot be opened.
    std::FILE* OpenInPlace()
    {
        const int fd = ::open(m_writePath.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        m_emptied = std::make_shared<bool>(false);
        auto* writer = new InPlaceWriter{fd, m_emptied, 0};
        cookie_io_functions_t functions{};
        functions.write = &WriteBytes;
        functions.close = &CloseFile;
        std::FILE* stream = ::fopencookie(writer, "w", functions);
        if (stream == nullptr) {
            const int error = errno;
            ::close(fd);
            delete writer;
            errno = error;
        }
        return stream;
    }

    // Every byte, or as many as went out before a failure (errno says
    // which); the stream takes a short count for a failed write.
    static ssize_t WriteBytes(void* cookie, const char* bytes, size_t size)
    {
        auto* writer = static_cast<InPlaceWriter*>(cookie);
        if (writer->error == 0 && size > 0 && !*writer->emptied) {
            if (::ftruncate(writer->fd, 0) == 0)
                *writer->emptied = true;
            else
                writer->error = errno;
        }
        size_t done = 0;
        while (writer->error == 0 && done < size) {
            const ssize_t written = ::write(writer->fd, bytes + done, size - done);
            if (written > 0)
                done += static_cast<size_t>(written);
            else if (written == 0)
                writer->error = EIO;
            else if (errno != EINTR)
                writer->error = errno;
        }
        if (done < size)
            errno = writer->error;
        return static_cast<ssize_t>(done);
    }

    // Closes the file; -1, with errno, when it or a write before failed.
    static int CloseFile(void* cookie)
    {
        auto* writer = static_cast<InPlaceWriter*>(cookie);
        int error = writer->error;
        if (::close(writer->fd) != 0 && error == 0)
            error = errno;
        delete writer;
        if (error == 0)
            return 0;
        errno = error;
        return -1;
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
    bool m_emptiedOnWrite = false;
    // Whether the stream of a file written in place has emptied it; null
    // until OpenStream() opens one.
    std::shared_ptr<bool> m_emptied;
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
