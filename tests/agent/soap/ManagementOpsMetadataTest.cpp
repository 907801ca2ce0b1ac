// The management service's metadata source operation elements: what a
// message holding one of them reads as, lax and strict, and how the literal
// XML members go over the wire. Names, required members and round trips of
// every element are the generic operation test's; here are the members that
// are special: literal XML, the plug-in id text, lists held by value, the
// response without members, and the call stubs' argument forms.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <type_traits>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapServices.h"
#include "tests/agent/soap/SoapTestSupport.h"

namespace {

namespace mg = XavoVorunManagementService;

// Every helper below goes through this lookup. The test relies on a service being registered under
// "management", because the returned pointer is dereferenced as it is.
const xasoap::SoapService& Management()
{
    return *xasoap::FindSoapService("management");
}

using Read = xatest::BodyElementRead;

// With strict false the body is read the lax way, and with true the strict way. The returned
// record carries the return code (rc) and the element that was read.
std::unique_ptr<Read> ReadBody(const std::string& body, bool strict)
{
    return xatest::ReadBodyElement("management", body, strict);
}

using xatest::As;

// The element written alone, from its start tag to its end tag.
std::string Written(const xasoap::SoapElement& element)
{
    // Each write gets a fresh context, so nothing left over from an earlier write or read can
    // change the output.
    auto context = xasoap::NewSoapContext();
    std::ostringstream out;
    // A failed write returns the text "error N" in place of XML. Any comparison against expected
    // XML then fails and shows the code.
    if (const int rc = xasoap::WriteSoapElement(context.get(), Management(), element, out))
        return "error " + std::to_string(rc);
    const std::string text = out.str();
    // Anything the writer puts before the element's start tag is dropped. If the tag is not found,
    // the whole output is returned so the failure message shows it.
    const auto start = text.find('<' + element.tag);
    return start == std::string::npos ? text : text.substr(start);
}

// The children of an element written alone: what stands between the end of
// its start tag and its end tag.
std::string Children(const std::string& written, const std::string& tag)
{
    // The first '>' ends the start tag because Written's output begins with it. The last matching
    // end tag is used, so a nested element of the same name cannot cut the result short. For
    // example, "<a><b/></a>" with tag "a" gives open 2 and close 7, which yields "<b/>".
    const auto open = written.find('>');
    const auto close = written.rfind("</" + tag + ">");
    // A self-closing element such as "<a/>" has no end tag, so it lands here. The returned text
    // names the tag so the failing expectation explains itself.
    if (open == std::string::npos || close == std::string::npos || close < open)
        return "no " + tag + " in " + written;
    return written.substr(open + 1, close - open - 1);
}

// The start and end tags of the UI parameter reply; the cases build bodies by putting member text
// between these two.
const char kNodeUi[] = "<np:getMetadataSourceNodeUIParameterResponse>";
const char kNodeUiEnd[] = "</np:getMetadataSourceNodeUIParameterResponse>";

// Wraps member text in the connection test request's tags. The cases can then vary only the
// members, their order and their presence.
std::string TestConnect(const std::string& members)
{
    return "<np:testConnectMetadataSourceDevice>" + members + "</np:testConnectMetadataSourceDevice>";
}

// Views the element that was read as the connection test request, checked against that request's
// type id.
const mg::np__testConnectMetadataSourceDevice& TestConnectOf(const Read& r)
{
    return As<mg::np__testConnectMetadataSourceDevice>(
        r, SOAP_TYPE_XavoVorunManagementService_np__testConnectMetadataSourceDevice);
}

// Returns the reply's raw char pointer. The cases use it to tell a null document from an empty
// one.
const char* NodeUiResult(const Read& r)
{
    return As<mg::np__getMetadataSourceNodeUIParameterResponse>(
               r, SOAP_TYPE_XavoVorunManagementService_np__getMetadataSourceNodeUIParameterResponse)
        .resultXMLString;
}

TEST(ManagementMetadataOps, ReadLaxAndStrict)
{
    // Each case gives a name, a body, the return code expected when reading lax, the one expected
    // when reading strict, and a check of the members read. The cases that pass nullptr check only
    // the codes.
    const std::vector<xatest::BodyReadCase> cases = {
        {"UI parameter reply without resultXMLString",
         std::string(kNodeUi) + kNodeUiEnd, SOAP_OK, SOAP_OK,
         [](const Read& r) { EXPECT_EQ(NodeUiResult(r), nullptr); }},
        {"UI parameter reply with an empty resultXMLString",
         std::string(kNodeUi) + "<resultXMLString/>" + kNodeUiEnd, SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // An element present but empty reads as a non-null empty string. That sets it apart
             // from the absent and nil cases, which both read as null.
             ASSERT_NE(NodeUiResult(r), nullptr);
             EXPECT_STREQ(NodeUiResult(r), "");
         }},
        {"UI parameter reply with a nil resultXMLString",
         std::string(kNodeUi) + "<resultXMLString xsi:nil=\"true\"/>" + kNodeUiEnd, SOAP_OK, SOAP_OK,
         [](const Read& r) { EXPECT_EQ(NodeUiResult(r), nullptr); }},
        {"UI parameter reply holding a document",
         std::string(kNodeUi)
             + "<resultXMLString><ui version=\"2\"><field name=\"ip\">10.0.0.1 &amp; more</field><empty/></ui>"
               "tail</resultXMLString>"
             + kNodeUiEnd,
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The inner markup comes back byte for byte: "&amp;" stays undecoded, the empty
             // element keeps its form, and the trailing text "tail" after the root is kept too.
             ASSERT_NE(NodeUiResult(r), nullptr);
             EXPECT_STREQ(NodeUiResult(r),
                          "<ui version=\"2\"><field name=\"ip\">10.0.0.1 &amp; more</field><empty/></ui>tail");
         }},
        {"node UI write without inputXMLString",
         "<np:setMetadataSourceNodeUIParameter><sessionId>1</sessionId><commitId>2</commitId><serverId>3</serverId>"
         "</np:setMetadataSourceNodeUIParameter>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The document member is optional in both modes: leaving it out reads as null and is
             // not an error, while the numbers are still read.
             const auto& request = As<mg::np__setMetadataSourceNodeUIParameter>(
                 r, SOAP_TYPE_XavoVorunManagementService_np__setMetadataSourceNodeUIParameter);
             EXPECT_EQ(request.commitId, 2u);
             EXPECT_EQ(request.serverId, 3u);
             EXPECT_EQ(request.inputXMLString, nullptr);
         }},
        {"node UI write without commitId",
         "<np:setMetadataSourceNodeUIParameter><sessionId>1</sessionId><serverId>3</serverId>"
         "<inputXMLString><a/></inputXMLString></np:setMetadataSourceNodeUIParameter>",
         SOAP_OK, SOAP_OCCURS, nullptr},
        {"connection test without pluginId",
         TestConnect("<sessionId>1</sessionId><serverId>2</serverId><testTotalTime>30</testTotalTime>"), SOAP_OK,
         SOAP_OCCURS, [](const Read& r) { EXPECT_EQ(TestConnectOf(r).pluginId, ""); }},
        {"connection test with an empty pluginId",
         TestConnect("<sessionId>1</sessionId><serverId>2</serverId><pluginId/><testTotalTime>30</testTotalTime>"),
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // pluginId is a std::string, so an empty element and a missing one (the case above)
             // both read as "". Only the missing one fails a strict read, with SOAP_OCCURS.
             EXPECT_EQ(TestConnectOf(r).pluginId, "");
             EXPECT_EQ(TestConnectOf(r).inputXMLString, nullptr);
             EXPECT_EQ(TestConnectOf(r).testTotalTime, 30u);
         }},
        {"connection test without testTotalTime",
         TestConnect("<sessionId>1</sessionId><serverId>2</serverId><pluginId>p</pluginId>"), SOAP_OK, SOAP_OCCURS,
         nullptr},
        {"connection test with its members shuffled",
         TestConnect("<testTotalTime>30</testTotalTime><inputXMLString><dev ip=\"1\"/></inputXMLString>"
                     "<pluginId>p&lt;1</pluginId><serverId>18446744073709551615</serverId><sessionId>7</sessionId>"),
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // Members are accepted in any order, even strictly. The server id
             // 18446744073709551615, which is 2^64 - 1, reads back exactly, so the field holds all
             // 64 bits.
             const auto& request = TestConnectOf(r);
             EXPECT_EQ(request.sessionId, 7u);
             EXPECT_EQ(request.serverId, 18446744073709551615ull);
             // Unlike the literal XML member, pluginId is text: "&lt;" is decoded to "<" on
             // reading.
             EXPECT_EQ(request.pluginId, "p<1");
             EXPECT_STREQ(request.inputXMLString, "<dev ip=\"1\"/>");
             // Writing puts the members back in a fixed order whatever order they were read in.
             // pluginId is escaped again as "&lt;", while the document goes out raw.
             EXPECT_EQ(Children(Written(r.element), r.element.tag),
                       "<sessionId>7</sessionId><serverId>18446744073709551615</serverId><pluginId>p&lt;1</pluginId>"
                       "<inputXMLString><dev ip=\"1\"/></inputXMLString><testTotalTime>30</testTotalTime>");
         }},
        {"uninstall with an empty plug-in list",
         "<np:uninstallMetadataSourceDevicePlugin><sessionId>1</sessionId><commitId>2</commitId>"
         "<serverId>3</serverId><pluginIdList/></np:uninstallMetadataSourceDevicePlugin>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The list is held by value, so an empty list element reads as an empty vector rather
             // than as something absent.
             EXPECT_TRUE(As<mg::np__uninstallMetadataSourceDevicePlugin>(
                             r, SOAP_TYPE_XavoVorunManagementService_np__uninstallMetadataSourceDevicePlugin)
                             .pluginIdList.item.empty());
         }},
        {"uninstall without the plug-in list",
         "<np:uninstallMetadataSourceDevicePluginV2><sessionId>1</sessionId><commitId>2</commitId>"
         "<managerId>3</managerId></np:uninstallMetadataSourceDevicePluginV2>",
         SOAP_OK, SOAP_OCCURS, nullptr},
        {"icon reply with both lists",
         "<np:getMetadataIconResponse><pluginNodeIdList><item>n1</item><item>n2</item></pluginNodeIdList>"
         "<pluginIdList><item>p1</item></pluginIdList></np:getMetadataIconResponse>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // Both lists are read even though they arrive in this order, and items keep their
             // order within each list, as n1 then n2 shows.
             const auto& response = As<mg::np__getMetadataIconResponse>(
                 r, SOAP_TYPE_XavoVorunManagementService_np__getMetadataIconResponse);
             EXPECT_EQ(response.pluginIdList.item, std::vector<std::string>{"p1"});
             EXPECT_EQ(response.pluginNodeIdList.item, (std::vector<std::string>{"n1", "n2"}));
         }},
        // The install reply of a metadata manager carries the first form of
        // the plug-in item, which has no eventSourceId.
        {"manager install reply with an eventSourceId",
         "<np:installMetadataSourceDevicePluginV2Response><installInfo pluginId=\"p\"><eventSourceId>5</eventSourceId>"
         "<isDefault>true</isDefault></installInfo></np:installMetadataSourceDevicePluginV2Response>",
         SOAP_OK, SOAP_TAG_MISMATCH,
         [](const Read& r) {
             // Reading lax skips the unknown eventSourceId child and still fills the rest:
             // pluginId from the attribute and isDefault from its element. Reading strict rejects
             // the same body with SOAP_TAG_MISMATCH.
             const auto& info = As<mg::np__installMetadataSourceDevicePluginV2Response>(
                                    r, SOAP_TYPE_XavoVorunManagementService_np__installMetadataSourceDevicePluginV2Response)
                                    .installInfo;
             EXPECT_EQ(info.pluginId, "p");
             EXPECT_TRUE(info.isDefault);
         }},
        {"test result reply, empty", "<np:getTestConnectMetadataSourceDeviceResultResponse/>", SOAP_OK, SOAP_OK,
         nullptr},
        {"test result reply with a child",
         "<np:getTestConnectMetadataSourceDeviceResultResponse><testId>3</testId>"
         "</np:getTestConnectMetadataSourceDeviceResultResponse>",
         SOAP_OK, SOAP_TAG_MISMATCH, nullptr},
        {"DB info reply with sizes past 32 bits",
         "<np:getMetadataDBInfoResponse><metadataDBInfo><location>D:\\meta</location><totalSize>8589934592"
         "</totalSize><freeSize>4294967296</freeSize></metadataDBInfo></np:getMetadataDBInfoResponse>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // Both sizes are past the 32-bit maximum of 4294967295. 8589934592 is 2^33 and
             // 4294967296 is 2^32, so they read back exactly only if the fields are 64-bit.
             const auto& info = As<mg::np__getMetadataDBInfoResponse>(
                                    r, SOAP_TYPE_XavoVorunManagementService_np__getMetadataDBInfoResponse)
                                    .metadataDBInfo;
             // The backslash in the location is plain text and comes back unchanged.
             EXPECT_EQ(info.location, "D:\\meta");
             EXPECT_EQ(info.totalSize, 8589934592ull);
             EXPECT_EQ(info.freeSize, 4294967296ull);
         }},
    };
    // Runs every case above against the management service, reading each body both lax and strict.
    xatest::ExpectBodyReads("management", cases);
}

// The plug-ins' documents go between their tags byte for byte, markup and
// character references as the agents hold them; a null member writes the
// element with nothing inside, which reads back as an empty text.
TEST(ManagementMetadataOps, LiteralXmlWrittenAsHeldAndReadBack)
{
    const struct {
        const char* name;
        // A null input models a request whose document pointer is null, which is different from an
        // empty document.
        const char* input;     // null: no document
        // No case here uses null: every written request reads back with a non-null document.
        const char* readBack;  // what the written request reads back as; null: null
    } cases[] = {
        {"null", nullptr, ""},
        {"empty", "", ""},
        {"document", "<dev xmlns=\"urn:plugin\" ip=\"10.0.0.1\"><port>80</port><name>a &amp; b &#x9;</name></dev>",
         "<dev xmlns=\"urn:plugin\" ip=\"10.0.0.1\"><port>80</port><name>a &amp; b &#x9;</name></dev>"},
        {"text and UTF-8", "caf\xc3\xa9 <b>1</b> tail", "caf\xc3\xa9 <b>1</b> tail"},
    };
    for (const auto& c : cases) {
        // Tags each failure with the case name, since all the cases share the same expectations.
        SCOPED_TRACE(c.name);
        auto context = xasoap::NewSoapContext();
        mg::np__setMetadataSourceDeviceUIParameter request;
        // Sets every member of the request to its default before the three ids and the document
        // are set.
        mg::soap_default_np__setMetadataSourceDeviceUIParameter(context.get(), &request);
        request.sessionId = 1;
        request.commitId = 2;
        request.serverId = 3;
        // The document is copied into a local string so the pointer put in the request stays valid
        // through the write. In the null case the string is empty, which is also the text expected
        // between the tags.
        std::string input = c.input ? c.input : "";
        // The request only points into input; input lives until the end of this iteration, after
        // the read-back.
        request.inputXMLString = c.input ? input.data() : nullptr;
        const std::string tag = "np:setMetadataSourceDeviceUIParameter";
        // The element is given as the object, its type id and the tag it is written under.
        const std::string written =
            Written({&request, SOAP_TYPE_XavoVorunManagementService_np__setMetadataSourceDeviceUIParameter, tag});
        // A null document and an empty one both write as "<inputXMLString></inputXMLString>". The
        // element is never left out, and the document text goes between the tags unescaped.
        EXPECT_EQ(Children(written, tag), "<sessionId>1</sessionId><commitId>2</commitId><serverId>3</serverId>"
                                          "<inputXMLString>"
                                              + input + "</inputXMLString>");

        // The written text is read back strictly, so a member the writer left out would fail here
        // with a non-OK code.
        const auto read = ReadBody(written, true);
        ASSERT_EQ(read->rc, SOAP_OK);
        const auto& back = As<mg::np__setMetadataSourceDeviceUIParameter>(
            *read, SOAP_TYPE_XavoVorunManagementService_np__setMetadataSourceDeviceUIParameter);
        // Because a null document was written as an empty element, it reads back as a non-null
        // empty string.
        ASSERT_NE(back.inputXMLString, nullptr);
        EXPECT_STREQ(back.inputXMLString, c.readBack);
    }
}

// The stubs the agents call take the request's members in order (a list by
// const reference: the stub copies it into the request, the caller's stays
// as it was) and fill a response record passed by address.
TEST(ManagementMetadataOps, CallStubsTakeTheRequestMembers)
{
    using Endpoint = const char*;
    // These checks run at compile time: a change to a stub's parameters breaks the build rather
    // than a run. After the context come two const char* strings, then an unsigned int and a
    // ULONG64, then any list, and last the response pointer.
    static_assert(std::is_same_v<decltype(&mg::soap_call_np__getSupportMetadataPluginInfo),
                                 int (*)(soap*, Endpoint, Endpoint, unsigned int, ULONG64,
                                         mg::np__getSupportMetadataPluginInfoResponse*)>);
    static_assert(std::is_same_v<decltype(&mg::soap_call_np__getSupportMetadataPluginInfoV2),
                                 int (*)(soap*, Endpoint, Endpoint, unsigned int, ULONG64,
                                         mg::np__getSupportMetadataPluginInfoV2Response*)>);
    // The string list is taken by const reference, so the stub cannot change the caller's list.
    static_assert(std::is_same_v<decltype(&mg::soap_call_np__getMetadataSourceNodeTag),
                                 int (*)(soap*, Endpoint, Endpoint, unsigned int, ULONG64, const mg::stringList&,
                                         mg::np__getMetadataSourceNodeTagResponse*)>);
    static_assert(std::is_same_v<decltype(&mg::soap_call_np__getMetadataDisplayOption),
                                 int (*)(soap*, Endpoint, Endpoint, unsigned int, ULONG64, const mg::stringList&,
                                         mg::np__getMetadataDisplayOptionResponse*)>);
    // This stub takes its id list as a BITS64_IDList rather than a string list, again by const
    // reference.
    static_assert(std::is_same_v<decltype(&mg::soap_call_np__getMetadataSourceNodeAdditionalParameter),
                                 int (*)(soap*, Endpoint, Endpoint, unsigned int, ULONG64, const mg::BITS64_IDList&,
                                         mg::np__getMetadataSourceNodeAdditionalParameterResponse*)>);
    // The request of a stub is the element its reader fills: the manager id
    // names the request of the display options, the server id the others.
    const auto read = ReadBody("<np:getMetadataDisplayOption><sessionId>1</sessionId><managerId>9</managerId>"
                               "<pluginNodeIdList><item>node</item></pluginNodeIdList></np:getMetadataDisplayOption>",
                               true);
    // The strict read must succeed, which also shows that managerId is the member this request
    // requires in that position.
    ASSERT_EQ(read->rc, SOAP_OK);
    const auto& request =
        As<mg::np__getMetadataDisplayOption>(*read, SOAP_TYPE_XavoVorunManagementService_np__getMetadataDisplayOption);
    // The ULONG64 passed to this stub ends up as managerId, and the list as pluginNodeIdList.
    EXPECT_EQ(request.managerId, 9u);
    EXPECT_EQ(request.pluginNodeIdList.item, std::vector<std::string>{"node"});
}

} // namespace
