/*
 * Fakes the management SOAP service for tests. A SoapServiceLoop over the service class has
 * overrides that rebuild each request element from its arguments, record it and answer from what
 * the test scripted under that operation's name. Per operation, a test can set a filler that
 * writes the response, a fault and MIME attachments; one gate sees every request first. Answer
 * applies them in this order: gate status, gate or scripted fault, then filler and attachments.
 * The scripts and the call list sit behind one mutex, shared by the test's setters and the serving
 * code, and FakeManagementServer only forwards to Impl.
 */
#include "tests/peers/soap/FakeManagementServer.h"

#include <map>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <utility>

#include "XavoVorunManagementServiceXavoVorunManagementServiceService.h"
#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapServices.h"
#include "tests/peers/soap/SoapServiceLoop.h"

namespace xatest {

namespace ms = XavoVorunManagementService;

// Each override below is what the service class calls for one operation, with `result` the
// response that will be sent.
class FakeManagementServer::Impl final : public SoapServiceLoop<ms::XavoVorunManagementServiceService> {
public:
    // m_bindAddress is set by the initializer before the body runs, so Start gets a string that
    // lives as long as Impl.
    explicit Impl(const std::string& bindAddress) : m_bindAddress(bindAddress) { Start(m_bindAddress.c_str()); }
    // Stopped here and not left to the base, because Impl's members are destroyed before the base
    // destructor runs and the overrides use them.
    ~Impl() override { Stop(); }

    using SoapServiceLoop::IsListening;
    using SoapServiceLoop::Port;

    // Replaces only the filler; a fault and attachments set for the same operation stay. The
    // filler gets the response as void* and must cast it to that operation's response type.
    void SetReplyFiller(const std::string& operation, std::function<void(void*)> fill)
    {
        std::lock_guard lock(m_lock);
        m_answers[operation].fill = std::move(fill);
    }

    // A null fault clears the flag but keeps the last fault, which is unused while the flag is
    // off. The entry, with its filler and attachments, remains.
    void SetFault(const std::string& operation, const FakeFault* fault)
    {
        std::lock_guard lock(m_lock);
        auto& answer = m_answers[operation];
        answer.hasFault = fault != nullptr;
        if (fault)
            answer.fault = *fault;
    }

    // The list replaces any earlier one; an empty list sends no MIME parts.
    void SetAttachments(const std::string& operation, const std::vector<FakeAttachment>& attachments)
    {
        std::lock_guard lock(m_lock);
        m_answers[operation].attachments = attachments;
    }

    // One gate for all operations; an empty function turns gating off.
    void SetGate(FakeGate gate)
    {
        std::lock_guard lock(m_lock);
        m_gate = std::move(gate);
    }

    const std::string& BindAddress() const { return m_bindAddress; }

    // Returns a copy, so callers can read it while new calls are recorded.
    std::vector<FakeManagementCall> Calls() const
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }

    // One override per operation: the arguments become the request element
    // again, which is recorded; the answer is what the test set.
    int getPresentServerBasicStatus(unsigned int sessionId, ULONG64 serverId, ms::np__getPresentServerBasicStatusResponse* result) override
    {
        ms::np__getPresentServerBasicStatus request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        return Answer("getPresentServerBasicStatus", request, result);
    }

    int getUserList(unsigned int sessionId, ms::np__getUserListResponse* result) override
    {
        ms::np__getUserList request;
        request.sessionId = sessionId;
        return Answer("getUserList", request, result);
    }

    // The first operation here with a commitId. MakeRequestInfo and Record pick it up because the
    // request type has that member, so the gate sees both ids.
    int setUserList(unsigned int sessionId, unsigned int commitId, ms::SysConfigBasicSimpleItemList* userList, ms::np__setUserListResponse* result) override
    {
        ms::np__setUserList request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.userList = userList;
        return Answer("setUserList", request, result);
    }

    // request.userIdList points at the list the binding passed in. Record writes it out before
    // this call returns.
    int getUsers(unsigned int sessionId, ms::BITS64_IDList* userIdList, ms::np__getUsersResponse* result) override
    {
        ms::np__getUsers request;
        request.sessionId = sessionId;
        request.userIdList = userIdList;
        return Answer("getUsers", request, result);
    }

    // Same shape as setUserList: both ids reach the gate and the record, and the user list only
    // the recorded text.
    int addUsers(unsigned int sessionId, unsigned int commitId, ms::UserList* userList, ms::np__addUsersResponse* result) override
    {
        ms::np__addUsers request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.userList = userList;
        return Answer("addUsers", request, result);
    }

    int modifyUsers(unsigned int sessionId, unsigned int commitId, ms::UserList* userList, ms::np__modifyUsersResponse* result) override
    {
        ms::np__modifyUsers request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.userList = userList;
        return Answer("modifyUsers", request, result);
    }

    int removeUsers(unsigned int sessionId, unsigned int commitId, ms::BITS64_IDList* userIdList, ms::np__removeUsersResponse* result) override
    {
        ms::np__removeUsers request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.userIdList = userIdList;
        return Answer("removeUsers", request, result);
    }

    // The password list is written into the recorded text as it came.
    int modifyUserPassword(unsigned int sessionId, unsigned int commitId, ms::PasswordModifyList* passwordModifyList, ms::np__modifyUserPasswordResponse* result) override
    {
        ms::np__modifyUserPassword request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.passwordModifyList = passwordModifyList;
        return Answer("modifyUserPassword", request, result);
    }

    // Read operations like this one carry only sessionId, so a gate can check the session but sees
    // no commitId.
    int getUserGroupList(unsigned int sessionId, ms::np__getUserGroupListResponse* result) override
    {
        ms::np__getUserGroupList request;
        request.sessionId = sessionId;
        return Answer("getUserGroupList", request, result);
    }

    int setUserGroupList(unsigned int sessionId, unsigned int commitId, ms::SysConfigBasicSimpleItemList* userGroupList, ms::np__setUserGroupListResponse* result) override
    {
        ms::np__setUserGroupList request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.userGroupList = userGroupList;
        return Answer("setUserGroupList", request, result);
    }

    int getUserGroups(unsigned int sessionId, ms::BITS64_IDList* userGroupIdList, ms::np__getUserGroupsResponse* result) override
    {
        ms::np__getUserGroups request;
        request.sessionId = sessionId;
        request.userGroupIdList = userGroupIdList;
        return Answer("getUserGroups", request, result);
    }

    int addUserGroups(unsigned int sessionId, unsigned int commitId, ms::UserGroupList* userGroupList, ms::np__addUserGroupsResponse* result) override
    {
        ms::np__addUserGroups request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.userGroupList = userGroupList;
        return Answer("addUserGroups", request, result);
    }

    int modifyUserGroups(unsigned int sessionId, unsigned int commitId, ms::UserGroupList* userGroupList, ms::np__modifyUserGroupsResponse* result) override
    {
        ms::np__modifyUserGroups request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.userGroupList = userGroupList;
        return Answer("modifyUserGroups", request, result);
    }

    int removeUserGroups(unsigned int sessionId, unsigned int commitId, ms::BITS64_IDList* userGroupIdList, ms::np__removeUserGroupsResponse* result) override
    {
        ms::np__removeUserGroups request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.userGroupIdList = userGroupIdList;
        return Answer("removeUserGroups", request, result);
    }

    int getUserGroupMapping(unsigned int sessionId, ms::np__getUserGroupMappingResponse* result) override
    {
        ms::np__getUserGroupMapping request;
        request.sessionId = sessionId;
        return Answer("getUserGroupMapping", request, result);
    }

    // The mapping list, like the other pointer arguments, is only recorded and never looked at by
    // the gate.
    int setUserGroupMapping(unsigned int sessionId, unsigned int commitId, ms::UserGroupMappingList* userGroupMappingList, ms::np__setUserGroupMappingResponse* result) override
    {
        ms::np__setUserGroupMapping request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.userGroupMappingList = userGroupMappingList;
        return Answer("setUserGroupMapping", request, result);
    }

    int getRoleList(unsigned int sessionId, ms::np__getRoleListResponse* result) override
    {
        ms::np__getRoleList request;
        request.sessionId = sessionId;
        return Answer("getRoleList", request, result);
    }

    int getCurrentRole(unsigned int sessionId, ms::np__getCurrentRoleResponse* result) override
    {
        ms::np__getCurrentRole request;
        request.sessionId = sessionId;
        return Answer("getCurrentRole", request, result);
    }

    int getAccessRightBitStreamTable(unsigned int sessionId, ms::np__getAccessRightBitStreamTableResponse* result) override
    {
        ms::np__getAccessRightBitStreamTable request;
        request.sessionId = sessionId;
        return Answer("getAccessRightBitStreamTable", request, result);
    }

    // Only sessionId reaches the gate. seccondSessionId shows up in the recorded text alone, since
    // MakeRequestInfo looks for no other member.
    int compareUserMatrixPriority(unsigned int sessionId, unsigned int seccondSessionId, ms::np__compareUserMatrixPriorityResponse* result) override
    {
        ms::np__compareUserMatrixPriority request;
        request.sessionId = sessionId;
        request.seccondSessionId = seccondSessionId;
        return Answer("compareUserMatrixPriority", request, result);
    }

    // type is recorded but not gated on.
    int getViewTree(unsigned int sessionId, int type, ms::np__getViewTreeResponse* result) override
    {
        ms::np__getViewTree request;
        request.sessionId = sessionId;
        request.type = type;
        return Answer("getViewTree", request, result);
    }

    int setViewTree(unsigned int sessionId, unsigned int commitId, int type, ms::ViewFolder* viewFolder, ms::np__setViewTreeResponse* result) override
    {
        ms::np__setViewTree request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.type = type;
        request.viewFolder = viewFolder;
        return Answer("setViewTree", request, result);
    }

    int getViewProfileTree(unsigned int sessionId, int type, ms::np__getViewProfileTreeResponse* result) override
    {
        ms::np__getViewProfileTree request;
        request.sessionId = sessionId;
        request.type = type;
        return Answer("getViewProfileTree", request, result);
    }

    int setViewProfileTree(unsigned int sessionId, unsigned int commitId, int type, ms::ViewProfileFolder* viewProfileFolder, ms::np__setViewProfileTreeResponse* result) override
    {
        ms::np__setViewProfileTree request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.type = type;
        request.viewProfileFolder = viewProfileFolder;
        return Answer("setViewProfileTree", request, result);
    }

    int getViewLayoutList(unsigned int sessionId, ms::np__getViewLayoutListResponse* result) override
    {
        ms::np__getViewLayoutList request;
        request.sessionId = sessionId;
        return Answer("getViewLayoutList", request, result);
    }

    int getPanoramaList(unsigned int sessionId, ms::np__getPanoramaListResponse* result) override
    {
        ms::np__getPanoramaList request;
        request.sessionId = sessionId;
        return Answer("getPanoramaList", request, result);
    }

    int setPanoramaList(unsigned int sessionId, unsigned int commitId, ms::PanoramaList* panoramaList, ms::np__setPanoramaListResponse* result) override
    {
        ms::np__setPanoramaList request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.panoramaList = panoramaList;
        return Answer("setPanoramaList", request, result);
    }

    // The operation name string must match the key the test used, "getMatrixList" here and
    // "getMatrixs" below.
    int getMatrixList(unsigned int sessionId, ms::np__getMatrixListResponse* result) override
    {
        ms::np__getMatrixList request;
        request.sessionId = sessionId;
        return Answer("getMatrixList", request, result);
    }

    int getMatrixs(unsigned int sessionId, ms::BITS64_IDList* matrixIdList, ms::np__getMatrixsResponse* result) override
    {
        ms::np__getMatrixs request;
        request.sessionId = sessionId;
        request.matrixIdList = matrixIdList;
        return Answer("getMatrixs", request, result);
    }

    int modifyMatrixs(unsigned int sessionId, unsigned int commitId, ms::MatrixList* matrixList, ms::np__modifyMatrixsResponse* result) override
    {
        ms::np__modifyMatrixs request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.matrixList = matrixList;
        return Answer("modifyMatrixs", request, result);
    }

    int getEMapTreeList(unsigned int sessionId, ms::np__getEMapTreeListResponse* result) override
    {
        ms::np__getEMapTreeList request;
        request.sessionId = sessionId;
        return Answer("getEMapTreeList", request, result);
    }

    int setEMapTreeList(unsigned int sessionId, unsigned int commitId, ms::EMapTreeList* eMapTreeList, ms::np__setEMapTreeListResponse* result) override
    {
        ms::np__setEMapTreeList request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.eMapTreeList = eMapTreeList;
        return Answer("setEMapTreeList", request, result);
    }

    int getEMapImageIDList(unsigned int sessionId, ms::np__getEMapImageIDListResponse* result) override
    {
        ms::np__getEMapImageIDList request;
        request.sessionId = sessionId;
        return Answer("getEMapImageIDList", request, result);
    }

    int getEMapIconImageIDList(unsigned int sessionId, ms::np__getEMapIconImageIDListResponse* result) override
    {
        ms::np__getEMapIconImageIDList request;
        request.sessionId = sessionId;
        return Answer("getEMapIconImageIDList", request, result);
    }

    // When the gate or a fault ends the answer, the filler is not run for this request.
    int getEMapImage(unsigned int sessionId, int id, ms::np__getEMapImageResponse* result) override
    {
        ms::np__getEMapImage request;
        request.sessionId = sessionId;
        request.id = id;
        return Answer("getEMapImage", request, result);
    }

    int getEMapIconImage(unsigned int sessionId, int id, ms::np__getEMapIconImageResponse* result) override
    {
        ms::np__getEMapIconImage request;
        request.sessionId = sessionId;
        request.id = id;
        return Answer("getEMapIconImage", request, result);
    }

    // The service class gives only an int* here, so a local response is answered into and its
    // returnId is copied out afterwards.
    int setEMapImage(unsigned int sessionId, unsigned int commitId, int id, int* returnId) override
    {
        ms::np__setEMapImage request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.id = id;
        ms::np__setEMapImageResponse response;
        const int rc = Answer("setEMapImage", request, &response);
        // Copied only when both the caller's pointer and the filler's value are set. The local
        // response is gone after the return, so the value is read now, even when rc is not
        // SOAP_OK.
        if (returnId && response.returnId)
            *returnId = *response.returnId;
        return rc;
    }

    // The list comes by const reference and is assigned into the request's own member before being
    // recorded.
    int getServerList(unsigned int sessionId, const ms::ServerIDItemList& serverIdList, ms::np__getServerListResponse* result) override
    {
        ms::np__getServerList request;
        request.sessionId = sessionId;
        request.serverIdList = serverIdList;
        return Answer("getServerList", request, result);
    }

    // serverId and the device id list reach only the record; the gate sees sessionId.
    int getDeviceList(unsigned int sessionId, ULONG64 serverId, const ms::BITS64_IDList& unitDeviceIdList, ms::np__getDeviceListResponse* result) override
    {
        ms::np__getDeviceList request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.unitDeviceIdList = unitDeviceIdList;
        return Answer("getDeviceList", request, result);
    }

    int getCameraAssociateList(unsigned int sessionId, ms::np__getCameraAssociateListResponse* result) override
    {
        ms::np__getCameraAssociateList request;
        request.sessionId = sessionId;
        return Answer("getCameraAssociateList", request, result);
    }

    int getSchedules(unsigned int sessionId, ms::BITS64_IDList* scheduleIdList, ms::np__getSchedulesResponse* result) override
    {
        ms::np__getSchedules request;
        request.sessionId = sessionId;
        request.scheduleIdList = scheduleIdList;
        return Answer("getSchedules", request, result);
    }

    // id is a DeviceIDItem taken by const reference and assigned into the request.
    int getConfigRecordingSchedule(unsigned int sessionId, const ms::DeviceIDItem& id, ms::np__getConfigRecordingScheduleResponse* result) override
    {
        ms::np__getConfigRecordingSchedule request;
        request.sessionId = sessionId;
        request.id = id;
        return Answer("getConfigRecordingSchedule", request, result);
    }

    int getCustomEventList(unsigned int sessionId, ULONG64 serverId, const ms::BITS64_IDList& sourceDeviceIdList, ms::np__getCustomEventListResponse* result) override
    {
        ms::np__getCustomEventList request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.sourceDeviceIdList = sourceDeviceIdList;
        return Answer("getCustomEventList", request, result);
    }

    int getEdgeEventList(unsigned int sessionId, ULONG64 serverId, const ms::BITS64_IDList& sourceDeviceIdList, ms::np__getEdgeEventListResponse* result) override
    {
        ms::np__getEdgeEventList request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.sourceDeviceIdList = sourceDeviceIdList;
        return Answer("getEdgeEventList", request, result);
    }

    int getEventActionItemList(unsigned int sessionId, ULONG64 serverId, const ms::BITS64_IDList& deviceIdList, ms::np__getEventActionItemListResponse* result) override
    {
        ms::np__getEventActionItemList request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.deviceIdList = deviceIdList;
        return Answer("getEventActionItemList", request, result);
    }

    int getEventCouplesList(unsigned int sessionId, ms::np__getEventCouplesListResponse* result) override
    {
        ms::np__getEventCouplesList request;
        request.sessionId = sessionId;
        return Answer("getEventCouplesList", request, result);
    }

    int getSupportedEventActionList(unsigned int sessionId, const ms::ServerIDItemList& serverIdList, ms::np__getSupportedEventActionListResponse* result) override
    {
        ms::np__getSupportedEventActionList request;
        request.sessionId = sessionId;
        request.serverIdList = serverIdList;
        return Answer("getSupportedEventActionList", request, result);
    }

    // beginCommit has no commitId, so the gate sees sessionId alone; endCommit below carries both.
    int beginCommit(unsigned int sessionId, ms::np__beginCommitResponse* result) override
    {
        ms::np__beginCommit request;
        request.sessionId = sessionId;
        return Answer("beginCommit", request, result);
    }

    int endCommit(unsigned int sessionId, unsigned int commitId, ms::np__endCommitResponse* result) override
    {
        ms::np__endCommit request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        return Answer("endCommit", request, result);
    }

    // No arguments, so the gate sees only the operation and the HTTP credentials, with sessionId
    // and commitId empty.
    int managementServiceAddressConfirm(ms::np__managementServiceAddressConfirmResponse* result) override
    {
        ms::np__managementServiceAddressConfirm request;

        return Answer("managementServiceAddressConfirm", request, result);
    }

    // Also without sessionId, like getServerAddressBook below.
    int getSyncOEMString(const ms::OEMStringCodeList& oemStringCodeList, ms::np__getSyncOEMStringResponse* result) override
    {
        ms::np__getSyncOEMString request;
        request.oemStringCodeList = oemStringCodeList;
        return Answer("getSyncOEMString", request, result);
    }

    int getServerConnectionStatus(unsigned int sessionId, const ms::ServerIDItemList& serverIdList, ms::np__getServerConnectionStatusResponse* result) override
    {
        ms::np__getServerConnectionStatus request;
        request.sessionId = sessionId;
        request.serverIdList = serverIdList;
        return Answer("getServerConnectionStatus", request, result);
    }

    // The argument named serverIdList carries a MigrateItemList; it is assigned to the request
    // member of that name.
    int migrateServer(unsigned int sessionId, const ms::MigrateItemList& serverIdList, ms::np__migrateServerResponse* result) override
    {
        ms::np__migrateServer request;
        request.sessionId = sessionId;
        request.serverIdList = serverIdList;
        return Answer("migrateServer", request, result);
    }

    // startTime and endTime are LONG64 and go only into the recorded text.
    int getFailoverLog(unsigned int sessionId, const ms::BITS64_IDList& standardServerIdList, LONG64 startTime, LONG64 endTime, ms::np__getFailoverLogResponse* result) override
    {
        ms::np__getFailoverLog request;
        request.sessionId = sessionId;
        request.standardServerIdList = standardServerIdList;
        request.startTime = startTime;
        request.endTime = endTime;
        return Answer("getFailoverLog", request, result);
    }

    int getServerAddressBook(ms::np__getServerAddressBookResponse* result) override
    {
        ms::np__getServerAddressBook request;

        return Answer("getServerAddressBook", request, result);
    }

    int setConfigServerAddressBook(unsigned int sessionId, unsigned int commitId, ms::UserServerAddressBookList* userServerAddressBookList, ms::np__setConfigServerAddressBookResponse* result) override
    {
        ms::np__setConfigServerAddressBook request;
        request.sessionId = sessionId;
        request.commitId = commitId;
        request.userServerAddressBookList = userServerAddressBookList;
        return Answer("setConfigServerAddressBook", request, result);
    }

    int getConfigDefinedByClient(unsigned int sessionId, unsigned int type, ms::stringList* nameList, ms::np__getConfigDefinedByClientResponse* result) override
    {
        ms::np__getConfigDefinedByClient request;
        request.sessionId = sessionId;
        request.type = type;
        request.nameList = nameList;
        return Answer("getConfigDefinedByClient", request, result);
    }

    // Arguments arrive as sessionId, type, commitId. The request fields are set by name, so that
    // order does not matter.
    int setConfigDefinedByClient(unsigned int sessionId, unsigned int type, unsigned int commitId, ms::ClientDefinedDataList* dataList, ms::np__setConfigDefinedByClientResponse* result) override
    {
        ms::np__setConfigDefinedByClient request;
        request.sessionId = sessionId;
        request.type = type;
        request.commitId = commitId;
        request.dataList = dataList;
        return Answer("setConfigDefinedByClient", request, result);
    }

    int getManagementVolume(unsigned int sessionId, ms::np__getManagementVolumeResponse* result) override
    {
        ms::np__getManagementVolume request;
        request.sessionId = sessionId;
        return Answer("getManagementVolume", request, result);
    }

    int getSupportMetadataPluginInfo(unsigned int sessionId, ULONG64 serverId, ms::np__getSupportMetadataPluginInfoResponse* result) override
    {
        ms::np__getSupportMetadataPluginInfo request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        return Answer("getSupportMetadataPluginInfo", request, result);
    }

    // A separate operation name from getSupportMetadataPluginInfo, so each is scripted on its own.
    int getSupportMetadataPluginInfoV2(unsigned int sessionId, ULONG64 serverId, ms::np__getSupportMetadataPluginInfoV2Response* result) override
    {
        ms::np__getSupportMetadataPluginInfoV2 request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        return Answer("getSupportMetadataPluginInfoV2", request, result);
    }

    int getMetadataSourceNodeTag(unsigned int sessionId, ULONG64 serverId, const ms::stringList& pluginNodeIdList, ms::np__getMetadataSourceNodeTagResponse* result) override
    {
        ms::np__getMetadataSourceNodeTag request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.pluginNodeIdList = pluginNodeIdList;
        return Answer("getMetadataSourceNodeTag", request, result);
    }

    // managerId takes serverId's place; neither reaches the gate.
    int getMetadataDisplayOption(unsigned int sessionId, ULONG64 managerId, const ms::stringList& pluginNodeIdList, ms::np__getMetadataDisplayOptionResponse* result) override
    {
        ms::np__getMetadataDisplayOption request;
        request.sessionId = sessionId;
        request.managerId = managerId;
        request.pluginNodeIdList = pluginNodeIdList;
        return Answer("getMetadataDisplayOption", request, result);
    }

    int getMetadataSourceNodeAdditionalParameter(unsigned int sessionId, ULONG64 serverId, const ms::BITS64_IDList& sourceNodeIdList, ms::np__getMetadataSourceNodeAdditionalParameterResponse* result) override
    {
        ms::np__getMetadataSourceNodeAdditionalParameter request;
        request.sessionId = sessionId;
        request.serverId = serverId;
        request.sourceNodeIdList = sourceNodeIdList;
        return Answer("getMetadataSourceNodeAdditionalParameter", request, result);
    }

private:
    // What a test scripted for one operation. A missing entry behaves like a default one: no
    // filler, no fault, no attachments.
    struct Answer_ {
        // Called with the override's Response* cast to void*.
        std::function<void(void*)> fill;
        // Kept apart from fault so ClearFault can switch it off without erasing the rest.
        bool hasFault = false;
        FakeFault fault;
        std::vector<FakeAttachment> attachments;
    };

    // Writes the request back with the fake's own binding, in a context of
    // its own, and keeps the text with the attachments that came with it.
    template <class Request>
    void Record(const char* operation, const Request& request)
    {
        // A context of its own keeps the write away from the serving context's state. The element
        // name is "np:" plus the operation, for example "np:getUserList".
        auto context = xasoap::NewSoapContext();
        std::ostringstream out;
        // SoapElement takes a non-const pointer, hence the const_cast.
        const xasoap::SoapElement element{const_cast<Request*>(&request), static_cast<int>(request.soap_type()),
                                          std::string("np:") + operation};
        const int rc = xasoap::WriteSoapElement(context.get(), *xasoap::FindSoapService("management"), element, out);
        // A failed write records "error <code>" in place of the text, so the call is still listed.
        FakeManagementCall call{operation, rc == SOAP_OK ? out.str() : "error " + std::to_string(rc), {}, {}, {}, {}};
        // The Connection header is kept for the request's record.
        TakeRequestBody(&call.connectionHeader);
        // Ids go onto the record only when the request type has such members.
        if constexpr (requires { request.sessionId; })
            call.sessionId = request.sessionId;
        if constexpr (requires { request.commitId; })
            call.commitId = request.commitId;
        // The first part of a MIME message is the SOAP message itself.
        const soap_multipart* root = this->soap->mime.list;
        // Starts from the part after the root; a null id or type becomes an empty string.
        for (const soap_multipart* part = root ? root->next : nullptr; part; part = part->next)
            call.attachments.push_back({part->id ? part->id : "", part->type ? part->type : "",
                                        std::string(part->ptr ? part->ptr : "", part->size)});
        // The lock is taken only to append, after the serialization.
        std::lock_guard lock(m_lock);
        m_calls.push_back(std::move(call));
    }

    // Records first, so gated and faulted requests are listed too. The answer and gate are then
    // copied under the lock and used without it, so a gate or filler may call the setters or Calls
    // without deadlocking on the non-recursive mutex.
    template <class Request, class Response>
    int Answer(const char* operation, const Request& request, Response* result)
    {
        Record(operation, request);
        Answer_ answer;
        FakeGate gate;
        {
            std::lock_guard lock(m_lock);
            const auto found = m_answers.find(operation);
            if (found != m_answers.end())
                answer = found->second;
            gate = m_gate;
        }
        std::optional<FakeFault> scripted;
        // A copy of the scripted fault, which GateOrFault may replace with the gate's.
        if (answer.hasFault)
            scripted = answer.fault;
        // Nonzero is an HTTP status or a fault code and ends the answer before the filler and
        // attachments run.
        if (const int rc = GateOrFault(this->soap, gate, MakeRequestInfo(this->soap, operation, request), scripted))
            return rc;
        // Without a filler, the response is not touched here.
        if (result && answer.fill)
            answer.fill(result);
        if (!answer.attachments.empty()) {
            // Any attachment switches the reply to a MIME message.
            soap_set_mime(this->soap, nullptr, nullptr);
            for (const auto& attachment : answer.attachments) {
                // The bytes must live until the answer is sent: the context
                // owns its copy.
                char* bytes = static_cast<char*>(soap_malloc(this->soap, attachment.bytes.size() + 1));
                // A failed allocation ends the answer with the out-of-memory code.
                if (!bytes)
                    return SOAP_EOM;
                // The buffer is one byte larger than the data, so an empty attachment still gets
                // one; only the attachment's own size is passed on.
                std::copy(attachment.bytes.begin(), attachment.bytes.end(), bytes);
                // A nonzero result leaves its reason in soap->error, which becomes the answer's
                // code.
                if (soap_set_mime_attachment(this->soap, bytes, attachment.bytes.size(), SOAP_MIME_BINARY,
                                             attachment.type.c_str(), attachment.contentId.c_str(), nullptr, nullptr))
                    return this->soap->error;
            }
        }
        return SOAP_OK;
    }

    // Mutable so the const Calls can lock it. It guards m_answers, m_calls and m_gate, but not
    // m_bindAddress, which is set only at construction.
    mutable std::mutex m_lock;
    // Keyed by operation name, which must match the literal each override passes.
    std::map<std::string, Answer_> m_answers;
    std::vector<FakeManagementCall> m_calls;
    FakeGate m_gate;
    std::string m_bindAddress;
};

// Building the server starts it listening; IsListening tells whether that worked.
FakeManagementServer::FakeManagementServer(const std::string& bindAddress)
    : m_impl(std::make_unique<Impl>(bindAddress))
{
}

// The new gate applies to every request answered after this call.
void FakeManagementServer::SetGate(FakeGate gate)
{
    m_impl->SetGate(std::move(gate));
}

FakeManagementServer::~FakeManagementServer() = default;

bool FakeManagementServer::IsListening() const
{
    return m_impl->IsListening();
}

std::string FakeManagementServer::Endpoint() const
{
    return "http://" + m_impl->BindAddress() + ":" + std::to_string(m_impl->Port()) + "/api/RPC";
}

void FakeManagementServer::SetReplyFiller(const std::string& operation, std::function<void(void*)> fill)
{
    m_impl->SetReplyFiller(operation, std::move(fill));
}

void FakeManagementServer::SetFault(const std::string& operation, const FakeFault& fault)
{
    // The fault is copied under the lock, so the caller's object need not outlive the call.
    m_impl->SetFault(operation, &fault);
}

void FakeManagementServer::ClearFault(const std::string& operation)
{
    // Turns the fault off; the filler and attachments for the operation stay.
    m_impl->SetFault(operation, nullptr);
}

void FakeManagementServer::SetAttachments(const std::string& operation, const std::vector<FakeAttachment>& attachments)
{
    m_impl->SetAttachments(operation, attachments);
}

// Every recorded call in arrival order, including those a gate or fault refused.
std::vector<FakeManagementCall> FakeManagementServer::Calls() const
{
    return m_impl->Calls();
}

// Scans a snapshot of all calls and keeps the last match, so the newest request wins. The result
// is empty when the operation was never called.
std::string FakeManagementServer::LastRequest(const std::string& operation) const
{
    std::string last;
    for (const auto& call : m_impl->Calls())
        if (call.operation == operation)
            last = call.request;
    return last;
}

} // namespace xatest
