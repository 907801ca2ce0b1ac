#pragma once
// The thread both detectors run: a pass, then the pacer's wait, until the
// detector stops. A pass holds the state mutex and then the handler mutex
// while it calls the handlers, so handlers cannot add or remove handlers
// from their callbacks; such calls are refused with a log line.
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <memory>

#include "agent/failover/DetectorPacer.h"

class CDetectorThread : public QThread {
public:
    CDetectorThread(const CDetectorThread&) = delete;
    CDetectorThread& operator=(const CDetectorThread&) = delete;

protected:
    // Without a pacer a pass runs once a second. `name` goes into the log
    // line of a refused handler change.
    CDetectorThread(std::unique_ptr<IDetectorPacer> pacer, const char* name);
    ~CDetectorThread() override = default;

    // Starts the thread at the creating thread's priority; called by the
    // derived constructor once its members are built.
    void StartPasses();
    // Sets the stop flag and waits for the thread; the derived destructor
    // calls it before its members go.
    void StopPasses();

    virtual void RunPass() = 0;

    template <typename Handler>
    bool AddTo(QList<Handler*>& handlers, Handler* handler)
    {
        if (!MayChangeHandlers())
            return false;
        QMutexLocker lock(&m_handlerMutex);
        handlers.append(handler);
        return true;
    }
    template <typename Handler>
    bool RemoveFrom(QList<Handler*>& handlers, Handler* handler)
    {
        if (!MayChangeHandlers())
            return false;
        QMutexLocker lock(&m_handlerMutex);
        handlers.removeOne(handler);
        return true;
    }

    QMutex m_stateMutex;
    QMutex m_handlerMutex;

private:
    void run() override;
    bool MayChangeHandlers() const;

    std::atomic<bool> m_stop{false};
    std::unique_ptr<IDetectorPacer> m_pacer;
    const char* m_name;
};
