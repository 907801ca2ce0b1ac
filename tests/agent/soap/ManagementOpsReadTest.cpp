// How every management operation element is read, beyond its own members:
// SOAP-ENV elements inside it, references between operation elements, how a
// fresh element is made, and bad input. The members of each element are the
// per-domain tests' and the generic operation test's.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapServices.h"
#include "tests/agent/soap/SoapTestSupport.h"

namespace {

namespace mg = XavoVorunManagementService;
#define XA_MG_TYPE(T) SOAP_TYPE_XavoVorunManagementService_##T

using xatest::As;
using xatest::BodyReadCase;

// The allocation record of the context that holds `object`, or null when the
// object came from the context's plain memory.
const soap_clist* AllocationOf(const soap* context, const void* object)
{
    for (const soap_clist* entry = context->clist; entry; entry = entry->next) {
        if (entry->ptr == object)
            return entry;
    }
    return nullptr;
}

TEST(ManagementOperationRead, EnvelopeElementsInsideAnOperationAreRefused)
{
    // gSOAP never skips an element of the envelope namespace, lax or strict:
    // a header inside an operation is a broken message, not an unknown member.
    xatest::ExpectBodyReads(
        "management",
        {
            {"header before the text member",
             "<np:getSyncOEMStringResponse><SOAP-ENV:Header/><syncOEMString>a</syncOEMString>"
             "</np:getSyncOEMStringResponse>",
             SOAP_TAG_MISMATCH, SOAP_TAG_MISMATCH, nullptr},
            {"header with content after the number member",
             "<np:compareUserMatrixPriorityResponse><result>1</result><SOAP-ENV:Header><x>1</x>"
             "</SOAP-ENV:Header></np:compareUserMatrixPriorityResponse>",
             SOAP_TAG_MISMATCH, SOAP_TAG_MISMATCH, nullptr},
            {"header in an element without members",
             "<np:endCommitResponse><SOAP-ENV:Header/></np:endCommitResponse>", SOAP_TAG_MISMATCH,
             SOAP_TAG_MISMATCH, nullptr},
            {"body inside a request", "<np:getUserList><sessionId>1</sessionId><SOAP-ENV:Body/></np:getUserList>",
             SOAP_TAG_MISMATCH, SOAP_TAG_MISMATCH, nullptr},
        });
}

// The first two elements of a body, read one after the other as a reply's
// body is (the second as an independent element), with the context that
// owns them.
struct TwoElementsRead {
    xasoap::SoapContextPtr context = xasoap::NewSoapContext();
    const void* first = nullptr;
    const void* second = nullptr;
    int rc = -1;
};

std::unique_ptr<TwoElementsRead> ReadTwoElements(const std::string& body, bool strict)
{
    auto read = std::make_unique<TwoElementsRead>();
    soap* context = read->context.get();
    if (strict)
        soap_set_imode(context, SOAP_XML_STRICT);
    std::istringstream in(xatest::SoapEnvelope(body));
    context->is = &in;
    const auto& service = *xasoap::FindSoapService("management");
    int type = 0;
    if (soap_begin_recv(context) || soap_envelope_begin_in(context) || soap_recv_header(context)
        || soap_body_begin_in(context) || !(read->first = service.getelement(context, nullptr, &type))
        || !(read->second = service.getelement(context, nullptr, &type)) || soap_body_end_in(context)
        || soap_envelope_end_in(context) || soap_end_recv(context)) {
        read->rc = context->error ? context->error : SOAP_TAG_MISMATCH;
        return read;
    }
    read->rc = SOAP_OK;
    return read;
}

// An operation element that refers to another one by href: the first body
// element is handed back at once and filled when the element with the id has
// been read (a plain element by its bytes, one with texts by its copy
// function). The required members are checked where the content stands: a
// strict read of the element with the id fails when one is missing.
TEST(ManagementOperationRead, ReferencedOperationElementsShareTheirContent)
{
    const std::string text = "<np:getSyncOEMStringResponse href=\"#r1\"/>"
                             "<np:getSyncOEMStringResponse id=\"r1\"><syncOEMString>shared</syncOEMString>"
                             "</np:getSyncOEMStringResponse>";
    const std::string plain = "<np:compareUserMatrixPriorityResponse href=\"#r2\"/>"
                              "<np:compareUserMatrixPriorityResponse id=\"r2\"><result>-7</result>"
                              "</np:compareUserMatrixPriorityResponse>";
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "lax");
        {
            const auto read = ReadTwoElements(text, strict);
            ASSERT_EQ(read->rc, SOAP_OK);
            ASSERT_NE(read->first, read->second);
            for (const void* place : {read->first, read->second})
                EXPECT_EQ(static_cast<const mg::np__getSyncOEMStringResponse*>(place)->syncOEMString, "shared");
        }
        {
            const auto read = ReadTwoElements(plain, strict);
            ASSERT_EQ(read->rc, SOAP_OK);
            ASSERT_NE(read->first, read->second);
            for (const void* place : {read->first, read->second})
                EXPECT_EQ(static_cast<const mg::np__compareUserMatrixPriorityResponse*>(place)->result, -7);
        }
    }
    xatest::ExpectBodyReads(
        "management",
        {
            {"referenced element without its required member",
             "<np:getSyncOEMStringResponse href=\"#r1\"/><np:getSyncOEMStringResponse id=\"r1\"/>", SOAP_OK,
             SOAP_OCCURS,
             [](const auto& r) {
                 EXPECT_EQ(As<mg::np__getSyncOEMStringResponse>(r, XA_MG_TYPE(np__getSyncOEMStringResponse))
                               .syncOEMString,
                           "");
             }},
            {"reference that names no element", "<np:getSyncOEMStringResponse href=\"#gone\"/>", SOAP_MISSING_ID,
             SOAP_MISSING_ID, nullptr},
        });
}

TEST(ManagementOperationInstantiation, OneElementIsRecordedWithEmptyLists)
{
    auto context = xasoap::NewSoapContext();
    size_t size = 0;
    // The type text names another element: the instantiator makes its own.
    auto* icon = mg::soap_instantiate_np__getMetadataIcon(context.get(), -1, "np:endCommitResponse", nullptr, &size);
    ASSERT_TRUE(icon);
    EXPECT_EQ(size, sizeof(mg::np__getMetadataIcon));
    EXPECT_TRUE(icon->pluginIdList.item.empty());
    EXPECT_TRUE(icon->pluginNodeIdList.item.empty());
    // The newest allocation record holds the element, as one element, with
    // the binding's delete dispatcher; ending the context deletes it.
    ASSERT_TRUE(context->clist);
    EXPECT_EQ(context->clist->ptr, icon);
    EXPECT_EQ(context->clist->type, XA_MG_TYPE(np__getMetadataIcon));
    EXPECT_EQ(context->clist->size, -1);
    EXPECT_EQ(context->clist->fdelete, &mg::XavoVorunManagementService_fdelete);
    EXPECT_EQ(context->error, SOAP_OK);

    // An element without members is still an object of its own.
    size = 0;
    auto* end = mg::soap_instantiate_np__endCommitResponse(context.get(), -1, nullptr, nullptr, &size);
    ASSERT_TRUE(end);
    EXPECT_EQ(size, sizeof(mg::np__endCommitResponse));
    EXPECT_NE(static_cast<void*>(end), static_cast<void*>(icon));
    EXPECT_EQ(context->clist->type, XA_MG_TYPE(np__endCommitResponse));
}

TEST(ManagementOperationInstantiation, RecordsAndObjectsHeldByValueAreConstructedEmpty)
{
    auto context = xasoap::NewSoapContext();
    auto* install = mg::soap_instantiate_np__installMetadataSourceDevicePluginResponse(context.get(), -1, nullptr,
                                                                                         nullptr, nullptr);
    ASSERT_TRUE(install);
    const auto& info = install->installInfo;
    for (const std::string* text :
         {&info.pluginId, &info.licenseType, &info.licenseName, &info.pluginData.version,
          &info.pluginData.displayName, &info.pluginData.info, &info.pluginData.vender, &info.pluginData.model,
          &info.pluginData.manufacturer, &info.sourceDeviceData.displayName, &info.sourceDeviceData.info})
        EXPECT_TRUE(text->empty());
    EXPECT_TRUE(info.sourceDeviceData.supportEventIdList.id.empty());
    EXPECT_TRUE(info.sourceNodeRelation.rootPluginNodeIdList.item.empty());
    EXPECT_TRUE(info.sourceNodeRelation.parentChildMapList.item.empty());
    EXPECT_TRUE(info.sourceNodeSpecList.item.empty());

    // The reader reads the embedded object through its own virtual reader:
    // it works on the fresh element at once.
    auto* cameras = mg::soap_instantiate_np__getCameraAssociateListResponse(context.get(), -1, nullptr, nullptr,
                                                                            nullptr);
    ASSERT_TRUE(cameras);
    EXPECT_EQ(cameras->cameraAssociateList.soap_type(), XA_MG_TYPE(CameraAssociateServerList));
    EXPECT_TRUE(cameras->cameraAssociateList.item.empty());
}

TEST(ManagementOperationInstantiation, ArraysOfElements)
{
    auto context = xasoap::NewSoapContext();
    for (const int count : {3, 0}) {
        SCOPED_TRACE(count);
        size_t size = 12345;
        auto* lists = mg::soap_instantiate_np__getDeviceListResponse(context.get(), count, nullptr, nullptr, &size);
        ASSERT_TRUE(lists);
        EXPECT_EQ(size, count * sizeof(mg::np__getDeviceListResponse));
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(lists[i].failList.item.empty());
            EXPECT_TRUE(lists[i].deviceList.item.empty());
        }
        EXPECT_EQ(context->clist->ptr, lists);
        EXPECT_EQ(context->clist->size, count);
    }
}

TEST(ManagementOperationInstantiation, OnlyElementsThatHoldConstructedMembersAreInstantiated)
{
    // A plain element (numbers only, or no members) comes from the context's
    // plain memory; one with texts or lists is made by its instantiator and
    // so carries an allocation record.
    struct Case {
        const char* body;
        bool constructed;
    };
    const Case cases[] = {
        {"<np:addUsers><sessionId>1</sessionId><commitId>2</commitId></np:addUsers>", false},
        {"<np:endCommitResponse/>", false},
        {"<np:getMetadataIcon><sessionId>1</sessionId><serverId>2</serverId><pluginIdList/><pluginNodeIdList/>"
         "</np:getMetadataIcon>",
         true},
        {"<np:getSyncOEMStringResponse><syncOEMString>x</syncOEMString></np:getSyncOEMStringResponse>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto read = xatest::ReadBodyElement("management", c.body, true);
        ASSERT_EQ(read->rc, SOAP_OK);
        EXPECT_EQ(AllocationOf(read->context.get(), read->element.object) != nullptr, c.constructed);
    }
}

TEST(ManagementOperationRead, NumberMembersHoldingTextRefuseTheReply)
{
    xatest::ExpectBodyReads(
        "management",
        {
            {"plain element", "<np:compareUserMatrixPriorityResponse><result>high</result>"
                              "</np:compareUserMatrixPriorityResponse>",
             SOAP_TYPE, SOAP_TYPE, nullptr},
            {"element with lists, after a list member",
             "<np:getDeviceList><sessionId>1</sessionId><unitDeviceIdList><id>5</id></unitDeviceIdList>"
             "<serverId>0x10</serverId></np:getDeviceList>",
             SOAP_TYPE, SOAP_TYPE, nullptr},
            {"number too large for its member", "<np:getUserList><sessionId>4294967296</sessionId></np:getUserList>",
             SOAP_TYPE, SOAP_TYPE, nullptr},
            // gSOAP refuses an empty number with a code of its own.
            {"empty number", "<np:beginCommitResponse><commitId></commitId></np:beginCommitResponse>", SOAP_EMPTY,
             SOAP_EMPTY, nullptr},
        });
}

TEST(ManagementOperationRead, LiteralMemberPastTheReplyCapRefusesTheReply)
{
    const std::string markup = "<ui><field name=\"a\">" + std::string(8192, 'x') + "</field></ui>";
    const std::string text = xatest::SoapEnvelope("<np:getMetadataSourceNodeUIParameterResponse><resultXMLString>"
                                                  + markup
                                                  + "</resultXMLString></np:getMetadataSourceNodeUIParameterResponse>");
    for (const size_t cap : {size_t{0}, size_t{4096}}) {
        SCOPED_TRACE(cap ? "capped" : "default cap");
        auto context = xasoap::NewSoapContext();
        if (cap)
            context->recv_maxlength = cap;
        std::istringstream in(text);
        xasoap::SoapElement element;
        const int rc = xasoap::ReadSoapBody(context.get(), *xasoap::FindSoapService("management"), in, element);
        if (!cap) {
            ASSERT_EQ(rc, SOAP_OK);
            const auto* response = static_cast<const mg::np__getMetadataSourceNodeUIParameterResponse*>(element.object);
            ASSERT_TRUE(response->resultXMLString);
            EXPECT_EQ(response->resultXMLString, markup);
        } else {
            EXPECT_NE(rc, SOAP_OK);
            EXPECT_EQ(element.object, nullptr);
        }
    }
}

} // namespace
