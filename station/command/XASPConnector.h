#pragma once
// The stream connector: a worker thread that connects and reconnects cells of
// servers reached through the agent library, whose logins and stream set-ups
// may take long, so the command queue thread never waits for them.
//
// An item packs the action in its high 16 bits and the cell in its low 16
// bits. A cell waits at most once per action however often it is posted.
#include <cstdint>

#include "common/XaThread.h"

// What the connector does with a cell; the matrix server implements it.
class IXASPConnectorTarget {
public:
    virtual int ReconnectCell(int cell, int force) = 0;
    virtual void DisconnectCellChannel(int cell) = 0;

protected:
    ~IXASPConnectorTarget() = default;
};

class CXASPConnector : public XaWorker<int> {
public:
    enum Action { kReconnect = 0, kForceReconnect = 1, kDisconnect = 2 };

    explicit CXASPConnector(IXASPConnectorTarget& target);
    ~CXASPConnector() override;

    // Queues (cell, action); false for a cell above 127 or when the same item
    // already waits.
    bool PostCellAction(int cell, int action);
    size_t PendingItems();

protected:
    void Process(int& item) override;

private:
    IXASPConnectorTarget& m_target;
};
