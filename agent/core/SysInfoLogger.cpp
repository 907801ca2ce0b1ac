/*
 * Runs a QThread that builds its memory getter on its own thread. It prints one memory line at
 * once and then one every ticksPerLine ticks. Between ticks it sleeps on a condition variable,
 * which the destructor signals to end the loop early.
 */
#include "agent/core/SysInfoLogger.h"

#include <utility>

#include "agent/core/ProcSysInfoGetter.h"
#include "agent/core/Progress.h"

CSysInfoLogger::CSysInfoLogger()
    : CSysInfoLogger(Options{})
{
}

CSysInfoLogger::CSysInfoLogger(Options options)
    : m_options(std::move(options))
{
    if (!m_options.makeGetter)
        m_options.makeGetter = [] { return std::make_unique<CProcSysInfoGetter>(); };
    setObjectName(QStringLiteral("SysInfoLogger"));
    start(QThread::InheritPriority);
}

CSysInfoLogger::~CSysInfoLogger()
{
    {
        const std::lock_guard lock(m_wakeMutex);
        // Setting the flag under the mutex keeps the wait predicate from missing it between its
        // check and its sleep.
        stopRequested = true;
    }
    m_wake.notify_all();
    while (isRunning())
        wait(100);
}

void CSysInfoLogger::run()
{
    const std::unique_ptr<CSysInfoGetter> getter = m_options.makeGetter();
    // The counter starts full, so the first pass prints at once.
    int counter = m_options.ticksPerLine;
    while (!stopRequested) {
        if (counter >= m_options.ticksPerLine) {
            if (getter) {
                const uint64_t bytes = getter->GetPrivateUsage();
                // The KB figure is truncated: 2047 bytes print as 1 KB.
                xaagent::PrintProgressOf("Memory usage: ", bytes / 1024, " KB (", bytes, " bytes).");
            }
            counter = 0;
        }
        std::unique_lock lock(m_wakeMutex);
        m_wake.wait_for(lock, m_options.tick, [this] { return stopRequested.load(); });
        ++counter;
    }
}
