#include "station/command/TCPResponder.h"

CTCPResponder::CTCPResponder()
{
    SetThreadName("xa-responder");
}

CTCPResponder::~CTCPResponder()
{
    WaitForOwnThread();
}

void CTCPResponder::WaitForOwnThread()
{
    WaitAndClose(TakeThread(), platform::kInfinite);
}

uint32_t CTCPResponder::Run()
{
    m_started.store(true);
    try {
        Handle();
    } catch (...) {
        // A receive time-out, a peer that went away or a socket error: the
        // connection simply ends when the service deletes the responder.
    }
    // Last touch of the object on this thread: the service may delete it as
    // soon as it sees this.
    m_finished.Set();
    return 0;
}
