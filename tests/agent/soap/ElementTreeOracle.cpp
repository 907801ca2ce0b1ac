/*
 * Turns each written element into one line of its ElementTree form by asking Python. The elements
 * are joined into one text, each followed by 0x1E, and passed with kScript to AskPython. The
 * script reads that text from the file named by its first argument and splits it on 0x1E. It
 * prints one line per piece, either the form or "parse error ...", and those lines come back as
 * the result.
 */
#include "tests/agent/soap/ElementTreeOracle.h"

#include "tests/support/Python.h"

namespace xatest {

namespace {

// The elements come in one file, each ended by the record separator 0x1E
// (no written element holds it: it is not a character XML allows).
const char* const kScript = R"(
import sys, xml.etree.ElementTree as ET
PREFIXES = {
    'http://www.w3.org/2001/XMLSchema-instance': 'xsi',
    'http://www.w3.org/2001/XMLSchema': 'xsd',
    'http://schemas.xmlsoap.org/soap/encoding/': 'SOAP-ENC',
    'http://schemas.xmlsoap.org/soap/envelope/': 'SOAP-ENV',
}
def name(n):
    if n.startswith('{'):
        uri, local = n[1:].split('}', 1)
        return PREFIXES.get(uri, 'np') + ':' + local
    return n
def text(t):
    return ''.join('\\u{%x}' % ord(c) if c in '(){},=\\ ' or not 0x21 <= ord(c) < 0x7f else c for c in t)
def form(e):
    s = name(e.tag)
    if e.attrib:
        s += '{' + ','.join(name(k) + '=' + text(v) for k, v in e.attrib.items()) + '}'
    if len(e):
        s += '(' + ' '.join(form(c) for c in e) + ')'
    elif e.text:
        s += '=' + text(e.text)
    return s
sys.stdout.reconfigure(encoding='utf-8')
with open(sys.argv[1], encoding='utf-8') as f:
    pieces = f.read().split('\x1e')[:-1]
for piece in pieces:
    try:
        print(form(ET.fromstring(piece)))
    except ET.ParseError as error:
        print('parse error', error)
)";

} // namespace

std::vector<std::string> ElementTreeForms(const std::vector<std::string>& elements)
{
    std::string input;
    for (const auto& element : elements) {
        input += element;
        // The separator follows every element, the last one included, so the script's `[:-1]`
        // drops only the empty tail after the final separator. For example, {"<a/>"} gives
        // "<a/>\x1e", which splits into ["<a/>", ""] and leaves one piece. An empty vector gives
        // "", which splits into [""] and leaves no pieces, so no lines come back.
        input += '\x1e';
    }
    return AskPython(kScript, input);
}

} // namespace xatest
