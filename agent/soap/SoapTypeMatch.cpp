/*
 * Compares an xsi:type text with a schema class name by the part after its prefix, leaving the
 * prefix unresolved.
 */
#include "agent/soap/SoapTypeMatch.h"

#include <cstring>

#include <stdsoap2.h>

namespace xasoap {

int MatchXsiTypeName(soap* /*context*/, const char* type, const char* name)
{
    if (!type || !name)
        return SOAP_TAG_MISMATCH;
    // Only the first colon ends the prefix: "a:b:Stop" leaves "b:Stop", which matches no name.
    const char* colon = std::strchr(type, ':');
    const char* local = colon ? colon + 1 : type;
    return std::strcmp(local, name) == 0 ? SOAP_OK : SOAP_TAG_MISMATCH;
}

} // namespace xasoap
