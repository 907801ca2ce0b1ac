// Fuzz target of the recording binding's readers: the input is a SOAP
// envelope as a recording server (or a file) may hold it. The first body
// element is read by its xsi:type or tag, lax as the agents read and strict,
// and everything read is released with the context.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapNamespaces.h"
#include "agent/soap/SoapServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const xasoap::SoapService* service = xasoap::FindSoapService("recording");
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const int mode : {0, SOAP_XML_STRICT}) {
        auto context = xasoap::NewSoapContext();
        context->maxlevel = 50;
        context->maxoccurs = 1000;
        soap_set_namespaces(context.get(), xasoap::SoapNamespaceTable());
        soap_set_imode(context.get(), mode);
        std::istringstream in(text);
        xasoap::SoapElement element;
        if (xasoap::ReadSoapBody(context.get(), *service, in, element) == SOAP_OK && !element.object)
            __builtin_trap();
    }
    return 0;
}
