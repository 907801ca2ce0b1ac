#pragma once
// The fixed type numbers of the management service, and the one place that
// turns them into the binding's own type ids.
//
// gSOAP numbers the types of a binding itself (SOAP_TYPE_<NS>_<T>, hashed per
// namespace), but files and peers name management types by small fixed
// numbers: the agents keep each server reply under the number of its response
// element, the multisite address book is written and read as 615, and the
// server and device kinds are told apart by class numbers (633 ManageServer,
// 792 Camera, ...). Code that meets such a number converts it here and then
// works with the binding's id only; no other file holds a fixed number.
//
// The table holds:
//  - the built-in value types of the registry (1 xsd:int ... 1250 unsigned
//    int pointer). 10 (a 32-bit xsd:long) has no type of its own here and
//    maps to none; 1007 (a 32-bit xsd:unsignedLong) maps to unsignedInt,
//    the type that holds eventSourceId;
//  - the 111 schema classes, under the number their soap_type() stands for;
//  - the 64 response elements that the call stubs read, 29 of them marked as
//    kept in the reply store (the multisite address book 615 among them).
//
// Interface:
//  - ManagementFixedTypeIds(): every row, by ascending fixed number.
//  - FindManagementFixedTypeId(fixed): the row of a fixed number, or null.
//  - ManagementSoapTypeOf(fixed): the binding's type id (for soap_putelement,
//    soap_markelement, soap_getelement, instantiate, soap_type()), or 0 for
//    a number without a type here (10, and every number not in the table).
//  - ManagementFixedIdOf(soapType): the fixed number of a binding type id, or
//    0. unsignedInt answers 9 (1007 shares its type).
//  - kManagementAddressBookTypeId: the number the address book is kept under.
//
// The table is constant; the functions are safe from any thread.
#include <span>
#include <string_view>

namespace xasoap {

enum class ManagementTypeKind : unsigned char {
    Builtin,   // a value type of the runtime ("xsd:int"), a pointer to one, a float array
    Class,     // a schema class; its soap_type() is `soapType`
    Response,  // a response element np:<op>Response
};

struct ManagementFixedTypeId {
    int fixed = 0;              // the number files, peers and the agents use
    int soapType = 0;           // SOAP_TYPE_XavoVorunManagementService_<T>; 0: no type here
    std::string_view xmlName;   // the type's XML name: "xsd:int", "View", "np:getViewTreeResponse"
    ManagementTypeKind kind = ManagementTypeKind::Builtin;
    bool replyStore = false;    // a response that the agents keep under its fixed number
};

std::span<const ManagementFixedTypeId> ManagementFixedTypeIds();
const ManagementFixedTypeId* FindManagementFixedTypeId(int fixed);
int ManagementSoapTypeOf(int fixed);
int ManagementFixedIdOf(int soapType);

inline constexpr int kManagementAddressBookTypeId = 615;  // np:getServerAddressBookResponse

} // namespace xasoap
