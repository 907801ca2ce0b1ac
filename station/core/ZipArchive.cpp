/*
 * Reads one named entry out of a zip archive held in memory, builds a one-entry encrypted archive
 * in memory, and replaces a file through a rename. ReadZipEntry loads the file under a size limit,
 * opens it through a libzip buffer source, checks the entry's size, reads it, then reads past its
 * end so the CRC is checked. BuildZipArchive keeps its buffer source alive past zip_close and
 * reads the finished archive back out of it.
 */
#include "station/core/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/XaThread.h"
#include "platform/FdIo.h"
#include "platform/ModulePath.h"

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

struct SourceReleaser {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourceHandle = std::unique_ptr<zip_source_t, SourceReleaser>;

enum class FileRead { Ok, Missing, Failed };

FileRead ReadWholeFile(const std::string& path, std::string& bytes)
{
    const OwnedHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Only a missing file becomes Missing; any other open error, a non-regular file or a size over
    // kMaxZipBytes becomes Failed, which the caller reports as Unreadable.
    if (!file.IsValid())
        return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > kMaxZipBytes)
        return FileRead::Failed;
    bytes.resize(static_cast<size_t>(info.st_size));
    return platform::ReadExact(file.Get(), bytes.data(), bytes.size()) ? FileRead::Ok : FileRead::Failed;
}

// A wrong password shows as a failed check byte, or, when the password
// passed that one-byte check by chance, as a CRC error at the entry's end.
ZipReadStatus StatusOfError(const zip_error_t* error)
{
    const int code = zip_error_code_zip(error);
    const bool password = code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD || code == ZIP_ER_CRC;
    return password ? ZipReadStatus::WrongPassword : ZipReadStatus::Unreadable;
}

} // namespace

const char* ZipReadStatusText(ZipReadStatus status)
{
    switch (status) {
    case ZipReadStatus::Ok:
        return "read";
    case ZipReadStatus::NoArchive:
        return "no archive";
    case ZipReadStatus::Unreadable:
        return "not a readable zip archive";
    case ZipReadStatus::NoEntry:
        return "entry missing from the archive";
    case ZipReadStatus::WrongPassword:
        return "wrong archive password or damaged entry";
    }
    return "unknown";
}

ZipReadStatus ReadZipEntry(const std::string& archivePath, const std::string& entryName, const std::string& password,
                           std::string& bytes)
{
    // `raw` is declared before `archive` and so is destroyed after it; the buffer source reads its
    // bytes and, with freep 0, never frees them.
    std::string raw;
    switch (ReadWholeFile(archivePath, raw)) {
    case FileRead::Missing:
        return ZipReadStatus::NoArchive;
    case FileRead::Failed:
        return ZipReadStatus::Unreadable;
    case FileRead::Ok:
        break;
    }

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(raw.data(), raw.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return ZipReadStatus::Unreadable;
    }
    // On success the archive owns the source; on failure it does not, hence the explicit
    // zip_source_free below.
    ArchiveHandle archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return ZipReadStatus::Unreadable;
    }

    const zip_int64_t index = zip_name_locate(archive.get(), entryName.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0)
        return ZipReadStatus::NoEntry;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The entry's size must be known and within kMaxZipBytes before `content` is allocated for it.
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxZipBytes)
        return ZipReadStatus::Unreadable;

    EntryHandle entry(zip_fopen_index_encrypted(archive.get(), static_cast<zip_uint64_t>(index), 0, password.c_str()));
    if (!entry)
        return StatusOfError(zip_get_error(archive.get()));
    std::string content(static_cast<size_t>(stat.size), '\0');
    zip_uint64_t done = 0;
    // zip_fread may return fewer bytes than asked; a 0 or negative result before the stated size
    // is reached ends the read with the entry's error.
    while (done < stat.size) {
        const zip_int64_t n = zip_fread(entry.get(), content.data() + done, stat.size - done);
        if (n <= 0)
            return StatusOfError(zip_file_get_error(entry.get()));
        done += static_cast<zip_uint64_t>(n);
    }
    // The CRC is checked when the end of the entry is read.
    char probe = 0;
    // Only 0 counts as a clean end; a further byte, or an error such as a CRC mismatch, goes
    // through StatusOfError.
    if (zip_fread(entry.get(), &probe, 1) != 0)
        return StatusOfError(zip_file_get_error(entry.get()));
    bytes = std::move(content);
    return ZipReadStatus::Ok;
}

std::string BuildZipArchive(const std::string& entryName, const std::string& bytes, const std::string& password)
{
    zip_error_t error;
    zip_error_init(&error);
    SourceHandle memory(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!memory)
        return {};
    // The archive writes into `memory`, which must outlive the archive.
    zip_source_keep(memory.get());
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        // Drops the reference added by zip_source_keep; the SourceHandle drops the last one.
        zip_source_free(memory.get());
        return {};
    }
    zip_source_t* data = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = data == nullptr ? -1 : zip_file_add(archive, entryName.c_str(), data, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        zip_source_free(data);
        zip_discard(archive);
        return {};
    }
    // Traditional PKWARE encryption with the given password. zip_close writes the archive into
    // `memory` and frees `archive` only when it succeeds, so a failure still discards it.
    if (zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, password.c_str()) != 0 ||
        zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }

    if (zip_source_open(memory.get()) != 0)
        return {};
    std::string archiveBytes;
    char buffer[8192];
    zip_int64_t n = 0;
    while ((n = zip_source_read(memory.get(), buffer, sizeof buffer)) > 0)
        archiveBytes.append(buffer, static_cast<size_t>(n));
    zip_source_close(memory.get());
    // The loop stops on 0 at the end of the data or on a negative value for a read error; only the
    // latter gives an empty result.
    return n < 0 ? std::string() : archiveBytes;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes)
{
    // mkostemp replaces the XXXXXX in place; the temporary sits beside `path` so the rename stays
    // within one file system.
    std::string temporary = path + ".XXXXXX";
    OwnedHandle file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.IsValid())
        return false;
    const bool written = ::fchmod(file.Get(), 0600) == 0 &&
                         platform::WriteExact(file.Get(), bytes.data(), bytes.size()) && ::fsync(file.Get()) == 0;
    // Release hands the descriptor to close so the handle does not close it again, and a failing
    // close counts as a failed write.
    const bool closed = ::close(file.Release()) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string folder = platform::FolderOf(path);
    // The directory fsync's result is not checked; true is returned once the rename has succeeded.
    const OwnedHandle directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.IsValid())
        ::fsync(directory.Get());
    return true;
}
