#pragma once
// Helpers of fuzz targets whose code under test reads files: one scratch
// file per process, removed at exit, and a check that stops the fuzzer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace xatest {

inline const std::string& FuzzScratchPath()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/xa-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        std::atexit([] { std::remove(FuzzScratchPath().c_str()); });
        return pattern;
    }();
    return path;
}

// The fuzz input as the scratch file's whole content; returns its path.
inline const std::string& WriteFuzzScratch(const uint8_t* data, size_t size)
{
    const std::string& path = FuzzScratchPath();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

inline void FuzzCheck(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace xatest
