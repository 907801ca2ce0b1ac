#pragma once
// The failover reaction of a server's event dispatcher: it hears which
// failover servers serve which recording servers now.
#include <QMap>
#include <QtGlobal>

class IFailoverEventSink {
public:
    virtual ~IFailoverEventSink() = default;
    virtual void OnFailoverEvent(QMap<quint64, quint64> servingNow) = 0;
};
