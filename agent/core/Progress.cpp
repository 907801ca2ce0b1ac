/*
 * Sends each text, under one lock, to the installed sink, or to standard output when none is set.
 * The lock and the sink are both function-local statics built on first use.
 */
#include "agent/core/Progress.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace xaagent {

namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

ProgressSink& Sink()
{
    static ProgressSink sink;
    return sink;
}

} // namespace

void PrintProgress(std::string_view text)
{
    const std::lock_guard lock(SinkMutex());
    if (Sink()) {
        // The sink runs while the lock is held, so it must not print progress or replace the sink
        // itself.
        Sink()(text);
        return;
    }
    std::cout << text;
    std::cout.flush();
}

ProgressSink SetProgressSink(ProgressSink sink)
{
    const std::lock_guard lock(SinkMutex());
    return std::exchange(Sink(), std::move(sink));
}

} // namespace xaagent
