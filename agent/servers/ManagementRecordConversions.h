#pragma once
// The 2.x management server's configuration objects turned into the agent's
// own records and wrappers: device trees, e-map indicator trees (both ways),
// event-action rules, matrices, server layouts, panoramas, recording
// schedules and schedules, and the follow-up of a server-list read. None of
// it needs an agent; the reads and the cache loads of the 2.x agent call it.
#include <QtGlobal>

#include <memory>
#include <vector>

#include "agent/api/EMapIndicatorItem.h"
#include "agent/api/IViewTypeManager.h"
#include "agent/core/EventActionPairItem.h"
#include "agent/api/ManagementAgentRecords.h"
#include "agent/servers/ServerListItem.h"

class CPanoramaWrapper;
class CRecordingSchedule;
class CSchedule;
class IDeviceManagerOperations;

namespace XavoVorunManagementService {
class Entity;
class Indicator;
class EMapIndicator;
class Zadaza;
class ViewLayout;
class Panorama;
class RecordingScheduleItem;
class DaylySchedule;
struct EventActionDeviceList;
} // namespace XavoVorunManagementService

namespace xaagent {

// The device kind of an entity by its schema class (soap_type()): servers 1
// to 4, devices 5 to 13, the IVS plug-in 15; 0 for every other class, the
// metadata node and the IVS channel included.
int EntityKindOfSchemaType(long soapType);

// One entity of a recording server's device tree, with its children, into a
// newly constructed record. Entities of classes that are not devices leave
// `out` untouched. Interface fields are copied by name (the schema lists
// LAN, talk, WAN; the record LAN, WAN, talk); the talk pair stays empty.
void ConvertDeviceEntity(const XavoVorunManagementService::Entity& entity, SDeviceListItem& out);

// One indicator (and, for an e-map, its sub-indicators) into `out`; an
// indicator of an unknown class sets nothing.
void IndicatorToEMapItem(const XavoVorunManagementService::Indicator& indicator, SEMapIndicatorItem& out);
// A new EMapIndicator tree of an e-map record (kind 7), or null for any other
// kind. Children of kinds outside 0 to 7 are skipped. Release the tree with
// ReleaseIndicatorTree.
XavoVorunManagementService::EMapIndicator* EMapItemToIndicator(const SEMapIndicatorItem& item);
void ReleaseIndicatorTree(XavoVorunManagementService::EMapIndicator* root);

// The event-action rules of one server's devices, appended to `out`: one
// pair per action, or one pair of action type 0 for a rule without actions.
void ConvertDeviceEventActions(uint64_t serverId, const XavoVorunManagementService::EventActionDeviceList& devices,
                               std::vector<CEventActionPairItem>& out);

// A matrix into `out`: the named fields, then the monitor grid from the
// parameter text ("monitor", "row", "col"), every other place -1. A monitor
// number outside 0 to 63 has no place: its row and column are skipped.
void MatrixToMatrixInfo(const XavoVorunManagementService::Zadaza& matrix, MatrixInfo& out);

// The server's layout templates as view-type entries (a new layout named by
// the template, its cells sorted); only the name and the cells are kept.
void ConvertViewLayoutList(const std::vector<XavoVorunManagementService::ViewLayout*>& layouts,
                           std::vector<SViewTypeEntry>& out);

std::unique_ptr<CPanoramaWrapper> PanoramaToWrapper(const XavoVorunManagementService::Panorama& panorama);

// One schedule per item of a known recording class (disable, always, event,
// boost); the plain RecordingScheduleItem and other classes make none.
std::vector<CRecordingSchedule>
ConvertRecordingScheduleItems(const std::vector<XavoVorunManagementService::RecordingScheduleItem*>& items);

// A daily, weekly, monthly, yearly or specific-days schedule.
std::unique_ptr<CSchedule> ScheduleToWrapper(const XavoVorunManagementService::DaylySchedule& schedule);

// After a server-list read: every candidate server missing from the new list
// is removed; with no candidates given, every server agent the device
// manager holds is a candidate (id 0 skipped).
void DropVanishedServers(IDeviceManagerOperations& deviceManager, const std::vector<quint64>& candidateIds,
                         const std::vector<SServerListItem>& servers);

} // namespace xaagent
