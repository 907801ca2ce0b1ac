/*
 * Collects the records of one metadata search into a list owned by the caller. Reset must come
 * before each search: it marks the search running and points the listener at that list and time
 * offset. The agent library then calls OnMetadata for each record. The search ends with
 * OnNoMetadata or OnQueryFinished, which store a result code and wake the thread blocked in
 * WaitForEnd. All state sits under one mutex, so ResultCode and Overflow can be read from any
 * thread once the wait returns.
 */
#include "station/bridge/MetadataQueryListener.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <cstring>

#include "agent/api/ClientEngine.h"

#include "common/Logger.h"

namespace {

// A date-time plus a span: null wins, then invalid, both with the value 0.
CFileDateTime AddOffset(const CFileDateTime& time, const CFileTimeSpan& span)
{
    // Null is tested before invalid. A null time with an invalid span therefore gives Null, not
    // Invalid.
    if (time.GetStatus() == DateTimeStatus::Null || span.GetStatus() == DateTimeStatus::Null)
        return CFileDateTime(0, DateTimeStatus::Null);
    if (time.GetStatus() == DateTimeStatus::Invalid || span.GetStatus() == DateTimeStatus::Invalid)
        return CFileDateTime(0, DateTimeStatus::Invalid);
    return CFileDateTime(time.GetTicks() + span.GetTicks(), DateTimeStatus::Valid);
}

} // namespace

void CQueryMetadataListener::Reset(int64_t timeOffset, std::vector<MetadataQueryRecord>* results)
{
    QMutexLocker lock(&m_lock);
    // kRunning is the only state WaitForEnd keeps waiting on.
    m_resultCode = kRunning;
    m_overflow = false;
    m_count = 0;
    m_pending.clear();
    m_timeOffset = timeOffset;
    m_results = results;
}

bool CQueryMetadataListener::WaitForEnd(int milliseconds)
{
    QMutexLocker lock(&m_lock);
    // The deadline is fixed once, so waking and waiting again never stretches the total wait past
    // the given milliseconds.
    const QDeadlineTimer deadline(milliseconds);
    // Looping on the result code covers wakes that come before the search has ended. If the
    // deadline passes while the search is still running, the method returns false.
    while (m_resultCode == kRunning && !deadline.hasExpired())
        m_wake.wait(&m_lock, deadline);
    return m_resultCode != kRunning;
}

int CQueryMetadataListener::ResultCode()
{
    QMutexLocker lock(&m_lock);
    return m_resultCode;
}

bool CQueryMetadataListener::Overflow()
{
    QMutexLocker lock(&m_lock);
    return m_overflow;
}

void CQueryMetadataListener::OnMetadata(time64_t time, SysUtils::RefcntPointer frame, int value,
                                        IPBPlayer::frameInfo info, qulonglong serverId)
{
    QMutexLocker lock(&m_lock);
    // The test is "greater than", so counts 0 through 1000 still pass. Records 1 to 1001 are kept,
    // and the 1002nd and every later one only set the flag.
    if (m_count > kRecordLimit) {
        m_overflow = true;
        return;
    }
    ++m_count;
    // Records arriving after the search has ended, or before a list was given, are counted but not
    // stored.
    if (m_resultCode != kRunning || m_results == nullptr)
        return;
    // The record's data is its text of `value` bytes; one range covers it,
    // at the record's time.
    const auto* data = static_cast<const char*>(frame.Data());
    // Missing frame data or a non-positive value gives length 0, and then no text range is built.
    const uint32_t length = data != nullptr && value > 0 ? static_cast<uint32_t>(value) : 0;
    m_pending.append(MetadataTextBlock());
    MetadataTextBlock& block = m_pending.last();
    if (length > 0) {
        // One range covers the whole text: a value of 12 gives bytes 0 to 11, all at the record's
        // time.
        const MetadataTextRange range{static_cast<uint64_t>(time), 0, length - 1};
        BuildMetadataTextBlock(block, data, length, 1, &range);
    } else {
        // Without text the block stays invalid, and only its first time is set.
        block.firstTime = static_cast<uint64_t>(time);
    }
    // The server id read from the frame info is used only in the trace below.
    const uint64_t recordServer = MetadataLogServerId(info);
    const uint64_t recordDevice = MetadataLogDeviceId(info);

    MetadataQueryRecord record;
    // Both branches give the record's own time. The offset is then added; in the header's 100-ns
    // units, 36000000000 shifts every record by one hour.
    record.time = AddOffset(CFileDateTime(static_cast<int64_t>(block.valid ? block.firstTime : uint64_t(time))),
                            CFileTimeSpan(m_timeOffset, DateTimeStatus::Valid));
    // Keeps the low 32 bits of the device id and reads them as an int, so 0xFFFFFFFF becomes -1.
    record.cameraId = static_cast<int>(static_cast<uint32_t>(recordDevice));
    record.firstValue = 0;
    record.secondValue = 0;
    // 65001 is the UTF-8 code page number, matching the UTF-8 decoding of the text.
    record.codePage = 65001;
    // strnlen is bounded by the array size, so a text that fills the array without a terminator is
    // still read only within it.
    record.text.assign(info.text, strnlen(info.text, sizeof(info.text)));
    // Every line, including the last one, ends with "\r\n".
    for (const POSTextEntry& line : block.lines)
        record.description += line.text.toStdString() + "\r\n";
    // Each value in its own field.
    DebugTrace(336, 4, "[CQueryMetadataListener]: service_id %llu, pos_id %u, camera_id %d, logTime %s\n",
               static_cast<unsigned long long>(serverId), static_cast<unsigned>(recordDevice), record.cameraId,
               record.time.Format("%Y/%m/%d %H:%M:%S").c_str());
    DebugTrace(337, 4, "                          info.server_id %llu, info.device_id %llu\n",
               static_cast<unsigned long long>(recordServer), static_cast<unsigned long long>(recordDevice));
    DebugTrace(338, 4, "                          description %s\n", record.description.c_str());
    m_results->push_back(std::move(record));
    // The pending list holds a block only during this call; the record has already taken its
    // lines.
    m_pending.removeLast();
}

void CQueryMetadataListener::OnNoMetadata(qulonglong serverId)
{
    QMutexLocker lock(&m_lock);
    DebugTrace(354, 4, "[CQueryMetadataListener]: no metadata arrived, serverId %llu.\n",
               static_cast<unsigned long long>(serverId));
    // kNoData is 5. Any value other than kRunning ends WaitForEnd's loop.
    m_resultCode = kNoData;
    m_wake.wakeOne();
}

void CQueryMetadataListener::OnQueryFinished(int code, qulonglong serverId)
{
    QMutexLocker lock(&m_lock);
    // Any code other than kRunning (-1) ends the wait. A code of -1 leaves the waiter blocked
    // until its deadline.
    m_resultCode = code;
    DebugTrace(384, 4, "[CQueryMetadataListener]: query metadata failed, error code %d; serverID %llu.\n", code,
               static_cast<unsigned long long>(serverId));
    // Stores are already stopped by the result code. Raising the count to the limit means the
    // second record arriving after this point sets the overflow flag.
    m_count = kRecordLimit;
    m_wake.wakeOne();
}
