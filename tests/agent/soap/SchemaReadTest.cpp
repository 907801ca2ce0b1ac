// Reading the management schema: classes by xsi:type with the defaults of
// what is left out, the widths of the number members, and bad input.
#include <gtest/gtest.h>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapNamespaces.h"
#include "tests/agent/soap/SchemaTestSupport.h"
#include "tests/agent/soap/SoapTestSupport.h"

namespace xatest {
// Called with a checker over the read fixture; the test below passes only when the checker holds
// no failure afterwards.
void CheckSchemaDerivedEntities(SchemaChecker& c);
} // namespace xatest

namespace {

namespace mg = XavoVorunManagementService;

// Wraps a body in a SOAP 1.1 envelope that has no header and declares the SOAP-ENV and xsi
// prefixes, so the xsi:type attributes in the bodies below resolve while their own tags stay
// unprefixed.
std::string Envelope(const std::string& body)
{
    std::string text = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                       " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>";
    text += body;
    text += "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return text;
}

TEST(SchemaRead, EveryEntityClassByXsiTypeWithDefaultsForWhatIsLeftOut)
{
    const auto body = xatest::ReadManagementBody(xatest::SoapFixture("schema-derived-entities.xml"));
    // A failed read would leave the checker reporting each element as not read, so the test stops
    // here instead.
    ASSERT_EQ(body.rc, SOAP_OK);
    xatest::SchemaChecker checker(body);
    xatest::CheckSchemaDerivedEntities(checker);
    // The failures are joined into one string so that a single expectation prints every member
    // that came out wrong.
    std::string failures;
    for (const auto& failure : checker.Failures())
        failures += failure + "\n";
    EXPECT_EQ(failures, "");
}

TEST(SchemaRead, NumberWidths)
{
    {
        // Each value is the largest its member takes: 18446744073709551615 is 2^64 - 1 for the
        // 64-bit ids, the Id attribute among them, and 4294967295 is 2^32 - 1 for eventSourceId.
        const auto body = xatest::ReadManagementBody(Envelope(
            "<Entity><parentId>18446744073709551615</parentId><id>18446744073709551615</id></Entity>"
            "<ItemForBitStream Id=\"18446744073709551615\"/>"
            "<SupportMetadataPluginItem-V2><eventSourceId>4294967295</eventSourceId></SupportMetadataPluginItem-V2>"));
        ASSERT_EQ(body.rc, SOAP_OK);
        // Elements come back in body order, which the indexes below rely on.
        ASSERT_EQ(body.elements.size(), 3u);
        const auto* entity = static_cast<const mg::Entity*>(body.elements[0].object);
        // parentId is held through a pointer, which is set because the element is present.
        ASSERT_TRUE(entity->parentId);
        EXPECT_EQ(*entity->parentId, 18446744073709551615ull);
        EXPECT_EQ(entity->id, 18446744073709551615ull);
        EXPECT_EQ(static_cast<const mg::ItemForBitStream*>(body.elements[1].object)->Id, 18446744073709551615ull);
        EXPECT_EQ(static_cast<const mg::SupportMetadataPluginItem_V2*>(body.elements[2].object)->eventSourceId,
                  4294967295u);
    }
    // Each width is probed one past its largest value, and where both are listed, at it.
    // monitorRatio passes at 255 and fails at 256, and the Table type passes at 65535 and fails at
    // 65536. Words where numbers belong fail the same way.
    const struct {
        const char* body;
        int rc;
    } cases[] = {
        {"<SupportMetadataPluginItem-V2><eventSourceId>4294967296</eventSourceId></SupportMetadataPluginItem-V2>",
         SOAP_TYPE},
        {"<Entity><id>18446744073709551616</id></Entity>", SOAP_TYPE},
        {"<EditLayoutItem><monitorRatio>256</monitorRatio></EditLayoutItem>", SOAP_TYPE},
        {"<EditLayoutItem><monitorRatio>255</monitorRatio></EditLayoutItem>", SOAP_OK},
        {"<Table><type>65536</type></Table>", SOAP_TYPE},
        {"<Table><type>65535</type></Table>", SOAP_OK},
        {"<ViewItem><row>ten</row></ViewItem>", SOAP_TYPE},
        {"<PTZ><p>left</p></PTZ>", SOAP_TYPE},
        {"<ItemForDefaultBitStream Type=\"65536\"/>", SOAP_TYPE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(xatest::ReadManagementBody(Envelope(c.body)).rc, c.rc);
    }
}

// A failed read leaves what it read so far to the context, which releases
// it; the sanitizer builds show a leak or a double release here.
TEST(SchemaRead, AFailedReadReleasesWhatItReadWithTheContext)
{
    // The first item, a group holding a Camera, is read in full before the second item's
    // non-numeric uiOrder fails the read, so objects already sit in the context when it fails.
    const auto body = xatest::ReadManagementBody(Envelope(
        "<EntityList><item xsi:type=\"GroupIPEntity\"><name>n</name><childList><item xsi:type=\"Camera\">"
        "<name>c</name></item></childList></item><item xsi:type=\"Camera\"><uiOrder>x</uiOrder></item></EntityList>"));
    EXPECT_EQ(body.rc, SOAP_TYPE);
    // ReadManagementBody returns before keeping the failed element, so nothing read so far is
    // reachable from the result.
    EXPECT_TRUE(body.elements.empty());
}

TEST(SchemaRead, AnXsiTypeOutsideTheFamilyGivesTheDeclaredClass)
{
    // ViewItem lies outside the family the list's items take, and NoSuchClass names no class at
    // all; both are still read as Entity, with the members Entity knows.
    const auto body = xatest::ReadManagementBody(Envelope(
        "<EntityList><item xsi:type=\"ViewItem\"><name>n</name><row>1</row></item>"
        "<item xsi:type=\"NoSuchClass\"><id>2</id></item></EntityList>"));
    ASSERT_EQ(body.rc, SOAP_OK);
    const auto* list = static_cast<const mg::EntityList*>(body.elements.at(0).object);
    ASSERT_EQ(list->item.size(), 2u);
    EXPECT_EQ(list->item[0]->soap_type(), SOAP_TYPE_XavoVorunManagementService_Entity);
    EXPECT_EQ(list->item[0]->name, "n");
    EXPECT_EQ(list->item[1]->soap_type(), SOAP_TYPE_XavoVorunManagementService_Entity);
    EXPECT_EQ(list->item[1]->id, 2u);
}

} // namespace
