#pragma once
// Management schema objects as standalone XML text: the form in which the
// agents keep server data in their setting cache and the multisite address
// book. The root element is always "SOAP", carrying the object's schema type
// in xsi:type and the namespace table as xmlns declarations.
//
// `typeId` is the fixed type number files use for the object (a class number
// or a response number such as the address book's 615); it goes through the
// binding's boundary table (agent/soap/ManagementTypeIds.h).
#include <functional>
#include <string>

struct soap;

namespace xaagent {

// The frame of every object text: `write` runs on a private context set up
// for it (the namespace table, graph mode, UTF-8) and writes one object,
// marking first in graph mode; its output goes to `out`. False (and `out`
// unchanged) when `write` fails.
bool WriteSoapText(const std::function<bool(soap*)>& write, std::string& out);

// Runs `read` on the caller's context with `text` as its input and
// SOAP_C_UTFSTRING plus `extraMode` added to its input mode; the context's
// input stream and mode are restored afterwards. `read` runs only when
// soap_begin_recv succeeds; true when soap_end_recv succeeds after it.
bool ReadSoapText(soap* ctx, const std::string& text, int extraMode, const std::function<void(soap*)>& read);

// Writes one object as text. False (and `out` unchanged) when the number
// names no type of the binding, the object is null or the write fails.
bool SoapObjectToXmlText(int typeId, const void* object, std::string& out);

// Reads text written by SoapObjectToXmlText with the caller's context, to
// which the object then belongs (its soap_destroy/soap_end free it). `out`
// is null when the text holds no element, cannot be read, or holds an object
// of another type than `typeId` (or a class derived from it): a damaged file
// is never handed on as the wrong class. The context's input stream and mode
// are left as they were.
void SoapObjectFromXmlText(soap* ctx, int typeId, void** out, const std::string& text);

} // namespace xaagent
