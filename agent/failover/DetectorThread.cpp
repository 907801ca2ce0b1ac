#include "agent/failover/DetectorThread.h"

#include "agent/core/Progress.h"

CDetectorThread::CDetectorThread(std::unique_ptr<IDetectorPacer> pacer, const char* name)
    : m_pacer(pacer ? std::move(pacer) : std::make_unique<CSleepPacer>()), m_name(name)
{
}

void CDetectorThread::StartPasses()
{
    start(QThread::InheritPriority);
}

void CDetectorThread::StopPasses()
{
    m_stop = true;
    while (isRunning())
        wait(100);
}

void CDetectorThread::run()
{
    while (!m_stop) {
        RunPass();
        m_pacer->WaitForNextPass(m_stop);
    }
}

bool CDetectorThread::MayChangeHandlers() const
{
    // Handlers are called on this thread with the handler mutex held; taking
    // it again here would never return.
    if (QThread::currentThread() != this)
        return true;
    xaagent::PrintProgressOf("(UTC) ", m_name, ": a handler cannot be added or removed from a handler's callback\n");
    return false;
}
