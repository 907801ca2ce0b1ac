#pragma once
// Caps every gSOAP context of the project carries, so that a server's reply
// cannot take unbounded memory, stack or time to read.
#include <cstddef>
#include <cstdint>
#include <memory>

struct soap;

namespace xasoap {

constexpr std::uint64_t kSoapMaxReplyBytes = 64ull * 1024 * 1024;
// Deep enough for any device tree a server keeps, shallow enough for a
// 1 MiB thread stack.
constexpr unsigned kSoapMaxLevel = 500;
constexpr std::size_t kSoapMaxOccurs = 100000;

// Time-outs of one context, in seconds; the agents' requests use these
// unless a read of long lists waits longer for its reply.
struct SoapTimeouts {
    int connect = 15;
    int receive = 15;
    int send = 15;
};

// Sets the connect, send and receive time-outs, and bounds the whole exchange
// (connection, request and reply) by their sum: a reply that trickles in a
// byte at a time never meets the receive time-out.
void ApplySoapTimeouts(soap* context, const SoapTimeouts& timeouts);

// Sets the reply size, string length, nesting depth and list length caps,
// UTF-8 strings (in and out) and the default time-outs on the context,
// watches its connections (SoapTransport.h) and reads a SOAP 1.2 envelope of
// any year as SOAP 1.2. The agent core's context wrapper calls it for every
// context it makes.
void ApplySoapLimits(soap* context);

// A context that ends and frees itself (objects, memory, context) when it
// goes; the caps and time-outs above are already set on it.
struct SoapContextDeleter {
    void operator()(soap* context) const;
};
using SoapContextPtr = std::unique_ptr<soap, SoapContextDeleter>;
SoapContextPtr NewSoapContext();

} // namespace xasoap
