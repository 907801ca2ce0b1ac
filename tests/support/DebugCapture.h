#pragma once
// Captures the lines sent to the debug output while it lives.
#include <mutex>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"

namespace xatest {

class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> Lines() const;
    // True when some captured line contains `text`.
    bool Contains(const std::string& text) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    platform::DebugSink m_previous;
};

} // namespace xatest
