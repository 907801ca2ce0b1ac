// The SOAP envelope shared by the three services: an empty header, the fault
// with its SOAP 1.1 and 1.2 parts, and the detail element errorData through
// which a server says why an operation failed. Generated once, in the global
// namespace (soapcpp2 -penv); the service bindings leave these functions out
// (WITH_NOGLOBAL) and use this one.

//gsoap SOAP-ENV schema namespace: http://schemas.xmlsoap.org/soap/envelope/
//gsoap SOAP-ENC schema namespace: http://schemas.xmlsoap.org/soap/encoding/

#include <string>

struct SOAP_ENV__Header
{
};

struct SOAP_ENV__Code
{
    _QName SOAP_ENV__Value;
    struct SOAP_ENV__Code* SOAP_ENV__Subcode;
};

// One literal child and one typed child (errorData in practice, its type id
// in __type). The typed member is "__fault" rather than "fault": gSOAP reads
// a member named "fault" only from an element of that name, so a server's
// errorData would never reach it.
struct SOAP_ENV__Detail
{
    _XML __any;
    int __type;
    void* __fault;
};

struct SOAP_ENV__Reason
{
    char* SOAP_ENV__Text;
};

struct SOAP_ENV__Fault
{
    _QName faultcode;
    char* faultstring;
    char* faultactor;
    struct SOAP_ENV__Detail* detail;
    struct SOAP_ENV__Code* SOAP_ENV__Code;
    struct SOAP_ENV__Reason* SOAP_ENV__Reason;
    char* SOAP_ENV__Node;
    char* SOAP_ENV__Role;
    struct SOAP_ENV__Detail* SOAP_ENV__Detail;
};

// The server's result code of the failed operation and its text.
struct errorData
{
    int errorCode;
    std::string errorInfo;
};
