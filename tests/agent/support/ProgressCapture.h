#pragma once
// Collects the agent library's progress texts while it lives, as one run of
// text exactly as standard output would have shown it.
#include <mutex>
#include <string>

#include "agent/core/Progress.h"

namespace xatest {

class ProgressCapture {
public:
    ProgressCapture();
    ~ProgressCapture();
    ProgressCapture(const ProgressCapture&) = delete;
    ProgressCapture& operator=(const ProgressCapture&) = delete;

    std::string Text() const;

private:
    mutable std::mutex m_mutex;
    std::string m_text;
    xaagent::ProgressSink m_previous;
};

} // namespace xatest
