#pragma once
// The user's own folders, as the XDG base directory rules name them.
#include <string>

namespace platform {

// $HOME, else the password database's home folder; empty when neither is known.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string ConfigHomeFolder();

// Replaces the file at `path` by `content`: the bytes go to "<path>.tmp"
// first, which is flushed and renamed over the file, so a reader sees the
// old file or the new one, never half of one. False when it cannot be
// written (the old file is left as it was).
bool WriteFileReplacing(const std::string& path, const std::string& content);

} // namespace platform
