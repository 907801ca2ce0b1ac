// The one namespace table of the program: the envelope and the three
// services share it. The gSOAP runtime binds every context to it.
#include <stdsoap2.h>

#include "agent/soap/SoapNamespaces.h"

// Servers answer in SOAP 1.1 or 1.2 and with schema namespaces of any year,
// hence the patterns in the third column; requests are always written with
// the first.
SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"np", XA_SOAP_NAMESPACE, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace xasoap {

const char* NpNamespace()
{
    return XA_SOAP_NAMESPACE;
}

const Namespace* SoapNamespaceTable()
{
    return namespaces;
}

int TakeSoap12EnvelopeOfAnyYear(soap* context)
{
    // The envelope's namespace is in the table's first row once the envelope
    // has been read; SOAP 1.1 has set the version already.
    const Namespace* envelope = context->local_namespaces;
    if (context->version == 0 && envelope && envelope->out && envelope->in
        && soap_tag_cmp(envelope->out, envelope->in) == 0)
        context->version = 2;
    return SOAP_OK;
}

} // namespace xasoap
