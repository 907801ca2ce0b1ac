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
const SoapService kRecording = XA_SOAP_SERVICE("recording", XavoVorunRecordingService);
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
