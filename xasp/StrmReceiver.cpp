/*
 * Start guards against a second thread; Stop defers to the thread base.
 */
#include "xasp/StrmReceiver.h"

void CStrmReceiver::Start()
{
    if (!HasThread())
        CXaThread::Start();
}

void CStrmReceiver::Stop()
{
    CXaThread::Stop();
}
