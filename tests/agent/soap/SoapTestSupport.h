#pragma once
// Writing one element to text and reading it back with a binding's generated
// functions, for the SOAP binding tests.
#include <memory>
#include <sstream>
#include <string>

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

// `body` inside a SOAP 1.1 envelope that declares SOAP-ENV, xsi and np.
std::string SoapEnvelope(const std::string& body);

// The first body element of an envelope as a binding reads it (by xsi:type,
// else by tag, then the independent elements after it), with the context
// that owns it.
struct SoapBodyRead {
    xasoap::SoapContextPtr context = xasoap::NewSoapContext();
    xasoap::SoapElement element;
    int rc = -1;

    // The element as T, after checking that it was read as `type`.
    template <class T>
    const T* As(long type) const
    {
        return element.type == type ? static_cast<const T*>(element.object) : nullptr;
    }
};

// Reads the envelope `text` with the binding named `service`, in strict mode
// (SOAP_XML_STRICT) or the lax mode the agents use.
std::unique_ptr<SoapBodyRead> ReadSoapText(const char* service, const std::string& text, bool strict);

// The same for `body` put in an envelope.
std::unique_ptr<SoapBodyRead> ReadSoapBodyText(const char* service, const std::string& body, bool strict);

} // namespace xatest
