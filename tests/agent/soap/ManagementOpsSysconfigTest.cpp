// The management service's system configuration operation elements: how the
// replies and requests are read in the lax mode the agents use and in strict
// mode (which members must occur), and the wire form the writers give them.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

#include "agent/soap/SoapBindings.h"
#include "tests/agent/soap/SoapTestSupport.h"

namespace management_ops_sysconfig_test {
namespace {

namespace mg = XavoVorunManagementService;

using Read = xatest::BodyElementRead;

// Token-pastes a management type name into its gSOAP type id, so XA_MG_TYPE(np__testFTP) becomes
// SOAP_TYPE_XavoVorunManagementService_np__testFTP; As compares it with the type the read element
// carries.
#define XA_MG_TYPE(T) SOAP_TYPE_XavoVorunManagementService_##T

// Every case is read twice, once lax and once strict, from the same body text, so one row shows
// where the two modes part.
TEST(ManagementSysconfigOps, ReadLaxAndStrict)
{
    // One body and the result code expected in each mode; SOAP_OCCURS in the strict column marks a
    // required member the body leaves out.
    struct Case {
        const char* name;
        std::string body;
        int lax;
        int strict;
        // Runs only when the read returned SOAP_OK, so a case whose lax and strict codes differ is
        // checked only in the mode that succeeds.
        std::function<void(const Read&)> check;  // on a successful read, in either mode
    };
    // One volume item reused inside several lists: its Id comes from an attribute, and the checks
    // below look for 7 and 9 to prove the item was read.
    const std::string volume = "<item Id=\"7\"><name>v</name><currentAttachedServiceType>1</currentAttachedServiceType>"
                               "<size>100</size><usedSize>9</usedSize><status/></item>";
    // Rows with nullptr as check only assert the result codes; the others also look into the
    // element that was read.
    const Case cases[] = {
        {"address book request without members", "<np:getServerAddressBook/>", SOAP_OK, SOAP_OK,
         [](const Read& r) { EXPECT_TRUE(r.As<mg::np__getServerAddressBook>(XA_MG_TYPE(np__getServerAddressBook))); }},
        {"address book request with a child", "<np:getServerAddressBook><sessionId>1</sessionId></np:getServerAddressBook>",
         SOAP_OK, SOAP_TAG_MISMATCH, nullptr},
        {"e-mail settings left out", "<np:getConfigEmailResponse/>", SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto* response = r.As<mg::np__getConfigEmailResponse>(XA_MG_TYPE(np__getConfigEmailResponse));
             ASSERT_TRUE(response);
             // The settings pointer stays null when the member is absent, and strict mode accepts
             // that, so the member is optional.
             EXPECT_FALSE(response->emailConfig);
         }},
        {"e-mail settings nil",
         "<np:getConfigEmailResponse><emailConfig xsi:nil=\"true\"/></np:getConfigEmailResponse>", SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto* response = r.As<mg::np__getConfigEmailResponse>(XA_MG_TYPE(np__getConfigEmailResponse));
             ASSERT_TRUE(response);
             // A nil member reads like an absent one: the pointer stays null rather than pointing
             // at an empty settings record.
             EXPECT_FALSE(response->emailConfig);
         }},
        {"management volume without the selected one",
         "<np:getManagementVolumeResponse><allVolumeList>" + volume + "</allVolumeList></np:getManagementVolumeResponse>",
         SOAP_OK, SOAP_OCCURS,
         [](const Read& r) {
             const auto* response =
                 r.As<mg::np__getManagementVolumeResponse>(XA_MG_TYPE(np__getManagementVolumeResponse));
             ASSERT_TRUE(response);
             // The lax read leaves the missing number at zero; the same body fails strictly with
             // SOAP_OCCURS.
             EXPECT_EQ(response->currentSelectVolumeId, 0u);
             ASSERT_EQ(response->allVolumeList.item.size(), 1u);
             // The Id attribute of the item fills the Id member.
             EXPECT_EQ(response->allVolumeList.item[0].Id, 7u);
         }},
        {"management volume without the volume list",
         "<np:getManagementVolumeResponse><currentSelectVolumeId>3</currentSelectVolumeId>"
         "</np:getManagementVolumeResponse>",
         SOAP_OK, SOAP_OCCURS, nullptr},
        {"volume groups left out, system volumes there",
         "<np:getConfigVolumeGroupResponse><systemVolumeList>" + volume + "</systemVolumeList>"
         "</np:getConfigVolumeGroupResponse>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto* response =
                 r.As<mg::np__getConfigVolumeGroupResponse>(XA_MG_TYPE(np__getConfigVolumeGroupResponse));
             ASSERT_TRUE(response);
             // The group list is a pointer and stays null when left out; the system volume list is
             // held by value and must occur in strict mode.
             EXPECT_FALSE(response->volumeGroupList);
             ASSERT_EQ(response->systemVolumeList.item.size(), 1u);
             EXPECT_EQ(response->systemVolumeList.item[0].usedSize, 9u);
         }},
        {"volume groups without system volumes",
         "<np:getConfigVolumeGroupResponse><volumeGroupList/></np:getConfigVolumeGroupResponse>", SOAP_OK,
         SOAP_OCCURS, nullptr},
        {"allocated identifiers left out", "<np:setConfigVolumeGroupResponse/>", SOAP_OK, SOAP_OCCURS, nullptr},
        {"allocated identifiers empty",
         "<np:setConfigVolumeGroupResponse><allocatedIdList/></np:setConfigVolumeGroupResponse>", SOAP_OK, SOAP_OK,
         nullptr},
        {"FTP test without FTP settings",
         "<np:testFTP><sessionId>1</sessionId><serverId>18446744073709551615</serverId>"
         "<testTotalTime>30</testTotalTime></np:testFTP>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto* request = r.As<mg::np__testFTP>(XA_MG_TYPE(np__testFTP));
             ASSERT_TRUE(request);
             EXPECT_FALSE(request->ftpConfig);
             // The largest 64-bit unsigned value reads without overflow, so serverId takes the
             // full unsigned range.
             EXPECT_EQ(request->serverId, 18446744073709551615ull);
             EXPECT_EQ(request->testTotalTime, 30u);
         }},
        {"FTP test without the total time",
         "<np:testFTP><sessionId>1</sessionId><serverId>2</serverId><ftpConfig/></np:testFTP>", SOAP_OK, SOAP_OCCURS,
         nullptr},
        {"e-mail test members out of order",
         "<np:testEmail><testTotalTime>60</testTotalTime><emailSetting><smtp>mail</smtp><port>25</port>"
         "<userName>u</userName><password>p</password><sender>s</sender><subject>t</subject><content>c</content>"
         "<securityMode>0</securityMode><enableSMTPAuthenticaton>false</enableSMTPAuthenticaton></emailSetting>"
         "<sessionId>4</sessionId></np:testEmail>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The members come in reverse order, yet both modes accept the body and fill each
             // member by name.
             const auto* request = r.As<mg::np__testEmail>(XA_MG_TYPE(np__testEmail));
             ASSERT_TRUE(request);
             EXPECT_EQ(request->sessionId, 4u);
             EXPECT_EQ(request->testTotalTime, 60u);
             ASSERT_TRUE(request->emailSetting);
             EXPECT_EQ(request->emailSetting->smtp, "mail");
             // Written back in the order the servers read.
             std::ostringstream out;
             // Writes the element just read, in the read's own context, to show that input order
             // is not kept.
             ASSERT_EQ(xasoap::WriteSoapElement(r.context.get(), *xasoap::FindSoapService("management"), r.element, out),
                       SOAP_OK);
             // The writer puts sessionId, then emailSetting, then testTotalTime, whatever order
             // they arrived in.
             EXPECT_TRUE(std::regex_search(out.str(), std::regex("<np:testEmail[^<>]*><sessionId>4</sessionId>"
                                                                 "<emailSetting><smtp>mail</smtp>.*</emailSetting>"
                                                                 "<testTotalTime>60</testTotalTime></np:testEmail>")))
                 << out.str();
         }},
        {"sync times with the largest flag",
         "<np:getConfigSyncTimeResponse><syncFlag>18446744073709551615</syncFlag><configSyncTimeList/>"
         "</np:getConfigSyncTimeResponse>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto* response = r.As<mg::np__getConfigSyncTimeResponse>(XA_MG_TYPE(np__getConfigSyncTimeResponse));
             ASSERT_TRUE(response);
             // 18446744073709551615 is the largest 64-bit unsigned value; it must survive the read
             // unchanged.
             EXPECT_EQ(response->syncFlag, 18446744073709551615ull);
         }},
        {"sync times without the list",
         "<np:getConfigSyncTimeResponse><syncFlag>1</syncFlag></np:getConfigSyncTimeResponse>", SOAP_OK, SOAP_OCCURS,
         nullptr},
        {"volume choice without the apply flag",
         "<np:setManagementVolume><sessionId>1</sessionId><commitId>2</commitId><selectVolumeId>3</selectVolumeId>"
         "</np:setManagementVolume>",
         SOAP_OK, SOAP_OCCURS, nullptr},
        // The client-defined data request names the kind before the commit.
        {"client-defined data kind and commit",
         "<np:setConfigDefinedByClient><sessionId>1</sessionId><type>1</type><commitId>9</commitId>"
         "<dataList><item><name>DeviceGroups</name><stringXMLData><g n=\"a\"/></stringXMLData></item></dataList>"
         "</np:setConfigDefinedByClient>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto* request = r.As<mg::np__setConfigDefinedByClient>(XA_MG_TYPE(np__setConfigDefinedByClient));
             ASSERT_TRUE(request);
             EXPECT_EQ(request->type, 1u);
             EXPECT_EQ(request->commitId, 9u);
             ASSERT_TRUE(request->dataList);
             ASSERT_EQ(request->dataList->item.size(), 1u);
             // The literal member keeps its inner markup as text, so the string equals the raw <g
             // n="a"/> and is not parsed into elements.
             EXPECT_STREQ(request->dataList->item[0].stringXMLData, "<g n=\"a\"/>");
         }},
        {"client-defined data reply with failures only",
         "<np:getConfigDefinedByClientResponse><failList><item><name>WebBookmarks</name><errorCode>5</errorCode></item>"
         "</failList>"
         "</np:getConfigDefinedByClientResponse>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto* response =
                 r.As<mg::np__getConfigDefinedByClientResponse>(XA_MG_TYPE(np__getConfigDefinedByClientResponse));
             ASSERT_TRUE(response);
             // With only failures sent, failList is set and dataList stays null; strict mode
             // accepts this, so neither list is required.
             ASSERT_TRUE(response->failList);
             ASSERT_EQ(response->failList->item.size(), 1u);
             EXPECT_EQ(response->failList->item[0].name, "WebBookmarks");
             EXPECT_FALSE(response->dataList);
         }},
        // One member name, three list types: the listing's read items, and the
        // new order as plain items.
        {"string filter profile listing",
         "<np:getStringFilterProfileListResponse><stringFilterProfileList><item><id>5</id><order>1</order>"
         "<name>p</name><info/><accessType>2</accessType><defaultDataType>1</defaultDataType></item>"
         "</stringFilterProfileList></np:getStringFilterProfileListResponse>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto* response = r.As<mg::np__getStringFilterProfileListResponse>(
                 XA_MG_TYPE(np__getStringFilterProfileListResponse));
             ASSERT_TRUE(response);
             ASSERT_TRUE(response->stringFilterProfileList);
             ASSERT_EQ(response->stringFilterProfileList->item.size(), 1u);
             // Items of this list are pointers, so each must be non-null before its members are
             // read.
             ASSERT_TRUE(response->stringFilterProfileList->item[0]);
             EXPECT_EQ(response->stringFilterProfileList->item[0]->name, "p");
             EXPECT_EQ(response->stringFilterProfileList->item[0]->accessType, 2u);
         }},
        {"string filter profile order",
         "<np:setStringFilterProfileList><sessionId>1</sessionId><commitId>2</commitId><stringFilterProfileList>"
         "<item><id>5</id><order>3</order></item></stringFilterProfileList></np:setStringFilterProfileList>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto* request =
                 r.As<mg::np__setStringFilterProfileList>(XA_MG_TYPE(np__setStringFilterProfileList));
             ASSERT_TRUE(request);
             ASSERT_TRUE(request->stringFilterProfileList);
             ASSERT_EQ(request->stringFilterProfileList->item.size(), 1u);
             // The order request reads items of the same pointer kind, filled from just id and
             // order.
             EXPECT_EQ(request->stringFilterProfileList->item[0]->order, 3u);
         }},
        // The multisite helper keeps the address book as this reply's text; it is
        // read by its xsi:type, whatever the element is called.
        {"saved address book under another name",
         "<SOAP xsi:type=\"np:getServerAddressBookResponse\"><serverAddressBook><item><oemString>o</oemString>"
         "<wanAddress>w</wanAddress><wanPort>80</wanPort><lanAddress>l</lanAddress><lanPort>81</lanPort>"
         "<account>a</account><password>p</password><secondPassword>s</secondPassword><name>n</name></item>"
         "</serverAddressBook></SOAP>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto* response =
                 r.As<mg::np__getServerAddressBookResponse>(XA_MG_TYPE(np__getServerAddressBookResponse));
             ASSERT_TRUE(response);
             ASSERT_TRUE(response->serverAddressBook);
             ASSERT_EQ(response->serverAddressBook->item.size(), 1u);
             // lanPort is read from the item's text.
             EXPECT_EQ(response->serverAddressBook->item[0].lanPort, 81u);
             // enable does not occur in the body, yet it reads as true.
             EXPECT_TRUE(response->serverAddressBook->item[0].enable);
         }},
        {"empty reply with a child", "<np:setConfigLDAPResponse><x/></np:setConfigLDAPResponse>", SOAP_OK,
         SOAP_TAG_MISMATCH, nullptr},
    };
    // The case loop runs outside the mode loop, so a failure trace names the case and the mode
    // together.
    for (const auto& c : cases) {
        for (const bool strict : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (strict ? ", strict" : ", lax"));
            const auto read = xatest::ReadBodyElement("management", c.body, strict);
            // The expected code is picked per mode from the row.
            EXPECT_EQ(read->rc, strict ? c.strict : c.lax);
            if (read->rc == SOAP_OK && c.check)
                c.check(*read);
        }
    }
}

// Writes `element` as a top-level element the way a request is put (no
// xsi:type asked for), reads that text back and writes it again; returns the
// first text without its namespace declarations.
template <class T>
std::string WrittenAndBack(const T& element, int (*write)(soap*, const T*), int (*read)(soap*, T*))
{
    // First write of the caller's element; this text is both the baseline and the input of the
    // read below.
    const std::string text = xatest::WriteToText([&](soap* s) { return write(s, &element); });
    std::string again;
    // ReadFromText returns the callback's code, so a failed read shows up in rc.
    const int rc = xatest::ReadFromText(text, [&](soap* s) {
        T back;
        // A failing read returns its code at once; again stays empty and both expectations below
        // fail.
        if (const int rc = read(s, &back))
            return rc;
        // Writing the element read back must give exactly the first text; otherwise the read
        // dropped or changed a member.
        again = xatest::WriteToText([&](soap* out) { return write(out, &back); });
        return SOAP_OK;
    });
    EXPECT_EQ(rc, SOAP_OK) << text;
    EXPECT_EQ(again, text);
    // Removes leading whitespace and each xmlns declaration: "<np:testFTP xmlns:np=\"x\">" becomes
    // "<np:testFTP>". The regex is static, so it is built only once.
    static const std::regex declarations("^\\s+| xmlns:[A-Za-z0-9-]+=\"[^\"]*\"");
    return std::regex_replace(xatest::WrittenElement(text), declarations, "");
}

// Picks the soap_write_ and soap_read_ functions of the named type by token pasting, so each call
// names the type just once.
#define XA_MG_WRITTEN(T, value) WrittenAndBack<mg::T>(value, mg::soap_write_##T, mg::soap_read_##T)

TEST(ManagementSysconfigOps, WireForm)
{
    mg::np__getServerAddressBook addressBookRequest;
    // A request without members writes as an empty element.
    EXPECT_EQ(XA_MG_WRITTEN(np__getServerAddressBook, addressBookRequest), "<np:getServerAddressBook/>");

    mg::np__getConfigEmailResponse noEmail;
    // A null settings pointer writes nothing, which leaves the reply empty.
    EXPECT_EQ(XA_MG_WRITTEN(np__getConfigEmailResponse, noEmail), "<np:getConfigEmailResponse/>");

    mg::np__getConfigVolumeGroupResponse volumes;
    // The system volume list is held by value, so it is always written, even when empty; the
    // strict read above requires it.
    EXPECT_EQ(XA_MG_WRITTEN(np__getConfigVolumeGroupResponse, volumes),
              "<np:getConfigVolumeGroupResponse><systemVolumeList/></np:getConfigVolumeGroupResponse>");
    volumes.systemVolumeList.item.resize(1);
    // The name's "<" must come out escaped as &lt;; the other members of the item keep their zero
    // defaults, Id included as an attribute.
    volumes.systemVolumeList.item[0].name = "a<b";
    EXPECT_EQ(XA_MG_WRITTEN(np__getConfigVolumeGroupResponse, volumes),
              "<np:getConfigVolumeGroupResponse><systemVolumeList><item Id=\"0\"><name>a&lt;b</name>"
              "<currentAttachedServiceType>0</currentAttachedServiceType><size>0</size><usedSize>0</usedSize>"
              "<status/></item></systemVolumeList></np:getConfigVolumeGroupResponse>");

    mg::np__setConfigVolumeGroupResponse allocated;
    // The empty identifier list is still written, matching the strict read that fails when it is
    // left out.
    EXPECT_EQ(XA_MG_WRITTEN(np__setConfigVolumeGroupResponse, allocated),
              "<np:setConfigVolumeGroupResponse><allocatedIdList/></np:setConfigVolumeGroupResponse>");

    mg::np__getConfigSyncTimeResponse syncTimes;
    // The largest 64-bit value must be written in full and read back equal by WrittenAndBack.
    syncTimes.syncFlag = 18446744073709551615ull;
    EXPECT_EQ(XA_MG_WRITTEN(np__getConfigSyncTimeResponse, syncTimes),
              "<np:getConfigSyncTimeResponse><syncFlag>18446744073709551615</syncFlag><configSyncTimeList/>"
              "</np:getConfigSyncTimeResponse>");

    mg::np__setManagementVolume choice;
    choice.sessionId = 1;
    choice.commitId = 2;
    // 4294967295 is the largest 32-bit unsigned value; it must be written unsigned, not as -1.
    choice.selectVolumeId = 4294967295u;
    choice.applyConfigInSelectedVolume = true;
    EXPECT_EQ(XA_MG_WRITTEN(np__setManagementVolume, choice),
              "<np:setManagementVolume><sessionId>1</sessionId><commitId>2</commitId>"
              "<selectVolumeId>4294967295</selectVolumeId>"
              "<applyConfigInSelectedVolume>true</applyConfigInSelectedVolume></np:setManagementVolume>");

    mg::np__testFTP ftpTest;
    ftpTest.sessionId = 3;
    // 1ull << 63 is 9223372036854775808; it must be written as an unsigned number, not a negative
    // one.
    ftpTest.serverId = 1ull << 63;
    ftpTest.testTotalTime = 30;
    EXPECT_EQ(XA_MG_WRITTEN(np__testFTP, ftpTest),
              "<np:testFTP><sessionId>3</sessionId><serverId>9223372036854775808</serverId>"
              "<testTotalTime>30</testTotalTime></np:testFTP>");

    // The kind comes before the commit; the data documents go unescaped.
    mg::ClientDefinedDataList data;
    data.item.resize(1);
    data.item[0].name = "DeviceGroups";
    // stringXMLData takes the array's address, so the array has to outlive every write and read
    // below.
    char document[] = "<g n=\"a\">x</g>";
    data.item[0].stringXMLData = document;
    mg::np__setConfigDefinedByClient save;
    save.sessionId = 1;
    save.type = 1;
    save.commitId = 9;
    // The request points at the local list; the writes only read through it.
    save.dataList = &data;
    // The document goes out as raw markup inside stringXMLData, unlike the escaped volume name
    // above.
    EXPECT_EQ(XA_MG_WRITTEN(np__setConfigDefinedByClient, save),
              "<np:setConfigDefinedByClient><sessionId>1</sessionId><type>1</type><commitId>9</commitId>"
              "<dataList><item><name>DeviceGroups</name><stringXMLData><g n=\"a\">x</g></stringXMLData></item>"
              "</dataList></np:setConfigDefinedByClient>");

    mg::np__getStringFilterProfilesResponse profiles;
    // With no profile list set, the reply writes as an empty element.
    EXPECT_EQ(XA_MG_WRITTEN(np__getStringFilterProfilesResponse, profiles), "<np:getStringFilterProfilesResponse/>");
    mg::StringFilterProfile profile;
    profile.id = 5;
    profile.name = "p";
    mg::StringFilterProfileList profileList;
    // The second entry is a null pointer beside the one real profile.
    profileList.item = {&profile, nullptr};
    profiles.stringFilterProfileList = &profileList;
    // The profiles alone, no fail list before them; the entry itself is
    // checked with the profile type.
    const std::string written = XA_MG_WRITTEN(np__getStringFilterProfilesResponse, profiles);
    // [^<>]* lets the item tag carry whatever attributes the writer adds; info is written before
    // name, and .* leaves the rest of the item unchecked.
    EXPECT_TRUE(std::regex_match(written, std::regex("<np:getStringFilterProfilesResponse><stringFilterProfileList>"
                                                     "<item[^<>]*><id>5</id><info/><name>p</name>.*</item>"
                                                     "</stringFilterProfileList></np:getStringFilterProfilesResponse>")))
        << written;
}

} // namespace
}  // namespace management_ops_sysconfig_test
