#pragma once
// Management schema objects as standalone XML text: the form in which the
// agents keep server data in their setting cache and the multisite address
// book. The root element is always "SOAP", carrying the object's schema type
// in xsi:type and the namespace table as xmlns declarations.
//
// `typeId` is the fixed type number files use for the object (a class number
// or a response number such as the address book's 615); it goes through the
// binding's boundary table (agent/soap/ManagementTypeIds.h).
#include <string>

struct soap;

namespace xaagent {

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
