#pragma once
// Reading every element of a SOAP body through a binding's lookup, writing
// them back, and comparing what was read member by member, for the schema
// tests of the management binding.
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapServices.h"

namespace xatest {

// Every top-level element of one envelope's body, by tag, read into one
// context that owns them.
struct BodyElements {
    xasoap::SoapContextPtr context = xasoap::NewSoapContext();
    std::vector<xasoap::SoapElement> elements;
    int rc = -1;

    const xasoap::SoapElement* Find(const std::string& tag) const;
};

// Reads the body of `text` with the management binding, in the given input
// mode (SOAP_XML_STRICT, ...); rc is gSOAP's code.
BodyElements ReadManagementBody(const std::string& text, int mode = 0);

// Writes what was read back into one envelope, each element under its tag.
// Returns the text, or "error N".
std::string WriteManagementBody(const BodyElements& body);

// Collects member mismatches instead of stopping at the first, so that one
// fixture run lists every member that came out wrong.
class SchemaChecker {
public:
    explicit SchemaChecker(const BodyElements& body) : body_(body) {}

    template <class T>
    const T* Get(const char* tag, long type)
    {
        const auto* element = body_.Find(tag);
        if (!element) {
            failures_.push_back(std::string(tag).append(": not read"));
            return nullptr;
        }
        if (element->type != type) {
            failures_.push_back(std::string(tag).append(": read as type ").append(std::to_string(element->type)));
            return nullptr;
        }
        where_ = tag;
        return static_cast<const T*>(element->object);
    }

    template <class A, class B>
    void Eq(const A& actual, const B& expected, const char* what)
    {
        if (!(actual == expected))
            Fail(what, Show(actual), Show(expected));
    }
    void Ptr(const void* pointer, const char* what)
    {
        if (!pointer)
            Fail(what, "null", "an object");
    }
    void Null(const void* pointer, const char* what)
    {
        if (pointer)
            Fail(what, "an object", "null");
    }
    void Size(std::size_t actual, std::size_t expected, const char* what) { Eq(actual, expected, what); }
    // Literal XML keeps its markup; the marker text must be inside it.
    void Literal(const char* actual, const char* marker, const char* what);

    const std::vector<std::string>& Failures() const { return failures_; }

private:
    template <class T>
    static std::string Show(const T& value)
    {
        if constexpr (std::is_arithmetic_v<T>) {
            std::ostringstream out;
            out.precision(17);
            out << +value;
            return out.str();
        } else {
            std::string quoted = "\"";
            quoted += value;
            quoted += '"';
            return quoted;
        }
    }
    void Fail(const char* what, const std::string& actual, const std::string& expected)
    {
        std::string failure = where_;
        failure += ' ';
        failure += what;
        failure += ": ";
        failure += actual;
        failure += " instead of ";
        failure += expected;
        failures_.push_back(failure);
    }

    const BodyElements& body_;
    std::string where_;
    std::vector<std::string> failures_;
};

} // namespace xatest
