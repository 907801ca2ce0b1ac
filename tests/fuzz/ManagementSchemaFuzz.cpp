// Fuzz target of the management binding's readers: the input is a SOAP
// envelope whose body elements are read by the binding's lookup, written
// back when the read succeeded, and released with their context. Under the
// sanitizers this shows any object that is released twice or never.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/agent/soap/SchemaTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto body = xatest::ReadManagementBody(text);
    if (body.rc == 0)
        xatest::WriteManagementBody(body);
    return 0;
}
