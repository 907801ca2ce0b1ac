#pragma once
// Writing one element to text and reading it back with a binding's generated
// functions, for the SOAP binding tests.
#include <sstream>
#include <string>

#include <stdsoap2.h>

#include "agent/soap/SoapLimits.h"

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
