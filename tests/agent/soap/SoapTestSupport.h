#pragma once
// Writing one element to text and reading it back with a binding's generated
// functions, for the SOAP binding tests.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <stdsoap2.h>

#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapServices.h"

namespace xatest {

// Runs `write(context)` with the context's output sent to a string; returns
// the text, or "error N" when the writer failed.
template <class Write>
std::string WriteToText(Write write)
{
    auto context = xasoap::NewSoapContext();
    std::ostringstream out;
    context->os = &out;
    const int rc = write(context.get());
    return rc == SOAP_OK ? out.str() : "error " + std::to_string(rc);
}

// The text after the XML declaration, each element without content written
// in its short form (gSOAP writes a start and an end tag).
std::string WrittenElement(const std::string& text);

// Runs `read(context)` on a context reading `text`; returns its gSOAP code.
template <class Read>
int ReadFromText(const std::string& text, Read read, int mode = 0)
{
    auto context = xasoap::NewSoapContext();
    soap_set_imode(context.get(), mode);
    std::istringstream in(text);
    context->is = &in;
    return read(context.get());
}

} // namespace xatest

namespace xatest {

// A fixture of fixtures/ with "@NP@" replaced by the np namespace URI of the
// build.
std::string SoapFixture(const std::string& name);

} // namespace xatest

namespace xatest {

// A SOAP 1.1 envelope around `body`, with SOAP-ENC, xsi, xsd and the np
// prefix (the build's URI) declared.
std::string SoapEnvelope(const std::string& body);

// The first element of a body, with the context that owns it.
struct BodyElementRead {
    xasoap::SoapContextPtr context = xasoap::NewSoapContext();
    xasoap::SoapElement element;
    int rc = -1;

    // The element as T, or null when it was read as another type.
    template <class T>
    const T* As(long type) const
    {
        return element.type == type ? static_cast<const T*>(element.object) : nullptr;
    }
};

// Reads the whole envelope `text` the same way, in strict mode
// (SOAP_XML_STRICT) or the lax mode the agents use.
std::unique_ptr<BodyElementRead> ReadSoapText(std::string_view service, const std::string& text, bool strict);

// Reads the first element of `body` in an envelope by xsi:type, else by tag,
// as the xasoap tool and the replies of the stubs do, with the binding of
// `service` ("management", "recording", ...).
std::unique_ptr<BodyElementRead> ReadBodyElement(std::string_view service, const std::string& body, bool strict);

// The element read, as the type `type` names (an expectation failure when it
// was read as another).
template <class T>
const T& As(const BodyElementRead& read, long type)
{
    EXPECT_EQ(read.element.type, type);
    return *static_cast<const T*>(read.element.object);
}

// One row of a read table: a body element, the codes of a lax and a strict
// read, and what to check after a successful read in either mode.
struct BodyReadCase {
    const char* name;
    std::string body;
    int lax;
    int strict;
    std::function<void(const BodyElementRead&)> check;
};

// Reads every case lax and strict with the binding of `service`.
void ExpectBodyReads(std::string_view service, const std::vector<BodyReadCase>& cases);

} // namespace xatest

namespace xatest {

// A request element a fake server recorded, read back with the client's
// binding in a context of its own (which owns what was read).
template <class Request>
struct ReadBack {
    xasoap::SoapContextPtr context = xasoap::NewSoapContext();
    Request request;
    int rc = -1;
};

template <class Request>
std::unique_ptr<ReadBack<Request>> ReadRequestText(const std::string& text, int (*read)(soap*, Request*))
{
    auto back = std::make_unique<ReadBack<Request>>();
    std::istringstream in(text);
    back->context->is = &in;
    back->rc = read(back->context.get(), &back->request);
    back->context->is = nullptr;
    return back;
}

} // namespace xatest
