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
    const auto* in = static_cast<const Request*>(request.object);
    Response* result = NewResponse(context, -1);
    if (!result)
        return SOAP_EOM;
    const int rc = Stub(context, endpoint, nullptr, in->sessionId, in->serverId, result);
    response.object = result;
    response.type = result->soap_type();
    response.tag = "np:getPresentServerBasicStatusResponse";
    return rc;
}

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

const SoapService kManagement = XA_SOAP_SERVICE("management", XavoVorunManagementService);
namespace rs = XavoVorunRecordingService;

// A recording stub reached through the table: the request element's members
// are the stub's arguments (`in` is the request), the response element is
// made in the call's context.
#define XA_RECORDING_OPERATION(op, ...)                                                                      \
    SoapOperation                                                                                            \
    {                                                                                                        \
        #op, SOAP_TYPE_XavoVorunRecordingService_np__##op,                                                   \
            [](soap* context, const char* endpoint, const SoapElement& request, SoapElement& response) {    \
                const auto* in = static_cast<const rs::np__##op*>(request.object);                           \
                auto* result = rs::soap_new_np__##op##Response(context, -1);                                 \
                if (!result)                                                                                 \
                    return SOAP_EOM;                                                                         \
                const int rc = rs::soap_call_np__##op(context, endpoint, nullptr, __VA_ARGS__, result);      \
                response = {result, SOAP_TYPE_XavoVorunRecordingService_np__##op##Response, "np:" #op "Response"}; \
                return rc;                                                                                   \
            }                                                                                                \
    }

SoapService RecordingService()
{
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

const SoapService kRecording = RecordingService();
const SoapService kBasicRecording = XA_SOAP_SERVICE("basicrecording", XavoVorunBasicRecordingService);

#undef XA_SOAP_SERVICE

} // namespace

const SoapOperation* SoapService::FindOperation(std::string_view operation) const
{
    for (const auto& candidate : operations)
        if (candidate.name == operation)
            return &candidate;
    return nullptr;
}

const std::vector<const SoapService*>& SoapServices()
{
    static const std::vector<const SoapService*> all{&kManagement, &kRecording, &kBasicRecording};
    return all;
}

const SoapService* FindSoapService(std::string_view name)
{
    for (const auto* service : SoapServices())
        if (service->name == name)
            return service;
    return nullptr;
}

int ReadSoapBody(soap* context, const SoapService& service, std::istream& in, SoapElement& element)
{
    context->is = &in;
    if (soap_begin_recv(context) || soap_envelope_begin_in(context) || soap_recv_header(context)
        || soap_body_begin_in(context))
        return context->error;
    // The tag is kept for writing the element back; the peeked element is
    // read again by the lookup.
    if (soap_peek_element(context))
        return context->error;
    element.tag = context->tag;
    element.object = service.getelement(context, nullptr, &element.type);
    if (!element.object)
        return context->error ? context->error : SOAP_TAG_MISMATCH;
    if (service.getindependent(context) || soap_body_end_in(context) || soap_envelope_end_in(context)
        || soap_end_recv(context))
        return context->error;
    return SOAP_OK;
}

int WriteSoapElement(soap* context, const SoapService& service, const SoapElement& element, std::ostream& out)
{
    context->os = &out;
    context->encodingStyle = nullptr;
    if (soap_begin_send(context)
        || service.putelement(context, element.object, element.tag.c_str(), 0, element.type)
        || soap_end_send(context))
        return context->error;
    return SOAP_OK;
}

} // namespace xasoap
