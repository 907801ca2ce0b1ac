// The agent library's copy of the gSOAP runtime refers to this object where
// Debian's static runtime refers to libstdc++'s std::nothrow (see
// xa_soap_runtime in cmake/XaSoap.cmake); the runtime only hands it to
// operator new, which looks at its type alone.
#include <new>

extern "C" {
extern const std::nothrow_t xa_gsoap_nothrow;
const std::nothrow_t xa_gsoap_nothrow{};
}
