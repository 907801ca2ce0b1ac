/*
 * Turns the outcome of a gSOAP call, or of the older protocol library, into log text and agent
 * result codes, preferring the server's errorData over the raw gSOAP code.
 */
#include "agent/rpc/SoapResultCodes.h"

#include <stdsoap2.h>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapFault.h"

namespace xaagent {

std::string FormatSoapCallResult(soap* ctx, int soapResult)
{
    if (!ctx)
        return "Wrong argument. soapCtx is NULL";
    // In the log text a successful call reads "RPC OK" before any errorData is looked at.
    if (soapResult == SOAP_OK)
        return "RPC OK";
    if (const errorData* detail = xasoap::SoapFaultErrorData(ctx))
        return "RPC Failed, error code:" + std::to_string(detail->errorCode) + ", error info:" + detail->errorInfo;
    return "RPC Failed, retCode:" + std::to_string(xasoap::SoapCallResult(ctx, soapResult));
}

int GetSoapCallResultCode(soap* ctx, int soapResult)
{
    // Without a context there is nothing to say the call went through: an
    // error, never success.
    if (!ctx)
        return soapResult != SOAP_OK ? soapResult : SOAP_ERR;
    // Unlike the log text, errorData is checked before soapResult, so a context holding a fault
    // yields its code even for a call reported as SOAP_OK.
    if (const errorData* detail = xasoap::SoapFaultErrorData(ctx))
        return detail->errorCode;
    if (soapResult != SOAP_OK)
        return xasoap::SoapCallResult(ctx, soapResult);
    return kAgentResultOk;
}

std::string FormatOneXRpcResult(int result)
{
    return result == 0 ? "RPC OK" : "RPC Failed, retCode:" + std::to_string(result);
}

int MapOneXRpcResultCode(int result)
{
    // Zero becomes 1000 and four library codes become agent codes, for example 10002 becomes 2;
    // any other value passes through unchanged.
    switch (result) {
    case 0: return kAgentResultOk;
    case 10001: return 1001;
    case 10002: return 2;
    case 10003: return 1027;
    case 10004: return 1036;
    default: return result;
    }
}

} // namespace xaagent
