#pragma once
// Caps every gSOAP context of the agent library carries, so that a server's
// reply cannot take unbounded memory, stack or time to read.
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

// Sets the reply size, nesting depth and list length caps and UTF-8 strings
// (in and out) on the context, and reads a SOAP 1.2 envelope of any year as
// SOAP 1.2. The agent core's context wrapper calls it for every context it
// makes.
void ApplySoapLimits(soap* context);

// A context that ends and frees itself (objects, memory, context) when it
// goes; the caps above are already set on it.
struct SoapContextDeleter {
    void operator()(soap* context) const;
};
using SoapContextPtr = std::unique_ptr<soap, SoapContextDeleter>;
SoapContextPtr NewSoapContext();

} // namespace xasoap
