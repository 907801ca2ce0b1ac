// Members of CDeviceManager whose work is not written yet: the wrapper lists,
// associations, events, alarms and device states, and the connection,
// failover and confirmed-address handling. They do nothing and answer null,
// so that the rest of the device manager builds and runs. Each body leaves
// this file for DeviceManagerUpdates.cpp or DeviceManagerStates.cpp when it
// is written there; the file goes once it is empty.
#include "agent/servers/DeviceManager.h"

// Wrapper lists and local wrappers.
CEMapWrapper* CDeviceManager::GetParentEMap(quint64) { return nullptr; }
CEMapWrapper* CDeviceManager::CreateEMap(quint64) { return nullptr; }
CPanoramaWrapper* CDeviceManager::CreatePanorama() { return nullptr; }
CWebDataWrapper* CDeviceManager::CreateWebBookmark() { return nullptr; }
CAPPDataWrapper* CDeviceManager::CreateAPPLauncher() { return nullptr; }
void CDeviceManager::RemoveEMap(quint64) {}
void CDeviceManager::RemovePanorama(quint64) {}
void CDeviceManager::RemoveWebBookmark(quint64) {}
void CDeviceManager::RemoveAPPLauncher(quint64) {}
int CDeviceManager::CountPanoramasNamed(const QString&) { return 0; }
void CDeviceManager::UpdateAPPLaunchers(const QList<CAPPDataWrapper*>&) {}
void CDeviceManager::UpdateWebBookmarks(const QList<CWebDataWrapper*>&) {}
void CDeviceManager::UpdatePanoramas(const QList<CPanoramaWrapper*>&) {}
void CDeviceManager::UpdateEMaps(const QList<SEMapIndicatorItem>&) {}
void CDeviceManager::AddEMapTree(const SEMapIndicatorItem&) {}

// Lists distributed to the device agents.
void CDeviceManager::UpdateCameraAssociations(const std::vector<SCameraAssociationGroup>&) {}
void CDeviceManager::UpdateCustomEvents(quint64, const std::vector<SSupportedEventEntry>&) {}
void CDeviceManager::UpdateEdgeEvents(quint64, const std::vector<SSupportedEventEntry>&) {}
void CDeviceManager::UpdateMetadataNodeParameters(const std::map<DeviceKey, SMetadataNodeOsdInfo>&) {}
void CDeviceManager::UpdateEventActionItems(quint64, const std::vector<CEventActionPairItem>&) {}
const std::vector<CEventActionPairItem>* CDeviceManager::GetEventActionItems(quint64, quint64) { return nullptr; }
void CDeviceManager::UpdateRecordingSchedules(quint64, quint64, bool, int, const std::vector<CRecordingSchedule*>&) {}
void CDeviceManager::EmitDeviceUpdated(quint64) {}

// Alarm and device states from the dispatcher.
void CDeviceManager::UpdateAlarmStates(quint64, quint64, int, bool) {}
void CDeviceManager::SetCameraRecording(quint64, quint64, bool) {}
void CDeviceManager::SetCameraSecondStreamRecording(quint64, quint64, bool) {}
void CDeviceManager::SetCameraManualRecording(quint64, quint64, bool) {}
void CDeviceManager::SetDigitalIOState(quint64, quint64, bool) {}
void CDeviceManager::EmitUpdateDeviceConnectionStatus(quint64, quint64, bool) {}

// Connection states, failover, confirmed addresses.
void CDeviceManager::HandleDeviceUnitStatus(qulonglong, std::vector<SDeviceStatusNode>*, int, void*) {}
void CDeviceManager::ApplyFailoverStatus(quint64) {}
void CDeviceManager::FinishFailoverOperation(quint64, quint64) {}
void CDeviceManager::CleanUpFailoverOfRemovedServer(quint64) {}
void CDeviceManager::SetConfirmedIP(const std::string&, int, quint64) {}
void CDeviceManager::UpdatePTZControlLockOwner(quint64, quint64, bool) {}
void CDeviceManager::OnChangeServerConnection(qulonglong, IServerAgent::EConnectStatus) {}
void CDeviceManager::OnServerConnectionStatusChanged(qulonglong) {}
