#pragma once
// What a failed call left in its context, for the callers of the stubs.

struct soap;
struct errorData;

namespace xasoap {

// The server's errorData from the fault's detail (SOAP 1.1 "detail" or
// SOAP 1.2 "Detail"), or null when the fault carried none.
const errorData* SoapFaultErrorData(soap* context);

// The fault code and string of the last call ("" when there is none).
const char* SoapFaultCode(soap* context);
const char* SoapFaultString(soap* context);

// The stub's result as the callers take it. When an HTTP 200 reply holds
// neither the response element nor a fault, gSOAP returns the HTTP status
// (200) with a client fault; the callers get the reader's error in its place,
// so that no log line reads "200" for a call that failed. A SOAP 1.2 fault
// whose envelope prefix is not "SOAP-ENV" is given the code its fault code
// names (gSOAP leaves it at SOAP_FAULT). A call cut off by a time-out or by
// the reply size cap is SOAP_EOF whatever gSOAP made of the cut (SOAP_TCP_ERROR
// for the connect time-out); DescribeSoapTransportEnd (SoapTransport.h) names it.
int SoapCallResult(soap* context, int stubResult);

} // namespace xasoap
