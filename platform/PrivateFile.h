#pragma once
// Files that only the station's own user may read: logs and dumps can hold
// what clients sent (heads, addresses) and what a crash left in memory.
#include <cstdio>
#include <string>

namespace platform {

// fopen for writing ("w" empties the file, "a" and "a+" append), with the
// file created 0600; a file of ours that an older station left readable by
// others is narrowed to 0600 as it is opened. Null with errno set on failure.
std::FILE* OpenPrivateFile(const std::string& path, const char* mode);

// The same at the level of a descriptor, for code that may not use stdio
// (a crash handler): open(2) flags without O_CREAT, which it adds. -1 with
// errno set on failure. Async-signal-safe.
int OpenPrivateFd(const char* path, int flags);

} // namespace platform
