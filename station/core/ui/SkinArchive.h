#pragma once
// Reads one entry of a password-protected zip archive (traditional zip
// encryption) into memory. The skin's images are read this way by the name
// the skin expects, so nothing an archive holds is ever written to disk
// under a name the archive chose.
#include <cstddef>
#include <string>

// The first `maxBytes` bytes of entry `entryName` (matched without regard to
// case, as on the file system the skins were made for) of the archive at
// `archivePath`. False when the archive cannot be opened, has no such entry,
// or the entry does not decrypt or fails its checksum.
bool ReadArchiveEntry(const std::string& archivePath, const std::string& entryName, const std::string& password,
                      size_t maxBytes, std::string& bytes);
