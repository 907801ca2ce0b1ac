#pragma once
// One server event as the session thread passes it on (also used as a status
// report of a session): where it came from, what it names and when.
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

struct SEventInfo {
    QString label;       // empty in every record the sessions make
    std::string host;    // the server the event came from
    int port = 0;
    quint64 serverId = 0;
    // In failover events: the recording server the failover server
    // `serverId` serves.
    quint64 secondServerId = 0;
    quint64 sourceId = 0;    // the device or source that raised the event
    QList<qulonglong> ids;   // devices or servers the event lists
    int eventId = 0;         // the event type, or a session status code
    QString sourceName;
    bool notify = false;     // the engine's notification flag
    QDateTime time;          // UTC; invalid in a default record
    QString description;
    bool spare = false;
    std::vector<std::string> texts;
};

Q_DECLARE_METATYPE(SEventInfo)
