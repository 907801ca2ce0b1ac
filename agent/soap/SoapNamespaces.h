#pragma once
// The namespace table shared by the envelope and the three services.

struct Namespace;
struct soap;

namespace xasoap {

// The URI of the "np" prefix (the XA_SOAP_NAMESPACE build setting).
const char* NpNamespace();

// The table every context uses (the runtime's default `namespaces`).
const Namespace* SoapNamespaceTable();

// The context's hook after the SOAP header of a reply (gSOAP's fheader).
// gSOAP takes an envelope for SOAP 1.2 only under the 2003 namespace; one
// whose namespace matched the table's pattern with another year (the 2001
// and 2002 drafts) would leave the version unset and the body unread, so
// this reads it as SOAP 1.2 too.
int TakeSoap12EnvelopeOfAnyYear(soap* context);

} // namespace xasoap
