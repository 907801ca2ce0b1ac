/*
 * Installs a debug sink that appends each line to m_lines under m_mutex, keeps the sink it
 * replaced and puts it back on destruction. The accessors take the same lock, so lines may arrive
 * from other threads while a test reads.
 */
#include "tests/support/DebugCapture.h"

namespace xatest {

DebugCapture::DebugCapture()
{
    m_previous = platform::SetDebugSink([this](std::string_view line) {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
    });
}

DebugCapture::~DebugCapture()
{
    platform::SetDebugSink(std::move(m_previous));
}

std::vector<std::string> DebugCapture::Lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool DebugCapture::Contains(const std::string& text) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& line : m_lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

void DebugCapture::Clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

} // namespace xatest
