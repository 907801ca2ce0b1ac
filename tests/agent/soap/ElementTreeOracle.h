#pragma once
// Written SOAP elements as Python's ElementTree reads them, in one line each,
// so that the writer tests compare names, order, attributes and texts with
// forms written by hand:
//   tag{attr=value,...}(child child ...)   an element with children
//   tag{attr=value,...}=text               an element without children
// Prefixes are the message's own: "np" for the service namespace, "xsi",
// "SOAP-ENC", "xsd". A space, one of "(){},=\" or a character outside
// printable ASCII is written \u{hex}; "parse error ..." when ElementTree
// refuses the text.
#include <string>
#include <vector>

namespace xatest {

std::vector<std::string> ElementTreeForms(const std::vector<std::string>& elements);

} // namespace xatest
