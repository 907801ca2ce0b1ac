#include "common/Logger.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/LogText.h"
#include "platform/ModulePath.h"

LoggerMgr& LoggerMgr::Instance()
{
    static LoggerMgr instance;
    return instance;
}

Logger* LoggerMgr::GetLogger(const std::string& name)
{
    // Taken on first use from constructors that may run on different threads;
    // a lock costs nothing here and rules out a torn map.
    static std::mutex lock;
    std::lock_guard guard(lock);
    auto& slot = m_loggers[name];
    if (!slot)
        slot = std::make_unique<Logger>(name);
    return slot.get();
}

void LogStream::Begin(Logger* logger)
{
    m_stream = std::make_unique<std::ostringstream>();
    *m_stream << '[' << logger->Name() << "] ";
}

void LogStream::Flush()
{
    if (!m_stream)
        return;
    platform::DebugOutput(platform::EscapeLogLine(m_stream->str()));
    m_stream.reset();
}

namespace {

enum class Switch : uint8_t { Unsettled, On, Off };

struct CategoryCache {
    std::mutex lock;
    std::array<Switch, 10> entries{};
    std::string file;  // empty: "blog.txt" beside the program
};

CategoryCache& Cache()
{
    static CategoryCache cache;
    return cache;
}

std::string SwitchFilePath(const CategoryCache& cache)
{
    if (!cache.file.empty())
        return cache.file;
    const std::string program = platform::ProgramFilePath();
    if (program.empty())
        return {};
    return platform::FolderOf(program) + "/blog.txt";
}

bool ReadSwitch(const std::string& path, unsigned category)
{
    if (path.empty())
        return false;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    char token[16];
    std::snprintf(token, sizeof token, "BLOG%u=1", category);
    // Words are read nine characters at a time, as the switch file has always
    // been read: a longer word is taken as several words.
    char word[10];
    bool on = false;
    while (std::fscanf(file, "%9s", word) == 1) {
        if (std::string_view(word) == token) {
            on = true;
            break;
        }
    }
    std::fclose(file);
    return on;
}

} // namespace

bool IsDebugCategoryEnabled(unsigned category)
{
    if (category == 0)
        return true;
    if (category > 9)
        return false;
    CategoryCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    Switch& entry = cache.entries[category];
    if (entry == Switch::Unsettled)
        entry = ReadSwitch(SwitchFilePath(cache), category) ? Switch::On : Switch::Off;
    return entry == Switch::On;
}

void SetDebugSwitchFile(const std::string& path)
{
    CategoryCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    cache.file = path;
    cache.entries.fill(Switch::Unsettled);
}

void DebugTrace(int line, unsigned category, const char* format, ...)
{
    if (!IsDebugCategoryEnabled(category))
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    constexpr size_t kPrefix = 29;
    std::vector<char> buffer(static_cast<size_t>(n) + kPrefix + 1);
    // The prefix takes 29 characters with an 8-digit thread id and a 4-digit
    // line; a longer prefix is overwritten by the message, never overrun.
    const auto tid = static_cast<unsigned>(::syscall(SYS_gettid));
    std::snprintf(buffer.data(), kPrefix + 1, "[KVS][MATRIX](%08u):%04d ", tid, line);
    std::vsnprintf(buffer.data() + kPrefix, static_cast<size_t>(n) + 1, format, copy);
    va_end(copy);
    platform::DebugOutput(
        platform::EscapeLogLine(std::string_view(buffer.data(), std::char_traits<char>::length(buffer.data()))));
}
