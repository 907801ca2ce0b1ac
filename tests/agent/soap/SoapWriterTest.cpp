// The common schema types as every binding writes them, and read back with
// the same binding: the wire form the servers expect and no loss on the way
// back. One typed test runs each case in the three bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "agent/soap/SoapBindings.h"
#include "tests/agent/soap/SoapTestSupport.h"

namespace soap_writer_test {
namespace {

using xatest::ReadFromText;
using xatest::WriteToText;
using xatest::WrittenElement;

// Gives each binding a struct of aliases, so one typed test can name a schema type as TypeParam::X
// whatever namespace declares it; SignedRange and Response are shorter names for the namespace's
// own types.
#define XA_COMMON_TYPES(Name, NS)                                         \
    struct Name {                                                         \
        using DeviceIDItem = NS::DeviceIDItem;                            \
        using DeviceIDList = NS::DeviceIDList;                            \
        using BITS64_IDList = NS::BITS64_IDList;                          \
        using stringList = NS::stringList;                                \
        using VolumeCapacityItem = NS::VolumeCapacityItem;                \
        using FailConfigItem6List = NS::FailConfigItem6List;              \
        using SignedRange = NS::SIGNED_BITS64_ValueRange;                 \
        using NameValueStringPairList = NS::NameValueStringPairList;      \
        using Response = NS::np__getPresentServerBasicStatusResponse;     \
    }

XA_COMMON_TYPES(Management, XavoVorunManagementService);
XA_COMMON_TYPES(Recording, XavoVorunRecordingService);
XA_COMMON_TYPES(BasicRecording, XavoVorunBasicRecordingService);

template <class Binding>
class CommonTypesTest : public testing::Test {};
using Bindings = testing::Types<Management, Recording, BasicRecording>;
// Each TYPED_TEST below runs once for each of the three alias structs.
TYPED_TEST_SUITE(CommonTypesTest, Bindings);

TYPED_TEST(CommonTypesTest, DeviceIdentityIsTwoAttributesInOrderAndFull64Bits)
{
    typename TypeParam::DeviceIDItem item;
    item.server = 1;
    item.device = (1ull << 40) + 7;
    // soap_write_DeviceIDItem is called unqualified and is found by argument-dependent lookup in
    // the binding's namespace, so each typed run uses its own binding's writer and reader.
    const std::string text = WriteToText([&](soap* s) { return soap_write_DeviceIDItem(s, &item); });
    // Server and device are written as attributes, in that order; (1 << 40) + 7 is 1099511627776 +
    // 7 = 1099511627783, which only a 64-bit value keeps whole.
    EXPECT_NE(WrittenElement(text).find("server=\"1\" device=\"1099511627783\""), std::string::npos) << text;

    typename TypeParam::DeviceIDItem back;
    ASSERT_EQ(ReadFromText(text, [&](soap* s) { return soap_read_DeviceIDItem(s, &back); }), SOAP_OK);
    EXPECT_EQ(back.server, 1u);
    EXPECT_EQ(back.device, (1ull << 40) + 7);
}

TYPED_TEST(CommonTypesTest, ListsWriteOneChildPerEntryAndNothingWhenEmpty)
{
    typename TypeParam::DeviceIDList devices;
    devices.id.resize(2);
    devices.id[0].server = 1;
    devices.id[0].device = 2;
    devices.id[1].server = 3;
    devices.id[1].device = 4;
    std::string text = WriteToText([&](soap* s) { return soap_write_DeviceIDList(s, &devices); });
    // WrittenElement shortens each empty id element, so two entries give exactly two adjacent "<id
    // .../>" children.
    EXPECT_NE(WrittenElement(text).find("<id server=\"1\" device=\"2\"/><id server=\"3\" device=\"4\"/>"), std::string::npos) << text;
    typename TypeParam::DeviceIDList devicesBack;
    ASSERT_EQ(ReadFromText(text, [&](soap* s) { return soap_read_DeviceIDList(s, &devicesBack); }), SOAP_OK);
    ASSERT_EQ(devicesBack.id.size(), 2u);
    EXPECT_EQ(devicesBack.id[1].device, 4u);

    typename TypeParam::DeviceIDList empty;
    text = WriteToText([&](soap* s) { return soap_write_DeviceIDList(s, &empty); });
    // An empty list is one element in short form; the regex allows attributes such as namespace
    // declarations on it.
    EXPECT_TRUE(std::regex_search(WrittenElement(text), std::regex("<DeviceIDList[^<>]*/>"))) << text;
    // The raw text is searched here, so no child appears in either the long or the short form.
    EXPECT_EQ(text.find("<id"), std::string::npos) << text;

    typename TypeParam::BITS64_IDList ids;
    // 1 << 63 is 9223372036854775808, one above INT64_MAX, so it only survives if the value is
    // written as unsigned.
    ids.id = {5, 7, 1ull << 63};
    text = WriteToText([&](soap* s) { return soap_write_BITS64_IDList(s, &ids); });
    EXPECT_NE(WrittenElement(text).find("<id>5</id><id>7</id><id>9223372036854775808</id>"), std::string::npos) << text;
    // The element is named with a hyphen, although the C++ type uses an underscore.
    EXPECT_NE(WrittenElement(text).find("<BITS64-IDList"), std::string::npos) << text;
    typename TypeParam::BITS64_IDList idsBack;
    ASSERT_EQ(ReadFromText(text, [&](soap* s) { return soap_read_BITS64_IDList(s, &idsBack); }), SOAP_OK);
    EXPECT_EQ(idsBack.id, ids.id);

    typename TypeParam::stringList strings;
    // "a<b" must come out escaped as "&lt;", and the empty string becomes an empty element that
    // reads back as "" again.
    strings.item = {"a<b", ""};
    text = WriteToText([&](soap* s) { return soap_write_stringList(s, &strings); });
    EXPECT_TRUE(std::regex_search(WrittenElement(text), std::regex("<item>a&lt;b</item><item/>"))) << text;
    typename TypeParam::stringList stringsBack;
    ASSERT_EQ(ReadFromText(text, [&](soap* s) { return soap_read_stringList(s, &stringsBack); }), SOAP_OK);
    EXPECT_EQ(stringsBack.item, strings.item);
}

TYPED_TEST(CommonTypesTest, SmallNumbersAreDecimalTextAndNestedIdentitiesComeFirst)
{
    typename TypeParam::VolumeCapacityItem volume;
    volume.index = 3;
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so it checks that the value is
    // written as unsigned decimal.
    volume.capacity = 4000000000u;
    std::string text = WriteToText([&](soap* s) { return soap_write_VolumeCapacityItem(s, &volume); });
    EXPECT_NE(WrittenElement(text).find("<index>3</index><capacity>4000000000</capacity>"), std::string::npos) << text;

    typename TypeParam::FailConfigItem6List fails;
    fails.item.resize(1);
    fails.item[0].serverId.type = 2;
    fails.item[0].serverId.id = 9;
    fails.item[0].errorCode = 17;
    text = WriteToText([&](soap* s) { return soap_write_FailConfigItem6List(s, &fails); });
    // The nested serverId is written in full before errorCode.
    EXPECT_NE(WrittenElement(text).find("<item><serverId><type>2</type><id>9</id></serverId><errorCode>17</errorCode></item>"),
              std::string::npos)
        << text;
    typename TypeParam::FailConfigItem6List failsBack;
    ASSERT_EQ(ReadFromText(text, [&](soap* s) { return soap_read_FailConfigItem6List(s, &failsBack); }), SOAP_OK);
    ASSERT_EQ(failsBack.item.size(), 1u);
    EXPECT_EQ(failsBack.item[0].serverId.id, 9u);
    EXPECT_EQ(failsBack.item[0].errorCode, 17u);

    typename TypeParam::SignedRange range;
    range.min = -1;
    range.max = INT64_MAX;
    text = WriteToText([&](soap* s) { return soap_write_SIGNED_BITS64_ValueRange(s, &range); });
    // A negative minimum and INT64_MAX (9223372036854775807) both have to appear as exact decimal
    // text.
    EXPECT_NE(WrittenElement(text).find("<min>-1</min><max>9223372036854775807</max>"), std::string::npos) << text;

    typename TypeParam::NameValueStringPairList pairs;
    pairs.item.resize(1);
    pairs.item[0].name = "n";
    text = WriteToText([&](soap* s) { return soap_write_NameValueStringPairList(s, &pairs); });
    // An unset value is still written as an empty element, which WrittenElement shortens to
    // "<value/>".
    EXPECT_TRUE(std::regex_search(WrittenElement(text), std::regex("<item><name>n</name><value/></item>"))) << text;
}

TYPED_TEST(CommonTypesTest, BasicStatusResponseWritesThirteenMembersInOrder)
{
    typename TypeParam::Response response;
    response.bitrateUnit = 255;
    // 0.1f is not exact in binary; it is expected as "0.100000001", nine significant digits, so
    // the same float is read back.
    response.cpuTemperature = 0.1f;
    // NaN is expected on the wire as the text "NaN".
    response.systemTemperature = NAN;
    response.cpuFanSpeed = 65535;
    response.cpuLoading = 0.5f;
    const std::string text =
        WriteToText([&](soap* s) { return soap_write_np__getPresentServerBasicStatusResponse(s, &response); });

    std::vector<std::string> tags;
    // Only start tags whose name is followed by a space, "/" or ">" match. End tags start with "/"
    // and the prefixed root element has ":" after "np", so neither is collected. With the lists
    // left empty, this yields just the thirteen members.
    const std::regex child("<([A-Za-z0-9]+)[ />]");
    const std::string body = WrittenElement(text);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), child); it != std::sregex_iterator(); ++it)
        tags.push_back((*it)[1]);
    const std::vector<std::string> expected{"bitrateUnit",    "validBitMask",      "ulBitrate1",  "dlBitrate1",
                                            "ulBitrate2",     "dlBitrate2",        "cpuTemperature",
                                            "systemTemperature", "cpuFanSpeed",    "systemFanSpeed",
                                            "cpuLoading",     "volumeCapacityList", "storageModuleStatus"};
    EXPECT_EQ(tags, expected) << text;
    EXPECT_NE(WrittenElement(text).find("<bitrateUnit>255</bitrateUnit>"), std::string::npos);
    EXPECT_NE(WrittenElement(text).find("<cpuTemperature>0.100000001</cpuTemperature>"), std::string::npos) << text;
    EXPECT_NE(WrittenElement(text).find("<systemTemperature>NaN</systemTemperature>"), std::string::npos) << text;
    EXPECT_NE(WrittenElement(text).find("<cpuLoading>0.5</cpuLoading>"), std::string::npos) << text;

    typename TypeParam::Response back;
    ASSERT_EQ(ReadFromText(text, [&](soap* s) { return soap_read_np__getPresentServerBasicStatusResponse(s, &back); }),
              SOAP_OK);
    EXPECT_EQ(back.bitrateUnit, 255);
    EXPECT_EQ(back.cpuFanSpeed, 65535);
    // A float parsed back from text is compared within a few ULPs rather than bit for bit.
    EXPECT_FLOAT_EQ(back.cpuTemperature, 0.1f);
    // NaN never compares equal to itself, so it is tested with isnan.
    EXPECT_TRUE(std::isnan(back.systemTemperature));
}

// The id-name pairs are objects with their own writer; the two services that
// declare them write and read them alike.
template <class List>
void CheckIdNamePairs()
{
    List list;
    list.item.resize(2);
    list.item[0].id = 7;
    list.item[0].name = "seven";
    // The second pair gets an id above the signed 32-bit range and no name, so the expected text
    // ends in "<name/>".
    list.item[1].id = 4000000000u;
    // The writer is found through the argument type of List, so each service's own generated
    // writer is used.
    const std::string text = WriteToText([&](soap* s) { return soap_write_BIT32_ID_Name_PairItemList(s, &list); });
    EXPECT_NE(WrittenElement(text).find("<item><id>7</id><name>seven</name></item><item><id>4000000000</id><name/></item>"),
              std::string::npos)
        << text;
    List back;
    ASSERT_EQ(ReadFromText(text, [&](soap* s) { return soap_read_BIT32_ID_Name_PairItemList(s, &back); }), SOAP_OK);
    ASSERT_EQ(back.item.size(), 2u);
    EXPECT_EQ(back.item[0].name, "seven");
    EXPECT_EQ(back.item[1].id, 4000000000u);
}

TEST(IdNamePairs, ManagementAndRecordingWriteTheSameForm)
{
    // Both services are run through the same template, which proves they write one identical form.
    CheckIdNamePairs<XavoVorunManagementService::BIT32_ID_Name_PairItemList>();
    CheckIdNamePairs<XavoVorunRecordingService::BIT32_ID_Name_PairItemList>();
}

// A status tree three levels deep (unit, child, grandchild) keeps its nested
// child lists through a write and a read.
TEST(BasicRecordingBinding, DeviceStatusTreeThreeLevelsDeep)
{
    namespace br = XavoVorunBasicRecordingService;
    br::np__getDeviceStatusResponse response;
    // emplace_back returns the new item, so each level of the tree is filled in through a
    // reference to it.
    auto& unit = response.unitDeviceList.item.emplace_back();
    unit.id = 1;
    unit.statusList.item.push_back({});
    unit.statusList.item.back().name = "state";
    unit.statusList.item.back().value = "ok";
    auto& child = unit.childDeviceList.item.emplace_back();
    child.id = 2;
    auto& grandchild = child.childDeviceList.item.emplace_back();
    grandchild.id = 3;
    grandchild.statusList.item.push_back({});
    grandchild.statusList.item.back().name = "fan";
    grandchild.statusList.item.back().value = "1200";

    const std::string text = WriteToText([&](soap* s) { return soap_write_np__getDeviceStatusResponse(s, &response); });
    // The response is written as the root element with the np prefix.
    EXPECT_NE(WrittenElement(text).find("<np:getDeviceStatusResponse"), std::string::npos) << text;

    br::np__getDeviceStatusResponse back;
    ASSERT_EQ(ReadFromText(text, [&](soap* s) { return soap_read_np__getDeviceStatusResponse(s, &back); }), SOAP_OK);
    ASSERT_EQ(back.unitDeviceList.item.size(), 1u);
    const auto& readUnit = back.unitDeviceList.item[0];
    EXPECT_EQ(readUnit.statusList.item.at(0).value, "ok");
    ASSERT_EQ(readUnit.childDeviceList.item.size(), 1u);
    // Each size is asserted before the item is indexed, so a lost level fails the test instead of
    // reading out of range.
    ASSERT_EQ(readUnit.childDeviceList.item[0].childDeviceList.item.size(), 1u);
    const auto& readGrandchild = readUnit.childDeviceList.item[0].childDeviceList.item[0];
    EXPECT_EQ(readGrandchild.id, 3u);
    EXPECT_EQ(readGrandchild.statusList.item.at(0).value, "1200");
}

// np:startRecording names the source "sourceNodeId" (after "serverId"), and
// np:getRecordingDates writes one "cameraIdList" element per camera.
TEST(BasicRecordingBinding, RecordingRequestsNameTheirDevicesAsTheServiceExpects)
{
    namespace br = XavoVorunBasicRecordingService;
    br::np__startRecording start;
    start.sessionId = 5;
    start.serverId = 12;
    start.sourceNodeId.server = 12;
    start.sourceNodeId.device = 3;
    std::string text = WriteToText([&](soap* s) { return soap_write_np__startRecording(s, &start); });
    // serverId comes directly before sourceNodeId, and the source is written with the same server
    // and device attributes as a DeviceIDItem.
    EXPECT_NE(WrittenElement(text).find("<serverId>12</serverId><sourceNodeId server=\"12\" device=\"3\"/>"), std::string::npos)
        << text;

    br::np__getRecordingDates dates;
    // Three default identities are written, and the regex requires exactly three consecutive
    // cameraIdList elements, each carrying attributes, between serverId and startDate.
    dates.cameraIdList.resize(3);
    text = WriteToText([&](soap* s) { return soap_write_np__getRecordingDates(s, &dates); });
    EXPECT_TRUE(std::regex_search(WrittenElement(text), std::regex("</serverId>(<cameraIdList [^>]*/>){3}<startDate>"))) << text;
}

} // namespace
}  // namespace soap_writer_test
