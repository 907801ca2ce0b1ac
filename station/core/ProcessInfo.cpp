/*
 * Finds a size field in a /proc status text and turns it into a size in MB that CXaProcessInfo
 * stores under its lock; GetVirtualSizeMB rereads the file only when the query interval has
 * passed, and QueryVirtualSize rereads it on every call.
 */
#include "station/core/ProcessInfo.h"

#include <cctype>
#include <fstream>
#include <iterator>

bool ReadStatusSizeKb(std::string_view statusText, std::string_view field, uint64_t& kb)
{
    size_t start = 0;
    while (start < statusText.size()) {
        size_t end = statusText.find('\n', start);
        if (end == std::string_view::npos)
            end = statusText.size();
        const std::string_view line = statusText.substr(start, end - start);
        start = end + 1;
        // Only a line whose name is exactly the field followed by ':' counts, so a longer name
        // that starts with the field does not match; the first such line decides.
        if (line.size() <= field.size() || line.substr(0, field.size()) != field || line[field.size()] != ':')
            continue;
        size_t i = field.size() + 1;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        // "VmRSS:\t  2048 kB" skips the blanks and yields 2048; a matching line without a number
        // ends the search with false.
        if (i == line.size() || !std::isdigit(static_cast<unsigned char>(line[i])))
            return false;
        uint64_t value = 0;
        for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
            value = value * 10 + static_cast<uint64_t>(line[i] - '0');
        kb = value;
        return true;
    }
    return false;
}

CXaProcessInfo::CXaProcessInfo(std::string statusPath, MemoryMeasure measure, platform::TickSource ticks)
    : m_statusPath(std::move(statusPath)), m_measure(measure), m_ticks(std::move(ticks))
{
}

uint64_t CXaProcessInfo::QueryVirtualSize()
{
    std::ifstream file(m_statusPath);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    uint64_t kb = 0;
    const char* field = m_measure == MemoryMeasure::Resident ? "VmRSS" : "VmSize";
    CScopedLock lock(m_lock);
    if (ReadStatusSizeKb(text, field, kb) && kb != 0)
        m_virtualSize = kb / 1024;
    return m_virtualSize;
}

uint64_t CXaProcessInfo::GetVirtualSizeMB()
{
    CScopedLock lock(m_lock);
    const uint32_t now = m_ticks();
    // m_queried forces the first read whatever the tick count is.
    if (!m_queried || platform::TicksSince(m_lastQueryTime, now) > kQueryIntervalMs) {
        QueryVirtualSize();
        m_lastQueryTime = now;
        m_queried = true;
    }
    return m_virtualSize;
}

CXaProcessInfo& GetProcessInfo()
{
    // Made on the first call, with the default path, measure and tick source.
    static CXaProcessInfo info;
    return info;
}
