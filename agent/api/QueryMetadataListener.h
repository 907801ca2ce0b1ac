#pragma once
// A search of recorded metadata on an analytics or metadata server: the
// request the station builds, and the listener that receives one call per
// record found and one closing call.
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include "agent/api/AgentTypes.h"
#include "agent/api/ClientEngine.h"

// One filter item; its meaning is the engine's. Texts longer than 259 bytes
// in UTF-8 are cut.
struct SMetadataQueryFilter {
    int first = 0;
    QString text1;
    int second = 0;
    QString text2;
    QString text3;
};

// Built and owned by the caller; read during StartMetadataQuery only.
struct SMetadataQueryRequest {
    time64_t startTime = 0;
    time64_t endTime = 0;
    // (server id, device id) pairs; null entries are skipped.
    QList<QPair<qulonglong, qulonglong>*> devices;
    quint8 firstFlag = 0;
    quint8 secondFlag = 0;
    qint32 value = 0;
    // Null entries are skipped.
    QList<SMetadataQueryFilter*> filters;
};

// Registered by the station; not owned by the agent. Calls come on the
// engine's threads; a listener must not add or remove listeners from inside
// a call.
class IQueryMetadataListener {
public:
    virtual ~IQueryMetadataListener() = default;
    // One record found.
    virtual void OnMetadata(time64_t time, SysUtils::RefcntPointer frame, int value, IPBPlayer::frameInfo info,
                            qulonglong serverId) = 0;
    // The search found nothing; OnQueryFinished follows.
    virtual void OnNoMetadata(qulonglong serverId) = 0;
    // The search ended with the engine's code (0 done).
    virtual void OnQueryFinished(int code, qulonglong serverId) = 0;
};
