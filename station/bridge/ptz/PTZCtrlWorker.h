#pragma once
// The PTZ control dialog's login thread: it logs the dialog's camera in and
// out on its server, one camera at a time, off the UI thread, and tells the
// dialog (kWmPTZSessionStarted) when a login succeeded.
//
// The request queue is the only shared state: the dialog appends under the
// queue lock and wakes the thread, which takes one request at a time under
// the same lock, at most one per 100 ms, and sleeps while the queue is empty.
// The client, the current record and the session are the thread's own (and
// the destructor's, once the thread has stopped).
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

#include "common/XaThread.h"
#include "station/bridge/TextSessionClient.h"
#include "station/bridge/ptz/PTZCameraRecord.h"
#include "xasp/XASPClient.h"

// The owner of a worker; called on the worker's thread, so an owner with a
// UI queues the report to its own thread.
class IPTZCtrlOwner {
public:
    virtual ~IPTZCtrlOwner() = default;
    // kWmPTZSessionStarted: the record is shared, so it outlives the worker's
    // next disconnect while the report waits in the owner's queue.
    virtual void PostPTZSessionStarted(uint32_t sessionNo, std::shared_ptr<const PTZCameraRecord> record) = 0;
};

class CPTZCtrlWorker : public CXaThread {
public:
    enum RequestCode : int {
        // Connects the record (null: only disconnects the current one).
        kConnect = 0,
        // Disconnects the record when it is the current one.
        kDisconnect = 1,
    };
    // At most one request is taken per period.
    static constexpr uint32_t kPollMs = 100;

    CPTZCtrlWorker();
    // Stops the thread, then logs the current camera out.
    ~CPTZCtrlWorker() override;

    void SetOwner(IPTZCtrlOwner* owner) { m_owner = owner; }
    // Any thread.
    void QueueRequest(RequestCode code, std::shared_ptr<const PTZCameraRecord> record);
    // Before Start: the waits of the worker's client (tests shorten them).
    void SetReplyWaits(const XaspReplyWaits& waits) { m_client.SetReplyWaits(waits); }

protected:
    uint32_t Run() override;

private:
    using Request = std::pair<RequestCode, std::shared_ptr<const PTZCameraRecord>>;

    bool TakeRequest(Request& request);
    void Connect(std::shared_ptr<const PTZCameraRecord> record);
    int Disconnect(const PTZCameraRecord* record);

    IPTZCtrlOwner* m_owner = nullptr;
    CXASPClient m_client;
    std::shared_ptr<const PTZCameraRecord> m_current;
    bool m_connected = false;
    uint32_t m_userSessionNo = 0;
    // Handed to the login, which may start a text session on it, and to the
    // logout, which ends it.
    CTextSessionClient m_textSession;
    CCriticalSectionObject m_queueLock;
    std::deque<Request> m_queue;
};
