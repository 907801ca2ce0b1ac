#pragma once
// Whole reads and writes on a file descriptor, retried across short counts
// and signals.
#include <cstddef>

namespace platform {

// False when the file ends or fails before `length` bytes were read.
bool ReadExact(int fd, void* out, size_t length);
bool WriteExact(int fd, const void* bytes, size_t length);

} // namespace platform
