#pragma once
// Helpers of fuzz targets whose code under test reads files: one scratch
// file or folder per process, removed at exit, and a check that stops the fuzzer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace xatest {

// A file or folder of this process under /tmp, removed at exit by the
// destructor of the static that holds it: its path lives exactly as long as
// the removal needs it.
class FuzzScratch {
public:
    enum Kind { kFile, kFolder };
    explicit FuzzScratch(Kind kind)
    {
        m_path = kind == kFile ? "/tmp/xa-fuzz-XXXXXX" : "/tmp/xa-fuzz-dir-XXXXXX";
        if (kind == kFile) {
            const int fd = ::mkstemp(m_path.data());
            if (fd < 0)
                std::abort();
            ::close(fd);
        } else if (::mkdtemp(m_path.data()) == nullptr) {
            std::abort();
        }
    }
    ~FuzzScratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline const std::string& FuzzScratchPath()
{
    static const FuzzScratch file(FuzzScratch::kFile);
    return file.Path();
}

inline const std::string& FuzzScratchFolder()
{
    static const FuzzScratch folder(FuzzScratch::kFolder);
    return folder.Path();
}

// The fuzz input as the scratch file's whole content; returns its path.
inline const std::string& WriteFuzzScratch(const uint8_t* data, size_t size)
{
    const std::string& path = FuzzScratchPath();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size != 0)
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
