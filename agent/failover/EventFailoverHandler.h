#pragma once
// The failover handler of an event dispatcher: it stands at the current time
// and hands each serving-now set to the dispatcher's failover callback.
#include "agent/failover/IFailoverEventSink.h"
#include "agent/failover/IFailoverHandler.h"

using FailoverEventCallback = void (*)(QMap<quint64, quint64> servingNow, IFailoverEventSink* dispatcher);

class CEventFailoverHandler final : public IFailoverHandler {
public:
    // The callback a dispatcher installs: its own `OnFailoverEvent`.
    static void ForwardToDispatcher(QMap<quint64, quint64> servingNow, IFailoverEventSink* dispatcher);

    // Callback and dispatcher are set together; until then nothing is
    // forwarded. Set before the handler is registered with the detector.
    void SetCallback(FailoverEventCallback callback, IFailoverEventSink* dispatcher);

    bool GetTimePoint(STimePoint& point) override;
    void OnFailoverPeriods(QMap<quint64, quint64> preconnect) override;
    void OnFailoverSwitch(QMap<quint64, quint64> servingNow) override;

private:
    FailoverEventCallback m_callback = nullptr;
    IFailoverEventSink* m_dispatcher = nullptr;
};
