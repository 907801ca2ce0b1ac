/*
 * Runs metadata queries one at a time. StartSearch and the derived agents' log reads build a heap
 * record, and QueueMetadataQuery stamps the session fields on it, files its kind in the kind map
 * and appends it to the pending list. ExecuteMetadataQuery, on the agent thread, frees the
 * previous record, makes the engine's query object and starts the next record. The engine's data
 * and done callbacks send search results to the listeners and other kinds to the virtual hooks,
 * and each done callback pushes request type 2 again, so the queue drains one record per round.
 * RefreshServerBasicStatus is a separate blocking SOAP call whose outcome is emitted as a signal.
 */
#include "agent/servers/MetadataQueryAgent.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include <QDateTime>

#include "agent/core/HttpAddress.h"
#include "agent/core/Progress.h"
#include "agent/core/Time64.h"
#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/servers/ArchiveBasicStatusReply.h"
#include "agent/soap/SoapBindings.h"

namespace br = XavoVorunBasicRecordingService;

namespace {

// Passed for each of the wrapper's three timeout arguments in RefreshServerBasicStatus.
constexpr int kBasicStatusTimeoutSeconds = 15;

// Copies `text` into a field of `size` bytes: at most size - 1 bytes and the
// terminating zero.
void CopyText(char* field, size_t size, const std::string& text)
{
    // Size must be at least 1, since size - 1 is unsigned. Example: a 10-character text into a
    // 4-byte field copies 3 bytes, then the zero.
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

} // namespace

// The ticks are converted to UTC before the fields are taken, so the "(UTC)" prefix of the
// progress lines holds whatever zone Time64ToQDateTime returns.
std::string CMetadataQueryAgent::QueryTimeText(time64_t ticks)
{
    const QDateTime time = Time64ToQDateTime(ticks).toUTC();
    const QDate date = time.date();
    const QTime clock = time.time();
    return std::to_string(date.year()) + " / " + std::to_string(date.month()) + " / " + std::to_string(date.day()) +
           " " + std::to_string(clock.hour()) + " : " + std::to_string(clock.minute()) + " : " +
           std::to_string(clock.second());
}

namespace {

// Empty for a null record, so a progress line then prints no range.
std::string RangeText(const SQueryMetadataParam* record)
{
    if (record == nullptr)
        return "";
    return CMetadataQueryAgent::QueryTimeText(record->startTime) + " ~ " +
           CMetadataQueryAgent::QueryTimeText(record->endTime);
}

} // namespace

CMetadataQueryAgent::CMetadataQueryAgent() = default;

// The agent thread is stopped first, so no request type 2 can run while the records and the query
// object are being freed.
CMetadataQueryAgent::~CMetadataQueryAgent()
{
    StopAgentThread();
    DropMetadataQueries();
}

// Only type 2 is handled here; every other type, including types a derived agent passes on, goes
// to CServerAgent.
void CMetadataQueryAgent::HandleRequest(SServerAgentRequest request)
{
    if (request.type == kRequestMetadataQuery)
        ExecuteMetadataQuery();
    else
        CServerAgent::HandleRequest(std::move(request));
}

// Null when the engine library lacks the export; ExecuteMetadataQuery then ends every waiting
// record with kResultNoQueryEngine.
IQueryMetadata* CMetadataQueryAgent::CreateQueryObject()
{
    const auto create = EngineLibrary().Entry<CreateQueryMetadataFunction>(kCreateQueryMetadataExport);
    return create != nullptr ? create() : nullptr;
}

void CMetadataQueryAgent::ReleaseQueryObject(IQueryMetadata** query)
{
    if (const auto release = EngineLibrary().Entry<ReleaseQueryMetadataFunction>(kReleaseQueryMetadataExport))
        release(query);
    // Without the export the object cannot be freed where it was made; it is
    // let go.
    *query = nullptr;
}

// The filter block copies the request's flags and value, and its non-null filters in order, so
// itemCount counts only the kept ones. Example: filters [a, null, b] give two items. The record
// belongs to the queue from here on.
void CMetadataQueryAgent::StartSearch(const SMetadataQueryRequest* request)
{
    if (request == nullptr)
        return;
    SQueryMetadataParam* record =
        NewQueryRecord(SQueryMetadataParam::kKindSearch, request->startTime, request->endTime, request->devices);
    auto* filter = new SQueryMetadataFilterBlock();
    filter->firstFlag = request->firstFlag;
    filter->secondFlag = request->secondFlag;
    filter->value = request->value;
    QList<const SMetadataQueryFilter*> filters;
    for (const SMetadataQueryFilter* item : request->filters)
        if (item != nullptr)
            filters.append(item);
    if (!filters.isEmpty()) {
        // Value-initialised with (), so each text field starts zeroed.
        filter->items = new SQueryMetadataFilterItem[filters.size()]();
        filter->itemCount = static_cast<int32_t>(filters.size());
        for (qsizetype i = 0; i < filters.size(); ++i) {
            SQueryMetadataFilterItem& item = filter->items[i];
            item.first = filters[i]->first;
            item.second = filters[i]->second;
            // A text longer than its field is cut to the field size minus one byte.
            CopyText(item.text1, sizeof item.text1, filters[i]->text1.toStdString());
            CopyText(item.text2, sizeof item.text2, filters[i]->text2.toStdString());
            CopyText(item.text3, sizeof item.text3, filters[i]->text3.toStdString());
        }
    }
    record->filter = filter;
    QueueMetadataQuery(record, kKindSearch);
}

// devices and deviceCount are set only when at least one pair is non-null. The pairs are copied in
// list order.
SQueryMetadataParam* CMetadataQueryAgent::NewQueryRecord(int32_t queryKind, time64_t start, time64_t end,
                                                         const QList<QPair<qulonglong, qulonglong>*>& devices)
{
    auto* record = new SQueryMetadataParam();
    record->queryKind = queryKind;
    record->startTime = start;
    record->endTime = end;
    QList<SQueryMetadataDevice> entries;
    for (const QPair<qulonglong, qulonglong>* pair : devices)
        if (pair != nullptr)
            entries.append(SQueryMetadataDevice{pair->first, pair->second});
    if (!entries.isEmpty()) {
        record->devices = new SQueryMetadataDevice[entries.size()];
        std::copy(entries.begin(), entries.end(), record->devices);
        record->deviceCount = static_cast<int32_t>(entries.size());
    }
    return record;
}

// Idle is judged before the append, so only a record entering an empty queue with nothing running
// pushes request type 2. Later records wait for OnQueryDone's push. Example: three records queued
// while idle give one push here, and each done callback then pushes the next.
void CMetadataQueryAgent::QueueMetadataQuery(SQueryMetadataParam* record, int kind)
{
    if (record == nullptr)
        return;
    CopyText(record->hostAddress, sizeof record->hostAddress, GetHostAddress());
    record->port = GetPort();
    record->sessionId = GetSessionId();
    record->serverId = GetOriginalServerId();
    CopyText(record->userName, sizeof record->userName, GetUserName());
    CopyText(record->password, sizeof record->password, GetPassword());
    {
        // The kind is filed before the record shows up in the pending list, so no lookup by
        // ExecuteMetadataQuery or a callback misses it.
        const QMutexLocker lock(&m_kindLock);
        m_kinds.insert(record, kind);
    }
    bool idle = false;
    {
        const QMutexLocker lock(&m_queryLock);
        idle = m_current == nullptr && m_pending.isEmpty();
        m_pending.append(record);
    }
    // Pushed after the query lock is released, as the lock rules require.
    if (idle)
        PushRequest({kRequestMetadataQuery, QVariant(), QVariant(), nullptr});
}

// Only a running search is stopped; a running record of another kind and every pending record are
// left as they are.
void CMetadataQueryAgent::StopSearch()
{
    int kind = 0;
    IQueryMetadata* query = nullptr;
    {
        const QMutexLocker lock(&m_queryLock);
        kind = CurrentKindLocked();
        query = m_query;
        // The stop is made under the query lock, so that the object is not
        // released by the agent thread meanwhile.
        if (kind == kKindSearch && query != nullptr)
            query->Stop();
    }
}

// Duplicates are not checked, so a listener added twice is called twice.
void CMetadataQueryAgent::AddListener(IQueryMetadataListener* listener)
{
    if (listener == nullptr)
        return;
    const QWriteLocker lock(&m_listenerLock);
    m_listeners.push_back(listener);
}

void CMetadataQueryAgent::RemoveListener(IQueryMetadataListener* listener)
{
    const QWriteLocker lock(&m_listenerLock);
    // std::list::remove drops every copy of the listener.
    m_listeners.remove(listener);
}

// The read lock is held for the whole walk, so a listener must not call AddListener or
// RemoveListener from inside its callback.
template <class Call>
void CMetadataQueryAgent::ForEachListener(const Call& call) const
{
    const QReadLocker lock(&m_listenerLock);
    for (IQueryMetadataListener* listener : m_listeners)
        call(listener);
}

// The caller holds m_queryLock, and the kind lock nests inside it as the lock order requires.
// Gives 0 when nothing runs or the record has no kind entry.
int CMetadataQueryAgent::CurrentKindLocked() const
{
    if (m_current == nullptr)
        return 0;
    const QMutexLocker lock(&m_kindLock);
    return m_kinds.value(m_current, 0);
}

// Read under the query lock because ExecuteMetadataQuery replaces m_current on the agent thread.
time64_t CMetadataQueryAgent::CurrentStartTime() const
{
    const QMutexLocker lock(&m_queryLock);
    return m_current != nullptr ? m_current->startTime : 0;
}

// Null is accepted, so DropMetadataQueries can pass m_current unchecked. The kind entry is dropped
// first, then the filter items, the filter, the devices and the record.
void CMetadataQueryAgent::FreeQueryRecord(SQueryMetadataParam* record)
{
    if (record == nullptr)
        return;
    {
        const QMutexLocker lock(&m_kindLock);
        m_kinds.remove(record);
    }
    if (record->filter != nullptr) {
        delete[] record->filter->items;
        delete record->filter;
    }
    delete[] record->devices;
    delete record;
}

void CMetadataQueryAgent::ReleaseFinishedQueryObject()
{
    // Taken out under the query lock, so that a stop on another thread never
    // reaches an object being released; released outside it, as the release
    // waits for the engine's thread.
    IQueryMetadata* query = nullptr;
    {
        const QMutexLocker lock(&m_queryLock);
        query = std::exchange(m_query, nullptr);
    }
    if (query != nullptr)
        ReleaseQueryObject(&query);
}

void CMetadataQueryAgent::ExecuteMetadataQuery()
{
    ReleaseFinishedQueryObject();
    QMutexLocker lock(&m_queryLock);
    if (m_current != nullptr) {
        // The finished record is freed only here, not in its done callback, so a delivery pushed
        // by AfterQueryDone, which runs before this request, still sees its start time through
        // CurrentStartTime.
        FreeQueryRecord(m_current);
        m_current = nullptr;
    }
    if (m_pending.isEmpty())
        return;
    // m_query was just released, so a new object is made for each record.
    if (m_query == nullptr)
        m_query = CreateQueryObject();
    if (m_query == nullptr) {
        // Without the engine's query object no record can ever run: each
        // waiting record is ended, so that no caller waits for ever.
        const QList<SQueryMetadataParam*> waiting = std::exchange(m_pending, {});
        // m_pending was emptied and m_current cleared before the unlock, so a QueueMetadataQuery
        // during this loop sees an idle queue and pushes a fresh request. Listeners and hooks run
        // outside the query lock.
        lock.unlock();
        xaagent::PrintProgressOf("(UTC) query_metadata / server id : ", GetDeviceId(),
                                 " / no query engine, records dropped : ", waiting.size(), "\n");
        for (SQueryMetadataParam* record : waiting) {
            int kind = 0;
            {
                const QMutexLocker kindLock(&m_kindLock);
                kind = m_kinds.value(record, 0);
            }
            if (kind == kKindSearch) {
                const quint64 serverId = GetOriginalServerId();
                // A waiting search is ended with OnQueryFinished(kResultNoQueryEngine) to every
                // listener.
                ForEachListener([&](IQueryMetadataListener* l) { l->OnQueryFinished(kResultNoQueryEngine, serverId); });
            } else {
                OnOtherKindDone(kind, kResultNoQueryEngine, *record);
            }
            FreeQueryRecord(record);
        }
        return;
    }
    // m_noData is set before Start, so a data callback that arrives at once clears it.
    m_current = m_pending.takeFirst();
    xaagent::PrintProgressOf("(UTC) query_metadata / server id : ", GetDeviceId(),
                             " / device num : ", m_current->deviceCount, " / ", RangeText(m_current), "\n");
    m_noData = true;
    // this is the context of both static callbacks, which cast it back and skip a null context.
    m_query->Start(m_current, &CMetadataQueryAgent::OnQueryDataOf, this, &CMetadataQueryAgent::OnQueryDoneOf,
                   this);
}

void CMetadataQueryAgent::OnQueryDataOf(time64_t time, SysUtils::RefcntPointer frame, int value,
                                        IPBPlayer::frameInfo info, void* context)
{
    if (context != nullptr)
        static_cast<CMetadataQueryAgent*>(context)->OnQueryData(time, frame, value, info);
}

void CMetadataQueryAgent::OnQueryDoneOf(int code, void* context)
{
    if (context != nullptr)
        static_cast<CMetadataQueryAgent*>(context)->OnQueryDone(code);
}

// Any data callback clears m_noData, which TellFinished uses to decide on OnNoMetadata. Records of
// other kinds go to the derived hook, and no listener is called. The frame and info are copied for
// each listener.
void CMetadataQueryAgent::OnQueryData(time64_t time, const SysUtils::RefcntPointer& frame, int value,
                                      const IPBPlayer::frameInfo& info)
{
    m_noData = false;
    int kind = 0;
    {
        const QMutexLocker lock(&m_queryLock);
        kind = CurrentKindLocked();
    }
    if (kind != kKindSearch) {
        OnOtherKindData(kind, info);
        return;
    }
    const quint64 serverId = GetOriginalServerId();
    ForEachListener([&](IQueryMetadataListener* listener) {
        listener->OnMetadata(time, SysUtils::RefcntPointer(frame), value, IPBPlayer::frameInfo(info), serverId);
    });
}

// The record is copied under the lock so that the log line and OnOtherKindDone get its range and
// device count. With no current record, the copy stays default-constructed.
void CMetadataQueryAgent::OnQueryDone(int code)
{
    int kind = 0;
    SQueryMetadataParam record;
    {
        const QMutexLocker lock(&m_queryLock);
        kind = CurrentKindLocked();
        if (m_current != nullptr)
            record = *m_current;
    }
    const bool noData = m_noData;
    xaagent::PrintProgressOf("(UTC) server id : ", GetDeviceId(), " / metadata error callback.", " / type : ", kind,
                             " / err : ", code, " / no data : ", noData ? 1 : 0,
                             " / device num : ", record.deviceCount, " / ", RangeText(&record), "\n");
    if (kind == kKindSearch)
        TellFinished(code, noData);
    else
        OnOtherKindDone(kind, code, record);
    // AfterQueryDone runs before the push below, so any request it pushes is handled ahead of the
    // next run.
    AfterQueryDone();
    PushRequest({kRequestMetadataQuery, QVariant(), QVariant(), nullptr});
}

// Codes 0 and 8 first send OnNoMetadata when no data arrived, then OnQueryFinished; codes 6 and 7
// send OnQueryFinished only; any other code tells the listeners nothing. Example: code 0 with no
// data callback gives OnNoMetadata and then OnQueryFinished(0).
void CMetadataQueryAgent::TellFinished(int code, bool noData)
{
    const quint64 serverId = GetOriginalServerId();
    switch (code) {
    case 0:
    case 8:
        if (noData)
            ForEachListener([&](IQueryMetadataListener* l) { l->OnNoMetadata(serverId); });
        ForEachListener([&](IQueryMetadataListener* l) { l->OnQueryFinished(code, serverId); });
        return;
    case 6:
    case 7:
        ForEachListener([&](IQueryMetadataListener* l) { l->OnQueryFinished(code, serverId); });
        return;
    default:
        return;
    }
}

void CMetadataQueryAgent::DropMetadataQueries()
{
    ReleaseFinishedQueryObject();
    const QMutexLocker lock(&m_queryLock);
    FreeQueryRecord(m_current);
    m_current = nullptr;
    // The pending list is emptied by exchange before its records are freed, all under the query
    // lock.
    for (SQueryMetadataParam* record : std::exchange(m_pending, {}))
        FreeQueryRecord(record);
}

// Blocks the calling thread, up to the timeouts above. Without a context, the status stays
// SOAP_EOM and is printed like any failed call. The signal is emitted either way: on failure with
// a default record, together with the call's result code.
void CMetadataQueryAgent::RefreshServerBasicStatus()
{
    const std::string userName = GetUserName();
    const std::string password = GetPassword();
    xaagent::SoapContextWrapper wrapper(userName.c_str(), password.c_str(), kBasicStatusTimeoutSeconds,
                                        kBasicStatusTimeoutSeconds, kBasicStatusTimeoutSeconds);
    const std::string endpoint = (MakeHttpAddress(GetHostAddress(), GetPort()) + QStringLiteral("/api/RPC")).toStdString();
    br::np__getPresentServerBasicStatusResponse reply;
    int status = SOAP_EOM;
    if (wrapper.Context() != nullptr)
        status = br::soap_call_np__getPresentServerBasicStatus(wrapper.Context(), endpoint.c_str(), nullptr,
                                                               static_cast<unsigned int>(GetSessionId()),
                                                               BasicStatusServerId(), &reply);
    stArchiveBasicStatus record;
    if (status != SOAP_OK) {
        xaagent::PrintProgress(xaagent::FormatSoapCallResult(wrapper.Context(), status));
    } else {
        record.serverId = GetDeviceId();
        record.displayName = GetDisplayName();
        record.hostAddress = GetHostAddress();
        record.timeZoneText = GetTimeZoneText();
        // The identity fields are set from the agent first; FillArchiveBasicStatus fills the rest
        // from the reply.
        FillArchiveBasicStatus(reply, record);
    }
    emit ArchiveBasicStatusArrival(xaagent::GetSoapCallResultCode(wrapper.Context(), status), record);
}
