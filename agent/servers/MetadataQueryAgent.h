#pragma once
// What the analytics and the metadata server agents share: searches of the
// server's recorded metadata (and the metadata server's log reads), run one
// at a time in arrival order through the streaming engine's query object and
// handed to the registered listeners, and the server's basic status read from
// the basic recording service.
//
// Records: pending (waiting in the list), current (running on the engine),
// finished (the done callback ran; the record stays current until the next
// request type 2 frees it). The query object is made for each run and
// released at the start of the next one.
//
// Locks: the query lock before the kind lock where both are held; requests
// are pushed with neither held, and the listener lock is taken alone.
// Listener calls come on the engine's threads.
#include <atomic>
#include <list>
#include <string>

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QReadWriteLock>

#include "agent/api/ClientEngine.h"
#include "agent/api/QueryMetadataListener.h"
#include "agent/servers/ServerAgent.h"

class CMetadataQueryAgent : public CServerAgent {
public:
    static constexpr int kRequestMetadataQuery = 2;
    // The kind of a search record; log reads bring their own kinds.
    static constexpr int kKindSearch = 2;
    // What the listeners of a waiting search are told when the engine has no
    // query object to run it.
    static constexpr int kResultNoQueryEngine = 1001;

    CMetadataQueryAgent();
    ~CMetadataQueryAgent() override;

    // Type 2 runs the next record; every other type goes to the base.
    void HandleRequest(SServerAgentRequest request) override;
    // Asks the basic recording service for BasicStatusServerId()'s status.
    void RefreshServerBasicStatus() override;

    // "2024 / 1 / 31 23 : 5 : 9": the UTC date and time of the progress lines.
    static std::string QueryTimeText(time64_t ticks);

protected:
    // The operations of IIVSServerAgent and IMetadataServerAgent.
    void StartSearch(const SMetadataQueryRequest* request);
    void StopSearch();
    void AddListener(IQueryMetadataListener* listener);
    void RemoveListener(IQueryMetadataListener* listener);

    // A zeroed record of `queryKind` for the range and the devices in list
    // order (null pairs skipped), without a filter block.
    static SQueryMetadataParam* NewQueryRecord(int32_t queryKind, time64_t start, time64_t end,
                                               const QList<QPair<qulonglong, qulonglong>*>& devices);
    // Fills the record's session part, sets its kind and queues it (owned by
    // the agent from here; null is ignored).
    void QueueMetadataQuery(SQueryMetadataParam* record, int kind);

    // The server whose basic status is asked for.
    virtual quint64 BasicStatusServerId() const = 0;
    // A record of a kind other than a search arrived; on the engine's thread.
    virtual void OnOtherKindData(int /*kind*/, const IPBPlayer::frameInfo& /*info*/) {}
    // A record of another kind ended with `code`; on the engine's thread, or
    // on the agent's when no query object could be made.
    virtual void OnOtherKindDone(int /*kind*/, int /*code*/, const SQueryMetadataParam& /*record*/) {}
    // Every done callback ends here, before the next run is queued.
    virtual void AfterQueryDone() {}

    // The engine's query object; the library's exports by default.
    virtual IQueryMetadata* CreateQueryObject();
    virtual void ReleaseQueryObject(IQueryMetadata** query);

    // The current record's start time (0 without one); for the derived
    // agents' deliveries.
    time64_t CurrentStartTime() const;

    // Releases the query object and frees every record; the derived agents
    // call it after StopAgentThread.
    void DropMetadataQueries();

private:
    static void OnQueryDataOf(time64_t time, SysUtils::RefcntPointer frame, int value, IPBPlayer::frameInfo info,
                              void* context);
    static void OnQueryDoneOf(int code, void* context);
    void OnQueryData(time64_t time, const SysUtils::RefcntPointer& frame, int value,
                     const IPBPlayer::frameInfo& info);
    void OnQueryDone(int code);
    // Request type 2.
    void ExecuteMetadataQuery();
    void ReleaseFinishedQueryObject();
    // Under the query lock.
    int CurrentKindLocked() const;
    void FreeQueryRecord(SQueryMetadataParam* record);
    void TellFinished(int code, bool noData);
    template <class Call>
    void ForEachListener(const Call& call) const;

    mutable QMutex m_kindLock;
    QMap<const SQueryMetadataParam*, int> m_kinds;
    mutable QMutex m_queryLock;
    IQueryMetadata* m_query = nullptr;
    SQueryMetadataParam* m_current = nullptr;
    QList<SQueryMetadataParam*> m_pending;
    std::atomic<bool> m_noData{false};
    mutable QReadWriteLock m_listenerLock;
    std::list<IQueryMetadataListener*> m_listeners;
};
