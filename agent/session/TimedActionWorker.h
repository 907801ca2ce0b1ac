#pragma once
// What the session's event actions share between the dispatcher thread,
// which starts and ends the actions that have no time, and the timed-action
// worker (CEventDispatcher::CTimedActionWorker), which runs those that do:
// the pop-up targets a client takes and the devices a pop-up shows.
#include <QList>

#include "agent/api/AgentTypes.h"
#include "agent/api/IEventDispatcher.h"
#include "agent/core/EventActionPairItem.h"

class IDeviceManager;

namespace xasession {

// The pop-up target list a client of `identity` takes from `parameter`: the
// general list for client kind 7, the list kept for the client's matrix for
// kind 6. False (and `targets` left alone) for other kinds and for a matrix
// the parameter names no targets for.
bool ChoosePopupTargets(const SClientIdentity& identity, const CVideoPopupActionParameter& parameter,
                        QList<uint>& targets);

// The devices a pop-up shows, in the order the station lays them out: the
// parameter's devices the user may see (right 201 of kind 13) whose server,
// device and unit agents exist, sorted by server kind, server group (counted
// up each time the server changes along the list), unit kind, device id and
// device kind; a later entry with an equal key replaces an earlier one.
QList<SDeviceIDItem> BuildPopupDevices(IDeviceManager* deviceManager, const QList<SDeviceIDItem>& devices);

// The video pop-up parameter of a type-6 item, or null.
const CVideoPopupActionParameter* PopupParameterOf(const CEventActionPairItem& item);

} // namespace xasession
