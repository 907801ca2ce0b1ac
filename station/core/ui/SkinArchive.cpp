/*
 * Opens the archive read-only and finds the entry by name without regard to case. It then opens
 * the entry with the password and reads it in pieces of up to 64 KiB, stopping at maxBytes or at
 * the entry's end.
 */
#include "station/core/ui/SkinArchive.h"

#include <algorithm>
#include <memory>
#include <zip.h>

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

} // namespace

bool ReadArchiveEntry(const std::string& archivePath, const std::string& entryName, const std::string& password,
                      size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &error));
    if (!archive)
        return false;
    const zip_int64_t index = zip_name_locate(archive.get(), entryName.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return false;
    // The entry is declared after the archive, so it is closed before the archive is discarded.
    std::unique_ptr<zip_file_t, EntryCloser> entry(
        zip_fopen_index_encrypted(archive.get(), static_cast<zip_uint64_t>(index), 0, password.c_str()));
    if (!entry)
        return false;

    std::string content;
    char chunk[64 * 1024];
    while (content.size() < maxBytes) {
        // Each read asks for at most what is left of maxBytes: with maxBytes 100000 the reads ask
        // for 65536, then 34464. With maxBytes 0 nothing is read and the call succeeds with empty
        // bytes.
        const size_t wanted = std::min(sizeof chunk, maxBytes - content.size());
        const zip_int64_t got = zip_fread(entry.get(), chunk, wanted);
        // A negative count fails the whole call, with nothing kept from earlier pieces.
        if (got < 0)
            return false;
        if (got == 0)
            break;
        content.append(chunk, static_cast<size_t>(got));
    }
    // bytes is set only on success, so every failure leaves it empty from the clear at the start.
    bytes = std::move(content);
    return true;
}
