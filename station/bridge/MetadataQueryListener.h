#pragma once
// The listener of one metadata (point-of-sale) search that the agent facade
// runs through the metadata server agents: each record found becomes a
// MetadataQueryRecord in the facade's result list, the end of the search
// wakes the facade. At most 1001 records are kept per search; later ones set
// the overflow flag. Records are taken only while the search runs.
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <cstdint>
#include <string>
#include <vector>

#include "agent/api/QueryMetadataListener.h"
#include "common/FileDateTime.h"
#include "station/bridge/PosTextSplit.h"

struct MetadataQueryRecord {
    CFileDateTime time{0};
    int cameraId = 0;
    // Values the agent library passes with a record; this one passes none.
    int32_t firstValue = 0;
    int32_t secondValue = 0;
    int codePage = 65001;
    // The record's text lines, each followed by "\r\n".
    std::string description;
    // The record's frame text.
    std::string text;
    int32_t reservedA = -1;
    int32_t reservedB = -1;
    std::string reservedText;
};

class CQueryMetadataListener : public QObject, public IQueryMetadataListener {
    Q_OBJECT

public:
    static constexpr int kRecordLimit = 1000;
    static constexpr int kRunning = -1;
    static constexpr int kNoData = 5;

    CQueryMetadataListener() = default;

    // Before each search: running, no overflow, no records, the time offset
    // (100-ns units added to every record time) and the caller's list.
    void Reset(int64_t timeOffset, std::vector<MetadataQueryRecord>* results);
    // Waits at most `milliseconds` for the end of the search; true when it
    // ended.
    bool WaitForEnd(int milliseconds);
    int ResultCode();
    bool Overflow();

    // IQueryMetadataListener
    void OnMetadata(time64_t time, SysUtils::RefcntPointer frame, int value, IPBPlayer::frameInfo info,
                    qulonglong serverId) override;
    void OnNoMetadata(qulonglong serverId) override;
    void OnQueryFinished(int code, qulonglong serverId) override;

private:
    QList<MetadataTextBlock> m_pending;
    std::vector<MetadataQueryRecord>* m_results = nullptr;
    QMutex m_lock;
    QWaitCondition m_wake;
    int m_resultCode = kRunning;
    bool m_overflow = false;
    int m_count = 0;
    int64_t m_timeOffset = 0;
};
