/*
 * Builds three constant tables that bind an operation name to its request type id and to a
 * function making one call through the generated stub. It also reads and writes single body
 * elements with a binding's generic element functions. Each table entry casts the request
 * element's object to the binding's request struct and makes the response struct in the call's
 * context. It then passes the request members to the stub as arguments and returns the response
 * object, its type id and its tag in a SoapElement. Callers find a service by label, then an
 * operation by name; ReadSoapBody fills a SoapElement from a whole envelope, and WriteSoapElement
 * writes one back as a bare element.
 */
#include "agent/soap/SoapServices.h"

#include <istream>
#include <ostream>

#include "agent/soap/SoapBindings.h"

namespace xasoap {

namespace {

// np:getPresentServerBasicStatus has the same shape in every binding; one
// template serves the three. `Request` and `Response` are the binding's own
// element structs; `Stub` its call stub.
template <class Request, class Response, auto Stub, auto NewResponse>
int CallBasicStatus(soap* context, const char* endpoint, const SoapElement& request, SoapElement& response)
{
    // Precondition: request.object points to this binding's Request struct, which means the caller
    // has matched the element's type to the operation's request type id before calling.
    const auto* in = static_cast<const Request*>(request.object);
    // A count of -1 makes one object rather than an array, owned by the context, so the response
    // lives until the context's objects are destroyed and the caller never deletes it.
    Response* result = NewResponse(context, -1);
    if (!result)
        return SOAP_EOM;
    // A null SOAP action leaves the stub to use the binding's default one; the stub fills `result`
    // in place from the reply.
    const int rc = Stub(context, endpoint, nullptr, in->sessionId, in->serverId, result);
    // The response element is set even when rc reports a failure, so the caller always gets the
    // object and tag back and must check rc before reading the object's fields.
    response.object = result;
    response.type = result->soap_type();
    response.tag = "np:getPresentServerBasicStatusResponse";
    return rc;
}

// Pastes the binding's namespace into every name, so one macro serves all three bindings. NS's
// generic get and put functions become the service's element reader and writer, and the operation
// list starts with getPresentServerBasicStatus through CallBasicStatus.
#define XA_SOAP_SERVICE(label, NS)                                                                        \
    SoapService                                                                                            \
    {                                                                                                      \
        label, NS::soap_getelement, NS::soap_getindependent, NS::soap_putelement,                          \
        {                                                                                                  \
            {"getPresentServerBasicStatus", SOAP_TYPE_##NS##_np__getPresentServerBasicStatus,              \
             CallBasicStatus<NS::np__getPresentServerBasicStatus, NS::np__getPresentServerBasicStatusResponse, \
                             NS::soap_call_np__getPresentServerBasicStatus,                                \
                             NS::soap_new_np__getPresentServerBasicStatusResponse>},                       \
        }                                                                                                  \
    }

namespace ms = XavoVorunManagementService;

// A stub reached through the table: the request element's members are the
// stub's arguments (`in` is the request), the response element is made in the
// call's context.
#define XA_SOAP_OPERATION(NS, op, ...)                                                                        \
    SoapOperation                                                                                            \
    {                                                                                                        \
        #op, SOAP_TYPE_##NS##_np__##op,                                                                      \
            [](soap* context, const char* endpoint, const SoapElement& request, SoapElement& response) {    \
                [[maybe_unused]] const auto* in = static_cast<const NS::np__##op*>(request.object);          \
                auto* result = NS::soap_new_np__##op##Response(context, -1);                                 \
                if (!result)                                                                                 \
                    return SOAP_EOM;                                                                         \
                const int rc =                                                                               \
                    NS::soap_call_np__##op(context, endpoint, nullptr, __VA_OPT__(__VA_ARGS__, ) result);    \
                response = {result, SOAP_TYPE_##NS##_np__##op##Response, "np:" #op "Response"};             \
                return rc;                                                                                   \
            }                                                                                                \
    }
// These fix the binding for XA_SOAP_OPERATION. In that macro, __VA_OPT__ adds the comma after the
// request members only when some are given. As a result, getServerAddressBook and
// managementServiceAddressConfirm pass `result` alone, and [[maybe_unused]] covers their unused
// `in`.
#define XA_RECORDING_OPERATION(op, ...) XA_SOAP_OPERATION(XavoVorunRecordingService, op, __VA_ARGS__)
#define XA_MANAGEMENT_OPERATION(op, ...) XA_SOAP_OPERATION(XavoVorunManagementService, op, __VA_ARGS__)

// The 64 management stubs: np:getPresentServerBasicStatus (shared with the
// other services) and these.
SoapService ManagementService()
{
    // Starts from the shared getPresentServerBasicStatus entry, then appends the management-only
    // operations after it.
    SoapService service = XA_SOAP_SERVICE("management", XavoVorunManagementService);
    // Entries keep the order written here; FindOperation returns the first entry whose name
    // matches, so every name must appear only once.
    service.operations.insert(
        service.operations.end(),
        {
            XA_MANAGEMENT_OPERATION(addUserGroups, in->sessionId, in->commitId, in->userGroupList),
            XA_MANAGEMENT_OPERATION(addUsers, in->sessionId, in->commitId, in->userList),
            XA_MANAGEMENT_OPERATION(beginCommit, in->sessionId),
            XA_MANAGEMENT_OPERATION(compareUserMatrixPriority, in->sessionId, in->seccondSessionId),
            XA_MANAGEMENT_OPERATION(endCommit, in->sessionId, in->commitId),
            XA_MANAGEMENT_OPERATION(getAccessRightBitStreamTable, in->sessionId),
            XA_MANAGEMENT_OPERATION(getCameraAssociateList, in->sessionId),
            XA_MANAGEMENT_OPERATION(getConfigDefinedByClient, in->sessionId, in->type, in->nameList),
            XA_MANAGEMENT_OPERATION(getConfigRecordingSchedule, in->sessionId, in->id),
            XA_MANAGEMENT_OPERATION(getCurrentRole, in->sessionId),
            XA_MANAGEMENT_OPERATION(getCustomEventList, in->sessionId, in->serverId, in->sourceDeviceIdList),
            XA_MANAGEMENT_OPERATION(getDeviceList, in->sessionId, in->serverId, in->unitDeviceIdList),
            XA_MANAGEMENT_OPERATION(getEdgeEventList, in->sessionId, in->serverId, in->sourceDeviceIdList),
            XA_MANAGEMENT_OPERATION(getEMapIconImage, in->sessionId, in->id),
            XA_MANAGEMENT_OPERATION(getEMapIconImageIDList, in->sessionId),
            XA_MANAGEMENT_OPERATION(getEMapImage, in->sessionId, in->id),
            XA_MANAGEMENT_OPERATION(getEMapImageIDList, in->sessionId),
            XA_MANAGEMENT_OPERATION(getEMapTreeList, in->sessionId),
            XA_MANAGEMENT_OPERATION(getEventActionItemList, in->sessionId, in->serverId, in->deviceIdList),
            XA_MANAGEMENT_OPERATION(getEventCouplesList, in->sessionId),
            XA_MANAGEMENT_OPERATION(getFailoverLog, in->sessionId, in->standardServerIdList, in->startTime, in->endTime),
            XA_MANAGEMENT_OPERATION(getManagementVolume, in->sessionId),
            XA_MANAGEMENT_OPERATION(getMatrixList, in->sessionId),
            XA_MANAGEMENT_OPERATION(getMatrixs, in->sessionId, in->matrixIdList),
            XA_MANAGEMENT_OPERATION(getMetadataDisplayOption, in->sessionId, in->managerId, in->pluginNodeIdList),
            XA_MANAGEMENT_OPERATION(getMetadataSourceNodeAdditionalParameter, in->sessionId, in->serverId, in->sourceNodeIdList),
            XA_MANAGEMENT_OPERATION(getMetadataSourceNodeTag, in->sessionId, in->serverId, in->pluginNodeIdList),
            XA_MANAGEMENT_OPERATION(getPanoramaList, in->sessionId),
            XA_MANAGEMENT_OPERATION(getRoleList, in->sessionId),
            XA_MANAGEMENT_OPERATION(getSchedules, in->sessionId, in->scheduleIdList),
            XA_MANAGEMENT_OPERATION(getServerAddressBook),
            XA_MANAGEMENT_OPERATION(getServerConnectionStatus, in->sessionId, in->serverIdList),
            XA_MANAGEMENT_OPERATION(getServerList, in->sessionId, in->serverIdList),
            XA_MANAGEMENT_OPERATION(getSupportedEventActionList, in->sessionId, in->serverIdList),
            XA_MANAGEMENT_OPERATION(getSupportMetadataPluginInfo, in->sessionId, in->serverId),
            XA_MANAGEMENT_OPERATION(getSupportMetadataPluginInfoV2, in->sessionId, in->serverId),
            XA_MANAGEMENT_OPERATION(getSyncOEMString, in->oemStringCodeList),
            XA_MANAGEMENT_OPERATION(getUserGroupList, in->sessionId),
            XA_MANAGEMENT_OPERATION(getUserGroupMapping, in->sessionId),
            XA_MANAGEMENT_OPERATION(getUserGroups, in->sessionId, in->userGroupIdList),
            XA_MANAGEMENT_OPERATION(getUserList, in->sessionId),
            XA_MANAGEMENT_OPERATION(getUsers, in->sessionId, in->userIdList),
            XA_MANAGEMENT_OPERATION(getViewLayoutList, in->sessionId),
            XA_MANAGEMENT_OPERATION(getViewProfileTree, in->sessionId, in->type),
            XA_MANAGEMENT_OPERATION(getViewTree, in->sessionId, in->type),
            XA_MANAGEMENT_OPERATION(managementServiceAddressConfirm),
            XA_MANAGEMENT_OPERATION(migrateServer, in->sessionId, in->serverIdList),
            XA_MANAGEMENT_OPERATION(modifyMatrixs, in->sessionId, in->commitId, in->matrixList),
            XA_MANAGEMENT_OPERATION(modifyUserGroups, in->sessionId, in->commitId, in->userGroupList),
            XA_MANAGEMENT_OPERATION(modifyUserPassword, in->sessionId, in->commitId, in->passwordModifyList),
            XA_MANAGEMENT_OPERATION(modifyUsers, in->sessionId, in->commitId, in->userList),
            XA_MANAGEMENT_OPERATION(removeUserGroups, in->sessionId, in->commitId, in->userGroupIdList),
            XA_MANAGEMENT_OPERATION(removeUsers, in->sessionId, in->commitId, in->userIdList),
            XA_MANAGEMENT_OPERATION(setConfigDefinedByClient, in->sessionId, in->type, in->commitId, in->dataList),
            XA_MANAGEMENT_OPERATION(setConfigServerAddressBook, in->sessionId, in->commitId, in->userServerAddressBookList),
            XA_MANAGEMENT_OPERATION(setEMapTreeList, in->sessionId, in->commitId, in->eMapTreeList),
            XA_MANAGEMENT_OPERATION(setPanoramaList, in->sessionId, in->commitId, in->panoramaList),
            XA_MANAGEMENT_OPERATION(setUserGroupList, in->sessionId, in->commitId, in->userGroupList),
            XA_MANAGEMENT_OPERATION(setUserGroupMapping, in->sessionId, in->commitId, in->userGroupMappingList),
            XA_MANAGEMENT_OPERATION(setUserList, in->sessionId, in->commitId, in->userList),
            XA_MANAGEMENT_OPERATION(setViewProfileTree, in->sessionId, in->commitId, in->type, in->viewProfileFolder),
            XA_MANAGEMENT_OPERATION(setViewTree, in->sessionId, in->commitId, in->type, in->viewFolder),
            // The one stub whose result is a plain value: the response
            // element's `returnId` points at the int the stub fills.
            SoapOperation{
                "setEMapImage", SOAP_TYPE_XavoVorunManagementService_np__setEMapImage,
                [](soap* context, const char* endpoint, const SoapElement& request, SoapElement& response) {
                    // Written by hand because this stub's last argument is an int* rather than a
                    // response struct, which XA_SOAP_OPERATION cannot pass.
                    const auto* in = static_cast<const ms::np__setEMapImage*>(request.object);
                    auto* result = ms::soap_new_np__setEMapImageResponse(context, -1);
                    // The int comes from soap_malloc so it lives in the context alongside the
                    // response struct; a local variable would be gone once the lambda returns.
                    int* returnId = static_cast<int*>(soap_malloc(context, sizeof(int)));
                    // If either allocation fails, SOAP_EOM is returned and `response` is left as
                    // it was.
                    if (!result || !returnId)
                        return SOAP_EOM;
                    *returnId = 0;
                    // The int is zeroed first, so the element reads 0 if the call fails before the
                    // reply sets it. It is linked before the call, so the response element shows
                    // whatever the stub writes through it.
                    result->returnId = returnId;
                    const int rc = ms::soap_call_np__setEMapImage(context, endpoint, nullptr, in->sessionId,
                                                                  in->commitId, in->id, returnId);
                    response = {result, SOAP_TYPE_XavoVorunManagementService_np__setEMapImageResponse,
                                "np:setEMapImageResponse"};
                    return rc;
                }},
        });
    return service;
}

SoapService RecordingService()
{
    // The shared entry plus the recording operations, with structs and ids from the
    // XavoVorunRecordingService binding.
    SoapService service = XA_SOAP_SERVICE("recording", XavoVorunRecordingService);
    service.operations.insert(
        service.operations.end(),
        {
            XA_RECORDING_OPERATION(AddressConfirm, in->sessionId, in->serverId),
            XA_RECORDING_OPERATION(addBookmark, in->sessionId, in->serverId, in->bookmark),
            XA_RECORDING_OPERATION(getBookmark, in->sessionId, in->serverId),
            XA_RECORDING_OPERATION(getDeviceStatus, in->sessionId, in->serverId, in->deviceServerId,
                                   in->unitDeviceIdList),
            XA_RECORDING_OPERATION(getFisheyeCalibrateParameterList, in->sessionId, in->serverId,
                                   in->inputXMLString),
            XA_RECORDING_OPERATION(getPTZSpeedParameter, in->sessionId, in->serverId, in->ptzId, in->cameraId,
                                   in->streamProfileId),
            XA_RECORDING_OPERATION(getPtzPatrol, in->sessionId, in->serverId, in->ptzMotorId),
            XA_RECORDING_OPERATION(getPtzPatrolParameterLimit, in->sessionId, in->serverId, in->ptzMotorId),
            XA_RECORDING_OPERATION(getPtzPatrolStatus, in->sessionId, in->serverId, in->ptzMotorId),
            XA_RECORDING_OPERATION(getPtzPreset, in->sessionId, in->serverId, in->ptzMotorId),
            XA_RECORDING_OPERATION(getRecordingDates, in->sessionId, in->serverId, in->cameraIdList, in->startDate,
                                   in->endDate, in->areaCode, in->dst),
            XA_RECORDING_OPERATION(getStorageModuleStatus, in->sessionId, in->serverId),
            XA_RECORDING_OPERATION(lockPtzMotor, in->sessionId, in->serverId, in->ptzMotorId),
            XA_RECORDING_OPERATION(modifyBookmark, in->sessionId, in->serverId, in->bookmark),
            XA_RECORDING_OPERATION(outputRelayControl, in->sessionId, in->serverId, in->outputRelayId, in->turnOn),
            XA_RECORDING_OPERATION(ptzControl, in->sessionId, in->serverId, in->ptzMotorId, in->ptzCommand),
            XA_RECORDING_OPERATION(queryBackupDataSize, in->sessionId, in->serverId, in->cameraId, in->startTime,
                                   in->endTime),
            XA_RECORDING_OPERATION(removeBookmark, in->sessionId, in->serverId, in->bookmarkId),
            XA_RECORDING_OPERATION(setPTZSpeedParameter, in->sessionId, in->serverId, in->ptzId, in->cameraId,
                                   in->streamProfileId, in->inputXMLString),
            XA_RECORDING_OPERATION(setPtzPatrol, in->sessionId, in->serverId, in->ptzMotorId, in->patrolList),
            XA_RECORDING_OPERATION(startRecording, in->sessionId, in->serverId, in->cameraId),
            XA_RECORDING_OPERATION(stopRecording, in->sessionId, in->serverId, in->cameraId),
            XA_RECORDING_OPERATION(unlockPtzMotor, in->sessionId, in->serverId, in->ptzMotorId),
        });
    return service;
}

#undef XA_RECORDING_OPERATION
#undef XA_MANAGEMENT_OPERATION
#undef XA_SOAP_OPERATION

// Built once during static initialization; SoapServices hands out pointers to these objects, which
// stay valid for the program's lifetime.
const SoapService kManagement = ManagementService();
const SoapService kRecording = RecordingService();
// This service holds only the shared getPresentServerBasicStatus entry.
const SoapService kBasicRecording = XA_SOAP_SERVICE("basicrecording", XavoVorunBasicRecordingService);

#undef XA_SOAP_SERVICE

} // namespace

// Linear search with an exact, case-sensitive match on the bare operation name, for example
// "getUsers" rather than "np:getUsers"; null when the service has no such operation.
const SoapOperation* SoapService::FindOperation(std::string_view operation) const
{
    for (const auto& candidate : operations)
        if (candidate.name == operation)
            return &candidate;
    return nullptr;
}

// Made on the first call and returned by reference afterwards; its order (management, recording,
// basicrecording) is the order FindSoapService tries them in.
const std::vector<const SoapService*>& SoapServices()
{
    static const std::vector<const SoapService*> all{&kManagement, &kRecording, &kBasicRecording};
    return all;
}

// Matches the label given to XA_SOAP_SERVICE, for example "recording"; null for any other label.
const SoapService* FindSoapService(std::string_view name)
{
    for (const auto* service : SoapServices())
        if (service->name == name)
            return service;
    return nullptr;
}

// Reads one whole message from `in`: the envelope and header, then one body element of a type this
// service's binding knows. The element's object is made in the context and lasts as long as the
// context's data. Returns the gSOAP error code, and SOAP_OK only comes with a non-null object.
int ReadSoapBody(soap* context, const SoapService& service, std::istream& in, SoapElement& element)
{
    context->is = &in;
    // The chain stops at the first failing step, whose reason is in context->error; the header is
    // read but not kept.
    if (soap_begin_recv(context) || soap_envelope_begin_in(context) || soap_recv_header(context)
        || soap_body_begin_in(context))
        return context->error;
    // The tag is kept for writing the element back; the peeked element is
    // read again by the lookup.
    if (soap_peek_element(context))
        return context->error;
    // soap_peek_element has set context->tag to the element's name without consuming the element,
    // so the tag is copied here, before getelement reads past it.
    element.tag = context->tag;
    // A null tag lets getelement accept whichever element comes next, and it reports that
    // element's binding type id through element.type.
    element.object = service.getelement(context, nullptr, &element.type);
    // A null object with no error set means an element the binding does not know;
    // SOAP_TAG_MISMATCH keeps that case from reading as success.
    if (!element.object)
        return context->error ? context->error : SOAP_TAG_MISMATCH;
    // getindependent reads any multi-reference elements that follow, so references inside the body
    // element resolve before the body and envelope are closed.
    if (service.getindependent(context) || soap_body_end_in(context) || soap_envelope_end_in(context)
        || soap_end_recv(context))
        return context->error;
    return SOAP_OK;
}

int WriteSoapElement(soap* context, const SoapService& service, const SoapElement& element, std::ostream& out)
{
    context->os = &out;
    // A null encodingStyle omits the SOAP encoding attribute, so the element is written in literal
    // style.
    context->encodingStyle = nullptr;
    // Writes only the element, with no envelope or body around it. It goes out under element.tag
    // (for example the one ReadSoapBody kept), with id 0, and element.type chooses the serializer.
    if (soap_begin_send(context)
        || service.putelement(context, element.object, element.tag.c_str(), 0, element.type)
        || soap_end_send(context))
        return context->error;
    return SOAP_OK;
}

} // namespace xasoap
