#pragma once
// The namespace table shared by the envelope and the three services.

struct Namespace;

namespace xasoap {

// The URI of the "np" prefix (the XA_SOAP_NAMESPACE build setting).
const char* NpNamespace();

// The table every context uses (the runtime's default `namespaces`).
const Namespace* SoapNamespaceTable();

} // namespace xasoap
