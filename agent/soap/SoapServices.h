#pragma once
// The three service bindings behind one small table, so that code which
// handles elements of any service (the xasoap tool, saved XML texts) picks a
// binding by name instead of repeating itself per namespace.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

struct soap;

namespace xasoap {

// One element read or to be written: the object (owned by the context), its
// type id in its binding, and the tag it came with.
struct SoapElement {
    void* object = nullptr;
    int type = 0;
    std::string tag;
};

struct SoapService;

// A call stub reached by operation name: takes the request element (its type
// must be `requestType`), calls the server and hands back the response
// element. Returns the stub's result.
struct SoapOperation {
    std::string_view name;
    int requestType = 0;
    int (*call)(soap* context, const char* endpoint, const SoapElement& request, SoapElement& response) = nullptr;
};

struct SoapService {
    std::string_view name;  // "management", "recording", "basicrecording"
    void* (*getelement)(soap*, const char* tag, int* type) = nullptr;
    int (*getindependent)(soap*) = nullptr;
    int (*putelement)(soap*, const void* object, const char* tag, int id, int type) = nullptr;
    std::vector<SoapOperation> operations;

    const SoapOperation* FindOperation(std::string_view operation) const;
};

// The binding of that name, or null.
const SoapService* FindSoapService(std::string_view name);
const std::vector<const SoapService*>& SoapServices();

// Reads a SOAP envelope from `in`: its first body element, through the
// binding's lookup by xsi:type, else by tag, then the independent elements
// after it, and resolves the references between them. Returns the gSOAP
// error code (0 on success); `element` holds what was read.
int ReadSoapBody(soap* context, const SoapService& service, std::istream& in, SoapElement& element);

// Writes the element alone (with the namespace declarations it needs) to
// `out`. Returns the gSOAP error code.
int WriteSoapElement(soap* context, const SoapService& service, const SoapElement& element, std::ostream& out);

} // namespace xasoap
