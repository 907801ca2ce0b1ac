/*
 * Puts the project's reply size, depth, count and time caps and UTF-8 string modes on a gSOAP
 * context. It also wraps soap_new and the three-step teardown in a unique_ptr, so every context
 * from NewSoapContext starts with those caps.
 */
#include "agent/soap/SoapLimits.h"

#include <stdsoap2.h>

#include "agent/soap/SoapNamespaces.h"
#include "agent/soap/SoapTransport.h"

namespace xasoap {

void ApplySoapTimeouts(soap* context, const SoapTimeouts& timeouts)
{
    context->connect_timeout = timeouts.connect;
    context->recv_timeout = timeouts.receive;
    context->send_timeout = timeouts.send;
    // With the defaults, 15 + 15 + 15 gives a 45 s limit on the whole exchange.
    context->transfer_timeout = timeouts.connect + timeouts.receive + timeouts.send;
}

void ApplySoapLimits(soap* context)
{
    context->recv_maxlength = kSoapMaxReplyBytes;
    context->maxlength = static_cast<long>(kSoapMaxReplyBytes);
    context->maxlevel = kSoapMaxLevel;
    context->maxoccurs = kSoapMaxOccurs;
    soap_set_imode(context, SOAP_C_UTFSTRING);
    soap_set_omode(context, SOAP_C_UTFSTRING);
    ApplySoapTimeouts(context, SoapTimeouts{});
    WatchSoapTransport(context);
    context->fheader = TakeSoap12EnvelopeOfAnyYear;
}

void SoapContextDeleter::operator()(soap* context) const
{
    // Deletes the context's C++ objects, then its other data, and frees the context itself last,
    // since the first two steps work through it.
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
}

SoapContextPtr NewSoapContext()
{
    SoapContextPtr context(soap_new());
    if (context)
        ApplySoapLimits(context.get());
    return context;
}

} // namespace xasoap
