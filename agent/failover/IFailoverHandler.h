#pragma once
// What the failover detector tells each of its handlers once a second.
#include <QMap>
#include <QtGlobal>

#include "agent/failover/FailoverPeriod.h"

class IFailoverHandler {
public:
    // Fills where the handler stands; the detector has set position 0,
    // speed 1.0 and forward before asking. The result is not looked at.
    virtual bool GetTimePoint(STimePoint& point) = 0;
    // Failover server id -> recording server id of the periods about to
    // begin or end within the pre-connect window; only when not empty.
    virtual void OnFailoverPeriods(QMap<quint64, quint64> preconnect) = 0;
    // Failover server id -> recording server id it serves at the handler's
    // time point; every pass, also when empty.
    virtual void OnFailoverSwitch(QMap<quint64, quint64> servingNow) = 0;
    virtual ~IFailoverHandler() = default;
};
