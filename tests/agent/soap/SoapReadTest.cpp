// Replies read through a binding's element lookup (by xsi:type, else tag),
// with the independent elements after them: the reading rules the servers'
// replies rely on, and input that must be refused without harm.
#include <gtest/gtest.h>

#include <tuple>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapServices.h"
#include "platform/NativeThread.h"
#include "tests/agent/soap/SoapTestSupport.h"

namespace {

namespace mg = XavoVorunManagementService;
namespace rc = XavoVorunRecordingService;
namespace br = XavoVorunBasicRecordingService;

using ReadResult = xatest::BodyElementRead;

// Reads the text with the named service's binding; strict selects the strict reading mode, in
// which missing members fail.
std::unique_ptr<ReadResult> ReadText(const char* service, const std::string& text, bool strict = false)
{
    return xatest::ReadSoapText(service, text, strict);
}

std::unique_ptr<ReadResult> Read(const char* service, const char* fixture, bool strict = false)
{
    return ReadText(service, xatest::SoapFixture(fixture), strict);
}

TEST(SoapRead, RunsOfItemsSeparatedByOtherElementsLandInOneList)
{
    // The fixture's item elements come in runs with other elements between them, and all three
    // gather into one list.
    const auto read = Read("management", "items-merged.xml");
    ASSERT_EQ(read->rc, SOAP_OK);
    const auto* list = read->As<mg::FailConfigItemList>(SOAP_TYPE_XavoVorunManagementService_FailConfigItemList);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->item.size(), 3u);
    EXPECT_EQ(list->item[2].id, 3u);
    EXPECT_EQ(list->item[2].errorCode, 13u);
}

TEST(SoapRead, StringListTakesNilEmptyAndSeparatedItems)
{
    const auto read = Read("management", "stringlist.xml");
    ASSERT_EQ(read->rc, SOAP_OK);
    const auto* list = read->As<mg::stringList>(SOAP_TYPE_XavoVorunManagementService_stringList);
    ASSERT_TRUE(list);
    // A nil item and an empty item both read as empty strings among the filled ones, and each
    // keeps its place.
    EXPECT_EQ(list->item, (std::vector<std::string>{"a", "", "", "b"}));
}

TEST(SoapRead, NilItemKeepsItsDefaults)
{
    // A nil item keeps the empty name it is built with.
    const auto read = Read("basicrecording", "nil-items.xml");
    ASSERT_EQ(read->rc, SOAP_OK);
    const auto* list =
        read->As<br::NameValueStringPairList>(SOAP_TYPE_XavoVorunBasicRecordingService_NameValueStringPairList);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->item.size(), 2u);
    EXPECT_EQ(list->item[0].name, "");
    EXPECT_EQ(list->item[1].value, "v");
}

TEST(SoapRead, HrefItemsAreFilledFromIndependentElements)
{
    // Items given by href are filled from the independent elements that follow the body, which the
    // reader resolves after the main elements.
    const auto read = Read("recording", "href-items.xml");
    ASSERT_EQ(read->rc, SOAP_OK);
    const auto* list = read->As<rc::NameValueStringPairList>(SOAP_TYPE_XavoVorunRecordingService_NameValueStringPairList);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->item.size(), 3u);
    EXPECT_EQ(list->item[0].name, "n1");
    EXPECT_EQ(list->item[0].value, "v1");
    EXPECT_EQ(list->item[1].name, "n2");
    EXPECT_EQ(list->item[2].value, "v3");
}

TEST(SoapRead, StringsNilEmptyAndByReference)
{
    // A nil string and an empty one both read as empty, and a value given by reference is taken
    // from the element it points to.
    const auto read = Read("basicrecording", "string-forms.xml");
    ASSERT_EQ(read->rc, SOAP_OK);
    const auto* response = read->As<br::np__getServerDetailStatusResponse>(
        SOAP_TYPE_XavoVorunBasicRecordingService_np__getServerDetailStatusResponse);
    ASSERT_TRUE(response);
    ASSERT_EQ(response->statusList.item.size(), 2u);
    EXPECT_EQ(response->statusList.item[0].name, "");
    EXPECT_EQ(response->statusList.item[0].value, "from elsewhere");
    EXPECT_EQ(response->statusList.item[1].name, "");
    EXPECT_EQ(response->statusList.item[1].value, "");
}

TEST(SoapRead, ListEntriesTakeTheClassTheirXsiTypeNames)
{
    // Entries are held through base-class pointers; each static_cast below follows the soap_type
    // check that names its class.
    const auto read = Read("management", "derived-items.xml");
    ASSERT_EQ(read->rc, SOAP_OK);
    const auto* list =
        read->As<mg::SysConfigBasicSimpleItemList>(SOAP_TYPE_XavoVorunManagementService_SysConfigBasicSimpleItemList);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->item.size(), 3u);
    EXPECT_EQ(list->item[0]->soap_type(), SOAP_TYPE_XavoVorunManagementService_SysConfigBasicSimpleItem);
    EXPECT_EQ(list->item[0]->order, 10u);
    ASSERT_EQ(list->item[1]->soap_type(), SOAP_TYPE_XavoVorunManagementService_SysConfigReadBasicSimpleItem);
    const auto* readItem = static_cast<const mg::SysConfigReadBasicSimpleItem*>(list->item[1]);
    EXPECT_EQ(readItem->name, "read");
    EXPECT_EQ(readItem->accessType, 3u);
    EXPECT_EQ(readItem->defaultDataType, 4);
    ASSERT_EQ(list->item[2]->soap_type(), SOAP_TYPE_XavoVorunManagementService_SysConfigReadSwitchableSimpleItem);
    const auto* switchable = static_cast<const mg::SysConfigReadSwitchableSimpleItem*>(list->item[2]);
    EXPECT_EQ(switchable->id, 3u);
    EXPECT_TRUE(switchable->enable);
    EXPECT_EQ(switchable->name, "switch");
}

TEST(SoapRead, MembersInAnyOrderAndMissingOnesOnlyFailStrictReads)
{
    // The members come in another order than declared and still land in their fields.
    auto read = Read("basicrecording", "basic-status-reordered.xml");
    ASSERT_EQ(read->rc, SOAP_OK);
    const auto* response = read->As<br::np__getPresentServerBasicStatusResponse>(
        SOAP_TYPE_XavoVorunBasicRecordingService_np__getPresentServerBasicStatusResponse);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->storageModuleStatus, 2);
    EXPECT_EQ(response->cpuFanSpeed, 10);
    ASSERT_EQ(response->volumeCapacityList.item.size(), 1u);
    EXPECT_EQ(response->volumeCapacityList.item[0].index, 9);

    // A missing capacity list reads in the default mode; only the strict mode refuses it, with
    // SOAP_OCCURS.
    EXPECT_EQ(Read("basicrecording", "basic-status-no-capacities.xml")->rc, SOAP_OK);
    EXPECT_EQ(Read("basicrecording", "basic-status-no-capacities.xml", true)->rc, SOAP_OCCURS);
}

TEST(SoapRead, BadInputIsRefused)
{
    // Text where a number belongs, a fan speed beyond its width, and a value of a string type each
    // give SOAP_TYPE. An href to no id gives SOAP_MISSING_ID, and hrefs that form a cycle give
    // SOAP_HREF.
    const struct {
        const char* fixture;
        int rc;
    } cases[] = {
        {"basic-status-text-number.xml", SOAP_TYPE},
        {"basic-status-fan-overflow.xml", SOAP_TYPE},
        {"basic-status-string-type.xml", SOAP_TYPE},
        {"dangling-href.xml", SOAP_MISSING_ID},
        {"cyclic-href.xml", SOAP_HREF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        EXPECT_EQ(Read("basicrecording", c.fixture)->rc, c.rc);
    }
}

TEST(SoapRead, DoctypeEntitiesAreNotExpanded)
{
    const auto read = Read("management", "doctype.xml");
    ASSERT_EQ(read->rc, SOAP_OK);
    const auto* list = read->As<mg::stringList>(SOAP_TYPE_XavoVorunManagementService_stringList);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->item.size(), 1u);
    // The item must not hold EXPANDED, the text whose presence would show that the entity was
    // expanded.
    EXPECT_EQ(list->item[0].find("EXPANDED"), std::string::npos) << list->item[0];
}

// Caps on size, string length, depth and list length, and bounded waits: to
// connect, to send, for reply data (15 s each) and for the whole exchange
// (their sum), so that a server that never answers cannot hold a call.
TEST(SoapLimits, EveryContextCarriesTheCaps)
{
    // A context from soap_new with the limits applied by hand and one from NewSoapContext must
    // carry the same caps.
    soap* plain = soap_new();
    xasoap::ApplySoapLimits(plain);
    for (soap* context : {plain, xasoap::NewSoapContext().release()}) {
        // The caps are 64 MiB for a reply and for one string, 500 levels of nesting, and 100000
        // items per list.
        EXPECT_EQ(context->recv_maxlength, 64ull * 1024 * 1024);
        EXPECT_EQ(context->maxlength, 64l * 1024 * 1024);
        EXPECT_EQ(context->maxlevel, 500u);
        EXPECT_EQ(context->maxoccurs, 100000u);
        EXPECT_TRUE(context->imode & SOAP_C_UTFSTRING);
        EXPECT_TRUE(context->omode & SOAP_C_UTFSTRING);
        // The default waits are 15 s each, and the whole exchange gets their sum, 45 s.
        EXPECT_EQ(std::make_tuple(context->connect_timeout, context->send_timeout, context->recv_timeout,
                                  context->transfer_timeout),
                  std::make_tuple(15, 15, 15, 45));
        // ApplySoapTimeouts(context, {1, 2, 3}) sets connect to 1, receive to 2 and send to 3, and
        // the exchange limit to their sum, 6.
        xasoap::ApplySoapTimeouts(context, {1, 2, 3});
        EXPECT_EQ(std::make_tuple(context->connect_timeout, context->send_timeout, context->recv_timeout,
                                  context->transfer_timeout),
                  std::make_tuple(1, 3, 2, 6));
        // Both contexts, the one released from NewSoapContext's owner included, are freed through
        // the same deleter.
        xasoap::SoapContextDeleter()(context);
    }
}

// Strings are UTF-8 both ways: bytes above 0x7F pass unchanged.
TEST(SoapLimits, Utf8TextPassesUnchanged)
{
    mg::stringList list;
    // Multi-byte UTF-8 sequences, to be written and read back byte for byte.
    list.item = {"Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac"};
    const std::string text = xatest::WriteToText([&](soap* s) { return soap_write_stringList(s, &list); });
    // The bytes must appear unchanged in the written XML rather than as character references.
    EXPECT_NE(text.find(list.item[0]), std::string::npos) << text;
    mg::stringList back;
    ASSERT_EQ(xatest::ReadFromText(text, [&](soap* s) { return soap_read_stringList(s, &back); }), SOAP_OK);
    EXPECT_EQ(back.item, list.item);
}

TEST(SoapLimits, ListsLongerThanTheCapAreRefused)
{
    // gSOAP checks the count before it appends, so the list that fails holds
    // two items more than the cap.
    std::string items;
    // kSoapMaxOccurs + 2 items, the smallest count that the note above says fails.
    for (size_t i = 0; i < xasoap::kSoapMaxOccurs + 2; ++i)
        items += "<item>x</item>";
    std::string text = xatest::SoapFixture("stringlist.xml");
    // The fixture's stringList content is replaced by the generated items.
    const auto start = text.find("<stringList>") + std::string("<stringList>").size();
    text.replace(start, text.find("</stringList>") - start, items);
    EXPECT_EQ(ReadText("management", text)->rc, SOAP_OCCURS);
}

// A status tree nested far deeper than any server keeps is cut at the depth
// cap on an ordinary 1 MiB agent thread, rather than overflowing its stack.
TEST(SoapRead, DeepTreeStopsAtTheDepthCap)
{
    // Each level opens two elements, so the tree nests about 40000 deep, far past the depth cap of
    // 500.
    constexpr int kLevels = 20000;
    std::string text = xatest::SoapFixture("other-body.xml");
    // The device tree replaces the whole body content, from the response's start tag up to the
    // Body's end tag.
    const auto start = text.find("<np:getServerDetailStatusResponse>");
    const auto end = text.find("</SOAP-ENV:Body>");
    std::string tree = "<np:getDeviceStatusResponse><unitDeviceList><item><id>1</id>";
    for (int i = 0; i < kLevels; ++i)
        tree += "<childDeviceList><item>";
    for (int i = 0; i < kLevels; ++i)
        tree += "</item></childDeviceList>";
    tree += "</item></unitDeviceList></np:getDeviceStatusResponse>";
    text.replace(start, end - start, tree);

    int rc = -1;
    // The read runs on a thread with the smallest stack, so an unbounded recursion would overflow
    // it instead of passing.
    auto thread = platform::NativeThread::Start(
        [&] {
            rc = ReadText("basicrecording", text)->rc;
            return 0u;
        },
        platform::kMinThreadStack, "soap-deep");
    ASSERT_TRUE(thread);
    // rc is read only after the thread has ended, which must happen within 60 s.
    ASSERT_TRUE(thread->WaitEnded(60000));
    EXPECT_EQ(rc, SOAP_LEVEL);
}

} // namespace
