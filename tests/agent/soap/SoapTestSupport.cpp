#include "tests/agent/soap/SoapTestSupport.h"

#include "agent/soap/SoapNamespaces.h"
#include "tests/support/TempDir.h"

namespace xatest {

std::string SoapFixture(const std::string& name)
{
    std::string text = ReadFile(std::string(XA_SOAP_FIXTURES) + "/" + name);
    for (auto at = text.find("@NP@"); at != std::string::npos; at = text.find("@NP@", at))
        text.replace(at, 4, xasoap::NpNamespace());
    return text;
}

} // namespace xatest
