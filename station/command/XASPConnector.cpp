/*
 * Packs a cell and an action into one int, queues each pair at most once while it waits, and on
 * the worker thread unpacks it and calls the target's disconnect or reconnect.
 */
#include "station/command/XASPConnector.h"

#include <algorithm>

namespace {

constexpr int kMaxCell = 127;

int PackItem(int cell, int action)
{
    // Cell 5 with action 2 gives 0x00020005; Process splits it back with the same mask and shift.
    return static_cast<int>((static_cast<uint32_t>(action) << 16) | (static_cast<uint32_t>(cell) & 0xFFFFu));
}

} // namespace

CXASPConnector::CXASPConnector(IXASPConnectorTarget& target) : m_target(target)
{
    SetThreadName("xa-connector");
}

CXASPConnector::~CXASPConnector()
{
    Stop();
}

bool CXASPConnector::PostCellAction(int cell, int action)
{
    if (cell < 0 || cell > kMaxCell)
        return false;
    const int item = PackItem(cell, action);
    {
        CScopedLock lock(m_queueLock);
        // A pair is refused only while it is still queued; afterwards it can be posted again.
        if (std::find(m_queue.begin(), m_queue.end(), item) != m_queue.end())
            return false;
        m_queue.push_back(item);
    }
    WakeBody();
    return true;
}

size_t CXASPConnector::PendingItems()
{
    CScopedLock lock(m_queueLock);
    return m_queue.size();
}

void CXASPConnector::Process(int& item)
{
    const int cell = static_cast<int>(static_cast<uint32_t>(item) & 0xFFFFu);
    const int action = static_cast<int>(static_cast<uint32_t>(item) >> 16);
    if (cell > kMaxCell)
        return;
    if (action == kDisconnect) {
        m_target.DisconnectCellChannel(cell);
        return;
    }
    // Any action other than disconnect reconnects; only kForceReconnect passes force 1.
    m_target.ReconnectCell(cell, action == kForceReconnect ? 1 : 0);
}
