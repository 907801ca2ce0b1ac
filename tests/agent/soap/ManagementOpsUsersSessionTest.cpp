// The management operation elements of users, roles and groups and of
// sessions, status and failover: what is special in their wire form and in
// how they are read. Names, required members and round trips of every element
// are the generic operation test's; here are the double-c member, the bare
// "table" runs, the empty responses, the optional lists that stay null, the
// requests without a login and the members that arrive out of order. What
// the writers produce is taken apart by Python's ElementTree.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "agent/soap/SoapBindings.h"
#include "tests/agent/soap/SoapTestSupport.h"
#include "tests/support/Python.h"

namespace management_ops_users_session_test {
namespace {

using namespace XavoVorunManagementService;
using xatest::ReadFromText;
using xatest::WriteToText;

// One line per element: its local name, "(xsi:type)" when it has one,
// "@name=value" per other attribute, then "[children]" or "=text".
constexpr const char* kOutline = R"(import sys
import xml.etree.ElementTree as ET
XSI_TYPE = '{http://www.w3.org/2001/XMLSchema-instance}type'
def local(name):
    return name.rsplit('}', 1)[-1]
def outline(e):
    s = local(e.tag)
    if e.get(XSI_TYPE):
        s += '(' + e.get(XSI_TYPE) + ')'
    for k, v in e.attrib.items():
        if k != XSI_TYPE:
            s += '@' + local(k) + '=' + v
    if len(e):
        return s + '[' + ','.join(outline(c) for c in e) + ']'
    return s + ('=' + e.text if e.text else '')
print(outline(ET.parse(sys.argv[1]).getroot()))
)";

// The script prints exactly one line for a document it can parse, so the single line is the
// outline. Any other count of lines gives a text that no expected outline can equal, and that text
// carries the XML into the failure message.
std::string Outline(const std::string& xml)
{
    // The script parses the file named by its first argument and prints the root's outline.
    // Namespace URIs are cut from every tag, and from every attribute other than xsi:type.
    const std::vector<std::string> lines = xatest::AskPython(kOutline, xml);
    return lines.size() == 1 ? lines[0] : "no outline of: " + xml;
}

// The element with the np namespace declared on it.
std::string Doc(const std::string& element)
{
    // The search starts at index 1, past the '<', and stops at the first space, '/' or '>'. So the
    // declaration lands right after the tag name. For "<np:addUsersResponse/>" that is the '/' at
    // index 20, giving "<np:addUsersResponse xmlns:np=\"…\"/>". The element must begin with '<'
    // and a name.
    const size_t end = element.find_first_of(" />", 1);
    // XA_SOAP_NAMESPACE is a string literal joined at compile time. Every element the tests read
    // uses the np prefix, and the reader could not resolve it without this declaration.
    return element.substr(0, end) + " xmlns:np=\"" XA_SOAP_NAMESPACE "\"" + element.substr(end);
}

// Writes the record with its binding's element writer (tag np:<op>, no type).
template <class T>
std::string Written(const T& record, int (*write)(soap*, const T*))
{
    // The record is captured by reference, so nothing is copied before the element writer runs on
    // the context WriteToText supplies.
    return WriteToText([&](soap* s) { return write(s, &record); });
}

// Reads `element` into a record of type T with `read`, in `mode`; `check`
// looks at the record while the context that owns its pointers still lives.
template <class T>
int Read(const std::string& element, int (*read)(soap*, T*), int mode,
         const std::function<void(const T&)>& check = nullptr)
{
    // The element goes in with its np declaration added. `mode` is handed to ReadFromText, which
    // uses it as the context's input mode.
    return ReadFromText(
        Doc(element),
        [&](soap* s) {
            // A default-constructed record, so any member the reader does not set keeps its
            // constructor value, which is what the "stays 0" and "stays null" checks see.
            T record;
            const int rc = read(s, &record);
            // The check runs only after a successful read. Failing cases are judged by their rc
            // alone and never inspect a half-read record.
            if (rc == SOAP_OK && check)
                check(record);
            return rc;
        },
        mode);
}

// No mode flag at all: unknown elements are skipped and missing required members are let through.
constexpr int kLax = 0;
// SOAP_XML_STRICT makes the same reads fail. In the cases below, a stranger gives
// SOAP_TAG_MISMATCH and a missing required member gives SOAP_OCCURS.
constexpr int kStrict = SOAP_XML_STRICT;

// Reads `element` in both modes: rc `lax` without strict mode, `strict` with it.
struct ModeCase {
    std::string element;
    int lax;
    int strict;
};

// Each case is read twice with no check on the record, and the element is streamed into both
// failure messages to show which case failed.
template <class T>
void ExpectModes(const std::vector<ModeCase>& cases, int (*read)(soap*, T*))
{
    for (const ModeCase& c : cases) {
        EXPECT_EQ(Read<T>(c.element, read, kLax), c.lax) << c.element;
        EXPECT_EQ(Read<T>(c.element, read, kStrict), c.strict) << c.element;
    }
}

// ---- Users, roles and groups.

TEST(ManagementUserOps, SecondSessionIsSpeltWithADoubleC)
{
    np__compareUserMatrixPriority request;
    request.sessionId = 5;
    // This is the largest 32-bit unsigned value, and it is written as plain decimal. The member is
    // spelt with the double c, as the service's element is.
    request.seccondSessionId = 4294967295u;
    EXPECT_EQ(Outline(Written(request, soap_write_np__compareUserMatrixPriority)),
              "compareUserMatrixPriority[sessionId=5,seccondSessionId=4294967295]");

    const std::string doubleC =
        "<np:compareUserMatrixPriority><sessionId>5</sessionId><seccondSessionId>7</seccondSessionId>"
        "</np:compareUserMatrixPriority>";
    // The double-c spelling is the element the reader expects, so strict mode accepts it and the
    // value 7 lands in the member.
    EXPECT_EQ(Read<np__compareUserMatrixPriority>(doubleC, soap_read_np__compareUserMatrixPriority, kStrict,
                                                  [](const auto& r) { EXPECT_EQ(r.seccondSessionId, 7u); }),
              SOAP_OK);

    // One c is another element: skipped, the member stays 0; refused in
    // strict mode.
    const std::string singleC =
        "<np:compareUserMatrixPriority><sessionId>5</sessionId><secondSessionId>7</secondSessionId>"
        "</np:compareUserMatrixPriority>";
    EXPECT_EQ(Read<np__compareUserMatrixPriority>(singleC, soap_read_np__compareUserMatrixPriority, kLax,
                                                  [](const auto& r) { EXPECT_EQ(r.seccondSessionId, 0u); }),
              SOAP_OK);
    EXPECT_EQ(Read<np__compareUserMatrixPriority>(singleC, soap_read_np__compareUserMatrixPriority, kStrict),
              SOAP_TAG_MISMATCH);
}

TEST(ManagementUserOps, ComparisonResultIsTheOneRequiredResponseMember)
{
    // result is required. An empty response passes lax, where result keeps its default, but fails
    // strict with SOAP_OCCURS.
    ExpectModes<np__compareUserMatrixPriorityResponse>(
        {
            {"<np:compareUserMatrixPriorityResponse/>", SOAP_OK, SOAP_OCCURS},
            {"<np:compareUserMatrixPriorityResponse><result>-1</result></np:compareUserMatrixPriorityResponse>",
             SOAP_OK, SOAP_OK},
        },
        soap_read_np__compareUserMatrixPriorityResponse);
    // The -1 shows that result is read as a signed number.
    EXPECT_EQ(Read<np__compareUserMatrixPriorityResponse>(
                  "<np:compareUserMatrixPriorityResponse><result>-1</result></np:compareUserMatrixPriorityResponse>",
                  soap_read_np__compareUserMatrixPriorityResponse, kStrict,
                  [](const auto& r) { EXPECT_EQ(r.result, -1); }),
              SOAP_OK);
}

TEST(ManagementUserOps, BitStreamTablesStandInTheResponseItself)
{
    // `last` is left at its defaults apart from its type, so its bitCodes and defaultBits are
    // written as empty elements.
    Table first, last;
    first.type = 0;
    first.bitCodes.bit = {1, 4294967295u};
    first.defaultBits = "0101";
    last.type = 65535;
    np__getAccessRightBitStreamTableResponse response;
    // `first` appears twice and is written twice in full. The outline shows no id or href
    // attribute, so the second entry is not turned into a reference.
    response.table = {&first, nullptr, &last, &first};
    // No wrapper; a null entry writes nothing.
    EXPECT_EQ(Outline(Written(response, soap_write_np__getAccessRightBitStreamTableResponse)),
              "getAccessRightBitStreamTableResponse["
              "table[type=0,bitCodes[bit=1,bit=4294967295],defaultBits=0101],"
              "table[type=65535,bitCodes,defaultBits],"
              "table[type=0,bitCodes[bit=1,bit=4294967295],defaultBits=0101]]");

    // A minimal table that strict mode accepts: a type, with empty bitCodes and defaultBits.
    const auto table = [](int type) {
        return "<table><type>" + std::to_string(type) + "</type><bitCodes/><defaultBits/></table>";
    };
    // Runs of "table" around another element all land in the one list, in
    // document order (the other element is skipped; strict mode refuses it).
    const std::string runs = "<np:getAccessRightBitStreamTableResponse>" + table(3) + table(1) + "<other><x/></other>" +
                             table(2) + "</np:getAccessRightBitStreamTableResponse>";
    EXPECT_EQ(Read<np__getAccessRightBitStreamTableResponse>(
                  runs, soap_read_np__getAccessRightBitStreamTableResponse, kLax,
                  [](const auto& r) {
                      // Types 3, 1, 2 come back in that order, so the list keeps document order
                      // and is not sorted by type.
                      ASSERT_EQ(r.table.size(), 3u);
                      EXPECT_EQ(r.table[0]->type, 3);
                      EXPECT_EQ(r.table[1]->type, 1);
                      EXPECT_EQ(r.table[2]->type, 2);
                  }),
              SOAP_OK);
    // The empty response passes strict too, so the list has no minimum count. table(65535) shows
    // the type reads up to 65535.
    ExpectModes<np__getAccessRightBitStreamTableResponse>(
        {
            {runs, SOAP_OK, SOAP_TAG_MISMATCH},
            {"<np:getAccessRightBitStreamTableResponse/>", SOAP_OK, SOAP_OK},
            {"<np:getAccessRightBitStreamTableResponse>" + table(65535) + table(0) +
                 "</np:getAccessRightBitStreamTableResponse>",
             SOAP_OK, SOAP_OK},
        },
        soap_read_np__getAccessRightBitStreamTableResponse);
    // An absent run leaves an empty vector, not a null entry.
    EXPECT_EQ(Read<np__getAccessRightBitStreamTableResponse>("<np:getAccessRightBitStreamTableResponse/>",
                                                             soap_read_np__getAccessRightBitStreamTableResponse,
                                                             kStrict, [](const auto& r) { EXPECT_TRUE(r.table.empty()); }),
              SOAP_OK);
}

TEST(ManagementUserOps, SetListResponsesHaveNoMembers)
{
    // These responses have no members. Any child, even one named like a request member such as
    // failList, is a stranger: lax skips it and strict refuses it.
    const auto cases = [](const std::string& op) {
        return std::vector<ModeCase>{
            {"<np:" + op + "/>", SOAP_OK, SOAP_OK},
            {"<np:" + op + "><failList/><x>1</x></np:" + op + ">", SOAP_OK, SOAP_TAG_MISMATCH},
        };
    };
    ExpectModes<np__setUserListResponse>(cases("setUserListResponse"), soap_read_np__setUserListResponse);
    ExpectModes<np__setUserGroupListResponse>(cases("setUserGroupListResponse"),
                                              soap_read_np__setUserGroupListResponse);
    ExpectModes<np__setRoleListResponse>(cases("setRoleListResponse"), soap_read_np__setRoleListResponse);
    ExpectModes<np__setUserGroupMappingResponse>(cases("setUserGroupMappingResponse"),
                                                 soap_read_np__setUserGroupMappingResponse);
    // A default response writes as a bare element with no children.
    EXPECT_EQ(Outline(Written(np__setUserListResponse{}, soap_write_np__setUserListResponse)), "setUserListResponse");
}

TEST(ManagementUserOps, AbsentListsStayNullInBothModes)
{
    // Both modes give the same result, so none of these optional members is required even under
    // SOAP_XML_STRICT.
    for (const int mode : {kLax, kStrict}) {
        EXPECT_EQ(Read<np__addUsersResponse>("<np:addUsersResponse/>", soap_read_np__addUsersResponse, mode,
                                             [](const auto& r) { EXPECT_EQ(r.failList, nullptr); }),
                  SOAP_OK);
        // The role item carries every member except serverList, so strict mode accepts it while
        // serverList stays null.
        EXPECT_EQ(Read<np__getRolesResponse>(
                      "<np:getRolesResponse><roleList><item><id>9</id><info/><name>r</name>"
                      "<defaultDataType>1</defaultDataType><isAutoConnectMatrixServer>true</isAutoConnectMatrixServer>"
                      "<defaultViewProfileId>2</defaultViewProfileId><priorityPTZ>1</priorityPTZ>"
                      "<priorityTalk>2</priorityTalk><priorityView>3</priorityView><priorityMatrix>4</priorityMatrix>"
                      "<applyPlaybackTimeLimit>false</applyPlaybackTimeLimit><playbackTimeLimit>0</playbackTimeLimit>"
                      "<generalItemAccessBitStream>01</generalItemAccessBitStream>"
                      "<defaultDeviceAccessBitStreamList/></item></roleList></np:getRolesResponse>",
                      soap_read_np__getRolesResponse, mode,
                      [](const auto& r) {
                          EXPECT_EQ(r.failList, nullptr);
                          ASSERT_NE(r.roleList, nullptr);
                          ASSERT_EQ(r.roleList->item.size(), 1u);
                          EXPECT_EQ(r.roleList->item[0]->id, 9u);
                          EXPECT_EQ(r.roleList->item[0]->serverList, nullptr);
                      }),
                  SOAP_OK);
        // An absent roleInfo leaves the pointer null; no empty object is made.
        EXPECT_EQ(Read<np__getCurrentRoleResponse>("<np:getCurrentRoleResponse/>", soap_read_np__getCurrentRoleResponse,
                                                   mode, [](const auto& r) { EXPECT_EQ(r.roleInfo, nullptr); }),
                  SOAP_OK);
    }
}

TEST(ManagementUserOps, RequestsNeedTheLoginAndWritesTheCommit)
{
    // sessionId and commitId are both required, so leaving out either one fails strict only. The
    // third case passes with commitId first, so strict mode does not enforce member order.
    ExpectModes<np__removeUsers>(
        {
            {"<np:removeUsers><commitId>3</commitId></np:removeUsers>", SOAP_OK, SOAP_OCCURS},
            {"<np:removeUsers><sessionId>5</sessionId></np:removeUsers>", SOAP_OK, SOAP_OCCURS},
            {"<np:removeUsers><commitId>3</commitId><sessionId>5</sessionId></np:removeUsers>", SOAP_OK, SOAP_OK},
        },
        soap_read_np__removeUsers);
    // In lax mode the missing login reads as 0 and the absent list stays null; only the commit is
    // filled.
    EXPECT_EQ(Read<np__removeUsers>("<np:removeUsers><commitId>3</commitId></np:removeUsers>", soap_read_np__removeUsers,
                                    kLax,
                                    [](const auto& r) {
                                        EXPECT_EQ(r.sessionId, 0u);
                                        EXPECT_EQ(r.commitId, 3u);
                                        EXPECT_EQ(r.userIdList, nullptr);
                                    }),
              SOAP_OK);
    // addRoles requires its commit as well as its login.
    ExpectModes<np__addRoles>(
        {
            {"<np:addRoles><sessionId>5</sessionId></np:addRoles>", SOAP_OK, SOAP_OCCURS},
            {"<np:addRoles><sessionId>5</sessionId><commitId>3</commitId></np:addRoles>", SOAP_OK, SOAP_OK},
        },
        soap_read_np__addRoles);
}

TEST(ManagementUserOps, WritesCarryLoginAndCommitAndLeaveOutANullList)
{
    np__addUsers request;
    request.sessionId = 5;
    request.commitId = 6;
    // passwordModifyList-style lists are pointers; the one here, userIdList, is left null. The
    // writer leaves it out, so only the two numbers are written.
    const std::string text = Written(request, soap_write_np__addUsers);
    EXPECT_EQ(Outline(text), "addUsers[sessionId=5,commitId=6]");
    // Element writers put no xsi:type anywhere in the output, not even on members.
    EXPECT_EQ(text.find("xsi:type"), std::string::npos) << text;

    PasswordModifyItem change;
    change.userId = 7;
    // An empty string is still written, as an empty element. The outline shows "oldPassword" with
    // no text.
    change.oldPassword = "";
    // ElementTree could not parse a bare '&'. The outline shows "n&w" only because the writer
    // escapes the ampersand and the parser unescapes it.
    change.newPassword = "n&w";
    PasswordModifyList changes;
    changes.item = {change};
    np__modifyUserPassword password;
    password.sessionId = 1;
    password.commitId = 2;
    password.passwordModifyList = &changes;
    EXPECT_EQ(Outline(Written(password, soap_write_np__modifyUserPassword)),
              "modifyUserPassword[sessionId=1,commitId=2,passwordModifyList[item[userId=7,oldPassword,newPassword=n&w]]]");
}

// ---- Sessions, status and failover.

TEST(ManagementSessionOps, CommitBracket)
{
    // commitId is required in beginCommitResponse. Strict mode refuses the empty response, while
    // the full 32-bit maximum passes.
    ExpectModes<np__beginCommitResponse>(
        {
            {"<np:beginCommitResponse/>", SOAP_OK, SOAP_OCCURS},
            {"<np:beginCommitResponse><commitId>4294967295</commitId></np:beginCommitResponse>", SOAP_OK, SOAP_OK},
        },
        soap_read_np__beginCommitResponse);
    // In lax mode a missing commitId reads as 0.
    EXPECT_EQ(Read<np__beginCommitResponse>("<np:beginCommitResponse/>", soap_read_np__beginCommitResponse, kLax,
                                            [](const auto& r) { EXPECT_EQ(r.commitId, 0u); }),
              SOAP_OK);
    EXPECT_EQ(Read<np__beginCommitResponse>(
                  "<np:beginCommitResponse><commitId>4294967295</commitId></np:beginCommitResponse>",
                  soap_read_np__beginCommitResponse, kStrict,
                  [](const auto& r) { EXPECT_EQ(r.commitId, 4294967295u); }),
              SOAP_OK);

    // endCommitResponse has no members, so a commitId inside it is a stranger that strict mode
    // refuses.
    ExpectModes<np__endCommitResponse>(
        {
            {"<np:endCommitResponse/>", SOAP_OK, SOAP_OK},
            {"<np:endCommitResponse><commitId>1</commitId></np:endCommitResponse>", SOAP_OK, SOAP_TAG_MISMATCH},
        },
        soap_read_np__endCommitResponse);

    np__endCommit end;
    end.sessionId = 5;
    end.commitId = 6;
    EXPECT_EQ(Outline(Written(end, soap_write_np__endCommit)), "endCommit[sessionId=5,commitId=6]");
}

TEST(ManagementSessionOps, AddressConfirmationAndEditionQueryCarryNoLogin)
{
    // Both elements write with no children at all: no sessionId and no commit.
    EXPECT_EQ(Outline(Written(np__managementServiceAddressConfirm{}, soap_write_np__managementServiceAddressConfirm)),
              "managementServiceAddressConfirm");
    EXPECT_EQ(Outline(Written(np__managementServiceAddressConfirmResponse{},
                              soap_write_np__managementServiceAddressConfirmResponse)),
              "managementServiceAddressConfirmResponse");

    np__getSyncOEMString query;
    // Codes are plain strings. The '&' in "b&2" is escaped on the wire and comes back as written.
    query.oemStringCodeList.code = {"A1", "b&2"};
    EXPECT_EQ(Outline(Written(query, soap_write_np__getSyncOEMString)),
              "getSyncOEMString[oemStringCodeList[code=A1,code=b&2]]");

    // An empty text is a text: present, and empty.
    ExpectModes<np__getSyncOEMStringResponse>(
        {
            {"<np:getSyncOEMStringResponse/>", SOAP_OK, SOAP_OCCURS},
            {"<np:getSyncOEMStringResponse><syncOEMString/></np:getSyncOEMStringResponse>", SOAP_OK, SOAP_OK},
        },
        soap_read_np__getSyncOEMStringResponse);
    // An empty syncOEMString element counts as present, so strict mode accepts it and the string
    // reads as "".
    EXPECT_EQ(Read<np__getSyncOEMStringResponse>(
                  "<np:getSyncOEMStringResponse><syncOEMString/></np:getSyncOEMStringResponse>",
                  soap_read_np__getSyncOEMStringResponse, kStrict,
                  [](const auto& r) { EXPECT_EQ(r.syncOEMString, ""); }),
              SOAP_OK);
}

TEST(ManagementSessionOps, BasicStatusWithoutLoadIsRefusedOnlyInStrictMode)
{
    // Every member except cpuLoading is present. Several sit at edges: bitrateUnit 255,
    // cpuFanSpeed 65535, and a float cpuTemperature.
    const std::string noLoad =
        "<np:getPresentServerBasicStatusResponse><bitrateUnit>255</bitrateUnit><validBitMask>1</validBitMask>"
        "<ulBitrate1>2</ulBitrate1><dlBitrate1>3</dlBitrate1><ulBitrate2>4</ulBitrate2><dlBitrate2>5</dlBitrate2>"
        "<cpuTemperature>40.5</cpuTemperature><systemTemperature>30</systemTemperature>"
        "<cpuFanSpeed>65535</cpuFanSpeed><systemFanSpeed>1</systemFanSpeed>"
        "<volumeCapacityList/><storageModuleStatus>2</storageModuleStatus>"
        "</np:getPresentServerBasicStatusResponse>";
    // Only cpuLoading is missing, which shows it is required in strict mode.
    ExpectModes<np__getPresentServerBasicStatusResponse>({{noLoad, SOAP_OK, SOAP_OCCURS}},
                                                         soap_read_np__getPresentServerBasicStatusResponse);
    EXPECT_EQ(Read<np__getPresentServerBasicStatusResponse>(noLoad, soap_read_np__getPresentServerBasicStatusResponse,
                                                            kLax,
                                                            [](const auto& r) {
                                                                // In lax mode the missing load is 0.0, and the
                                                                // neighbouring members still read their edge values.
                                                                EXPECT_EQ(r.cpuLoading, 0.0f);
                                                                EXPECT_EQ(r.bitrateUnit, 255);
                                                                EXPECT_EQ(r.cpuFanSpeed, 65535);
                                                                EXPECT_EQ(r.storageModuleStatus, 2);
                                                            }),
              SOAP_OK);
}

TEST(ManagementSessionOps, OptionalFailoverAndClientListsStayNull)
{
    for (const int mode : {kLax, kStrict}) {
        // Both lists are pointers that stay null when absent, in either mode.
        EXPECT_EQ(Read<np__getConfigFailoverResponse>(
                      "<np:getConfigFailoverResponse/>", soap_read_np__getConfigFailoverResponse, mode,
                      [](const auto& r) { EXPECT_EQ(r.failoverGroupList, nullptr); }),
                  SOAP_OK);
        EXPECT_EQ(Read<np__getClientConnectStatusResponse>(
                      "<np:getClientConnectStatusResponse/>", soap_read_np__getClientConnectStatusResponse, mode,
                      [](const auto& r) { EXPECT_EQ(r.clientConnectStatus, nullptr); }),
                  SOAP_OK);
    }
    // A null clientConnectStatus writes nothing, leaving the bare response element.
    EXPECT_EQ(Outline(Written(np__getClientConnectStatusResponse{}, soap_write_np__getClientConnectStatusResponse)),
              "getClientConnectStatusResponse");

    // The write needs its login and commit, not its list.
    ExpectModes<np__setConfigFailover>(
        {
            {"<np:setConfigFailover><sessionId>1</sessionId><commitId>2</commitId></np:setConfigFailover>", SOAP_OK,
             SOAP_OK},
            {"<np:setConfigFailover><sessionId>1</sessionId><failoverGroupList/></np:setConfigFailover>", SOAP_OK,
             SOAP_OCCURS},
        },
        soap_read_np__setConfigFailover);

    FailoverGroupItem group;
    // Id is written as an attribute, even when it is 0 (outline "item@Id=0"). name, isDefault and
    // the member list are child elements.
    group.Id = 0;
    group.name = "g";
    group.isDefault = true;
    group.memberServerIdList.id = {1, 2};
    FailoverGroupList groups;
    groups.item = {group};
    np__setConfigFailover write;
    write.sessionId = 1;
    write.commitId = 2;
    write.failoverGroupList = &groups;
    EXPECT_EQ(Outline(Written(write, soap_write_np__setConfigFailover)),
              "setConfigFailover[sessionId=1,commitId=2,failoverGroupList[item@Id=0[name=g,isDefault=true,"
              "memberServerIdList[id=1,id=2]]]]");
}

TEST(ManagementSessionOps, ShuffledFailoverLogRequestIsWrittenBackInOrder)
{
    // The members come in reverse order and hold extreme values: the lowest 64-bit signed endTime,
    // the largest 64-bit unsigned server id, and -1 for startTime.
    const std::string shuffled =
        "<np:getFailoverLog><endTime>-9223372036854775808</endTime>"
        "<standardServerIdList><id>18446744073709551615</id><id>0</id></standardServerIdList>"
        "<startTime>-1</startTime><sessionId>5</sessionId></np:getFailoverLog>";
    std::string written;
    // Strict mode still accepts the shuffled order. The write happens inside the check because the
    // record's pointers belong to the reading context, which is gone once Read returns.
    EXPECT_EQ(Read<np__getFailoverLog>(shuffled, soap_read_np__getFailoverLog, kStrict,
                                       [&](const np__getFailoverLog& r) {
                                           written = Written(r, soap_write_np__getFailoverLog);
                                       }),
              SOAP_OK);
    // The writer emits the members in their declared order, whatever order they were read in.
    EXPECT_EQ(Outline(written), "getFailoverLog[sessionId=5,standardServerIdList[id=18446744073709551615,id=0],"
                                "startTime=-1,endTime=-9223372036854775808]");
}

TEST(ManagementSessionOps, ValueRangesAreAlwaysAllTwelveInOrder)
{
    // Value-initialised, so every min and max starts at 0 and only the two set below differ.
    np__getSpecificConfigItemValueRangeResponse ranges{};
    ranges.ptzPriorityRange.min = std::numeric_limits<LONG64>::min();
    ranges.postRecordTimeRange.max = std::numeric_limits<LONG64>::max();
    // The member names in the order the service declares them.
    const std::vector<std::string> names{"ptzPriorityRange",
                                         "talkPriorityRange",
                                         "viewPriorityRange",
                                         "matrixPriorityRange",
                                         "retentionRange",
                                         "metadataEventTriggerCompareConditionValueRange",
                                         "metadataEventTriggerFrequencyCountRange",
                                         "metadataEventTriggerFrequencyPeriodRange",
                                         "metadataTransactionTimeOutRange",
                                         "closeEventTimeRange",
                                         "preRecordTimeRange",
                                         "postRecordTimeRange"};
    // Each range writes as "name[min=…,max=…]". Only the first range's min and the last range's
    // max carry the 64-bit extremes; the rest are 0.
    std::string expected = "getSpecificConfigItemValueRangeResponse[";
    for (const std::string& name : names) {
        const std::string min = name == names.front() ? "-9223372036854775808" : "0";
        const std::string max = name == names.back() ? "9223372036854775807" : "0";
        expected += name + "[min=" + min + ",max=" + max + "],";
    }
    // The loop leaves a trailing comma, which becomes the closing bracket. With two names a and b
    // the result is "…[a[…],b[…]]".
    expected.back() = ']';
    EXPECT_EQ(Outline(Written(ranges, soap_write_np__getSpecificConfigItemValueRangeResponse)), expected);

    // Eleven of the twelve: strict mode wants the last one too.
    std::string eleven = "<np:getSpecificConfigItemValueRangeResponse>";
    // i + 1 < 12 stops at i = 10, so every range except postRecordTimeRange is written.
    for (size_t i = 0; i + 1 < names.size(); ++i)
        eleven += "<" + names[i] + "><min>1</min><max>2</max></" + names[i] + ">";
    eleven += "</np:getSpecificConfigItemValueRangeResponse>";
    // The missing last range is let through lax but is a required member in strict mode, so strict
    // gives SOAP_OCCURS.
    ExpectModes<np__getSpecificConfigItemValueRangeResponse>({{eleven, SOAP_OK, SOAP_OCCURS}},
                                                             soap_read_np__getSpecificConfigItemValueRangeResponse);
}

} // namespace
}  // namespace management_ops_users_session_test
