/*
 * Installs a sink that appends each progress text to one string under a mutex, and puts back the
 * replaced sink on destruction.
 */
#include "tests/agent/support/ProgressCapture.h"

#include <utility>

namespace xatest {

ProgressCapture::ProgressCapture()
{
    m_previous = xaagent::SetProgressSink([this](std::string_view text) {
        const std::lock_guard lock(m_mutex);
        m_text.append(text);
    });
}

ProgressCapture::~ProgressCapture()
{
    // Putting the kept sink back stops the lambda, which holds this, from being called after
    // destruction.
    xaagent::SetProgressSink(std::move(m_previous));
}

std::string ProgressCapture::Text() const
{
    const std::lock_guard lock(m_mutex);
    return m_text;
}

} // namespace xatest
