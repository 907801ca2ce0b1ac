/*
 * Reads a management SOAP body element by element into the one context a BodyElements owns, writes
 * those elements back into a single envelope, and tests literal XML members for SchemaChecker.
 * ReadManagementBody walks the envelope with gSOAP's receive steps and hands each top-level
 * element to the service's getelement lookup, keeping its tag, type code and object. The objects
 * live in the context, so they last as long as the BodyElements. WriteManagementBody writes each
 * element on its own and strips each one's XML declaration before joining them.
 */
#include "tests/agent/soap/SchemaTestSupport.h"

#include <cstring>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapNamespaces.h"

namespace xatest {

// Returns the first element with the tag, so a later element with the same tag is never found;
// returns nullptr when none matches.
const xasoap::SoapElement* BodyElements::Find(const std::string& tag) const
{
    for (const auto& element : elements)
        if (element.tag == tag)
            return &element;
    return nullptr;
}

BodyElements ReadManagementBody(const std::string& text, int mode)
{
    BodyElements body;
    soap* context = body.context.get();
    // Set before any reading, so that a strict mode applies to every step below.
    soap_set_imode(context, mode);
    const auto& service = *xasoap::FindSoapService("management");
    std::istringstream in(text);
    // The context reads from the local stream, which lives until this function returns, after the
    // last read.
    context->is = &in;
    body.rc = SOAP_OK;
    // The || chain stops at the first failing step, whose code is left in context->error.
    if (soap_begin_recv(context) || soap_envelope_begin_in(context) || soap_recv_header(context)
        || soap_body_begin_in(context)) {
        body.rc = context->error;
        return body;
    }
    // Each element is looked up by its xsi:type, else its tag, until the end
    // of the body.
    while (!soap_peek_element(context)) {
        xasoap::SoapElement element;
        element.tag = context->tag;
        // With a null target the binding allocates the object in the context, picking its class by
        // xsi:type or else by tag, and stores its type code in element.type.
        element.object = service.getelement(context, nullptr, &element.type);
        if (!element.object) {
            // A null object without an error code still counts as a tag mismatch, so rc never
            // reads SOAP_OK after an element was lost.
            body.rc = context->error ? context->error : SOAP_TAG_MISMATCH;
            return body;
        }
        body.elements.push_back(element);
    }
    // The loop ended because soap_peek_element found no further element and left a code in
    // context->error; clearing that code keeps it from failing the steps below.
    context->error = SOAP_OK;
    // getindependent reads the elements after the main ones, the ones href references point to,
    // before the closing tags are read.
    if (service.getindependent(context) || soap_body_end_in(context) || soap_envelope_end_in(context)
        || soap_end_recv(context))
        body.rc = context->error;
    return body;
}

std::string WriteManagementBody(const BodyElements& body)
{
    const auto& service = *xasoap::FindSoapService("management");
    // The xsd and np prefixes are declared once on the envelope for every element written inside
    // it.
    std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
                       + "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                       + " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                       + " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:np=\"";
    text += xasoap::NpNamespace();
    text += "\"><SOAP-ENV:Body>\n";
    for (const auto& element : body.elements) {
        // Each element gets a fresh context and stream, so nothing from one element's writing
        // carries into the next.
        auto context = xasoap::NewSoapContext();
        std::ostringstream out;
        // The first element that fails ends the writing, and the text written so far is dropped.
        if (const int rc = xasoap::WriteSoapElement(context.get(), service, element, out))
            return "error " + std::to_string(rc);
        std::string written = out.str();
        // The element alone comes with an XML declaration of its own.
        if (written.rfind("<?xml", 0) == 0)
            written.erase(0, written.find("?>") + 2);
        text += written;
        text += "\n";
    }
    text += "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
    return text;
}

void SchemaChecker::Literal(const char* actual, const char* marker, const char* what)
{
    if (!actual || !std::strstr(actual, marker))
        Fail(what, actual ? std::string(actual) : std::string("null"), std::string("XML holding ").append(marker));
}

} // namespace xatest
