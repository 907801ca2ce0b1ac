#include "station/app/ResumeWatcher.h"

#include <utility>

CResumeWatcher::CResumeWatcher(std::function<void()> onResume) : m_onResume(std::move(onResume))
{
}

bool CResumeWatcher::Start(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    return bus.connect(kService, kPath, kInterface, kSignal, this, SLOT(OnPrepareForSleep(bool)));
}

void CResumeWatcher::OnPrepareForSleep(bool sleeping)
{
    // true: the machine is about to sleep; false: it has woken up.
    if (!sleeping && m_onResume)
        m_onResume();
}
