// The queued writes and reads of the management agent, its request
// dispatcher, the base behaviour of the saves and the publishing of its lists
// to the device manager.
#include "agent/servers/ManagementServerAgent.h"

#include <utility>

// Trivial bodies, filled with the requests.

void CManagementServerAgent::HandleRequest(SServerAgentRequest request)
{
    if (request.type == kRequestRunOnAgentThread) {
        RunQueuedCall(request);
        return;
    }
    CServerAgent::HandleRequest(std::move(request));
}

void CManagementServerAgent::SavePrivateViews(IViewFolderWrapper*) {}
void CManagementServerAgent::SaveSharedViews(IViewFolderWrapper*) {}
void CManagementServerAgent::SavePrivateProfiles(IViewProfileFolderWrapper*) {}
void CManagementServerAgent::SaveSharedProfiles(IViewProfileFolderWrapper*) {}
void CManagementServerAgent::SaveEMaps(const QList<IEMapDataWrapper*>&) {}
void CManagementServerAgent::SavePanoramas(const QList<IPanoramaWrapper*>&) {}
void CManagementServerAgent::SaveDeviceGroups(IDeviceGroupsWrapper*) {}
void CManagementServerAgent::SaveWebBookmarks(const QList<IWebDataWrapper*>&) {}
void CManagementServerAgent::SaveAPPLaunchers(const QList<IAPPDataWrapper*>&) {}
void CManagementServerAgent::SaveMatrixs(const std::vector<MatrixInfo>&) {}
void CManagementServerAgent::ChangePassword(const QString&, const QString&, int&) {}
void CManagementServerAgent::SaveUserGroupMapping(const std::vector<UserGroupMappingListItem>&) {}
void CManagementServerAgent::SaveUserGroupList(const std::vector<SSysConfigReadSwitchableSimpleItem>&) {}
void CManagementServerAgent::SaveUserList(const std::vector<SSysConfigReadSwitchableSimpleItem>&) {}
void CManagementServerAgent::RemoveUsers(const std::vector<quint64>&) {}
void CManagementServerAgent::RemoveUserGroups(const std::vector<quint64>&) {}
void CManagementServerAgent::AddUsers(const std::vector<SUserItem>&) {}
void CManagementServerAgent::ModifyUsers(const std::vector<SUserItem>&) {}
void CManagementServerAgent::AddUserGroups(const std::vector<SUserGroupItem>&) {}
void CManagementServerAgent::ModifyUserGroups(const std::vector<SUserGroupItem>&) {}
void CManagementServerAgent::CommitUserGroupsUsers(const SCommitUserGroupsUsersParameter&) {}
void CManagementServerAgent::PublishEMaps() {}
void CManagementServerAgent::PublishPanoramas() {}
void CManagementServerAgent::PublishWebBookmarks() {}
void CManagementServerAgent::PublishAPPLaunchers() {}
void CManagementServerAgent::RequestSchedules() {}
void CManagementServerAgent::RequestConfigRecordingSchedule(const std::vector<quint64>&, quint64) {}
void CManagementServerAgent::RequestUserGroupMapping() {}
void CManagementServerAgent::RequestUserGroupList() {}
void CManagementServerAgent::RequestRoleList() {}
void CManagementServerAgent::RequestUserList() {}
void CManagementServerAgent::RequestUsers(const std::vector<quint64>&) {}
void CManagementServerAgent::RequestUserGroups(const std::vector<quint64>&) {}

bool CManagementServerAgent::DoSavePrivateViews(CViewFolderWrapper*) { return false; }
bool CManagementServerAgent::DoSaveSharedViews(CViewFolderWrapper*) { return false; }
bool CManagementServerAgent::DoSavePrivateProfiles(CViewProfileFolderWrapper*) { return false; }
bool CManagementServerAgent::DoSaveSharedProfiles(CViewProfileFolderWrapper*) { return false; }
bool CManagementServerAgent::DoSaveEMaps(const QList<CEMapWrapper*>&) { return false; }
bool CManagementServerAgent::DoSavePanoramas(const QList<CPanoramaWrapper*>&) { return false; }
bool CManagementServerAgent::DoSaveWebBookmarks(const QList<CWebDataWrapper*>&) { return false; }
bool CManagementServerAgent::DoSaveAPPLaunchers(const QList<CAPPDataWrapper*>&) { return false; }
bool CManagementServerAgent::DoChangePassword(const QString&) { return false; }
bool CManagementServerAgent::DoSaveDeviceGroups(CDeviceGroupsWrapper*) { return false; }
bool CManagementServerAgent::DoSaveMatrixs(const std::vector<MatrixInfo>&) { return false; }
bool CManagementServerAgent::DoSaveUserGroupMapping(const std::vector<UserGroupMappingListItem>&) { return false; }
bool CManagementServerAgent::DoSaveUserGroupList(const std::vector<SSysConfigReadSwitchableSimpleItem>&) { return false; }
bool CManagementServerAgent::DoSaveUserList(const std::vector<SSysConfigReadSwitchableSimpleItem>&) { return false; }
bool CManagementServerAgent::DoRemoveUsers(const std::vector<quint64>&) { return false; }
bool CManagementServerAgent::DoRemoveUserGroups(const std::vector<quint64>&) { return false; }
bool CManagementServerAgent::DoAddUsers(const std::vector<SUserItem>&) { return false; }
bool CManagementServerAgent::DoModifyUsers(const std::vector<SUserItem>&) { return false; }
bool CManagementServerAgent::DoAddUserGroups(const std::vector<SUserGroupItem>&) { return false; }
bool CManagementServerAgent::DoModifyUserGroups(const std::vector<SUserGroupItem>&) { return false; }
bool CManagementServerAgent::DoCommitUserGroupsUsers(const SCommitUserGroupsUsersParameter&) { return false; }
