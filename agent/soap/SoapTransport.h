#pragma once
// How an exchange with a server ended on the wire when it ended early. gSOAP
// reports a time-out as SOAP_EOF, the same as a server that hung up, or, once
// the HTTP head of the reply has come, as the HTTP status (200), which reads
// as a reply without the response element; a reply past the size cap ends the
// same way. The watch tells these apart, so that callers can say what ran out.
#include <string>

struct soap;

namespace xasoap {

enum class SoapTransportEnd {
    None,             // nothing ran out (a good reply, a refused connection, a server that hung up)
    ConnectTimeout,   // no connection within the connect time-out
    SendTimeout,      // the server took no request data within the send time-out
    ReceiveTimeout,   // no reply data within the receive time-out
    ExchangeTimeout,  // connection, request and reply together took longer than the whole-exchange limit
    ReplyTooLarge,    // the reply passed the context's recv_maxlength
};

// Starts watching the context's connections; ApplySoapLimits does it for
// every context it sets up. A second call on the same context does nothing.
void WatchSoapTransport(soap* context);

// How the context's last exchange ended (None for a context not watched).
SoapTransportEnd SoapTransportEndOf(soap* context);

// One line naming how it ended, with the limit that ran out ("time-out: no
// reply data for 15 s"); empty for None.
std::string DescribeSoapTransportEnd(soap* context);

} // namespace xasoap
