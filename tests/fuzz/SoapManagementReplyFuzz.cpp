// Fuzz target of the management binding's readers, under the caps every
// agent context carries (ApplySoapLimits): the input is read as the reply of
// np:getDeviceList, as the agents' call stub reads it, and element by element
// through the binding's lookup (soap_getelement), lax as the agents read and
// strict. Everything read goes with its context; under the sanitizers an
// object released twice or never shows.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapLimits.h"
#include "tests/agent/soap/SchemaTestSupport.h"

namespace mg = XavoVorunManagementService;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const int mode : {0, SOAP_XML_STRICT}) {
        auto context = xasoap::NewSoapContext();
        soap_set_imode(context.get(), mode);
        std::istringstream in(text);
        context->is = &in;
        mg::np__getDeviceListResponse response;
        mg::soap_recv_np__getDeviceList(context.get(), &response);

        const auto body = xatest::ReadManagementBody(text, mode);
        for (const auto& element : body.elements)
            if (!element.object)
                __builtin_trap();
    }
    return 0;
}
