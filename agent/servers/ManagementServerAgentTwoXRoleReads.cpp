// The 2.x agent's reads of the current role, the access-right table and the
// role list, the privilege checks answered from them, and the reads of
// matrices, the management volume, camera associations, recording schedules,
// named schedules and metadata node parameters.
#include <QMutexLocker>

#include <map>
#include <memory>
#include <utility>

#include <stdsoap2.h>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDIOAgent.h"
#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/IMetadataAgent.h"
#include "agent/api/IMetadataServerAgent.h"
#include "agent/api/IPTZAgent.h"
#include "agent/api/MetadataNodeOsdInfo.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/ManagementRecordConversions.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/soap/SoapBindings.h"
#include "agent/wrappers/RecordingSchedule.h"
#include "agent/wrappers/Schedule.h"

namespace ms = XavoVorunManagementService;

namespace {

// Type tags under which replies are written to the setting cache, each paired with an id that is 0
// for whole-list replies and the matrix or server id otherwise.
constexpr int kTypeMatrixList = 417;
constexpr int kTypeMatrix = 429;
constexpr int kTypeRoleList = 530;
constexpr int kTypeAccessRightTable = 542;
constexpr int kTypeCurrentRole = 571;
constexpr int kTypeCameraAssociations = 894;
constexpr int kTypeMetadataNodeParameters = 984;

constexpr int kResultOk = CManagementServerAgent::kResultOk;

// Copies each server/device pair of a wire list, in order, into agent-side items; an empty list
// gives an empty vector.
std::vector<SDeviceIDItem> DeviceIds(const ms::DeviceIDList& list)
{
    std::vector<SDeviceIDItem> out;
    for (const ms::DeviceIDItem& item : list.id)
        out.push_back({item.server, item.device});
    return out;
}

// Maps the wire OSD record field by field onto the agent structure; the unsigned and enum-like
// fields are cast to int32_t, while width and height are assigned as they are.
SMetadataNodeOsdInfo OsdInfoOf(const ms::MetadataOSDInfo& osd)
{
    SMetadataNodeOsdInfo out;
    out.fontName = osd.font;
    out.value1 = static_cast<int32_t>(osd.fontSize);
    out.flag1 = osd.boldFace;
    out.value2 = static_cast<int32_t>(osd.textColor);
    out.value3 = static_cast<int32_t>(osd.textEdgeColor);
    out.value4 = static_cast<int32_t>(osd.backgroundColor);
    out.flag2 = osd.displayWithAssociateCamera;
    out.value5 = static_cast<int32_t>(osd.displayFreshMode);
    out.value6 = static_cast<int32_t>(osd.displayTimeout);
    // Top and left go to value7 and value8 in that order, so any reader must take value7 as top
    // and value8 as left.
    out.value7 = static_cast<int32_t>(osd.displayZone.top);
    out.value8 = static_cast<int32_t>(osd.displayZone.left);
    out.value9 = osd.displayZone.width;
    out.value10 = osd.displayZone.height;
    return out;
}

} // namespace

// ---- role, access rights and privileges ----

int CManagementServerAgentTwoX::RemotelyGetCurrentRole()
{
    // ReadFrame supplies the context, endpoint and session for one named read.
    CManagementCallFrame frame = ReadFrame("getCurrentRole");
    ms::np__getCurrentRoleResponse reply;
    // Starts as SOAP_EOM so that, when the frame runs no call, the read counts as failed and
    // nothing below runs.
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getCurrentRole(ctx, endpoint, nullptr, frame.SessionId(), &reply);
        return status;
    });
    // On failure the frame's code is returned, and the previous role and load flag stay as they
    // were.
    if (status != SOAP_OK)
        return code;
    // The raw reply is cached before it is parsed, including a reply that carries no role.
    SettingCache().SaveSoapObject(kTypeCurrentRole, &reply, 0);
    if (const ms::Role* role = reply.roleInfo) {
        // Reset first so that bits from an earlier role never survive into the new one, since
        // AddTypeBits and AddServerBits only append.
        m_currentRole = SUserRoleInfo();
        m_roleLoaded = true;
        m_currentRole.SetId(role->id);
        m_currentRole.SetInfo(role->info);
        m_currentRole.SetName(role->name);
        m_currentRole.SetDefaultDataType(role->defaultDataType);
        m_currentRole.SetAutoConnectMatrixServer(role->isAutoConnectMatrixServer);
        m_currentRole.SetDefaultViewProfileId(role->defaultViewProfileId);
        m_currentRole.SetPriorities(static_cast<int32_t>(role->priorityPTZ), static_cast<int32_t>(role->priorityTalk),
                                    static_cast<int32_t>(role->priorityView),
                                    static_cast<int32_t>(role->priorityMatrix));
        m_currentRole.SetApplyPlaybackTimeLimit(role->applyPlaybackTimeLimit);
        m_currentRole.SetPlaybackTimeLimit(role->playbackTimeLimit);
        m_currentRole.SetGeneralItemAccessBitStream(role->generalItemAccessBitStream);
        // Null entries in the wire lists are skipped, here and in the server and device lists
        // below.
        for (const ms::ItemForDefaultBitStream* item : role->defaultDeviceAccessBitStreamList.item)
            if (item)
                m_currentRole.AddTypeBits({item->Type, item->bits});
        if (role->serverList)
            for (const ms::ServerItemForBitStream* server : role->serverList->item) {
                if (!server)
                    continue;
                SRoleServerBits entry;
                entry.Type = server->Type;
                entry.Id = server->Id;
                entry.bits = server->bits;
                if (server->deviceList)
                    for (const ms::ItemForBitStream* device : server->deviceList->item)
                        if (device)
                            entry.deviceList.push_back({device->Id, device->bits});
                m_currentRole.AddServerBits(entry);
            }
    } else {
        // A reply without roleInfo leaves m_currentRole as it was but marks it unloaded, which
        // makes CheckPrivilege deny everything.
        m_roleLoaded = false;
    }
    emit RemotelyGotData(CurrentRole);
    return code;
}

int CManagementServerAgentTwoX::RemotelyGetRoleList()
{
    {
        // The list is emptied before the call, so a failed read leaves it empty rather than stale;
        // the lock is not held during the network call.
        const QMutexLocker lock(&m_roleListLock);
        m_roleList.clear();
    }
    CManagementCallFrame frame = ReadFrame("getRoleList");
    ms::np__getRoleListResponse reply;
    int status = SOAP_EOM;
    // This read calls the context directly and passes the status to Finish, which yields the
    // returned code.
    if (frame.Context())
        status = ms::soap_call_np__getRoleList(frame.Context(), frame.Endpoint(), nullptr, frame.SessionId(), &reply);
    const int code = frame.Finish(status);
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeRoleList, &reply, 0);
    {
        const QMutexLocker lock(&m_roleListLock);
        if (reply.roleList)
            for (const ms::SysConfigReadBasicSimpleItem* item : reply.roleList->item)
                if (item)
                    m_roleList.push_back(
                        {item->id, item->order, item->name, item->info, item->accessType, item->defaultDataType});
    }
    emit RemotelyGotData(RoleList);
    return code;
}

int CManagementServerAgentTwoX::RemotelyGetAccessRightBitStreamTable()
{
    CManagementCallFrame frame = ReadFrame("getAccessRightBitStreamTable");
    ms::np__getAccessRightBitStreamTableResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getAccessRightBitStreamTable(ctx, endpoint, nullptr, frame.SessionId(), &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeAccessRightTable, &reply, 0);
    // Rebuilt wholly from the reply; the index of a code within bitCodes is the bit position that
    // CheckPrivilege looks up later.
    m_privilegeEntries.clear();
    for (const ms::Table* table : reply.table) {
        if (!table)
            continue;
        SPrivilegeEntry entry;
        entry.type = table->type;
        entry.bitCodes.assign(table->bitCodes.bit.begin(), table->bitCodes.bit.end());
        entry.defaultBits = table->defaultBits;
        m_privilegeEntries.push_back(std::move(entry));
    }
    emit RemotelyGotData(AccessRightBitStreamTable);
    return code;
}

bool CManagementServerAgentTwoX::CheckPrivilege(int category, int right, const std::vector<quint64>& ids)
{
    // Without a role nothing is granted: a role reply without a role must
    // not turn into every right.
    if (!m_roleLoaded)
        return false;
    // Missing ids default to 0: with ids {5}, the server id is 5 and the device id is 0.
    const quint64 firstId = ids.empty() ? 0 : ids[0];
    const quint64 secondId = ids.size() < 2 ? 0 : ids[1];
    // Stays -1 when no entry has this category or the right is not among its codes; that value is
    // passed on to the role lookups unchanged.
    int position = -1;
    // Only the first table entry of the category is searched: with bitCodes {4, 7, 9} and right 7,
    // the position is 1.
    for (const SPrivilegeEntry& entry : m_privilegeEntries) {
        if (entry.type != static_cast<quint16>(category))
            continue;
        for (std::size_t i = 0; i < entry.bitCodes.size(); ++i)
            if (static_cast<int>(entry.bitCodes[i]) == right) {
                position = static_cast<int>(i);
                break;
            }
        break;
    }
    char bit = '0';
    bool found = false;
    // Category 1 reads the general bit stream. Category 6 ignores the position and returns true
    // only when the role holds no bits for the first id. Every other category reads the device bit
    // for the given server and device.
    if (category == 1)
        found = m_currentRole.GetGeneralBit(position, bit);
    else if (category == 6)
        return !m_currentRole.HasServerBits(firstId);
    else
        found = m_currentRole.GetDeviceBit(bit, position, static_cast<unsigned short>(category), firstId, secondId);
    // A right is granted only when the lookup found the bit and it reads '1'.
    return found && bit == '1';
}

bool CManagementServerAgentTwoX::HasPrivilege(int category, int right)
{
    bool granted = false;
    // Checks one device agent as the given category, with the server id and the agent's own device
    // id; null agents grant nothing.
    auto test = [&](quint64 serverId, IDeviceAgent* agent, int asCategory) {
        if (agent && CheckPrivilege(asCategory, right, {serverId, agent->GetDeviceId()}))
            granted = true;
    };
    // Walks every device unit of every server; one passing device makes the result true, and the
    // loops still run to the end.
    for (IServerAgent* server : m_owner->GetAllServerAgents()) {
        if (!server)
            continue;
        const quint64 serverId = server->GetDeviceId();
        for (IDeviceUnitAgent* unit : m_owner->GetDeviceUnitAgents(serverId)) {
            if (!unit)
                continue;
            switch (category) {
            // The general check does not depend on the unit, so it repeats per unit; when no
            // server has a unit it is never made and the result is false.
            case 1:
                if (CheckPrivilege(1, right, {0, 0}))
                    granted = true;
                break;
            case 13:
                for (ICameraAgent* agent : unit->GetCameraAgents())
                    test(serverId, agent, 13);
                break;
            case 14:
            // Digital IOs are split by direction: 14 checks only agents where IsInput is true, and
            // 15 only those where it is false.
            case 15:
                for (IDIOAgent* agent : unit->GetDigitalIOAgents())
                    if (agent && agent->IsInput() == (category == 14))
                        test(serverId, agent, category);
                break;
            case 16:
                for (IPTZAgent* agent : unit->GetPTZAgents())
                    test(serverId, agent, 16);
                break;
            case 19:
                for (IMetadataAgent* agent : unit->GetMetadataAgents())
                    test(serverId, agent, 19);
                break;
            // Any other category grants nothing here.
            default:
                break;
            }
        }
    }
    return granted;
}

// ---- matrices and the management volume ----

int CManagementServerAgentTwoX::RemotelyGetMatrixList(const std::vector<quint64>& matrixIds)
{
    CManagementCallFrame frame = ReadFrame("getMatrixList");
    ms::np__getMatrixListResponse list;
    int status = SOAP_EOM;
    int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getMatrixList(ctx, endpoint, nullptr, frame.SessionId(), &list);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeMatrixList, &list, 0);
    // Explicit ids win; with none given, every matrix id from the list reply is requested, and
    // null list items are skipped.
    ms::BITS64_IDList ids;
    if (!matrixIds.empty())
        ids.id.assign(matrixIds.begin(), matrixIds.end());
    else if (list.matrixList)
        for (const ms::SysConfigReadBasicSimpleItem* item : list.matrixList->item)
            if (item)
                ids.id.push_back(item->id);
    // The second call on a context of its own: gSOAP drops the credentials
    // after each call. No begin line for it.
    CManagementCallFrame matrixFrame = ReadFrame("getMatrixs");
    ms::np__getMatrixsResponse reply;
    // Without a context the status becomes SOAP_EOM and the read fails like a failed call.
    status = matrixFrame.Context() ? ms::soap_call_np__getMatrixs(matrixFrame.Context(), matrixFrame.Endpoint(),
                                                                  nullptr, matrixFrame.SessionId(), &ids, &reply)
                                   : SOAP_EOM;
    code = matrixFrame.Finish(status);
    if (status != SOAP_OK)
        return code;
    if (reply.matrixList)
        for (ms::Zadaza* matrix : reply.matrixList->item) {
            if (!matrix)
                continue;
            // Matrices are matched by id: a known one is updated in place, and an unknown one gets
            // a default record appended first.
            auto record = std::find_if(m_matrices.begin(), m_matrices.end(),
                                       [&](const MatrixInfo& info) { return info.id == matrix->id; });
            if (record == m_matrices.end())
                record = m_matrices.insert(m_matrices.end(), MatrixInfo{});
            xaagent::MatrixToMatrixInfo(*matrix, *record);
            // Kept in the form the cache load reads back: a one-matrix reply.
            ms::MatrixList one;
            one.item.push_back(matrix);
            ms::np__getMatrixsResponse single;
            // one and single only point at the reply's matrix and live for this iteration; they
            // exist just for the cache write keyed by the matrix id.
            single.matrixList = &one;
            SettingCache().SaveSoapObject(kTypeMatrix, &single, matrix->id);
        }
    if (reply.failList)
        for (const ms::FailConfigItem& fail : reply.failList->item) {
            // Each id the server reports as failed is removed from the in-memory list, and its
            // cache slot is overwritten with an empty string.
            std::erase_if(m_matrices, [&](const MatrixInfo& info) { return info.id == fail.id; });
            SettingCache().SaveTyped(kTypeMatrix, std::string(), fail.id);
        }
    emit RemotelyGotData(MatrixList);
    return code;
}

int CManagementServerAgentTwoX::RemotelyGetManagementVolume()
{
    CManagementCallFrame frame = ReadFrame("getManagementVolume");
    ms::np__getManagementVolumeResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getManagementVolume(ctx, endpoint, nullptr, frame.SessionId(), &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    // True exactly when the reply lists no volumes; the list contents are not otherwise used.
    m_managementVolumeFlag = reply.allVolumeList.item.empty();
    emit RemotelyGotData(ManagementVolume);
    return code;
}

// ---- camera associations and schedules ----

int CManagementServerAgentTwoX::RemotelyGetCameraAssociateList()
{
    CManagementCallFrame frame = ReadFrame("getCameraAssociateList");
    ms::np__getCameraAssociateListResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getCameraAssociateList(ctx, endpoint, nullptr, frame.SessionId(), &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeCameraAssociations, &reply, 0);
    // Built from scratch on each read and handed to the owner whole; null servers and cameras are
    // skipped.
    std::vector<SCameraAssociationGroup> groups;
    for (const ms::CameraAssociateServerItem* server : reply.cameraAssociateList.item) {
        if (!server)
            continue;
        SCameraAssociationGroup group;
        group.serverId = server->serverId;
        for (const ms::AssociateList* camera : server->cameraList.item) {
            if (!camera)
                continue;
            SCameraAssociation entry;
            entry.cameraId = camera->cameraId;
            entry.digitalInput = DeviceIds(camera->digitalInput);
            entry.outputRelay = DeviceIds(camera->outputRelay);
            entry.microphone = DeviceIds(camera->microphone);
            entry.speaker = DeviceIds(camera->speaker);
            entry.ptzMotor = DeviceIds(camera->ptzMotor);
            entry.metadataNode = DeviceIds(camera->metadataNode);
            // IVS channels take the server and device from the id inside each item, into a field
            // of their own.
            for (const ms::CameraIVSAssociateItem& channel : camera->ivsChannel.item)
                entry.ivsChannel.push_back({channel.id.server, channel.id.device});
            group.cameras.push_back(std::move(entry));
        }
        groups.push_back(std::move(group));
    }
    m_owner->UpdateCameraAssociations(groups);
    emit RemotelyGotData(CameraAssociationList);
    return code;
}

int CManagementServerAgentTwoX::GetConfigRecordingSchedule(quint64 serverId, const std::vector<quint64>& cameraIds)
{
    // With no camera ids given, every device of the server that is a camera agent is read.
    std::vector<quint64> cameras = cameraIds;
    if (cameras.empty())
        for (IDeviceAgent* agent : m_owner->GetDeviceAgentsOfServer(serverId))
            if (dynamic_cast<ICameraAgent*>(agent))
                cameras.push_back(agent->GetDeviceId());
    for (quint64 cameraId : cameras) {
        // A new frame for each camera, so that every call gets a context of its own.
        CManagementCallFrame frame = ReadFrame("getConfigRecordingSchedule");
        ms::DeviceIDItem id{};
        // The request carries the id from RequestedServerIdOf, while the owner is updated under
        // the local serverId.
        id.server = RequestedServerIdOf(serverId);
        id.device = cameraId;
        ms::np__getConfigRecordingScheduleResponse reply;
        int status = SOAP_EOM;
        frame.Call([&](soap* ctx, const char* endpoint) {
            status = ms::soap_call_np__getConfigRecordingSchedule(ctx, endpoint, nullptr, frame.SessionId(), id,
                                                                  &reply);
            return status;
        });
        // A failed camera is skipped silently; the method still emits the signal and returns
        // kResultOk.
        if (status != SOAP_OK)
            continue;
        bool recordAudio = false;
        // -1 stands for no individual retention; otherwise retentionDays is divided by 24 with
        // integer division, so 168 gives 7 and 23 gives 0.
        int retention = -1;
        std::vector<CRecordingSchedule> schedules;
        if (const ms::RecordingScheduleSetting* setting = reply.recordingScheduleSetting) {
            recordAudio = setting->recordAudio;
            if (setting->individualRetention)
                retention = static_cast<int>(setting->retentionDays / 24u);
            schedules = xaagent::ConvertRecordingScheduleItems(setting->schedules.item);
        }
        // The pointers refer into the local vector and stay valid only while
        // UpdateRecordingSchedules runs. A reply without a setting still updates the owner with no
        // audio, -1 and no schedules.
        std::vector<CRecordingSchedule*> pointers;
        for (CRecordingSchedule& schedule : schedules)
            pointers.push_back(&schedule);
        m_owner->UpdateRecordingSchedules(serverId, cameraId, recordAudio, retention, pointers);
    }
    emit RemotelyGotData(RecordingScheduleConfig);
    return kResultOk;
}

int CManagementServerAgentTwoX::RemotelyGetSchedules()
{
    CManagementCallFrame frame = ReadFrame("getSchedules");
    // Sent as an empty list.
    ms::BITS64_IDList ids;
    ms::np__getSchedulesResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getSchedules(ctx, endpoint, nullptr, frame.SessionId(), &ids, &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    {
        // Callers may still hold schedules from GetSchedules: the replaced
        // ones are kept until the next replacement.
        const QMutexLocker lock(&m_scheduleLock);
        // Schedules retired by the previous replacement are dropped from the retired list here,
        // and the current pointers are handed to it before m_schedules is refilled.
        m_retiredSchedules.clear();
        for (CSchedule* schedule : m_schedules)
            m_retiredSchedules.emplace_back(schedule);
        m_schedules.clear();
        if (reply.scheduleList)
            for (const ms::DaylySchedule* schedule : reply.scheduleList->item)
                if (schedule)
                    m_schedules.push_back(xaagent::ScheduleToWrapper(*schedule).release());
    }
    emit RemotelyGotData(Schedules);
    return code;
}

// ---- metadata ----

int CManagementServerAgentTwoX::RemotelyGetMetadataSourceNodeAdditionalParameter()
{
    // Server ids are collected first; null agents are skipped.
    std::vector<quint64> serverIds;
    for (IMetadataServerAgent* agent : m_owner->GetMetadataServerAgents())
        if (agent)
            serverIds.push_back(agent->GetDeviceId());
    // Keyed by server id and node device id; a node reported twice keeps its last value.
    std::map<DeviceKey, SMetadataNodeOsdInfo> parameters;
    bool first = true;
    for (quint64 serverId : serverIds) {
        // A context per call (gSOAP drops the credentials after each); the
        // begin line once.
        CManagementCallFrame frame = ReadFrame("getMetadataSourceNodeAdditionalParameter");
        // std::exchange yields true only for the first server, so the begin line prints once even
        // when calls fail.
        if (std::exchange(first, false))
            frame.PrintBegin();
        // Sent as an empty list.
        ms::BITS64_IDList nodes;
        ms::np__getMetadataSourceNodeAdditionalParameterResponse reply;
        int status = SOAP_EOM;
        if (frame.Context())
            status = ms::soap_call_np__getMetadataSourceNodeAdditionalParameter(
                frame.Context(), frame.Endpoint(), nullptr, frame.SessionId(), serverId, nodes, &reply);
        // The code from Finish is not used: a failed server is skipped, and the method returns
        // kResultOk.
        frame.Finish(status);
        if (status != SOAP_OK)
            continue;
        // Cached under the server id, so each server's reply has a slot of its own.
        SettingCache().SaveSoapObject(kTypeMetadataNodeParameters, &reply, serverId);
        for (const ms::MetadataNodeInfo& node : reply.metadataNodeInfoList.item)
            parameters[{serverId, node.deviceId}] = OsdInfoOf(node.osdInfo);
    }
    // The owner receives the combined map even when it is empty because every call failed or no
    // metadata server exists.
    m_owner->UpdateMetadataNodeParameters(parameters);
    emit RemotelyGotData(MetadataSourceNodeAdditionalParameters);
    return kResultOk;
}
