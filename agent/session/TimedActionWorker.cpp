// The timed event actions of a server session and the pop-up helpers the
// dispatcher shares with them.
#include "agent/session/TimedActionWorker.h"

#include <QMutexLocker>

#include <climits>
#include <map>
#include <tuple>

#include "agent/api/IDeviceManager.h"
#include "agent/api/IDeviceUnitAgent.h"
#include "agent/servers/DeviceManager.h"
#include "agent/session/EventDispatcher.h"

namespace xasession {

bool ChoosePopupTargets(const SClientIdentity& identity, const CVideoPopupActionParameter& parameter,
                        QList<uint>& targets)
{
    // A station takes the general list without further checks, even when that list is empty.
    if (identity.clientKind == SClientIdentity::kStation) {
        targets = parameter.GetTargets();
        return true;
    }
    if (identity.clientKind == SClientIdentity::kMatrix) {
        // The first matrix entry whose id matches the client id wins; later entries for the same
        // matrix are ignored.
        for (const SMatrixTargets& entry : parameter.GetMatrixTargets()) {
            if (entry.matrixId == identity.clientId) {
                targets = entry.targets;
                return true;
            }
        }
    }
    return false;
}

QList<SDeviceIDItem> BuildPopupDevices(IDeviceManager* deviceManager, const QList<SDeviceIDItem>& devices)
{
    // Access right "live view" of the device category.
    constexpr int kDeviceRightKind = 13;
    constexpr int kLiveViewRight = 201;
    using Key = std::tuple<qint32, qint32, qint32, quint64, qint32>;
    // The map orders by the tuple's fields from left to right, so devices of one server kind on
    // different servers come out by group, the server met first in the list first.
    std::map<Key, SDeviceIDItem> sorted;
    if (deviceManager == nullptr)
        return {};
    // group counts server changes along the list, not distinct servers: servers A, B, A give
    // groups 1, 2, 3.
    qint32 group = 0;
    IServerAgent* previousServer = nullptr;
    for (const SDeviceIDItem& entry : devices) {
        if (!deviceManager->HasAccessRight(kDeviceRightKind, kLiveViewRight, entry.serverId, entry.deviceId))
            continue;
        IServerAgent* server = deviceManager->GetServerAgent(entry.serverId);
        IDeviceAgent* device = deviceManager->GetDeviceAgent(entry.serverId, entry.deviceId);
        if (server == nullptr || device == nullptr)
            continue;
        // The group advances for an entry that passed the rights and agent checks even when it is
        // then dropped for a missing unit agent.
        if (server != previousServer) {
            ++group;
            previousServer = server;
        }
        IDeviceUnitAgent* unit = deviceManager->GetDeviceUnitAgent(entry.serverId, device->GetParentId());
        if (unit == nullptr)
            continue;
        // Assigning through operator[] lets a later entry with an equal key replace the earlier
        // one.
        sorted[Key{server->GetDeviceKind(), group, unit->GetDeviceKind(), entry.deviceId, device->GetDeviceKind()}] =
            entry;
    }
    QList<SDeviceIDItem> result;
    for (const auto& [key, entry] : sorted)
        result.append(entry);
    return result;
}

const CVideoPopupActionParameter* PopupParameterOf(const CEventActionPairItem& item)
{
    if (item.GetActionType() != CEventActionPairItem::kActionVideoPopup)
        return nullptr;
    // dynamic_cast yields null for a missing parameter or one of another class, so callers check
    // the result even for a pop-up item.
    return dynamic_cast<const CVideoPopupActionParameter*>(item.GetParameter());
}

} // namespace xasession

using CTimedActionWorker = CEventDispatcher::CTimedActionWorker;

// The worker is a QThread child of the dispatcher; the device manager may be null, and each use
// here checks it.
CTimedActionWorker::CTimedActionWorker(CEventDispatcher* owner, CDeviceManager* manager)
    : QThread(owner), dispatcher(owner), deviceManager(manager)
{
}

CTimedActionWorker::~CTimedActionWorker()
{
    // Stopping here ensures the thread has finished before its members are destroyed.
    Stop();
}

void CTimedActionWorker::Stop()
{
    // The flag is set before the wakes, so a loop woken from either wait sees it.
    stop.store(true);
    {
        // Waking while holding each mutex keeps the wake from falling between the run loop's stop
        // check and its wait.
        const QMutexLocker lock(&newMutex);
        newCondition.wakeAll();
    }
    {
        const QMutexLocker lock(&sleepMutex);
        sleepCondition.wakeAll();
    }
    // Skipped when Stop runs on the worker thread itself, which would otherwise wait for its own
    // end.
    if (QThread::currentThread() != this)
        wait();
}

void CTimedActionWorker::SetClock(DispatcherClock value)
{
    const QMutexLocker lock(&settingsMutex);
    clock = std::move(value);
}

void CTimedActionWorker::SetTickMs(int ms)
{
    const QMutexLocker lock(&settingsMutex);
    tickMs = ms < 0 ? 0 : ms;
}

QDateTime CTimedActionWorker::Now() const
{
    // The clock is copied under the lock and called outside it, so a slow clock never holds
    // settingsMutex.
    DispatcherClock current;
    {
        const QMutexLocker lock(&settingsMutex);
        current = clock;
    }
    // With no clock set, the system UTC time is used; a set clock supplies milliseconds since the
    // epoch.
    if (!current)
        return QDateTime::currentDateTimeUtc();
    return QDateTime::fromMSecsSinceEpoch(current(), Qt::UTC);
}

void CTimedActionWorker::Schedule(const CEventActionPairItem& item, const SEventInfo& event)
{
    const QMutexLocker lock(&newMutex);
    // Items are only queued here; the worker thread starts them, so Schedule itself emits nothing.
    newItems.push_back(SNewItem{item, event});
    newCondition.wakeAll();
}

void CTimedActionWorker::SetIdentity(const SClientIdentity& value)
{
    const QMutexLocker lock(&identityMutex);
    identity = value;
}

SClientIdentity CTimedActionWorker::Identity()
{
    const QMutexLocker lock(&identityMutex);
    return identity;
}

void CTimedActionWorker::StartManualAlertSound()
{
    {
        const QMutexLocker lock(&alertMutex);
        // Manual and timed alerts keep separate flags so that ending one does not silence the
        // other.
        manualAlertOn = true;
    }
    emit dispatcher->StartAlertSound();
}

void CTimedActionWorker::EndManualAlertSound()
{
    bool stopSound = false;
    {
        const QMutexLocker lock(&alertMutex);
        manualAlertOn = false;
        // The sound stops only if no timed alert still runs.
        stopSound = !timedAlertOn;
    }
    if (stopSound)
        emit dispatcher->StopAlertSound();
}

void CTimedActionWorker::Clear()
{
    {
        const QMutexLocker lock(&newMutex);
        newItems.clear();
    }
    std::list<SActiveItem> ended;
    {
        const QMutexLocker lock(&activeMutex);
        // Active items are moved out under the lock and ended after it is released, since EndItem
        // emits signals and calls the device manager.
        ended.swap(activeItems);
    }
    for (const SActiveItem& active : ended)
        EndItem(active);
    // The alert flags are reset without emitting StopAlertSound.
    const QMutexLocker lock(&alertMutex);
    manualAlertOn = false;
    timedAlertOn = false;
    timedAlertRemaining = 0;
}

int CTimedActionWorker::ActiveCount()
{
    const QMutexLocker lock(&activeMutex);
    return static_cast<int>(activeItems.size());
}

void CTimedActionWorker::EndItem(const SActiveItem& active)
{
    const CEventActionPairItem& item = active.item;
    // Alarm items switch the alarm state off; pop-ups send a stop to the targets of the current
    // identity, which may differ from those at the start if the identity changed.
    if (item.GetActionType() == CEventActionPairItem::kActionAlarmState) {
        if (deviceManager != nullptr)
            deviceManager->UpdateAlarmStates(item.GetServerId(), item.GetSourceId(), item.GetEventKind(), false);
    } else if (const CVideoPopupActionParameter* parameter = xasession::PopupParameterOf(item)) {
        QList<uint> targets;
        if (xasession::ChoosePopupTargets(Identity(), *parameter, targets))
            emit dispatcher->StopVideoPopupByTimer(active.event, targets);
    }
}

void CTimedActionWorker::CountDown(int seconds)
{
    bool stopSound = false;
    {
        const QMutexLocker lock(&alertMutex);
        if (timedAlertOn) {
            // With 5 seconds remaining, 3 elapsed leaves 2; 5 or more ends the alert, since
            // equality counts as expired.
            if (seconds < timedAlertRemaining) {
                timedAlertRemaining -= seconds;
            } else {
                timedAlertRemaining = 0;
                timedAlertOn = false;
                stopSound = !manualAlertOn;
            }
        }
    }
    // Signals go out once the lock is released, so that a receiver called
    // directly may come back to the worker.
    if (stopSound)
        emit dispatcher->StopAlertSound();

    std::list<SActiveItem> ended;
    {
        const QMutexLocker lock(&activeMutex);
        // The stop check can leave the list part-way during shutdown; unvisited items keep their
        // time.
        for (auto it = activeItems.begin(); it != activeItems.end() && !stop.load();) {
            if (seconds < it->remaining) {
                it->remaining -= seconds;
                ++it;
            } else {
                ended.push_back(*it);
                it = activeItems.erase(it);
            }
        }
    }
    for (const SActiveItem& active : ended)
        EndItem(active);
}

void CTimedActionWorker::StartItem(const SNewItem& entry)
{
    const CEventActionPairItem& item = entry.item;
    switch (item.GetActionType()) {
    case CEventActionPairItem::kActionAlarmState: {
        if (deviceManager != nullptr)
            deviceManager->UpdateAlarmStates(item.GetServerId(), item.GetSourceId(), item.GetEventKind(), true);
        const QMutexLocker lock(&activeMutex);
        for (SActiveItem& active : activeItems) {
            const CEventActionPairItem& other = active.item;
            // A matching active alarm item, compared on server, source, event kind, action type
            // and stop mode, only has its time restarted, so repeated events do not pile up; the
            // state update above still runs each time.
            if (other.GetServerId() == item.GetServerId() && other.GetSourceId() == item.GetSourceId() &&
                other.GetEventKind() == item.GetEventKind() && other.GetActionType() == item.GetActionType() &&
                other.GetStopMode() == item.GetStopMode()) {
                active.remaining = item.GetDuration();
                return;
            }
        }
        activeItems.push_back(SActiveItem{item, entry.event, item.GetDuration()});
        break;
    }
    case CEventActionPairItem::kActionAlertSound: {
        bool startSound = false;
        {
            const QMutexLocker lock(&alertMutex);
            if (!timedAlertOn) {
                timedAlertOn = true;
                timedAlertRemaining = item.GetDuration();
                startSound = true;
            } else if (timedAlertRemaining < item.GetDuration()) {
                timedAlertRemaining = item.GetDuration();
            }
        }
        if (startSound)
            emit dispatcher->StartAlertSound();
        break;
    }
    case CEventActionPairItem::kActionVideoPopup: {
        const CVideoPopupActionParameter* parameter = xasession::PopupParameterOf(item);
        if (parameter == nullptr)
            break;
        QList<uint> targets;
        if (xasession::ChoosePopupTargets(Identity(), *parameter, targets))
            emit dispatcher->StartVideoPopup(entry.event, targets,
                                             xasession::BuildPopupDevices(deviceManager, parameter->GetDevices()));
        // The pop-up is tracked as active even when this client takes no targets; EndItem checks
        // the targets again.
        const QMutexLocker lock(&activeMutex);
        activeItems.push_back(SActiveItem{item, entry.event, item.GetDuration()});
        break;
    }
    default:
        break;
    }
}

void CTimedActionWorker::run()
{
    // ticking tells whether lastTick is current; it is cleared before an idle wait so that the
    // idle time is never counted down.
    lastTick = Now();
    ticking = true;
    while (!stop.load()) {
        {
            QMutexLocker lock(&newMutex);
            while (newItems.empty() && !stop.load()) {
                bool busy = false;
                {
                    const QMutexLocker activeLock(&activeMutex);
                    busy = !activeItems.empty();
                }
                {
                    const QMutexLocker alertLock(&alertMutex);
                    busy = busy || timedAlertOn;
                }
                // With active items or a timed alert the wait is skipped and the loop polls every
                // tickMs; only with nothing to time does it sleep until Schedule or Stop wakes it.
                if (busy)
                    break;
                ticking = false;
                newCondition.wait(&newMutex);
            }
        }
        if (stop.load())
            break;

        if (ticking) {
            const QDateTime now = Now();
            const qint64 elapsed = lastTick.msecsTo(now);
            // Only whole seconds count, and lastTick moves by exactly that many, so the rest
            // carries over: 2500 ms elapsed counts 2 seconds and keeps 500 ms.
            if (elapsed >= 1000) {
                const qint64 seconds = elapsed / 1000;
                lastTick = lastTick.addSecs(seconds);
                CountDown(seconds > INT_MAX ? INT_MAX : static_cast<int>(seconds));
            }
        } else {
            // After an idle wait the clock restarts from now, so newly started items get their
            // full duration.
            lastTick = Now();
            ticking = true;
        }

        std::list<SNewItem> fresh;
        {
            const QMutexLocker lock(&newMutex);
            // Swapping empties the queue at once, so Schedule can add items while these are
            // started without the lock.
            fresh.swap(newItems);
        }
        for (const SNewItem& entry : fresh) {
            if (stop.load())
                break;
            StartItem(entry);
        }

        ++passes;
        int pause = 0;
        {
            const QMutexLocker lock(&settingsMutex);
            pause = tickMs;
        }
        QMutexLocker lock(&sleepMutex);
        // Checking stop under sleepMutex pairs with Stop's wake under that mutex, so a stop cannot
        // be missed just before the wait.
        if (!stop.load())
            sleepCondition.wait(&sleepMutex, static_cast<unsigned long>(pause));
    }
}
