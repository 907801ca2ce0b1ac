/*
 * Checks XmlTree parsing against Python's ElementTree, and checks the CXmlUtil wrapper built on
 * it. Dump and the Python script print the same layout: one line per element with depth, name and
 * tab-separated name=value pairs. Because of that, the two dumps are compared as whole strings.
 * Further tests cover encodings, unreadable versus malformed input, very deep nesting,
 * case-insensitive attribute lookup, and the extra pass-by-pass unescaping that CXmlUtil applies
 * to attribute values.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "station/core/XmlTree.h"
#include "station/core/XmlUtil.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"

namespace {

// Every element in document order: depth, name and attributes, one per line,
// as the Python oracle below prints them.
void Dump(const XmlElement& element, int depth, std::ostringstream& out)
{
    out << depth << '\t' << element.Name();
    for (const XmlAttribute& attribute : element.Attributes())
        out << '\t' << attribute.name << '=' << attribute.value;
    out << '\n';
    // Children are walked through FirstChild and NextSibling, so each parent is printed before all
    // of its descendants, as in the recursive Python walk.
    for (const XmlElement* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
        Dump(*child, depth + 1, out);
}

std::string PythonDump(const std::string& document)
{
    // The script parses the file named by its first argument. Python dicts keep insertion order,
    // so attributes print in document order, not sorted.
    const char* script = R"(
import sys, xml.etree.ElementTree as ET
def dump(element, depth):
    print('\t'.join([str(depth), element.tag] + ['%s=%s' % kv for kv in element.attrib.items()]))
    for child in element:
        dump(child, depth + 1)
dump(ET.parse(sys.argv[1]).getroot(), 0)
)";
    std::string joined;
    // Each returned line gets a trailing newline, the same shape Dump gives every element.
    for (const std::string& line : xatest::AskPython(script, document))
        joined += line + '\n';
    return joined;
}

// Whether Python's expat-based parser takes the document.
bool PythonAccepts(const std::string& document)
{
    const char* script = R"(
import sys, xml.etree.ElementTree as ET
try:
    ET.parse(sys.argv[1])
    print('ok')
except ET.ParseError:
    print('malformed')
)";
    const std::vector<std::string> lines = xatest::AskPython(script, document);
    // An empty reply counts as rejection, so a script that printed nothing never passes as
    // acceptance.
    return !lines.empty() && lines[0] == "ok";
}

} // namespace

TEST(XmlTree, ElementsAndAttributesInDocumentOrderAsPythonSeesThem)
{
    // The document mixes parts that must not appear as elements (declaration, DTD, text, comment,
    // CDATA) with unsorted attributes, entity and character references, and a DTD attribute
    // default for item. Both parsers must treat all of these alike, since the dumps are compared
    // whole.
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE root [<!ATTLIST item kind CDATA \"plain\">]>\n"
        "<root z=\"1\" a=\"2\" m=\"&amp;amp;\">text<!-- comment -->\n"
        "  <item name=\"Gr\xC3\xBC\xC3\x9F" "e\" note=\"&lt;b&gt; &quot;q&quot; &#x263A;\"/>\n"
        "  <group><item kind=\"nested\"/><other/><![CDATA[<not an element>]]></group>\n"
        "  <item b=\"x\"/>\n"
        "</root>\n";
    xatest::TempDir dir;
    xatest::WriteFile(dir.File("doc.xml"), document);

    XmlTree tree;
    ASSERT_EQ(tree.LoadFile(dir.File("doc.xml")), XmlTree::Error::kNone) << tree.ErrorText();
    std::ostringstream ours;
    Dump(*tree.Root(), 0, ours);
    EXPECT_EQ(ours.str(), PythonDump(document));

    const XmlElement& root = *tree.Root();
    // Only elements count. Root's children are item, group and item. The tree holds root, those
    // three, plus group's item and other: six in all.
    EXPECT_EQ(root.ChildCount(), 3u);
    EXPECT_EQ(tree.ElementCount(), 6u);
    const XmlElement* group = root.FirstChild()->NextSibling();
    EXPECT_EQ(group->Name(), "group");
    EXPECT_EQ(group->Parent(), &root);
    // group holds item and other; the CDATA section is no element, so the sibling chain stops
    // after two.
    EXPECT_EQ(group->FirstChild()->NextSibling()->NextSibling(), nullptr);
    EXPECT_EQ(root.NextSibling(), nullptr);
    // The parser decodes once: "&amp;amp;" arrives as "&amp;".
    EXPECT_EQ(root.Attributes()[2].value, "&amp;");

    // Free drops the whole tree, after which Root reports nullptr.
    tree.Free();
    EXPECT_EQ(tree.Root(), nullptr);
}

TEST(XmlTree, EncodingsExpatKnowsArriveAsUtf8)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each ASCII byte followed by a zero byte forms one little-endian UTF-16 code unit after the
    // FF FE mark, so the one high byte in the attribute becomes a single non-ASCII code unit.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r v=\"\xFC\"/>")) {
        utf16 += c;
        utf16 += '\0';
    }
    const Case cases[] = {
        {"latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"\xFC\"/>"},
        {"utf-16 with mark", utf16},
        {"utf-8 with mark", "\xEF\xBB\xBF<r v=\"\xC3\xBC\"/>"},
    };
    for (const Case& c : cases) {
        XmlTree tree;
        ASSERT_EQ(tree.LoadBuffer(c.bytes), XmlTree::Error::kNone) << c.name << ": " << tree.ErrorText();
        // All three inputs must give the same two UTF-8 bytes the third case carries literally. at
        // throws on an empty attribute list, so a lost attribute fails loudly.
        EXPECT_EQ(tree.Root()->Attributes().at(0).value, "\xC3\xBC") << c.name;
    }
}

TEST(XmlTree, UnreadableFilesAreToldFromMalformedOnes)
{
    xatest::TempDir dir;
    XmlTree tree;
    // A missing file and a folder both count as input errors, kept apart from kMalformed, which
    // the loop below expects.
    EXPECT_EQ(tree.LoadFile(dir.File("missing.xml")), XmlTree::Error::kIo);
    EXPECT_EQ(tree.LoadFile(dir.Path().string()), XmlTree::Error::kIo);  // a folder opens but cannot be read

    struct Case {
        std::string document;
        bool pythonRejects;  // Python adds single-byte encodings of its own
    };
    // Each entry breaks one rule: empty input, an unclosed or mismatched tag, a duplicate
    // attribute, an undefined entity, two root elements, a self-referencing entity, and an
    // encoding the parser does not know.
    const Case malformed[] = {
        {"", true},
        {"<a>", true},
        {"<a></b>", true},
        {"<a x=\"1\" x=\"2\"/>", true},
        {"<a>&undefined;</a>", true},
        {"<a/><b/>", true},
        {"<!DOCTYPE a [<!ENTITY x \"&x;\">]><a>&x;</a>", true},
        {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a/>", false},
    };
    // One tree and one file path serve every case, so each failed load must clear any earlier root
    // and set its own error text.
    for (const Case& c : malformed) {
        xatest::WriteFile(dir.File("bad.xml"), c.document);
        EXPECT_EQ(tree.LoadFile(dir.File("bad.xml")), XmlTree::Error::kMalformed) << c.document;
        EXPECT_FALSE(tree.ErrorText().empty());
        EXPECT_EQ(tree.Root(), nullptr);
        // Python's verdict is checked only where its parser is expected to agree.
        if (c.pythonRejects) {
            EXPECT_FALSE(PythonAccepts(c.document)) << c.document;
        }
    }
}

TEST(XmlTree, DeepNestingNeedsNoDeepStack)
{
    // 200000 levels of one element each; a parse or teardown that recursed once per level would
    // need that many stack frames.
    constexpr int kDepth = 200000;
    std::string document;
    for (int i = 0; i < kDepth; ++i)
        document += "<e>";
    for (int i = 0; i < kDepth; ++i)
        document += "</e>";
    {
        XmlTree tree;
        ASSERT_EQ(tree.LoadBuffer(document), XmlTree::Error::kNone);
        EXPECT_EQ(tree.ElementCount(), static_cast<size_t>(kDepth));
    }  // freeing must not recurse either
}

TEST(XmlUtil, LoadResultsAndAttributeLookup)
{
    xatest::TempDir dir;
    // The parser turns "&amp;amp;" into "&amp;" and "&amp;lt;" into "&lt;". GetAttribute unescapes
    // those again, giving "&" and "<".
    xatest::WriteFile(dir.File("ok.xml"), "<r FullName=\"A &amp;amp; B\" other=\"&amp;lt;\"><c n=\"1\"/></r>");
    xatest::WriteFile(dir.File("bad.xml"), "<r>");

    CXmlUtil xml;
    std::string value = "unchanged";
    EXPECT_EQ(xml.GetAttribute("FullName", value), kXmlNotFound);  // nothing loaded
    EXPECT_EQ(xml.Load(dir.File("missing.xml")), kXmlFileNotFound);
    EXPECT_EQ(xml.Load(dir.File("bad.xml")), kXmlInvalidData);
    // A failed load leaves no cursor.
    EXPECT_EQ(xml.Cursor(), nullptr);

    ASSERT_EQ(xml.Load(dir.File("ok.xml")), kXmlOk);
    // A good load puts the cursor on the root element, and GetAttribute reads from whatever the
    // cursor points at.
    EXPECT_EQ(xml.Cursor(), xml.Tree().Root());
    EXPECT_EQ(xml.GetAttribute("fullname", value), kXmlOk);  // names without regard to case
    EXPECT_EQ(value, "A & B");                               // decoded once more
    EXPECT_EQ(xml.GetAttribute("OTHER", value), kXmlOk);
    EXPECT_EQ(value, "<");
    value = "unchanged";
    // A failed lookup leaves the output string as it was.
    EXPECT_EQ(xml.GetAttribute("absent", value), kXmlNotFound);
    EXPECT_EQ(value, "unchanged");

    // With the cursor on the child c, lookups read its attributes; after Free nothing is found.
    xml.SetCursor(xml.Cursor()->FirstChild());
    EXPECT_EQ(xml.GetAttribute("N", value), kXmlOk);
    EXPECT_EQ(value, "1");
    xml.Free();
    EXPECT_EQ(xml.GetAttribute("N", value), kXmlNotFound);
}

TEST(XmlUtil, UnescapeRunsEachEntityOverThePreviousOutput)
{
    // Trace "&amp;lt;": the &amp; pass yields "&lt;" and the later &lt; pass yields "<", so &amp;
    // runs first. In "&amp;amp;" the search resumes after the inserted "&", leaving "&amp;". A
    // reference without its semicolon is left as is, and empty input stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"a &amp; b", "a & b"},
        {"&amp;lt;", "<"},  // "&amp;" first, then "&lt;" sees its output
        {"&lt;&gt;&apos;&quot;", "<>'\""},
        {"&amp;amp;", "&amp;"},  // the search goes on after the inserted "&"
        {"&quot;&amp;", "\"&"},
        {"&amp", "&amp"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(XmlUnescape(text), expected) << text;
}
