/*
 * Appends decoder error entries to a log file in the data folder. One lock covers the cap, the
 * size check, the rotation and the write, so entries from different threads stay whole. Each call
 * formats the message, rotates a file that has reached the cap, opens the file for appending and
 * closes it again.
 */
#include "decoder/DecoderErrorLog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "platform/DataFolder.h"
#include "platform/PrivateFile.h"

namespace {

std::mutex g_logLock;
size_t g_cap = kDecoderErrorLogDefaultCap;

std::string CurrentTimeText()
{
    const std::time_t now = std::time(nullptr);
    char text[64] = {};
    // The 64-byte buffer is well above the 26 bytes ctime_r needs; on failure the stamp is left
    // empty.
    if (ctime_r(&now, text) == nullptr)
        return {};
    std::string result(text);
    // The ctime text ends in a newline, which is cut so the message follows the stamp on the same
    // line.
    if (!result.empty() && result.back() == '\n')
        result.pop_back();
    return result;
}

void RotateWhenFull(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || static_cast<size_t>(info.st_size) < g_cap)
        return;
    std::rename(path.c_str(), (path + ".1").c_str());
}

} // namespace

void SetDecoderErrorLogCap(size_t bytes)
{
    std::lock_guard lock(g_logLock);
    g_cap = bytes;
}

void WriteDecoderErrorLog(const void* bytes, int length, const char* format, ...)
{
    std::lock_guard lock(g_logLock);
    char message[1024] = {};
    va_list arguments;
    va_start(arguments, format);
    // "[%s] " comes in front of the message within the same 1024-byte line.
    std::vsnprintf(message, 1018, format, arguments);
    va_end(arguments);

    const std::string path = platform::DataFolder() + "/" + kDecoderErrorLogName;
    RotateWhenFull(path);
    std::FILE* file = platform::OpenPrivateFile(path, "a+");
    if (file == nullptr)
        return;
    std::fprintf(file, "[%s] %s", CurrentTimeText().c_str(), message);
    if (bytes != nullptr && length > 0) {
        const auto* data = static_cast<const unsigned char*>(bytes);
        for (int i = 0; i < length && i < 64; ++i)
            std::fprintf(file, "%02X ", data[i]);
        std::fputs("\n", file);
    }
    std::fclose(file);
}
