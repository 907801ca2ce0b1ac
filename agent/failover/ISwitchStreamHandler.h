#pragma once
// What the stream switch detector tells each playback handler once a second.
#include <QMap>
#include <QPair>
#include <QtGlobal>

#include "agent/failover/FailoverPeriod.h"

// (server id, device id)
using SwitchStreamKey = QPair<quint64, quint64>;
using SwitchStreamPeriods = QMap<SwitchStreamKey, SFailoverPeriod>;

class ISwitchStreamHandler {
public:
    virtual ~ISwitchStreamHandler() = default;
    // Fills the play position; the detector has set position 0, speed 1.0
    // and forward before asking.
    virtual bool GetPlaybackPosition(STimePoint& point) = 0;
    // Per device the stretch that comes next within the pre-connect window.
    virtual void OnStreamPeriodsAdded(SwitchStreamPeriods coming) = 0;
    // Per device the stretch the play position lies in now.
    virtual void OnStreamPeriodsRemoved(SwitchStreamPeriods current) = 0;
};
