#pragma once
// The station's password-protected zip archives (configuration store, skin
// images), read and written in memory: no entry is ever extracted to disk,
// and only an entry asked for by name is read, so a crafted archive can
// neither leave plain text behind nor write outside its folder. Entries use
// the traditional zip encryption that the station's peers and older
// archives use (Info-ZIP `zip -P` reads and writes the same).
#include <cstddef>
#include <string>

enum class ZipReadStatus {
    Ok,
    NoArchive,      // the file does not exist
    Unreadable,     // not a zip archive, damaged, or too large
    NoEntry,        // the archive has no entry of that name
    WrongPassword,  // the entry does not open with the password
};

const char* ZipReadStatusText(ZipReadStatus status);

// Archives and entries larger than this are refused: the station's archives
// are small, and a bounded read keeps a crafted archive from exhausting memory.
inline constexpr size_t kMaxZipBytes = 64 * 1024 * 1024;

// The bytes of the entry named exactly `entryName`, decrypted with
// `password` (an unencrypted entry is read as it is).
ZipReadStatus ReadZipEntry(const std::string& archivePath, const std::string& entryName, const std::string& password,
                           std::string& bytes);

// An archive holding one entry `entryName` with `bytes`, encrypted with
// `password`; empty on failure.
std::string BuildZipArchive(const std::string& entryName, const std::string& bytes, const std::string& password);

// Replaces the file at `path` with `bytes` in one step: a temporary file of
// mode 0600 in the same folder, flushed to disk, then renamed over `path`.
// A failure leaves the old file as it was.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);
