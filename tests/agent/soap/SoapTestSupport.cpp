/*
 * Builds inputs and reads for the SOAP binding tests: fixtures with the np URI filled in,
 * envelopes around a body, and envelope reads through a named service's binding. ExpectBodyReads
 * calls ReadBodyElement, which wraps the body with SoapEnvelope and hands it to ReadSoapText. Each
 * read keeps its own context in the returned BodyElementRead, so the element it read stays valid
 * as long as that object lives.
 */
#include "tests/agent/soap/SoapTestSupport.h"

#include <regex>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapNamespaces.h"
#include "tests/support/TempDir.h"

namespace xatest {

std::string SoapFixture(const std::string& name)
{
    std::string text = ReadFile(std::string(XA_SOAP_FIXTURES) + "/" + name);
    // Every "@NP@" marker (4 characters long) is replaced, and the search goes on from where the
    // last replacement began.
    for (auto at = text.find("@NP@"); at != std::string::npos; at = text.find("@NP@", at))
        text.replace(at, 4, xasoap::NpNamespace());
    return text;
}

std::string WrittenElement(const std::string& text)
{
    // Everything up to and including the first "?>" is dropped, which removes the XML declaration;
    // text without one is kept whole.
    const auto end = text.find("?>");
    const std::string element = end == std::string::npos ? text : text.substr(end + 2);
    // The backreference makes the end tag match the start tag, and [^<>]* keeps attributes but
    // refuses content, so "<id a=\"1\"></id>" becomes "<id a=\"1\"/>" while "<id>5</id>" stays as
    // it is.
    static const std::regex empty("<([A-Za-z0-9:_-]+)([^<>]*)></\\1>");
    return std::regex_replace(element, empty, "<$1$2/>");
}

std::string SoapEnvelope(const std::string& body)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:np=\"")
        + xasoap::NpNamespace() + "\"><SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::unique_ptr<BodyElementRead> ReadSoapText(std::string_view service, const std::string& text, bool strict)
{
    auto read = std::make_unique<BodyElementRead>();
    if (strict)
        soap_set_imode(read->context.get(), SOAP_XML_STRICT);
    std::istringstream in(text);
    // The service must be one FindSoapService knows, because its result is dereferenced without a
    // check.
    read->rc = xasoap::ReadSoapBody(read->context.get(), *xasoap::FindSoapService(service), in, read->element);
    return read;
}

std::unique_ptr<BodyElementRead> ReadBodyElement(std::string_view service, const std::string& body, bool strict)
{
    return ReadSoapText(service, SoapEnvelope(body), strict);
}

void ExpectBodyReads(std::string_view service, const std::vector<BodyReadCase>& cases)
{
    for (const auto& c : cases) {
        for (const bool strict : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (strict ? ", strict" : ", lax"));
            const auto read = ReadBodyElement(service, c.body, strict);
            EXPECT_EQ(read->rc, strict ? c.strict : c.lax);
            // The check runs only after a successful read that produced an object, so a check may
            // dereference the element.
            if (read->rc == SOAP_OK && read->element.object && c.check)
                c.check(*read);
        }
    }
}

} // namespace xatest
