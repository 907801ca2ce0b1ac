#pragma once
// What the matrix server asks of the analytics data manager when a server
// slot is cleared: forget the analytics data kept for that slot's channel.
class IMatrixIVSDataManager {
public:
    // Queues a clear of the channel's analytics data (the matrix server
    // passes the server slot index).
    virtual void RequestClear(int channel) = 0;

protected:
    ~IMatrixIVSDataManager() = default;
};
