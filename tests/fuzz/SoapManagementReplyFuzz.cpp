// Fuzz target of the management binding's readers, under the caps every
// agent context carries: the input is read element by element through the
// binding's lookup (soap_getelement), lax as the agents read and strict.
// Everything read goes with its context; under the sanitizers an object
// released twice or never shows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/soap/SoapBindings.h"
#include "tests/agent/soap/SchemaTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const int mode : {0, SOAP_XML_STRICT}) {
        const auto body = xatest::ReadManagementBody(text, mode);
        for (const auto& element : body.elements)
            if (!element.object)
                __builtin_trap();
    }
    return 0;
}
