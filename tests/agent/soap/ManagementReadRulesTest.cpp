// How the management binding reads a reply: members in any order, repeats
// and strangers, defaults, references before and after their target,
// pointers and lists of them, booleans, the element lookup, and what it
// refuses. Each body is read lax (as the agents read) and strict.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapNamespaces.h"
#include "agent/soap/SoapServices.h"
#include "tests/agent/soap/SchemaTestSupport.h"
#include "tests/agent/soap/SoapTestSupport.h"

namespace {

namespace mg = XavoVorunManagementService;

// Token pasting builds the binding's type constant. MG_TYPE(Entity) becomes
// SOAP_TYPE_XavoVorunManagementService_Entity.
#define MG_TYPE(T) SOAP_TYPE_XavoVorunManagementService_##T

// All five Entity members come before `inside`, so anything strict mode refuses is caused by the
// added text alone.
std::string EntityWith(const std::string& inside)
{
    return "<Entity><id>1</id><name>n</name><enable>false</enable><info/><uiOrder>0</uiOrder>" + inside + "</Entity>";
}

using xatest::As;
using Read = xatest::BodyElementRead;

// Reads `text` up to the first element of its body.
int OpenBody(soap* context, std::istream& text)
{
    // The context reads from `text` from here on, so the stream must outlive every read on the
    // context.
    context->is = &text;
    // The calls must run in this order: receive, envelope, header, body. `||` stops at the first
    // failure, and context->error then holds its code. On success the parser stands before the
    // first body element.
    if (soap_begin_recv(context) || soap_envelope_begin_in(context) || soap_recv_header(context)
        || soap_body_begin_in(context))
        return context->error;
    return SOAP_OK;
}

TEST(ManagementReadRules, MembersRepeatsStrangersAndDefaults)
{
    // Each case gives a name, a body, the rc for lax, the rc for strict, and an optional check on
    // the first element read.
    xatest::ExpectBodyReads("management", {
        {"members in reverse order",
         "<Entity><uiOrder>5</uiOrder><info>i</info><enable>true</enable><name>n</name><id>7</id>"
         "<parentId>3</parentId></Entity>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // Every member reads correctly in reverse order, even in strict mode, so member order
             // is not checked. parentId is a pointer, set only because the element is present.
             const auto& entity = As<mg::Entity>(r, MG_TYPE(Entity));
             EXPECT_EQ(entity.uiOrder, 5u);
             EXPECT_EQ(entity.info, "i");
             EXPECT_TRUE(entity.enable);
             EXPECT_EQ(entity.name, "n");
             EXPECT_EQ(entity.id, 7u);
             ASSERT_TRUE(entity.parentId);
             EXPECT_EQ(*entity.parentId, 3u);
         }},
        {"a member twice keeps the first", EntityWith("<name>second</name>"), SOAP_OK, SOAP_TAG_MISMATCH,
         [](const Read& r) { EXPECT_EQ(As<mg::Entity>(r, MG_TYPE(Entity)).name, "n"); }},
        {"an unexpected element with children is skipped whole",
         "<Entity><id>1</id><x a=\"1\"><name>inner</name><y>t</y><z/></x><name>outer</name></Entity>", SOAP_OK,
         SOAP_TAG_MISMATCH,
         [](const Read& r) {
             // The whole <x> subtree is skipped, nested <name> included, so only the outer name
             // fills the member.
             const auto& entity = As<mg::Entity>(r, MG_TYPE(Entity));
             EXPECT_EQ(entity.name, "outer");
             EXPECT_EQ(entity.id, 1u);
         }},
        {"an empty element gives the defaults", "<Entity/>", SOAP_OK, SOAP_OCCURS,
         [](const Read& r) {
             // An empty Entity leaves the pointer null and the values at their defaults. Strict
             // mode refuses it for its missing required members.
             const auto& entity = As<mg::Entity>(r, MG_TYPE(Entity));
             EXPECT_FALSE(entity.parentId);
             EXPECT_EQ(entity.id, 0u);
             EXPECT_EQ(entity.name, "");
         }},
        {"a required member left out", "<Entity><name>n</name><enable>1</enable><info/><uiOrder>0</uiOrder></Entity>",
         SOAP_OK, SOAP_OCCURS, nullptr},
        {"an attribute number", "<AddressBookItem Id=\"12\"><name>a</name><email/><phone/></AddressBookItem>", SOAP_OK,
         SOAP_OK,
         [](const Read& r) {
             // The Id attribute is parsed as a number. Text that is not a number fails with
             // SOAP_TYPE in both modes, and a missing Id reads as 0 even in strict.
             EXPECT_EQ(As<mg::AddressBookItem>(r, MG_TYPE(AddressBookItem)).Id, 12u);
         }},
        {"an attribute that is no number", "<AddressBookItem Id=\"x\"><name>a</name><email/><phone/></AddressBookItem>",
         SOAP_TYPE, SOAP_TYPE, nullptr},
        {"an attribute left out", "<AddressBookItem><name>a</name><email/><phone/></AddressBookItem>", SOAP_OK, SOAP_OK,
         [](const Read& r) {
             EXPECT_EQ(As<mg::AddressBookItem>(r, MG_TYPE(AddressBookItem)).Id, 0u);
         }},
        {"two runs of items in one list",
         "<AddressBook><item Id=\"1\"/><item Id=\"2\"/><other/><item Id=\"3\"/></AddressBook>", SOAP_OK, SOAP_OCCURS,
         [](const Read& r) {
             // Items on both sides of the stranger go into the same vector, in document order.
             const auto& book = As<mg::AddressBook>(r, MG_TYPE(AddressBook));
             ASSERT_EQ(book.item.size(), 3u);
             EXPECT_EQ(book.item[2].Id, 3u);
         }},
        {"a fixed float array of three items",
         "<TransformedStreamSrc><transMatrix><item>1.5</item><item>2</item><item>3</item></transMatrix>"
         "</TransformedStreamSrc>",
         SOAP_OK, SOAP_OCCURS,
         [](const Read& r) {
             // Three items fill slots 0 to 2, and the remaining 13 of the 16 slots stay 0.
             const auto& source = As<mg::TransformedStreamSrc>(r, MG_TYPE(TransformedStreamSrc));
             EXPECT_EQ(source.transMatrix[0], 1.5f);
             EXPECT_EQ(source.transMatrix[2], 3.0f);
             for (int i = 3; i < 16; ++i)
                 EXPECT_EQ(source.transMatrix[i], 0.0f) << i;
         }},
        {"a fixed float array with a position",
         "<TransformedStreamSrc><transMatrix SOAP-ENC:arrayType=\"xsd:float[16]\"><item SOAP-ENC:position=\"[5]\">6"
         "</item><item>7</item></transMatrix></TransformedStreamSrc>",
         SOAP_OK, SOAP_OCCURS,
         [](const Read& r) {
             // The position attribute sends the first item to slot 5. The next item, with no
             // position, follows at slot 6, and slot 0 is untouched.
             const auto& source = As<mg::TransformedStreamSrc>(r, MG_TYPE(TransformedStreamSrc));
             EXPECT_EQ(source.transMatrix[0], 0.0f);
             EXPECT_EQ(source.transMatrix[5], 6.0f);
             EXPECT_EQ(source.transMatrix[6], 7.0f);
         }},
        // gSOAP drops what does not fit a fixed array.
        {"a fixed float array with too many items",
         "<TransformedStreamSrc><homoMatrix><item>1</item><item>2</item><item>3</item><item>4</item><item>5</item>"
         "<item>6</item><item>7</item><item>8</item><item>9</item><item>10</item></homoMatrix></TransformedStreamSrc>",
         SOAP_OK, SOAP_END_TAG,
         [](const Read& r) {
             // The ninth item lands in slot 8. Strict mode fails on the extra items with
             // SOAP_END_TAG.
             const auto& source = As<mg::TransformedStreamSrc>(r, MG_TYPE(TransformedStreamSrc));
             EXPECT_EQ(source.homoMatrix[8], 9.0f);
         }},
    });
}

// The class reader given no object makes the class the xsi:type names and
// reads all its members; given the caller's object of the base class, it
// reads the base's members and skips the others.
TEST(ManagementReadRules, ClassReaderWithAndWithoutTheCallersObject)
{
    // The tag says Entity and the xsi:type says Camera. audioAllocateSourceId belongs only to the
    // derived class.
    const std::string element = "<Entity xsi:type=\"Camera\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                                "<id>4</id><name>c</name><audioAllocateSourceId>9</audioAllocateSourceId></Entity>";
    EXPECT_EQ(xatest::ReadFromText(element,
                                   [](soap* context) {
                                       if (soap_begin_recv(context))
                                           return context->error;
                                       // With no object given, the reader allocates an object of
                                       // the class the xsi:type names, a Camera, in the context.
                                       mg::Entity* entity = mg::soap_get_Entity(context, nullptr, "Entity", nullptr);
                                       EXPECT_TRUE(entity);
                                       if (!entity)
                                           return context->error;
                                       EXPECT_EQ(entity->soap_type(), MG_TYPE(Camera));
                                       EXPECT_EQ(entity->id, 4u);
                                       // The cast is sound only because the soap_type check above
                                       // showed the object really is a Camera.
                                       EXPECT_EQ(static_cast<mg::Camera*>(entity)->audioAllocateSourceId, 9u);
                                       return SOAP_OK;
                                   }),
              SOAP_OK);
    EXPECT_EQ(xatest::ReadFromText(element,
                                   [](soap* context) {
                                       if (soap_begin_recv(context))
                                           return context->error;
                                       // uiOrder is preset and absent from the XML. It still reads
                                       // 8 afterwards, so the reader keeps caller values for
                                       // members it does not see.
                                       mg::Entity entity;
                                       entity.uiOrder = 8;
                                       if (!mg::soap_get_Entity(context, &entity, "Entity", nullptr))
                                           return context->error;
                                       // The caller's object stays an Entity. The Camera-only
                                       // member is skipped as a stranger, since this context is
                                       // not strict.
                                       EXPECT_EQ(entity.soap_type(), MG_TYPE(Entity));
                                       EXPECT_EQ(entity.id, 4u);
                                       EXPECT_EQ(entity.name, "c");
                                       EXPECT_EQ(entity.uiOrder, 8u);
                                       return SOAP_OK;
                                   }),
              SOAP_OK);
}

TEST(ManagementReadRules, Booleans)
{
    const struct {
        const char* element;
        int rc;
        bool value;
    } cases[] = {
        {"<enable>true</enable>", SOAP_OK, true},
        {"<enable>1</enable>", SOAP_OK, true},
        {"<enable>01</enable>", SOAP_OK, true},
        {"<enable>+1</enable>", SOAP_OK, true},
        {"<enable>false</enable>", SOAP_OK, false},
        {"<enable>0</enable>", SOAP_OK, false},
        {"<enable xsi:type=\"xsd:boolean\">true</enable>", SOAP_OK, true},
        {"<enable>TRUE</enable>", SOAP_TYPE, false},
        {"<enable>True</enable>", SOAP_TYPE, false},
        {"<enable>yes</enable>", SOAP_TYPE, false},
        {"<enable>2</enable>", SOAP_TYPE, false},
        {"<enable>-1</enable>", SOAP_TYPE, false},
        {"<enable xsi:type=\"xsd:int\">1</enable>", SOAP_TYPE, false},
        // gSOAP refuses an empty boolean in either form.
        {"<enable/>", SOAP_EMPTY, false},
        {"<enable></enable>", SOAP_EMPTY, false},
    };
    std::vector<xatest::BodyReadCase> reads;
    // Each value sits in an otherwise complete Entity, so lax and strict agree and only the
    // boolean decides the rc. Accepted spellings are true, false and 1 or 0 with a leading zero or
    // '+'; other case variants, words, 2, -1 and an xsd:int type are refused.
    for (const auto& c : cases)
        reads.push_back({c.element, "<Entity><id>1</id><name>n</name>" + std::string(c.element) + "<info/><uiOrder>0</uiOrder></Entity>",
                         c.rc, c.rc, [value = c.value](const Read& r) {
                             // The check is compared only for cases whose read succeeds, so it
                             // sees just the accepted spellings.
                             EXPECT_EQ(As<mg::Entity>(r, MG_TYPE(Entity)).enable, value);
                         }});
    xatest::ExpectBodyReads("management", reads);
}

TEST(ManagementReadRules, PointersAndListsOfPointers)
{
    // xsi:nil leaves the pointer null. Strict mode refuses the case for its missing members.
    xatest::ExpectBodyReads("management", {
        {"a nil member is null", "<Entity><parentId xsi:nil=\"true\"></parentId><id>1</id></Entity>", SOAP_OK,
         SOAP_OCCURS, [](const Read& r) { EXPECT_FALSE(As<mg::Entity>(r, MG_TYPE(Entity)).parentId); }},
        {"a pointer to an element later in the body",
         "<EventActionPairItem><actionTypeId>1</actionTypeId><sourceDeviceId>2</sourceDeviceId><eventId>3</eventId>"
         "<closeActionType>0</closeActionType><closeActionTime>0</closeActionTime><actionParameter href=\"#p\"/>"
         "</EventActionPairItem><parameter id=\"p\" xsi:type=\"EmailActionParameter\" typeId=\"6\"><emailIdList>"
         "<id>4</id></emailIdList></parameter>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The href points to an element after the body element. After resolution the pointer
             // holds an object of the type named by that element's xsi:type.
             const auto& pair = As<mg::EventActionPairItem>(r, MG_TYPE(EventActionPairItem));
             ASSERT_TRUE(pair.actionParameter);
             EXPECT_EQ(pair.actionParameter->soap_type(), MG_TYPE(EmailActionParameter));
             EXPECT_EQ(pair.actionParameter->typeId, 6u);
             const auto* email = static_cast<const mg::EmailActionParameter*>(pair.actionParameter);
             EXPECT_EQ(email->emailIdList.id, std::vector<unsigned int>{4});
         }},
        {"a pointer to a derived object read earlier",
         "<EventActionPairList><item><actionTypeId>1</actionTypeId><sourceDeviceId>2</sourceDeviceId><eventId>3"
         "</eventId><closeActionType>0</closeActionType><closeActionTime>0</closeActionTime><actionParameter id=\"p\""
         " xsi:type=\"EmailActionParameter\" typeId=\"6\"><emailIdList/></actionParameter></item><item><actionTypeId>2"
         "</actionTypeId><sourceDeviceId>2</sourceDeviceId><eventId>3</eventId><closeActionType>0</closeActionType>"
         "<closeActionTime>0</closeActionTime><actionParameter href=\"#p\"/></item></EventActionPairList>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The second item's href names the first item's parameter, so both slots hold the
             // same object rather than two copies.
             const auto& list = As<mg::EventActionPairList>(r, MG_TYPE(EventActionPairList));
             ASSERT_EQ(list.item.size(), 2u);
             ASSERT_TRUE(list.item[0].actionParameter);
             EXPECT_EQ(list.item[0].actionParameter->soap_type(), MG_TYPE(EmailActionParameter));
             EXPECT_EQ(list.item[1].actionParameter, list.item[0].actionParameter);
         }},
        {"a layout pointer to a view",
         "<View id=\"v\"><index>1</index><viewId>2</viewId><name/><selected>0</selected><viewItemList/></View>"
         "<ViewLayoutList><item href=\"#v\"/></ViewLayoutList>",
         SOAP_HREF, SOAP_HREF, nullptr},
        {"list items of derived classes",
         "<ViewItemList><item xsi:type=\"SingleStreamViewItem\"><row>2</row></item><item xsi:nil=\"true\"/>"
         "<item xsi:type=\"np:PanoViewItem\"/><item xsi:type=\"Camera\"/><item/></ViewItemList>",
         SOAP_OK, SOAP_OCCURS,
         [](const Read& r) {
             // A nil item stays a null slot. The np prefix resolves on a type name. Camera is not
             // a view item, so that item and the untyped one fall back to the base ViewItem.
             const auto& list = As<mg::ViewItemList>(r, MG_TYPE(ViewItemList));
             ASSERT_EQ(list.item.size(), 5u);
             EXPECT_EQ(list.item[0]->soap_type(), MG_TYPE(SingleStreamViewItem));
             EXPECT_EQ(list.item[0]->row, 2);
             // currentQuadCellIndex is not in the XML; the 1 comes from the derived class's
             // default.
             EXPECT_EQ(static_cast<const mg::SingleStreamViewItem*>(list.item[0])->currentQuadCellIndex, 1u);
             EXPECT_FALSE(list.item[1]);
             EXPECT_EQ(list.item[2]->soap_type(), MG_TYPE(PanoViewItem));
             EXPECT_EQ(list.item[3]->soap_type(), MG_TYPE(ViewItem));
             EXPECT_EQ(list.item[4]->soap_type(), MG_TYPE(ViewItem));
         }},
        // A struct has no derived types: gSOAP reads its items whatever
        // xsi:type they carry.
        {"struct items under any xsi:type",
         "<DeviceListForBitStream><item Id=\"1\" xsi:type=\"Camera\"/><item Id=\"2\" xsi:type=\"np:ItemForBitStream\"/>"
         "</DeviceListForBitStream>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // Both items are read as list items even though their xsi:types name other classes.
             const auto& list = As<mg::DeviceListForBitStream>(r, MG_TYPE(DeviceListForBitStream));
             ASSERT_EQ(list.item.size(), 2u);
             EXPECT_EQ(list.item[0]->Id, 1u);
             EXPECT_EQ(list.item[1]->Id, 2u);
         }},
        {"table items of a response under other xsi:types",
         "<np:getAccessRightBitStreamTableResponse><table xsi:type=\"np:Table\"><type>1</type><bitCodes><bit>3</bit>"
         "</bitCodes><defaultBits>a</defaultBits></table><table xsi:type=\"View\"><type>2</type><bitCodes/>"
         "<defaultBits/></table></np:getAccessRightBitStreamTableResponse>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The View xsi:type on the second table is ignored, and it still reads as a table.
             const auto& response = As<mg::np__getAccessRightBitStreamTableResponse>(
                 r, MG_TYPE(np__getAccessRightBitStreamTableResponse));
             ASSERT_EQ(response.table.size(), 2u);
             EXPECT_EQ(response.table[0]->bitCodes.bit, std::vector<unsigned int>{3});
             EXPECT_EQ(response.table[1]->type, 2u);
         }},
        // gSOAP binds a list item to an object of a derived class.
        {"list items referring to derived objects before and after them",
         "<EntityList><item id=\"a\" xsi:type=\"Camera\"><id>1</id><audioAllocateSourceId>7</audioAllocateSourceId>"
         "</item><item href=\"#a\"/><item href=\"#c\"/><item><id>2</id></item></EntityList>"
         "<x id=\"c\" xsi:type=\"Camera\"><id>3</id></x>",
         SOAP_OK, SOAP_OCCURS,
         [](const Read& r) {
             // Items 0 and 1 share one Camera object. Item 2 binds to a Camera that appears only
             // after the list, read by its xsi:type whatever its tag. Item 3 is a plain Entity.
             const auto& list = As<mg::EntityList>(r, MG_TYPE(EntityList));
             ASSERT_EQ(list.item.size(), 4u);
             ASSERT_TRUE(list.item[0]);
             EXPECT_EQ(static_cast<const mg::Camera*>(list.item[0])->audioAllocateSourceId, 7u);
             EXPECT_EQ(list.item[1], list.item[0]);
             ASSERT_TRUE(list.item[2]);
             EXPECT_EQ(list.item[2]->soap_type(), MG_TYPE(Camera));
             EXPECT_EQ(list.item[2]->id, 3u);
             EXPECT_EQ(list.item[3]->id, 2u);
         }},
    });
}

// References into list slots, resolved when the whole message is read: a
// pointer slot gets the object, a value slot (string, plain record, struct
// with strings) a copy of it.
TEST(ManagementReadRules, ReferencesIntoListSlots)
{
    xatest::ExpectBodyReads("management", {
        {"pointers", "<EntityList><item href=\"#e\"/><item href=\"#e\"/></EntityList><Entity id=\"e\"><id>5</id></Entity>",
         SOAP_OK, SOAP_OCCURS,
         [](const Read& r) {
             // Two references to one later Entity give the same pointer in both slots.
             const auto& list = As<mg::EntityList>(r, MG_TYPE(EntityList));
             ASSERT_EQ(list.item.size(), 2u);
             ASSERT_TRUE(list.item[0]);
             EXPECT_EQ(list.item[0]->id, 5u);
             EXPECT_EQ(list.item[1], list.item[0]);
         }},
        {"strings",
         "<PeriodList><item>a</item><item href=\"#s\"/><item>c</item></PeriodList><s id=\"s\" xsi:type=\"xsd:string\">"
         "late</s>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The later string is copied into slot 1 once the message is read, and the items
             // around it keep their places.
             const auto& list = As<mg::PeriodList>(r, MG_TYPE(PeriodList));
             ASSERT_EQ(list.item.size(), 3u);
             EXPECT_EQ(list.item[1], "late");
             EXPECT_EQ(list.item[2], "c");
         }},
        {"plain records",
         "<DeviceIDList><id server=\"1\" device=\"1\"/><id href=\"#d\"/><id server=\"3\" device=\"3\"/></DeviceIDList>"
         "<DeviceIDItem id=\"d\" server=\"2\" device=\"7\"/>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The referenced record's attributes are copied into slot 1, server 2 and device 7.
             const auto& list = As<mg::DeviceIDList>(r, MG_TYPE(DeviceIDList));
             ASSERT_EQ(list.id.size(), 3u);
             EXPECT_EQ(list.id[1].server, 2u);
             EXPECT_EQ(list.id[1].device, 7u);
             EXPECT_EQ(list.id[2].device, 3u);
         }},
        {"structs",
         "<AddressBook><item href=\"#a\"/><item Id=\"2\"><name>b</name><email/><phone/></item></AddressBook>"
         "<AddressBookItem id=\"a\" Id=\"1\"><name>late</name><email>e</email><phone/></AddressBookItem>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // Slot 0 becomes a full copy of the later struct, name included.
             const auto& book = As<mg::AddressBook>(r, MG_TYPE(AddressBook));
             ASSERT_EQ(book.item.size(), 2u);
             EXPECT_EQ(book.item[0].Id, 1u);
             EXPECT_EQ(book.item[0].name, "late");
             EXPECT_EQ(book.item[1].name, "b");
         }},
        {"a reference to an id of another type",
         "<DeviceIDItem id=\"a\" server=\"1\" device=\"2\"/><AddressBook><item href=\"#a\"/></AddressBook>", SOAP_HREF,
         SOAP_HREF, nullptr},
        // An element whose id an earlier reference named is read as what the
        // reference wants, whatever its tag.
        {"a reference names the type of a later element",
         "<AddressBook><item href=\"#a\"/></AddressBook><DeviceIDItem id=\"a\" Id=\"4\"><name>n</name><email/>"
         "<phone/></DeviceIDItem>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The DeviceIDItem tag is read as the AddressBookItem the reference asked for, so its
             // Id 4 and children fill the slot.
             const auto& book = As<mg::AddressBook>(r, MG_TYPE(AddressBook));
             ASSERT_EQ(book.item.size(), 1u);
             EXPECT_EQ(book.item[0].Id, 4u);
         }},
        {"a duplicate id",
         "<AddressBookItem id=\"e\"><name/><email/><phone/></AddressBookItem>"
         "<AddressBookItem id=\"e\"><name/><email/><phone/></AddressBookItem>",
         SOAP_DUPLICATE_ID, SOAP_DUPLICATE_ID, nullptr},
        {"a dangling reference", "<EntityList><item href=\"#nowhere\"/></EntityList>", SOAP_MISSING_ID,
         SOAP_MISSING_ID, nullptr},
    });
}

// A pointer inside an item of a list of values that refers forward, with
// more items after it: the item moves when the list grows, and the pointer
// must still be bound where the item ends up.
TEST(ManagementReadRules, ForwardPointersInsideListItemsThatMove)
{
    // Each builder makes one list item numbered `n`, with its reference member, if any, in the
    // second argument.
    const auto pair = [](int n, const std::string& parameter) {
        return "<item><actionTypeId>" + std::to_string(n) + "</actionTypeId><sourceDeviceId>0</sourceDeviceId><eventId>0"
               "</eventId><closeActionType>0</closeActionType><closeActionTime>0</closeActionTime>"
               + parameter + "</item>";
    };
    const auto volume = [](int n, const std::string& owner) {
        return "<item Id=\"" + std::to_string(n)
               + "\"><name>v</name><currentAttachedServiceType>0</currentAttachedServiceType><size>0</size>"
                 "<usedSize>0</usedSize><status>" + owner + "</status></item>";
    };
    const auto type = [](int n, const std::string& children) {
        return "<item type=\"" + std::to_string(n) + "\"><eventActionList/>" + children + "</item>";
    };
    // Only item 0 of each list holds a forward reference, and 39 more items follow it. The vector
    // therefore grows after item 0 is read, and the bound address must follow the item.
    std::string pairs = pair(0, "<actionParameter href=\"#p\"/>");
    std::string volumes = volume(0, "<owner href=\"#o\"/>");
    std::string types = type(0, "<childList href=\"#t\"/>");
    for (int n = 1; n < 40; ++n) {
        pairs += pair(n, "");
        volumes += volume(n, "");
        types += type(n, "");
    }
    // The three lists come first and the three targets, parameter, owner and nested type list,
    // come last.
    const auto body = xatest::ReadManagementBody(xatest::SoapEnvelope(
        "<EventActionPairList>" + pairs + "</EventActionPairList><VolumeList>" + volumes + "</VolumeList><DeviceTypeList>"
        + types + "</DeviceTypeList><EmailActionParameter id=\"p\" typeId=\"9\"><emailIdList/></EmailActionParameter>"
        + "<VolumeOwner id=\"o\"><managementServerId>5</managementServerId><managementServerName>m"
          "</managementServerName><version/></VolumeOwner><DeviceTypeList id=\"t\"><item type=\"77\">"
          "<eventActionList/></item></DeviceTypeList>"));
    ASSERT_EQ(body.rc, SOAP_OK);
    // Six elements: the three lists followed by their three targets.
    ASSERT_EQ(body.elements.size(), 6u);
    const auto& pairList = *static_cast<const mg::EventActionPairList*>(body.elements[0].object);
    ASSERT_EQ(pairList.item.size(), 40u);
    // Item 0's pointer is the very object read as the fourth element, not a copy.
    EXPECT_EQ(pairList.item[0].actionParameter, body.elements[3].object);
    EXPECT_EQ(pairList.item[39].actionTypeId, 39u);
    EXPECT_FALSE(pairList.item[1].actionParameter);
    const auto& volumeList = *static_cast<const mg::VolumeList*>(body.elements[1].object);
    ASSERT_EQ(volumeList.item.size(), 40u);
    ASSERT_TRUE(volumeList.item[0].status.owner);
    EXPECT_EQ(volumeList.item[0].status.owner->managementServerId, 5u);
    EXPECT_FALSE(volumeList.item[39].status.owner);
    const auto& typeList = *static_cast<const mg::DeviceTypeList*>(body.elements[2].object);
    ASSERT_EQ(typeList.item.size(), 40u);
    ASSERT_TRUE(typeList.item[0].childList);
    // The nested list's first item comes from the late DeviceTypeList, type 77.
    EXPECT_EQ(typeList.item[0].childList->item.at(0).type, 77u);
    EXPECT_EQ(typeList.item[39].type, 39u);
}

TEST(ManagementReadRules, ElementLookup)
{
    // Each case reads the first body element; any elements after it are read as independent
    // elements.
    xatest::ExpectBodyReads("management", {
        // An element after the first that no reference named is read by its
        // name; one that no entry names fails the read.
        {"an element by its name with an id after the first",
         "<EntityList/><View id=\"v\"><index>2</index><viewId>3</viewId><name/><selected>0</selected><viewItemList/>"
         "</View>",
         SOAP_OK, SOAP_OK, nullptr},
        {"an element no entry names after the first", "<EntityList/><NoSuchElement id=\"v\"/>", SOAP_TAG_MISMATCH,
         SOAP_TAG_MISMATCH, nullptr},
        {"the xsi:type decides before the tag", "<item xsi:type=\"SingleStreamViewItem\"><row>3</row></item>",
         SOAP_OK, SOAP_OCCURS,
         [](const Read& r) {
             // The tag "item" names nothing on its own, and the xsi:type picks the class.
             EXPECT_EQ(As<mg::SingleStreamViewItem>(r, MG_TYPE(SingleStreamViewItem)).row, 3);
         }},
        {"a string", "<x xsi:type=\"xsd:string\">text</x>", SOAP_OK, SOAP_OK,
         [](const Read& r) { EXPECT_EQ(As<std::string>(r, MG_TYPE(std__string)), "text"); }},
        {"an unknown empty element", "<NoSuchElement/>", SOAP_TAG_MISMATCH, SOAP_TAG_MISMATCH, nullptr},
        {"the address book reply by its xsi:type behind the np prefix",
         "<reply xsi:type=\"np:getServerAddressBookResponse\"><serverAddressBook><item><wanAddress>w</wanAddress>"
         "</item></serverAddressBook></reply>",
         SOAP_OK, SOAP_OCCURS,
         [](const Read& r) {
             const auto& response =
                 As<mg::np__getServerAddressBookResponse>(r, MG_TYPE(np__getServerAddressBookResponse));
             ASSERT_TRUE(response.serverAddressBook);
             ASSERT_EQ(response.serverAddressBook->item.size(), 1u);
             EXPECT_EQ(response.serverAddressBook->item[0].wanAddress, "w");
             // enable is absent from the XML yet reads true, which is that member's default.
             EXPECT_TRUE(response.serverAddressBook->item[0].enable);
         }},
        {"a response by its xsi:type behind the np prefix",
         "<reply xsi:type=\"np:getAccessRightBitStreamTableResponse\"><table><type>4</type><bitCodes/><defaultBits/>"
         "</table></reply>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto& response = As<mg::np__getAccessRightBitStreamTableResponse>(
                 r, MG_TYPE(np__getAccessRightBitStreamTableResponse));
             ASSERT_EQ(response.table.size(), 1u);
             EXPECT_EQ(response.table[0]->type, 4u);
         }},
        {"a fault inside a response",
         "<np:getAccessRightBitStreamTableResponse><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
         "</SOAP-ENV:Fault></np:getAccessRightBitStreamTableResponse>",
         SOAP_TAG_MISMATCH, SOAP_TAG_MISMATCH, nullptr},
        {"a stranger that must be understood", EntityWith("<x SOAP-ENV:mustUnderstand=\"1\"/>"), SOAP_MUSTUNDERSTAND,
         SOAP_MUSTUNDERSTAND, nullptr},
        {"a stranger that carries an id and the xsi:type of a class",
         "<ViewList><item href=\"#v\"/></ViewList>" + EntityWith("<x id=\"v\" xsi:type=\"View\"><index>4</index></x>"),
         SOAP_OK, SOAP_TAG_MISMATCH,
         [](const Read& r) {
             // Lax mode skips the stranger <x>, yet still registers its id and reads it as a View,
             // so the list's reference binds to it. Strict mode refuses the stranger.
             const auto& list = As<mg::ViewList>(r, MG_TYPE(ViewList));
             ASSERT_EQ(list.item.size(), 1u);
             ASSERT_TRUE(list.item[0]);
             EXPECT_EQ(list.item[0]->index, 4u);
         }},
    });

    // An element no entry names gives no type.
    auto context = xasoap::NewSoapContext();
    std::istringstream in(xatest::SoapEnvelope("<NoSuchElement/>"));
    ASSERT_EQ(OpenBody(context.get(), in), SOAP_OK);
    int type = -1;
    // On an unknown element, soap_getelement returns null, sets SOAP_TAG_MISMATCH and writes 0 to
    // the type. Starting at -1 shows that the 0 was written.
    EXPECT_FALSE(mg::soap_getelement(context.get(), nullptr, &type));
    EXPECT_EQ(context->error, SOAP_TAG_MISMATCH);
    EXPECT_EQ(type, 0);
}

// Under SOAP 1.2 there are no independent elements: what follows the body
// element is left unread.
TEST(ManagementReadRules, Soap12ReadsNoIndependentElements)
{
    auto context = xasoap::NewSoapContext();
    std::string text =
        xatest::SoapEnvelope("<EntityList><item href=\"#e\"/></EntityList><Entity id=\"e\"><id>5</id></Entity>");
    const std::string soap11 = "http://schemas.xmlsoap.org/soap/envelope/";
    // The envelope's SOAP 1.1 namespace is swapped for SOAP 1.2, and the context reports version 2
    // once the envelope is opened.
    text.replace(text.find(soap11), soap11.size(), "http://www.w3.org/2003/05/soap-envelope");
    std::istringstream in(text);
    ASSERT_EQ(OpenBody(context.get(), in), SOAP_OK);
    EXPECT_EQ(context->version, 2);
    int type = 0;
    ASSERT_TRUE(mg::soap_getelement(context.get(), nullptr, &type));
    EXPECT_EQ(type, MG_TYPE(EntityList));
    // soap_getindependent succeeds without consuming the trailing Entity, which is why the peek
    // still finds its tag next.
    EXPECT_EQ(mg::soap_getindependent(context.get()), SOAP_OK);
    ASSERT_EQ(soap_peek_element(context.get()), SOAP_OK);
    EXPECT_STREQ(context->tag, "Entity");
}

TEST(ManagementReadRules, CapsOnDepthAndLength)
{
    std::string deep;
    // Each level adds two elements, item and childList, so 300 levels nest 600 deep. The reader
    // stops with SOAP_LEVEL.
    for (int i = 0; i < 300; ++i)
        deep += "<item type=\"1\"><eventActionList/><childList>";
    std::string close;
    for (int i = 0; i < 300; ++i)
        close += "</childList></item>";
    EXPECT_EQ(xatest::ReadManagementBody(xatest::SoapEnvelope("<DeviceTypeList>" + deep + close + "</DeviceTypeList>")).rc,
              SOAP_LEVEL);

    std::string many = "<PeriodList>";
    // The loop runs for i = 0 through kSoapMaxOccurs + 1, so it writes kSoapMaxOccurs + 2 items,
    // more than the cap allows, and the read gives SOAP_OCCURS.
    for (std::size_t i = 0; i <= xasoap::kSoapMaxOccurs + 1; ++i)
        many += "<item/>";
    many += "</PeriodList>";
    EXPECT_EQ(xatest::ReadManagementBody(xatest::SoapEnvelope(many)).rc, SOAP_OCCURS);
}

} // namespace
