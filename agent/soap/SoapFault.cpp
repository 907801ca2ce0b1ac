#include "agent/soap/SoapFault.h"

#include <string_view>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapTransport.h"

namespace xasoap {

namespace {

const SOAP_ENV__Detail* FaultDetail(const soap* context)
{
    if (!context->fault)
        return nullptr;
    return context->fault->detail ? context->fault->detail : context->fault->SOAP_ENV__Detail;
}

} // namespace

const errorData* SoapFaultErrorData(soap* context)
{
    const SOAP_ENV__Detail* detail = FaultDetail(context);
    if (!detail || detail->__type != SOAP_TYPE_errorData || !detail->__fault)
        return nullptr;
    return static_cast<const errorData*>(detail->__fault);
}

const char* SoapFaultCode(soap* context)
{
    if (!context->fault)
        return "";
    const char* const* code = soap_faultcode(context);
    return code && *code ? *code : "";
}

const char* SoapFaultString(soap* context)
{
    if (!context->fault)
        return "";
    const char* const* text = soap_faultstring(context);
    return text && *text ? *text : "";
}

int SoapCallResult(soap* context, int stubResult)
{
    if (stubResult == SOAP_OK)
        return SOAP_OK;
    // A time-out or the size cap cut the reply off wherever it was: what the
    // reader made of the cut (the HTTP status, a missing tag) is no answer.
    switch (SoapTransportEndOf(context)) {
    case SoapTransportEnd::None:
        break;
    case SoapTransportEnd::ConnectTimeout:
        return SOAP_TCP_ERROR;
    default:
        return SOAP_EOF;
    }
    constexpr int kHttpOk = 200;
    if (stubResult == kHttpOk && context->status == kHttpOk)
        return SOAP_TAG_MISMATCH;
    if (stubResult != SOAP_FAULT)
        return stubResult;
    // The code text is already in the table's prefixes ("SOAP-ENV:Receiver"
    // whatever prefix the reply used); gSOAP's own comparison looks at the
    // reply's prefix bindings and misses a SOAP 1.2 fault written as
    // "env:Receiver".
    static const struct {
        std::string_view code;
        int result;
    } kCodes[] = {
        {"SOAP-ENV:Server", SOAP_SVR_FAULT},          {"SOAP-ENV:Receiver", SOAP_SVR_FAULT},
        {"SOAP-ENV:Client", SOAP_CLI_FAULT},          {"SOAP-ENV:Sender", SOAP_CLI_FAULT},
        {"SOAP-ENV:MustUnderstand", SOAP_MUSTUNDERSTAND}, {"SOAP-ENV:VersionMismatch", SOAP_VERSIONMISMATCH},
    };
    const std::string_view code = SoapFaultCode(context);
    for (const auto& known : kCodes)
        if (code == known.code)
            return known.result;
    return stubResult;
}

} // namespace xasoap
