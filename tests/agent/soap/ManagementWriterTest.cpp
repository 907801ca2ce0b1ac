// The management schema's writers: every case is written by the type's own
// writer, as the stubs write a request (no encoding style, no multi-reference
// pass), parsed by Python's ElementTree and compared with the form the
// servers expect, written out by hand below; then read back through the
// binding's lookup and written again, which must give the same form. One
// table per domain of the schema.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <regex>

#include "agent/soap/SoapBindings.h"
#include "tests/agent/soap/ElementTreeOracle.h"
#include "tests/agent/soap/SchemaTestSupport.h"
#include "tests/agent/soap/SoapTestSupport.h"

namespace management_writer_test {
namespace {

namespace mg = XavoVorunManagementService;

struct WriterCase {
    // Label for the case; CheckTable passes it to SCOPED_TRACE, so a failing comparison names the
    // case it belongs to.
    std::string what;
    std::string written;   // the element as its writer wrote it
    std::string expected;  // its ElementTree form (ElementTreeOracle.h)
};

// Runs `write` on a fresh context set up as the call stubs set theirs up.
template <class Write>
std::string Written(Write write)
{
    // Each call gets a new context from WriteToText, and the callback's return value is its result
    // code. SOAP_OK means the text is complete; any other value is the context's error.
    return xatest::WriteToText([&](soap* s) {
        // A null encodingStyle makes the context write literal XML rather than SOAP-encoded XML.
        // The stubs run this way, and every expected form in the tables assumes it.
        s->encodingStyle = nullptr;
        // The three steps short-circuit. If begin_send or the writer fails, end_send never runs
        // and the context's error is returned. The writer must therefore return 0 on success, as
        // the gSOAP soap_out functions do.
        if (soap_begin_send(s) || write(s) || soap_end_send(s))
            return s->error;
        return SOAP_OK;
    });
}

// The XML name of a type name in code: np__x is np:x, an underscore a hyphen.
std::string XmlName(std::string name)
{
    // A prefix test: rfind from position 0 matches only at the start. For example
    // "np__getPresentServerBasicStatus" becomes "np:" plus the converted rest. Only a leading np__
    // turns into a colon; any later underscore becomes a hyphen.
    if (name.rfind("np__", 0) == 0)
        return "np:" + XmlName(name.substr(4));
    // Every underscore becomes a hyphen. This is how "SupportMetadataPluginItem_V2" gets the tag
    // "SupportMetadataPluginItem-V2" and "LDAPConfig" members such as server_addr are written as
    // server-addr.
    for (char& c : name)
        if (c == '_')
            c = '-';
    return name;
}

// The element `value` of type T under its own XML name, written with the
// empty xsi:type, as a member is written.
#define XA_WRITE(T, value) \
    Written([&](soap* s) { return mg::soap_out_##T(s, XmlName(#T).c_str(), -1, &(value), ""); })

// The text read back through the management binding's lookup (by xsi:type,
// else by tag) and written again.
std::string ReadBack(const std::string& written)
{
    // Works on a copy, so the caller's written text stays as it was for the first comparison and
    // for failure messages.
    std::string element = written;
    // A leading XML declaration is cut through its closing "?>", because the element is about to
    // be placed inside an envelope body, where a declaration may not stand.
    if (element.rfind("<?xml", 0) == 0)
        element.erase(0, element.find("?>") + 2);
    // The element is wrapped in a minimal SOAP envelope with only the envelope namespace declared,
    // so the binding resolves the body element by xsi:type or by tag. It does not use the stubs'
    // request path.
    const xatest::BodyElements body = xatest::ReadManagementBody(
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>" + element
        + "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
    // A read failure comes back as text rather than an assertion. The later comparison with the
    // expected form then fails and prints which return code the reader gave.
    if (body.rc != SOAP_OK)
        return "read rc " + std::to_string(body.rc);
    // Each case writes exactly one element, so any other count means the reader split or dropped
    // it. The count is reported as text, in the same way as a failed read.
    if (body.elements.size() != 1)
        return "read " + std::to_string(body.elements.size()) + " elements";
    // The parsed body is written back out as a whole envelope. Only the part between the body tags
    // is kept below.
    const std::string envelope = xatest::WriteManagementBody(body);
    // Both markers include the line break the body writer puts next to the body tags, so the kept
    // part is only the element itself.
    const auto begin = envelope.find("<SOAP-ENV:Body>\n");
    const auto end = envelope.rfind("\n</SOAP-ENV:Body>");
    // If either marker is missing, the whole envelope is returned. The mismatch then shows exactly
    // what the body writer produced.
    if (begin == std::string::npos || end == std::string::npos)
        return envelope;
    // 16 is the length of "<SOAP-ENV:Body>\n" (fifteen characters plus the line feed), so the
    // substring starts at the element's first character and stops before the line feed ahead of
    // the closing tag.
    return envelope.substr(begin + 16, end - begin - 16);
}

// A top-level element written by type carries its type name as xsi:type; the
// cases write it as a member, without one.
std::string WithoutRootType(const std::string& form)
{
    // Matches only within the root tag's brace group, before any "(" "{" or "=" of a child. It
    // removes the root's xsi:type and any comma before it, keeping attributes written ahead of it.
    // For example "Entity{xsi:type=Entity}(…)" becomes "Entity{}(…)".
    static const std::regex rootType("^([^({=]*\\{[^}]*?),?xsi:type=[^,}]*");
    // format_first_only together with the anchor means only the root's xsi:type is touched. The
    // xsi:type values on child items, such as item{xsi:type=Camera}, stay in the form.
    std::string out = std::regex_replace(form, rootType, "$1", std::regex_constants::format_first_only);
    // Removing the type can leave "{}" or "{,}". This step drops the empty braces, so
    // "Entity{}(…)" becomes "Entity(…)", matching a member written with no attributes.
    static const std::regex emptyBraces("^([^({=]*)\\{,?\\}");
    out = std::regex_replace(out, emptyBraces, "$1", std::regex_constants::format_first_only);
    // When other attributes followed the type, a leading comma is left behind. For example
    // "PlayAlertSoundParameter{,typeId=2}" becomes "PlayAlertSoundParameter{typeId=2}".
    static const std::regex leadingComma("^([^({=]*)\\{,");
    return std::regex_replace(out, leadingComma, "$1{", std::regex_constants::format_first_only);
}

// True when the root's own attributes carry xsi:type. Looking only before the first "(" keeps
// child items out of the test. A form with no children, such as
// "PlayAlertSoundParameter{xsi:type=…,typeId=2}", is searched whole, because find returns npos and
// substr then takes everything.
bool RootHasType(const std::string& form)
{
    return form.substr(0, form.find('(')).find("xsi:type=") != std::string::npos;
}

// Each table is checked twice. The writer's text must parse to the expected form, and the
// read-back text must parse to the same form, so a writer and the binding's reader cannot disagree
// unnoticed.
void CheckTable(const std::vector<WriterCase>& cases)
{
    std::vector<std::string> written;
    std::vector<std::string> readBack;
    for (const auto& c : cases) {
        written.push_back(c.written);
        readBack.push_back(ReadBack(c.written));
    }
    // Both lists are converted in one call each, and the result is indexed in the same order as
    // the cases. This is why the sizes are asserted before any index is used.
    const auto forms = xatest::ElementTreeForms(written);
    const auto backForms = xatest::ElementTreeForms(readBack);
    // ASSERT stops the test here, because indexing forms[i] for every case would read past a
    // shorter result.
    ASSERT_EQ(forms.size(), cases.size());
    ASSERT_EQ(backForms.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The written text is printed on failure, so the raw XML can be compared with the form it
        // produced.
        EXPECT_EQ(forms[i], cases[i].expected) << cases[i].written;
        // The read-back element is written at the top and gains its type name as xsi:type. That
        // type is removed unless the expected form already has one at the root, as for
        // VideoDevice, Carousel or a bare PlayAlertSoundParameter, whose writers put it there
        // themselves.
        const std::string back = RootHasType(cases[i].expected) ? backForms[i] : WithoutRootType(backForms[i]);
        EXPECT_EQ(back, cases[i].expected) << readBack[i];
    }
}

// Fills the six members every entity writes first.
void SetEntity(mg::Entity& entity, ULONG64 id, const char* name)
{
    // These values mirror EntityForm exactly; changing one here needs the same change there, or
    // every entity case in the tables fails. parentId is left unset, so the form starts with id.
    entity.id = id;
    entity.name = name;
    entity.enable = true;
    entity.info = "i";
    entity.uiOrder = 2;
}

// The expected text of the members SetEntity fills, in the order the entity writer emits them. A
// case with a parentId puts "parentId=5 " in front of this, as the child entity does.
std::string EntityForm(int id, const char* name)
{
    return "id=" + std::to_string(id) + " name=" + name + " enable=true info=i uiOrder=2";
}

void SetDetail(mg::SysConfigBasicDetailItem& item, ULONG64 id, const char* name)
{
    // SetDetail fills the members every detail item writes first. DetailForm must follow its
    // values.
    item.id = id;
    item.info = "i";
    item.name = name;
    item.defaultDataType = 3;
}

// The order is id, info, name, defaultDataType. Here info comes before name, unlike in EntityForm,
// because that is the order these writers use.
std::string DetailForm(int id, const char* name)
{
    return "id=" + std::to_string(id) + " info=i name=" + name + " defaultDataType=3";
}

TEST(ManagementWriter, ServersDevicesAndEntities)
{
    mg::Entity plain;
    SetEntity(plain, 1, "e");
    // The copy shares nothing that the parentId change affects: only child gets a parentId
    // pointer, and it points at a local that outlives the table check.
    mg::Entity child = plain;
    ULONG64 parent = 5;
    child.parentId = &parent;

    mg::Camera camera;
    SetEntity(camera, 2, "cam");
    camera.audioAllocateSourceId = 7;
    mg::OutputProfileList profiles;
    profiles.item.resize(1);
    // A negative streamIndex shows the signed value is written as "-1" and read back unchanged.
    profiles.item[0].streamIndex = -1;
    profiles.item[0].frameRate = "30";
    mg::Camera profiled = camera;
    profiled.outputProfileList = &profiles;
    mg::EntityList mixed;
    // The null entry is skipped by the list writer, so the expected form has three items. The
    // plain Entity is written without xsi:type, and the two cameras each with theirs.
    mixed.item = {&plain, nullptr, &camera, &profiled};

    mg::RecordingServer server;
    SetEntity(server, 3, "rs");
    server.interfaceList.item.resize(1);
    server.interfaceList.item[0].ip_LAN = "10.0.0.1";
    server.interfaceList.item[0].port_LAN = 80;
    // A negative areaCode checks the signed field. The unset dst still appears as "dst=0".
    server.timeZone.areaCode = -300;
    // 1 << 40 is 1099511627776, a value above 32 bits that must be written in full.
    server.totalVolumeSize = 1ull << 40;
    server.serveMode = 1;
    server.serverVersion = "2.1";
    server.hwPlatform_addtion_info_1 = 9;
    server.devicePackVersion = "dp";
    server.maxLiveviewConnectionOfSpec = 64;
    server.maxPlaybackConnectionOfSpec = 32;
    server.maxEnabledCameraNum = 16;
    server.maxLiveviewConnection = 8;
    server.maxPlaybackConnection = 4;
    mg::ServerEntityList servers;
    servers.item = {&server};

    mg::DigitalInput input;
    SetEntity(input, 4, "di");
    input.mode = 1;
    mg::OutputRelay relay;
    // The relay gets the same id, name and mode as the input, so the two items in the form differ
    // only in their xsi:type.
    SetEntity(relay, 4, "di");
    relay.mode = 1;
    mg::PTZMotor motor;
    SetEntity(motor, 5, "m");
    motor.cameraId = 2;
    // The copy gets a capability pointer and the original has none. The form shows the plain motor
    // ending with cameraId and the capable one adding all twelve flags, unset ones as false.
    mg::PTZMotor capable = motor;
    mg::PTZCapability capability;
    capability.supportPan = true;
    capability.supportAutoFocus = true;
    capable.capability = &capability;
    mg::EntityList channels;
    channels.item = {&input, &relay, &motor, &capable};

    mg::VideoDevice device;
    SetEntity(device, 6, "vd");
    device.brand = "b";
    // The camera is reached through both mixed and device.childList. Each writer emits it in full.
    device.childList.item = {&camera};
    device.selectProtocol = 2;
    mg::ServerEntityBasicConfigList basic;
    mg::IVSServerBasicConfigItem ivs;
    SetEntity(ivs, 7, "ivs");
    ivs.serveMode = 1;
    ivs.attachedMDSId = 12;
    basic.item = {&ivs};
    // Left empty on purpose: an empty list writes only its own element, so its form is the bare
    // tag.
    mg::EntityList empty;

    // The camera form is left open. Each use either closes it with ")" or appends
    // outputProfileList first, as the profiled camera does.
    const std::string cameraForm = "item{xsi:type=Camera}(" + EntityForm(2, "cam") + " audioAllocateSourceId=7";
    // The first case writes a base Entity without xsi:type. The second shows that parentId, when
    // set, is written before all other entity members.
    CheckTable({
        {"Entity without parentId", XA_WRITE(Entity, plain), "Entity(" + EntityForm(1, "e") + ")"},
        {"Entity with parentId first", XA_WRITE(Entity, child), "Entity(parentId=5 " + EntityForm(1, "e") + ")"},
        {"EntityList: a base entity without xsi:type, a null entry left out, cameras with and without profiles",
         XA_WRITE(EntityList, mixed),
         "EntityList(item(" + EntityForm(1, "e") + ") " + cameraForm + ") " + cameraForm
             + " outputProfileList(item(streamIndex=-1 frameRate=30 bitrate resolution codec quality profileName "
               "customProfileName))))"},
        {"RecordingServer: Entity, interfaceList, ServerEntity, its own", XA_WRITE(ServerEntityList, servers),
         "ServerEntityList(item{xsi:type=RecordingServer}(" + EntityForm(3, "rs")
             + " interfaceList(item(ip-LAN=10.0.0.1 port-LAN=80 ip-Talk port-Talk=0 ip-WAN port-WAN=0 mac))"
               " timeZone(areaCode=-300 dst=0) totalVolumeSize=1099511627776 serveMode=1 serverVersion=2.1"
               " hasRedundantPower=false configCompatibility=0 osPlatform=0 hwPlatform=0"
               " hwPlatform-addtion-info-1=9 devicePackVersion=dp maxLiveviewConnectionOfSpec=64"
               " maxPlaybackConnectionOfSpec=32 maxEnabledCameraNum=16 maxLiveviewConnection=8"
               " maxPlaybackConnection=4))"},
        {"DigitalInput and OutputRelay differ in xsi:type only; PTZMotor without capability ends with cameraId",
         XA_WRITE(EntityList, channels),
         "EntityList(item{xsi:type=DigitalInput}(" + EntityForm(4, "di") + " mode=1) item{xsi:type=OutputRelay}("
             + EntityForm(4, "di") + " mode=1) item{xsi:type=PTZMotor}(" + EntityForm(5, "m")
             + " cameraId=2) item{xsi:type=PTZMotor}(" + EntityForm(5, "m") + " cameraId=2 capability("
             + "supportPan=true supportTilt=false supportZoom=false supportFocus=false supportPreset=false "
               "supportAutoPan=false supportAreaZoom=false supportHome=false supportMove=false "
               "supportContinuous=false supportDynamicSpeed=false supportAutoFocus=true)))"},
        {"VideoDevice: GroupIPEntity members, its channels, recordingStreamType true by default",
         XA_WRITE(VideoDevice, device),
         "VideoDevice{xsi:type=VideoDevice}(" + EntityForm(6, "vd")
             + " interfaceList brand=b model loginName password childList(" + cameraForm
             + ")) feasibleBrand feasibleModel selectProtocol=2 recordingStreamType=true)"},
        {"IVSServerBasicConfigItem", XA_WRITE(ServerEntityBasicConfigList, basic),
         "ServerEntityBasicConfigList(item{xsi:type=IVSServerBasicConfigItem}(" + EntityForm(7, "ivs")
             + " serveMode=1 attachedMDSId=12))"},
        {"an empty list is its element alone", XA_WRITE(EntityList, empty), "EntityList"},
    });
}

TEST(ManagementWriter, CataloguesSearchAndUnitDevices)
{
    mg::SupportVenderItem vender;
    vender.venderName = "Acme";
    vender.modelList.item.resize(1);
    vender.modelList.item[0].modelName = "M1";
    vender.modelList.item[0].cameraNumber = 4;
    // Two event ids show that repeated id elements keep their order as "id=1 id=2".
    vender.modelList.item[0].supportEventIdList.id = {1, 2};
    vender.modelList.item[0].defaultUsername = "admin";

    mg::AssociateList associations;
    mg::CameraAssociateServerItem serverItem;
    // A default AssociateList shows that numeric attributes are written at 0 and that every list
    // member is written as an empty element.
    serverItem.cameraList.item = {&associations};

    mg::DeviceTypeListItem leaf;
    leaf.type = 3;
    mg::DeviceTypeList children;
    // The child list holds a copy of leaf, and tree points at that list. A leaf with no childList
    // writes only its empty eventActionList.
    children.item = {leaf};
    mg::DeviceTypeListItem tree;
    tree.type = 1;
    tree.eventActionList.item.resize(1);
    tree.eventActionList.item[0].definedName = "motion";
    tree.childList = &children;

    mg::VideoDevice found;
    SetEntity(found, 8, "v");
    mg::IODevice io;
    SetEntity(io, 9, "io");
    io.type = "t";
    io.addr = 3;
    mg::SearchedDeviceList searched;
    // The null entry sits between two derived units and is left out, so the form shows only
    // VideoDevice then IODevice.
    searched.item = {&found, nullptr, &io};

    mg::SupportIODeviceItem ioModel;
    ioModel.Type = "IO-8";
    ioModel.selfPredefinedEventIdList.id = {6};

    // The GroupIPEntity members that SetEntity leaves unset. Both found units share them, so the
    // expected forms append this text after the entity part.
    const std::string group = " interfaceList brand model loginName password childList feasibleBrand feasibleModel";
    CheckTable({
        {"SupportVenderItem: attribute, then a model in member order", XA_WRITE(SupportVenderItem, vender),
         "SupportVenderItem{venderName=Acme}(modelList(item{modelName=M1}(videoDeviceType=0 cameraNumber=4 "
         "digitalInputNumber=0 outputRelayNumber=0 speakercameraNumber=0 microphoneNumber=0 ptzMotorNumber=0 "
         "defaultProtocol=0 supportEventIdList(id=1 id=2) selfPredefinedEventIdList supportProtocolList "
         "defaultUsername=admin defaultPassword)))"},
        {"SupportIODeviceItem: capital Type", XA_WRITE(SupportIODeviceItem, ioModel),
         "SupportIODeviceItem{Type=IO-8}(supportAddressIdRange=0 digitalInputNumber=0 outputRelayNumber=0 "
         "supportEventIdList selfPredefinedEventIdList(id=6))"},
        {"AssociateList and its server item write numeric attributes at 0 and every empty list",
         XA_WRITE(CameraAssociateServerItem, serverItem),
         "CameraAssociateServerItem{serverId=0}(cameraList(item{cameraId=0}(digitalInput outputRelay microphone "
         "speaker ptzMotor metadataNode ivsChannel)))"},
        {"DeviceTypeListItem: a tree through childList; a leaf has eventActionList alone",
         XA_WRITE(DeviceTypeListItem, tree),
         "DeviceTypeListItem{type=1}(eventActionList(item{eventId=0}(definedName=motion "
         "isRecordingOnEventable=false actionIdList)) childList(item{type=3}(eventActionList)))"},
        {"SearchedDeviceList: found units by xsi:type, a null entry left out", XA_WRITE(SearchedDeviceList, searched),
         "SearchedDeviceList(item{xsi:type=VideoDevice}(" + EntityForm(8, "v") + group
             + " selectProtocol=0 recordingStreamType=true) item{xsi:type=IODevice}(" + EntityForm(9, "io") + group
             + " type=t addr=3))"},
    });
}

TEST(ManagementWriter, SharedSmallRecords)
{
    mg::Camera bare;
    SetEntity(bare, 1, "c");
    mg::OutputProfileList none;
    // The copy points at an empty profile list. The form tells "no pointer", where no element is
    // written at all, apart from "empty list", which is written as a bare outputProfileList
    // element.
    mg::Camera emptyProfiles = bare;
    emptyProfiles.outputProfileList = &none;
    mg::EntityList cameras;
    cameras.item = {&bare, &emptyProfiles};

    // A default InterfaceItem still writes all seven members: the strings as empty elements and
    // the ports as 0.
    mg::InterfaceItem unset;
    mg::BitCodes codes;
    codes.bit = {3, 5};
    mg::BitCodes noCodes;
    mg::SupportEventActionItem event;
    event.actionIdList.id = {4};
    mg::LocalDisplaySetting display;
    display.autoScan.autoScanInterval = 10;
    mg::TimeList times;
    times.item.resize(1);
    times.item[0].type = 2;
    // 1 << 63 is 9223372036854775808, just past the signed 64-bit range, and the form requires it
    // unsigned and in full.
    times.item[0].time = 1ull << 63;

    const std::string cam = EntityForm(1, "c") + " audioAllocateSourceId=0";
    CheckTable({
        {"a camera without profiles has no outputProfileList, with an empty list an empty one",
         XA_WRITE(EntityList, cameras),
         "EntityList(item{xsi:type=Camera}(" + cam + ") item{xsi:type=Camera}(" + cam + " outputProfileList))"},
        {"InterfaceItem with empty addresses writes all seven", XA_WRITE(InterfaceItem, unset),
         "InterfaceItem(ip-LAN port-LAN=0 ip-Talk port-Talk=0 ip-WAN port-WAN=0 mac)"},
        {"BitCodes in order", XA_WRITE(BitCodes, codes), "BitCodes(bit=3 bit=5)"},
        {"an empty BitCodes", XA_WRITE(BitCodes, noCodes), "BitCodes"},
        {"SupportEventActionItem carries eventId 0", XA_WRITE(SupportEventActionItem, event),
         "SupportEventActionItem{eventId=0}(definedName isRecordingOnEventable=false actionIdList(id=4))"},
        {"LocalDisplaySetting writes autoScan, toolBar and an empty cameraList", XA_WRITE(LocalDisplaySetting, display),
         "LocalDisplaySetting(enable=false selectedGridLayout screenResolution fixAspectRatio=false "
         "cameraNameOSD=false autoScan(enable=false autoScanInterval=10) toolBar(enable=false showDate=false "
         "showTime=false dateFormat timeFormat) cameraList)"},
        {"TimeList with 2^63 in full", XA_WRITE(TimeList, times), "TimeList(item(type=2 time=9223372036854775808))"},
    });
}

// Builds the form of a fixed float array as gSOAP writes it: an arrayType attribute with the
// count, then that many items, each set to values or "0". For example ("homoMatrix", 9, "0.5")
// gives nine "item=0.5".
std::string FloatItems(const char* tag, int count, const std::string& values = {})
{
    std::string form = std::string(tag) + "{SOAP-ENC:arrayType=xsd:float[" + std::to_string(count) + "]}(";
    for (int i = 0; i < count; ++i)
        form += (i ? " item=" : "item=") + (values.empty() ? std::string("0") : values);
    return form + ")";
}

TEST(ManagementWriter, ViewsViewItemsAndStreamSources)
{
    mg::ViewItem cell;
    cell.row = 1;
    cell.colSpan = 2;
    // A literal XML string is written as it is. ElementTree then reads it as a child element, so
    // the form shows cfg with its attribute and the decoded text "x&y".
    char fragment[] = "<cfg a=\"1\">x&amp;y</cfg>";
    cell.customParameterXMLString = fragment;

    mg::SingleStreamViewItem single;
    single.digitalPTZ.z = 2;
    single.src.id.server = 1;
    single.src.id.device = 2;
    single.src.profileId = -1;
    // Only the last of the four pan values is set. The form spells out this array by hand, because
    // FloatItems gives every item the same value.
    single.positionPanView[3] = 0.5f;

    mg::CustomViewItem custom;
    custom.itemType = "web";
    char parameters[] = "<url>http://h/?a=1&amp;b=2</url>";
    custom.parameterXMLString = parameters;
    mg::ViewItemList items;
    // Four entries with one null in between. The form expects three items: the base ViewItem
    // untyped, the two derived ones with xsi:type.
    items.item = {&cell, nullptr, &single, &custom};

    mg::MetadataNodeViewItem node;
    node.nodeId.server = 3;
    node.nodeId.device = 4;
    node.displayOptionSrcList.item.resize(1);
    // One display-option source with a single option string, to show the nested item list inside
    // the source.
    node.displayOptionSrcList.item[0].option.item = {"tag"};

    mg::TransformedStreamSrc transformed;
    // Every item of both matrices is set, so FloatItems can describe them as sixteen items of 1
    // and nine of 0.5.
    for (float& v : transformed.transMatrix)
        v = 1;
    for (float& v : transformed.homoMatrix)
        v = 0.5f;
    mg::TransformedStreamSrcList transformedList;
    transformedList.item = {transformed};

    mg::ViewFolder folder;
    folder.name = "root";
    mg::ViewFolder sub;
    sub.index = 1;
    mg::View view;
    view.viewId = 10;
    view.viewItemList.item = {&cell};
    mg::ViewCarousel carousel;
    carousel.referenceViewIDList.id = {10};
    // Full starts as a copy of the empty folder, so the two folder cases differ only in the three
    // lists filled below.
    mg::ViewFolder full = folder;
    full.viewFolderList.item = {&sub};
    full.viewList.item = {&view};
    full.viewCarouselList.item = {&carousel};

    // The ViewItem members every derived view item writes first, at their defaults.
    // customParameterXMLString is null here and is written as an empty element.
    const std::string base = "row=0 col=0 rowSpan=0 colSpan=0 orderNumber=0 isNotVisible=false "
                             "isVideoPopupable=false isVideoPopuping=false isVideoPopupToSingle=false "
                             "customParameterXMLString";
    // The cell's form. Its fragment shows up as a parsed child, cfg{a=1}=x&y, because the string
    // is written as literal XML.
    const std::string cellForm = "row=1 col=0 rowSpan=0 colSpan=2 orderNumber=0 isNotVisible=false "
                                 "isVideoPopupable=false isVideoPopuping=false isVideoPopupToSingle=false "
                                 "customParameterXMLString(cfg{a=1}=x&y)";
    // After the base members: the PTZ triple, the stream source with its attribute id, then three
    // float arrays of four. The pan array is written out by hand for its one non-zero item.
    const std::string singleForm =
        base + " digitalPTZ(p=0 t=0 z=2) src(id{server=1,device=2} profileId=-1 isAutoOutputProfile=false)"
               " fixedRatio=false viewType=0 cameraPosition=0 currentQuadCellIndex=1"
               " positionPanView{SOAP-ENC:arrayType=xsd:float[4]}(item=0 item=0 item=0 item=0.5) "
        + FloatItems("positionTiltView", 4) + " " + FloatItems("positionZoomView", 4);
    // A MetadataNodeViewItem writes every SingleStreamViewItem member first. This is that run at
    // default values, before its own nodeId and displayOptionSrcList.
    const std::string emptySingle =
        base + " digitalPTZ(p=0 t=0 z=0) src(id{server=0,device=0} profileId=0 isAutoOutputProfile=false)"
               " fixedRatio=false viewType=0 cameraPosition=0 currentQuadCellIndex=1 "
        + FloatItems("positionPanView", 4) + " " + FloatItems("positionTiltView", 4) + " "
        + FloatItems("positionZoomView", 4);
    // The forms below mix helper strings with literal text. A change to one writer's member order
    // usually needs both the helper and the literal updated.
    CheckTable({
        {"ViewItemList: a base item without xsi:type, a null entry left out, two derived items",
         XA_WRITE(ViewItemList, items),
         "ViewItemList(item(" + cellForm + ") item{xsi:type=SingleStreamViewItem}(" + singleForm
             + ") item{xsi:type=CustomViewItem}(" + base
             + " itemType=web parameterXMLString(url=http://h/?a\\u{3d}1&b\\u{3d}2)))"},
        {"MetadataNodeViewItem: every SingleStreamViewItem member first", XA_WRITE(MetadataNodeViewItem, node),
         "MetadataNodeViewItem{xsi:type=MetadataNodeViewItem}(" + emptySingle
             + " nodeId{server=3,device=4} displayOptionSrcList(item(id{server=0,device=0} option(item=tag))))"},
        {"TransformedStreamSrc: sixteen and nine items", XA_WRITE(TransformedStreamSrcList, transformedList),
         "TransformedStreamSrcList(item{xsi:type=TransformedStreamSrc}(id{server=0,device=0} profileId=0 "
         "isAutoOutputProfile=false "
             + FloatItems("transMatrix", 16, "1") + " " + FloatItems("homoMatrix", 9, "0.5") + "))"},
        {"an empty ViewFolder still writes its three lists", XA_WRITE(ViewFolder, folder),
         "ViewFolder(index=0 name=root expanded=false viewFolderList viewList viewCarouselList)"},
        {"a ViewFolder: sub-folders, then views, then carousels", XA_WRITE(ViewFolder, full),
         "ViewFolder(index=0 name=root expanded=false viewFolderList(item(index=1 name expanded=false "
         "viewFolderList viewList viewCarouselList)) viewList(item(index=0 viewId=10 name selected=false "
         "viewItemList(item("
             + cellForm
             + ")))) viewCarouselList(item(index=0 viewCarouselId=0 name displayDuration=0 "
               "referenceViewIDList(id=10))))"},
    });
}

TEST(ManagementWriter, LayoutsCarouselsPanoramasAndMatrices)
{
    mg::ViewLayout layout;
    layout.id = 1;
    layout.viewLayoutItemList.item.resize(1);
    layout.viewLayoutItemList.item[0].rowSpan = 2;
    mg::EditLayoutItem edit;
    edit.id = 2;
    // monitorRatio 255 is the largest value of one of the three byte members and must be written
    // as a number, not a character.
    edit.monitorRatio = 255;
    edit.initialColumns = 4;
    edit.initialRows = 3;
    mg::ViewLayoutList layouts;
    layouts.item = {&layout, &edit};

    mg::Carousel carousel;
    SetEntity(carousel, 3, "tour");
    carousel.displayTime = 5;
    mg::CarouselSource source;
    // Only the device half of the source id is set, so the form shows server=0 next to device=9.
    source.realSource.id.device = 9;
    source.displayTime = 7;
    carousel.carouselSourceList.item = {&source};

    mg::PanoramaSource pano;
    pano.useParameter = true;
    // The same tenth as a double and as a float. The forms expect 0.10000000000000001 for the
    // double and 0.100000001 for the float, enough digits to read back the exact value.
    pano.scale = 0.1;
    pano.transMatrix[0] = 0.1f;
    mg::Panorama panorama;
    SetEntity(panorama, 4, "p");
    panorama.eyeRotateH = -1.5;
    panorama.panoramaSourceList.item = {&pano};

    mg::Zadaza matrix;
    SetDetail(matrix, 5, "wall");
    matrix.ip = "10.1.1.1";
    matrix.port = 7000;
    matrix.monitorNumbers = 4;
    mg::MatrixList matrices;
    matrices.item = {&matrix};

    mg::VideoPopupMatrixItem popup;
    popup.maitrixId = 9;

    // The first matrix item is the float tenth and the rest are 0. FloatItems gives all items one
    // value, so this form is built by hand: one item then fifteen zeros.
    std::string transMatrix = "transMatrix{SOAP-ENC:arrayType=xsd:float[16]}(item=0.100000001";
    for (int i = 1; i < 16; ++i)
        transMatrix += " item=0";
    transMatrix += ")";
    // The base ViewLayout has no xsi:type. The EditLayoutItem has one, followed by its three extra
    // members after the empty layout item list.
    CheckTable({
        {"ViewLayoutList: a base layout without xsi:type, an EditLayoutItem with its three bytes",
         XA_WRITE(ViewLayoutList, layouts),
         "ViewLayoutList(item(id=1 name info uiOrder=0 viewLayoutItemList(item(row=0 col=0 rowSpan=2 colSpan=0 "
         "orderNumber=0))) item{xsi:type=EditLayoutItem}(id=2 name info uiOrder=0 viewLayoutItemList "
         "monitorRatio=255 initialColumns=4 initialRows=3))"},
        {"Carousel without parentId starts with id; its source's realSource has no xsi:type",
         XA_WRITE(Carousel, carousel),
         "Carousel{xsi:type=Carousel}(" + EntityForm(3, "tour")
             + " displayTime=5 carouselSourceList(item(realSource(id{server=0,device=9} profileId=0 "
               "isAutoOutputProfile=false) displayTime=7)))"},
        {"Panorama and a source with its two matrices", XA_WRITE(Panorama, panorama),
         "Panorama{xsi:type=Panorama}(" + EntityForm(4, "p")
             + " eyeRotateH=-1.5 eyeRotateV=0 panoramaSourceList(item(realSource(id{server=0,device=0} "
               "profileId=0 isAutoOutputProfile=false) "
             + transMatrix + " " + FloatItems("homoMatrix", 9)
             + " useParameter=true rotateX=0 rotateY=0 rotateZ=0 scale=0.10000000000000001 transX=0 transY=0 "
               "transZ=0 yDisplayRot=0)))"},
        {"MatrixList: Zadaza after the four detail members, a null literal as an empty element",
         XA_WRITE(MatrixList, matrices),
         "MatrixList(item{xsi:type=Zadaza}(" + DetailForm(5, "wall")
             + " ip=10.1.1.1 port=7000 monitorNumbers=4 isShowInfo=false infoMask=0 parameterXMLString))"},
        {"VideoPopupMatrixItem without monitors", XA_WRITE(VideoPopupMatrixItem, popup),
         "VideoPopupMatrixItem(maitrixId=9 monitorList)"},
    });
}

TEST(ManagementWriter, UsersRolesAccessRightsAndAddressBooks)
{
    mg::User user;
    SetDetail(user, 1, "op");
    user.enable = true;
    user.password = "pw";
    user.whichUserGroup = 2;
    user.roleId = 3;
    mg::AttributedScheduleItem schedule;
    schedule.scheduleId = 4;
    schedule.attribute = 1;
    mg::User scheduled = user;
    // The copy differs only in isLogOnSchedule and one schedule. Its expected form shows the
    // schedule as an item with both values as attributes.
    scheduled.isLogOnSchedule = true;
    scheduled.logonSchedules.item = {schedule};
    mg::UserList users;
    users.item = {&user, &scheduled};

    mg::UserGroup group;
    SetDetail(group, 6, "g");
    group.roleId = 3;

    mg::Role role;
    SetDetail(role, 3, "r");
    role.priorityPTZ = 1;
    role.playbackTimeLimit = 3600;
    role.generalItemAccessBitStream = "1010";
    mg::ItemForDefaultBitStream byType;
    // 65535 checks that Type is written in full at the top of a 16-bit range.
    byType.Type = 65535;
    byType.bits = "11";
    role.defaultDeviceAccessBitStreamList.item = {&byType};
    mg::Role withServers;
    SetDetail(withServers, 3, "r");
    mg::ItemForBitStream device;
    device.Id = 7;
    mg::DeviceListForBitStream devices;
    devices.item = {&device};
    mg::ServerItemForBitStream server;
    server.Type = 2;
    // Server ids above 32 bits: 1 << 40 is written as 1099511627776 in the Id attribute.
    server.Id = 1ull << 40;
    server.bits = "01";
    server.deviceList = &devices;
    mg::ServerListForBitStream serverList;
    serverList.item = {&server};
    withServers.serverList = &serverList;
    mg::RoleList roles;
    // withServers comes first, so its form, with serverList, precedes the plain role's, which ends
    // with its default-stream list.
    roles.item = {&withServers, &role};

    mg::AddressBook book;
    book.item.resize(1);
    // 4294967295 is the largest 32-bit unsigned value and must come out unchanged as the Id
    // attribute.
    book.item[0].Id = 4294967295u;
    book.item[0].name = "n";
    book.item[0].email = "a@b";

    mg::ServerAddressBookItem site;
    site.wanAddress = "w";
    site.lanPort = 80;
    mg::ServerAddressBook sites;
    sites.item = {site};
    mg::UserServerAddressBookItem perUser;
    perUser.id = 1;
    // Only the first user has a book. The second user's form is just "item(id=2)", because a null
    // book pointer writes no element.
    perUser.serverAddressBook = &sites;
    mg::UserServerAddressBookItem noBook;
    noBook.id = 2;
    mg::UserServerAddressBookList perUsers;
    perUsers.item = {&perUser, &noBook};

    mg::ClientDefinedDataList data;
    data.item.resize(2);
    data.item[0].name = "DeviceGroups";
    // Literal XML data is written as it is and parsed as child elements. The second item's data is
    // left null and shows as an empty stringXMLData.
    char groups[] = "<groups><g id=\"1\"/></groups>";
    data.item[0].stringXMLData = groups;
    data.item[1].name = "WebBookmarks";

    mg::PasswordModifyList passwords;
    passwords.item.resize(1);
    passwords.item[0].userId = 1;
    passwords.item[0].oldPassword = "a";
    passwords.item[0].newPassword = "b";

    // Ends at "isLogOnSchedule=" so each use appends false or true and then the members that
    // follow.
    const std::string userForm = DetailForm(1, "op")
                                 + " enable=true password=pw isSameAsUserGroup=false whichUserGroup=2 "
                                   "isLogOnSchedule=";
    // The plain role's form, with priorityPTZ, the time limit, the bit stream and the one default
    // stream set above.
    const std::string roleForm = DetailForm(3, "r")
                                 + " isAutoConnectMatrixServer=false defaultViewProfileId=0 priorityPTZ=1 "
                                   "priorityTalk=0 priorityView=0 priorityMatrix=0 applyPlaybackTimeLimit=false "
                                   "playbackTimeLimit=3600 generalItemAccessBitStream=1010 "
                                   "defaultDeviceAccessBitStreamList(item{Type=65535,bits=11})";
    // In the role item with servers, the server stream's attributes come out as Type, Id, bits,
    // and its device item writes an empty bits attribute.
    CheckTable({
        {"UserList: the detail members, enable, its own, logonSchedules always", XA_WRITE(UserList, users),
         "UserList(item{xsi:type=User}(" + userForm
             + "false logonSchedules roleId=3 isExpireInFewDays=false isDualPassword=false secondPassword) "
               "item{xsi:type=User}("
             + userForm
             + "true logonSchedules(item{scheduleId=4,attribute=1}) roleId=3 isExpireInFewDays=false "
               "isDualPassword=false secondPassword))"},
        {"UserGroup", XA_WRITE(UserGroup, group),
         "UserGroup{xsi:type=UserGroup}(" + DetailForm(6, "g")
             + " enable=false isLogOnSchedule=false logonSchedules roleId=3)"},
        {"RoleList: without serverList it ends with the default streams; Type, Id, bits in order",
         XA_WRITE(RoleList, roles),
         "RoleList(item{xsi:type=Role}(" + DetailForm(3, "r")
             + " isAutoConnectMatrixServer=false defaultViewProfileId=0 priorityPTZ=0 priorityTalk=0 "
               "priorityView=0 priorityMatrix=0 applyPlaybackTimeLimit=false playbackTimeLimit=0 "
               "generalItemAccessBitStream defaultDeviceAccessBitStreamList "
               "serverList(item{Type=2,Id=1099511627776,bits=01}(deviceList(item{Id=7,bits=})))) "
               "item{xsi:type=Role}("
             + roleForm + "))"},
        {"AddressBookItem Id 4294967295", XA_WRITE(AddressBook, book),
         "AddressBook(item{Id=4294967295}(name=n email=a@b phone))"},
        {"UserServerAddressBookList: a book and a user without one", XA_WRITE(UserServerAddressBookList, perUsers),
         "UserServerAddressBookList(item(id=1 serverAddressBook(item(oemString enable=true wanAddress=w "
         "wanPort=0 lanAddress lanPort=80 account password secondPassword name))) item(id=2))"},
        {"ClientDefinedDataList: literal data as sent, a null one empty", XA_WRITE(ClientDefinedDataList, data),
         "ClientDefinedDataList(item(name=DeviceGroups stringXMLData(groups(g{id=1})))"
         " item(name=WebBookmarks stringXMLData))"},
        {"PasswordModifyList", XA_WRITE(PasswordModifyList, passwords),
         "PasswordModifyList(item(userId=1 oldPassword=a newPassword=b))"},
    });
}

// Fills the seven members of an indicator after its entity members.
void SetIndicator(mg::Indicator& indicator, ULONG64 id, const char* name)
{
    // The entity members come first, then four indicator values. IndicatorForm lists the three
    // that are left unset at their defaults.
    SetEntity(indicator, id, name);
    indicator.scaledWidth = 32;
    indicator.scaledHeight = 24;
    indicator.relativePosX = -5;
    indicator.iconImageId = 1;
}

std::string IndicatorForm(int id, const char* name)
{
    // This mirrors SetIndicator, adding relativePosY, rotateAngle and flip at 0 or false, in the
    // order the indicator writer emits them.
    return EntityForm(id, name)
           + " scaledWidth=32 scaledHeight=24 relativePosX=-5 relativePosY=0 rotateAngle=0 flip=false iconImageId=1";
}

TEST(ManagementWriter, EMapsAndIndicators)
{
    mg::EMapIndicator floor;
    SetIndicator(floor, 2, "floor");
    floor.imageId = 11;
    mg::CameraIndicator camera;
    SetIndicator(camera, 3, "cam");
    camera.associateCameraId.server = 1;
    camera.associateCameraId.device = 9;
    camera.showFOV = true;
    camera.fovSweepAngle = 90;
    mg::ServerIndicator server;
    SetIndicator(server, 4, "srv");
    server.associateServerId = 1;
    mg::Indicator plain;
    SetIndicator(plain, 5, "pin");
    mg::EMapIndicator site;
    SetIndicator(site, 1, "site");
    site.imageId = 10;
    site.subIconScale = 100;
    // Four kinds of sub-indicator. In this list even the plain Indicator is written with xsi:type,
    // unlike a base entity inside an EntityList.
    site.subIndicatorList.item = {&floor, &camera, &server, &plain};
    mg::EMapTreeList maps;
    maps.item = {&site};

    mg::EMapImageIDList images;
    images.item.resize(1);
    images.item[0].id = 1;
    images.item[0].size = 2048;
    images.item[0].imageType = 1;

    CheckTable({
        {"an e-map holding a map, a camera, a server and a plain indicator", XA_WRITE(EMapTreeList, maps),
         "EMapTreeList(item{xsi:type=EMapIndicator}(" + IndicatorForm(1, "site")
             + " imageId=10 subIconScaleMode=0 subIconScale=100 subIndicatorList("
               "item{xsi:type=EMapIndicator}("
             + IndicatorForm(2, "floor")
             + " imageId=11 subIconScaleMode=0 subIconScale=0 subIndicatorList) item{xsi:type=CameraIndicator}("
             + IndicatorForm(3, "cam")
             + " associateCameraId{server=1,device=9} profileId=0 showFOV=true fovRange=0 fovStartAngle=0 "
               "fovSweepAngle=90) item{xsi:type=ServerIndicator}("
             + IndicatorForm(4, "srv") + " associateServerId=1) item{xsi:type=Indicator}(" + IndicatorForm(5, "pin")
             + "))))"},
        {"EMapImageIDList", XA_WRITE(EMapImageIDList, images), "EMapImageIDList(item(id=1 size=2048 imageType=1))"},
    });
}

TEST(ManagementWriter, SystemConfigurationStatusFailoverAndVolumes)
{
    mg::Table table;
    // 65535 checks the table type is written in full.
    table.type = 65535;
    table.bitCodes.bit = {1, 2};
    table.defaultBits = "11";

    mg::SysConfigReadSwitchableSimpleItem readItem;
    readItem.id = 1;
    readItem.order = 2;
    readItem.enable = true;
    readItem.name = "n";
    readItem.accessType = 3;
    // 255 is the top of the byte range for defaultDataType.
    readItem.defaultDataType = 255;
    mg::SysConfigBasicSimpleItem simple;
    simple.id = 4;
    simple.order = 1;
    mg::SysConfigBasicSimpleItemList order;
    // The null entry is left out. The read item carries xsi:type and its seven members, and the
    // plain item writes only id and order, without a type.
    order.item = {&readItem, nullptr, &simple};

    mg::SysConfigSwitchableDetailItem switchable;
    SetDetail(switchable, 7, "s");
    switchable.enable = true;

    mg::VolumeList volumes;
    volumes.item.resize(2);
    volumes.item[0].name = "v0";
    volumes.item[1].Id = 1;
    mg::VolumeOwner owner;
    owner.managementServerId = 5;
    // status holds pointers, so the state lives in a local that outlives the check. The first
    // volume keeps a null status and writes an empty status element.
    unsigned int state = 2;
    volumes.item[1].status.owner = &owner;
    volumes.item[1].status.state = &state;

    mg::ConfigSyncTimeList sync;
    sync.item.resize(1);
    mg::FailoverGroupList failover;
    failover.item.resize(1);
    failover.item[0].memberServerIdList.id = {3};
    mg::FailoverLogList logs;
    logs.item.resize(1);
    logs.item[0].serverId = 1;
    logs.item[0].log.item.resize(1);
    // startTime -1 and endTime INT64_MAX check both signs of a 64-bit time, written in full.
    logs.item[0].log.item[0].startTime = -1;
    logs.item[0].log.item[0].endTime = INT64_MAX;
    mg::LDAPConfig ldap;
    // server_addr and server_port come out hyphenated as server-addr and server-port.
    ldap.server_addr = "ldap.local";
    ldap.server_port = 389;

    CheckTable({
        {"Table.type 65535", XA_WRITE(Table, table), "Table(type=65535 bitCodes(bit=1 bit=2) defaultBits=11)"},
        {"SysConfigBasicSimpleItemList: a read item with its seven members, a null entry left out, a plain one",
         XA_WRITE(SysConfigBasicSimpleItemList, order),
         "SysConfigBasicSimpleItemList(item{xsi:type=SysConfigReadSwitchableSimpleItem}(id=1 order=2 enable=true "
         "name=n info accessType=3 defaultDataType=255) item(id=4 order=1))"},
        {"SysConfigSwitchableDetailItem: enable fifth", XA_WRITE(SysConfigSwitchableDetailItem, switchable),
         "SysConfigSwitchableDetailItem{xsi:type=SysConfigSwitchableDetailItem}(" + DetailForm(7, "s")
             + " enable=true)"},
        {"VolumeList: Id 0 and an empty status; a full status", XA_WRITE(VolumeList, volumes),
         "VolumeList(item{Id=0}(name=v0 currentAttachedServiceType=0 size=0 usedSize=0 status) item{Id=1}(name "
         "currentAttachedServiceType=0 size=0 usedSize=0 status(owner(managementServerId=5 managementServerName "
         "version) state=2)))"},
        {"ConfigSyncTimeItem writes both attributes at 0", XA_WRITE(ConfigSyncTimeList, sync),
         "ConfigSyncTimeList(item{serverType=0,serverId=0}(timeList))"},
        {"FailoverGroupItem Id 0", XA_WRITE(FailoverGroupList, failover),
         "FailoverGroupList(item{Id=0}(name isDefault=false memberServerIdList(id=3)))"},
        {"FailoverLogList with signed times", XA_WRITE(FailoverLogList, logs),
         "FailoverLogList(item(serverId=1 log(item(failoverServerId=0 startTime=-1 "
         "endTime=9223372036854775807))))"},
        {"LDAPConfig: hyphenated names", XA_WRITE(LDAPConfig, ldap),
         "LDAPConfig(enable=false server-addr=ldap.local server-port=389 baseDN)"},
    });
}

TEST(ManagementWriter, MetadataPluginsSourceNodesAndDisplayOptions)
{
    mg::SourceNodeSpecInfoItem spec;
    spec.pluginNodeId = "pos";
    spec.supportEventIdList.id = {1};
    mg::SupportMetadataPluginItem_V2 plugin;
    plugin.pluginId = "p";
    // 4294967295 checks that eventSourceId keeps the whole 32-bit unsigned range.
    plugin.eventSourceId = 4294967295u;
    plugin.sourceDeviceData.maxCustomEvent = 8;
    mg::SupportMetadataPluginManagerItem manager;
    manager.supportMetadataPluginList.item.resize(1);
    // Written through the manager, this plug-in's form has no eventSourceId and no
    // selfPredefinedEventIdList, unlike the _V2 item written directly above.
    manager.supportMetadataPluginList.item[0].pluginId = "q";

    mg::MetadataSourceDevice sourceDevice;
    SetEntity(sourceDevice, 3, "src");
    sourceDevice.pluginId = "p";
    mg::MetadataNode node;
    SetEntity(node, 4, "n");
    node.pluginNodeId = "pos";
    mg::MetadataNodeList nodes;
    nodes.item = {&node};
    // The copy gains a child list, so the second item's form adds childList with a typed
    // MetadataNode after pluginId.
    mg::MetadataSourceDevice withNodes = sourceDevice;
    withNodes.childList = &nodes;
    mg::EntityList tree;
    tree.item = {&sourceDevice, &withNodes};

    mg::SourceNodeDisplayOptionList options;
    options.item.resize(1);
    options.item[0].pluginNodeId = "pos";
    options.item[0].displayOptionList.item.resize(1);
    options.item[0].displayOptionList.item[0].option = "o";

    // The text after the built-in profile's "xsi:type=": the type name, then its empty members in
    // writer order.
    const std::string profile = "StringFilterProfile}(id=0 info name defaultDataType=0 charset "
                                "transactionTimeOut=0 filterList tagList)";
    // The relation and pluginData fragments are shared by both plug-in cases, which write them in
    // the same place.
    const std::string relation = "sourceNodeRelation(rootPluginNodeIdList parentChildMapList)";
    const std::string pluginData = "pluginData(version displayName info vender model manufacturer)";
    CheckTable({
        {"SourceNodeSpecInfoItem: an empty built-in profile with its xsi:type", XA_WRITE(SourceNodeSpecInfoItem, spec),
         "SourceNodeSpecInfoItem{pluginNodeId=pos}(supportEventIdList(id=1) buildInStringFilterProfile{xsi:type="
             + profile + ")"},
        {"SupportMetadataPluginItem-V2: eventSourceId 4294967295 after the attribute",
         XA_WRITE(SupportMetadataPluginItem_V2, plugin),
         "SupportMetadataPluginItem-V2{pluginId=p}(eventSourceId=4294967295 isDefault=false licenseType "
         "licenseName "
             + pluginData
             + " sourceDeviceData(displayName info supportEventIdList selfPredefinedEventIdList maxCustomEvent=8) "
             + relation + " sourceNodeSpecList)"},
        {"SupportMetadataPluginManagerItem: managerId 0, the first form of its plug-ins",
         XA_WRITE(SupportMetadataPluginManagerItem, manager),
         "SupportMetadataPluginManagerItem{managerId=0}(supportMetadataPluginList(item{pluginId=q}(isDefault=false "
         "licenseType licenseName "
             + pluginData + " sourceDeviceData(displayName info supportEventIdList maxCustomEvent=0) " + relation
             + " sourceNodeSpecList)))"},
        {"MetadataSourceDevice without parent and nodes, then with a node", XA_WRITE(EntityList, tree),
         "EntityList(item{xsi:type=MetadataSourceDevice}(" + EntityForm(3, "src")
             + " pluginId=p) item{xsi:type=MetadataSourceDevice}(" + EntityForm(3, "src")
             + " pluginId=p childList(item{xsi:type=MetadataNode}(" + EntityForm(4, "n") + " pluginNodeId=pos))))"},
        {"SourceNodeDisplayOptionList", XA_WRITE(SourceNodeDisplayOptionList, options),
         "SourceNodeDisplayOptionList(item{pluginNodeId=pos}(displayOptionList(item(option=o tag))))"},
    });
}

TEST(ManagementWriter, MetadataNodeSettingsStringFiltersAndReportSources)
{
    mg::StringFilterProfile profile;
    SetDetail(profile, 1, "pf");
    profile.charset = "UTF-8";
    profile.filterList.item.resize(1);
    profile.filterList.item[0].command = 2;
    profile.filterList.item[0].source = "a";
    profile.tagList.item.resize(1);
    profile.tagList.item[0].name = "t";
    // 0xFF0000 is written in decimal as 16711680.
    profile.tagList.item[0].color = 0xFF0000;
    mg::StringFilterProfileList profiles;
    profiles.item = {&profile};

    mg::MetadataNodeInfo info;
    // deviceId is an attribute, and at 0 it is still written.
    info.deviceId = 0;
    info.dbFilterProfileId = 1;
    info.osdInfo.font = "Sans";
    // 0.25 is exact as a float, so it comes out as "0.25" without extra digits, unlike a tenth.
    info.osdInfo.displayZone.top = 0.25f;
    info.osdInfo.displayZone.width = 1;

    mg::MetadataNodeTreeItem treeItem;
    treeItem.sourceDeviceId = 3;
    mg::MetadataNode node;
    SetEntity(node, 4, "n");
    treeItem.sourceNodeList.item = {&node};

    mg::ReportSourceList sources;
    sources.item.resize(1);
    sources.item[0].serverId = 2;
    sources.item[0].deviceIdList.id = {5, 6};

    CheckTable({
        {"StringFilterProfileList: each entry with xsi:type, the detail members before charset",
         XA_WRITE(StringFilterProfileList, profiles),
         "StringFilterProfileList(item{xsi:type=StringFilterProfile}(" + DetailForm(1, "pf")
             + " charset=UTF-8 transactionTimeOut=0 filterList(item(command=2 expressionType=0 source=a target)) "
               "tagList(item(name=t preTag tagData postTag format=0 color=16711680))))"},
        {"MetadataNodeInfo: deviceId at 0, six children, empty schedules", XA_WRITE(MetadataNodeInfo, info),
         "MetadataNodeInfo{deviceId=0}(useDefaultFilterProfile=false dbFilterProfileId=1 individualRetention=false "
         "retentionDays=0 schedules osdInfo(font=Sans fontSize=0 boldFace=false textColor=0 textEdgeColor=0 "
         "backgroundColor=0 displayWithAssociateCamera=false displayFreshMode=0 displayTimeout=0 "
         "displayZone(top=0.25 left=0 width=1 height=0)))"},
        {"MetadataNodeTreeItem: nodes carry xsi:type", XA_WRITE(MetadataNodeTreeItem, treeItem),
         "MetadataNodeTreeItem(sourceDeviceId=3 sourceNodeList(item{xsi:type=MetadataNode}(" + EntityForm(4, "n")
             + " pluginNodeId)))"},
        {"ReportSourceList", XA_WRITE(ReportSourceList, sources),
         "ReportSourceList(item(serverId=2 deviceIdList(id=5 id=6)))"},
    });
}

TEST(ManagementWriter, EventsActionsAndActionParameters)
{
    mg::EmailActionParameter email;
    email.typeId = 4;
    email.emailIdList.id = {1, 2};
    mg::ActionParameter plain;
    plain.typeId = 1;
    mg::ActionItemList actions;
    // The null entry is left out. The plain ActionParameter writes only its typeId attribute, with
    // no children and no xsi:type.
    actions.item = {&email, nullptr, &plain};

    mg::PlayAlertSoundParameter sound;
    sound.typeId = 2;

    mg::MetadataReportActionParameter metadataReport;
    mg::SystemReportActionParameter systemReport;
    // Both report parameters get typeId 9 through their base pointers. The only difference left
    // between their forms is xsi:type.
    for (mg::ActionParameter* p : std::initializer_list<mg::ActionParameter*>{&metadataReport, &systemReport})
        p->typeId = 9;
    metadataReport.reportSourceList.item.resize(1);
    metadataReport.reportTimeTo = 60;
    metadataReport.description = "d";
    // The system report copies the metadata report's source list, so both expand to the same
    // report fragment.
    systemReport.reportSourceList = metadataReport.reportSourceList;
    systemReport.reportTimeTo = 60;
    systemReport.description = "d";
    mg::VideoPopupActionParameter popup;
    popup.matrixMoniterList.item.resize(1);
    popup.matrixMoniterList.item[0].maitrixId = 3;
    popup.matrixMoniterList.item[0].monitorList.id = {1};
    mg::EventActionItem item;
    item.name = "rule";
    item.eventId = 1;
    item.schedules.item.resize(1);
    item.actionList.item = {&metadataReport, &systemReport, &popup};
    // 255 is the top of the byte range for closeActionType.
    item.closeActionType = 255;
    mg::EventActionItemList items;
    items.item = {item};

    mg::EventActionPairItem pair;
    pair.actionTypeId = 3;
    pair.sourceDeviceId = 8;
    // The copy differs only in actionParameter. With the pointer set, the item gains a sixth child
    // that carries the parameter's xsi:type and typeId.
    mg::EventActionPairItem withParameter = pair;
    withParameter.actionParameter = &sound;
    mg::EventActionPairList pairs;
    pairs.item = {pair, withParameter};

    mg::EventCouplesList couples;
    couples.item.resize(1);
    couples.item[0].id_event1 = 1;
    couples.item[0].id_event2 = 2;

    mg::DeviceSupportEventItem support;
    support.deviceType = 65535;

    mg::CustomEventList custom;
    custom.item.resize(1);
    custom.item[0].eventId = 1;
    mg::ConfigCustomEventList config;
    config.item.resize(1);
    config.item[0].eventId = 2;
    // UINT64_MAX and INT64_MIN check both ends of the 64-bit ranges in one trigger condition.
    config.item[0].triggerCondition.count = UINT64_MAX;
    config.item[0].triggerCondition.compareList.item.resize(1);
    config.item[0].triggerCondition.compareList.item[0].value = INT64_MIN;
    mg::EdgeEventList edge;
    edge.item.resize(1);
    edge.item[0].active = true;

    // The report parameters' shared child form, including the empty emailIdList that both write.
    const std::string report = "(reportSourceList(item(serverId=0 deviceIdList)) reportTimeFrom=0 reportTimeTo=60 "
                               "description=d emailIdList)";
    CheckTable({
        {"ActionItemList: an EmailActionParameter, a null entry left out, a plain ActionParameter",
         XA_WRITE(ActionItemList, actions),
         "ActionItemList(item{xsi:type=EmailActionParameter,typeId=4}(emailIdList(id=1 id=2)) item{typeId=1})"},
        {"PlayAlertSoundParameter is empty with typeId", XA_WRITE(PlayAlertSoundParameter, sound),
         "PlayAlertSoundParameter{xsi:type=PlayAlertSoundParameter,typeId=2}"},
        {"EventActionItemList: the two report parameters differ in xsi:type only; a pop-up's matrices",
         XA_WRITE(EventActionItemList, items),
         "EventActionItemList(item(name=rule eventId=1 schedules(item{scheduleId=0,attribute=0}) "
         "actionList(item{xsi:type=MetadataReportActionParameter,typeId=9}"
             + report + " item{xsi:type=SystemReportActionParameter,typeId=9}" + report
             + " item{xsi:type=VideoPopupActionParameter,typeId=0}(monitorList matrixMoniterList(item(maitrixId=3 "
               "monitorList(id=1))) cameraList)) closeActionType=255 closeActionTime=0))"},
        {"EventActionPairList: without actionParameter five members, with it a sixth",
         XA_WRITE(EventActionPairList, pairs),
         "EventActionPairList(item(actionTypeId=3 sourceDeviceId=8 eventId=0 closeActionType=0 closeActionTime=0) "
         "item(actionTypeId=3 sourceDeviceId=8 eventId=0 closeActionType=0 closeActionTime=0 "
         "actionParameter{xsi:type=PlayAlertSoundParameter,typeId=2}))"},
        {"EventCouplesItem: id-event1, id-event2", XA_WRITE(EventCouplesList, couples),
         "EventCouplesList(item(id-event1=1 id-event2=2))"},
        {"DeviceSupportEventItem deviceType 65535", XA_WRITE(DeviceSupportEventItem, support),
         "DeviceSupportEventItem{deviceType=65535}(eventIdList)"},
        {"CustomEventList entries carry no xsi:type", XA_WRITE(CustomEventList, custom),
         "CustomEventList(item(eventId=1 name))"},
        {"ConfigCustomEventList entries carry theirs; the full 64-bit ranges", XA_WRITE(ConfigCustomEventList, config),
         "ConfigCustomEventList(item{xsi:type=ConfigCustomEventItem}(eventId=2 name info triggerCondition(type=0 "
         "keyword matchCase=false matchWholeWord=false textAdvance=0 prefix "
         "compareList(item(value=-9223372036854775808 compare=0)) postfix numberAdvance=0 "
         "count=18446744073709551615 countPeriodType=0 transactionAmount=0 countPeriod=0)))"},
        {"EdgeEventList entries carry no xsi:type", XA_WRITE(EdgeEventList, edge),
         "EdgeEventList(item(eventId=0 name active=true))"},
    });
}

TEST(ManagementWriter, RecordingSchedules)
{
    mg::YearlySchedule yearly;
    SetDetail(yearly, 1, "y");
    // Schedule day strings are written as item text exactly as given.
    yearly.day.item = {"0015A0"};
    yearly.type = 2;
    yearly.whichWeek = 5;
    yearly.finalWeek = true;
    yearly.whichMonth1 = 12;
    yearly.whichMonth2 = 1;
    mg::WeeklySchedule weekly;
    SetDetail(weekly, 2, "w");
    weekly.sat.item = {"000001", "5A05A0"};
    mg::SpecificDaysSchedule days;
    SetDetail(days, 3, "d");
    // Dates are signed 64-bit: -1 and a value above 32 bits are both written in full.
    days.dateList.item = {-1, 132000000000000000};
    mg::ScheduleList schedules;
    // The null entry sits between typed schedules and is left out of the form.
    schedules.item = {&yearly, nullptr, &weekly, &days};

    mg::BoostRecordingScheduleItem boost;
    boost.genericScheduleId = 1;
    boost.setting.MJPEGFrameRate = 5;
    boost.preRecordTime = 3;
    boost.selectDeviceEventIdList.item.resize(1);
    boost.selectDeviceEventIdList.item[0].beginEventSourceId.device = 7;
    mg::RecordingScheduleItem base;
    base.genericScheduleId = 2;
    mg::DisableRecordingScheduleItem disabled;
    disabled.genericScheduleId = 3;
    mg::RecordingScheduleSetting setting;
    setting.deviceId = 9;
    // A boost item, a base item and a disabled item. Only the base item is written without
    // xsi:type and with genericScheduleId alone.
    setting.schedules.item = {&boost, &base, &disabled};

    mg::AttributedScheduleList attributed;
    attributed.item.resize(1);
    // The largest 64-bit scheduleId and 32-bit attribute, both written as attributes with no
    // children.
    attributed.item[0].scheduleId = UINT64_MAX;
    attributed.item[0].attribute = 4294967295u;

    // Ends at "MJPEGFrameRate=" so each use appends the rate and then the rest of the setting.
    const std::string general = "recordAudio=false adjustMJPEGFrameRate=false MJPEGFrameRate=";
    CheckTable({
        {"ScheduleList: YearlySchedule in thirteen children, WeeklySchedule in eleven, dates signed",
         XA_WRITE(ScheduleList, schedules),
         "ScheduleList(item{xsi:type=YearlySchedule}(" + DetailForm(1, "y")
             + " day(item=0015A0) type=2 dayInMonth=0 whichWeek=5 dayInWeek=0 finalWeek=true next whichMonth1=12 "
               "whichMonth2=1) item{xsi:type=WeeklySchedule}("
             + DetailForm(2, "w")
             + " day mon tue wed thu fri sat(item=000001 item=5A05A0)) item{xsi:type=SpecificDaysSchedule}("
             + DetailForm(3, "d") + " day dateList(item=-1 item=132000000000000000) next))"},
        {"RecordingScheduleSetting: a boost item in member order, a base item without xsi:type",
         XA_WRITE(RecordingScheduleSetting, setting),
         "RecordingScheduleSetting{deviceId=9}(recordAudio=false individualRetention=false retentionDays=0 "
         "schedules(item{xsi:type=BoostRecordingScheduleItem}(genericScheduleId=1 setting("
             + general
             + "5 keepKeyFrame=false recordingStreamIndex=0) preRecordTime=3 postRecordTime=0 "
               "selectDeviceEventIdList(item(beginEventId=0 beginEventSourceId(server=0 device=7) endEventId=0 "
               "endEventSourceId(server=0 device=0))) generalSetting("
             + general
             + "0 keepKeyFrame=false recordingStreamIndex=0)) item(genericScheduleId=2) "
               "item{xsi:type=DisableRecordingScheduleItem}(genericScheduleId=3 recordingStreamIndex=0)))"},
        {"AttributedScheduleItem: the largest 64-bit scheduleId, no children", XA_WRITE(AttributedScheduleList, attributed),
         "AttributedScheduleList(item{scheduleId=18446744073709551615,attribute=4294967295})"},
    });
}

TEST(ManagementWriter, TextForms)
{
    mg::stringList strings;
    // Markup characters to escape, a two-character UTF-8 run, and a carriage return next to a line
    // feed. In the written text only the carriage return becomes a character reference.
    strings.item = {"a<b", "x&y>z", "\xc3\xa9\xe2\x82\xac", "a\rb\nc"};
    mg::MetadataDisplayZone zone;
    zone.top = 0.1f;
    // NaN and both infinities must be written as NaN, INF and -INF, which ElementTree reads back
    // as the same text.
    zone.left = std::numeric_limits<float>::quiet_NaN();
    zone.width = std::numeric_limits<float>::infinity();
    zone.height = -std::numeric_limits<float>::infinity();
    mg::PTZ ptz;
    ptz.p = 0.1;
    ptz.t = std::numeric_limits<double>::quiet_NaN();
    ptz.z = -std::numeric_limits<double>::infinity();
    mg::MetadataDBInfo db;
    // 2^63 and UINT64_MAX are written unsigned and in full.
    db.totalSize = 1ull << 63;
    db.freeSize = UINT64_MAX;
    mg::BasicTagItem tag;
    tag.format = 255;
    mg::SupportVenderItem vender;
    // An attribute holding a quote, a tab, "<", ">" and "&". The expected text escapes all of them
    // except ">".
    vender.venderName = "a\"b\tc<d>&";

    // A line feed in element text goes out as itself (gSOAP escapes it in
    // attributes only); every XML reader reads the same character.
    const std::string stringsText = XA_WRITE(stringList, strings);
    // The raw text is checked directly because the ElementTree form cannot show which characters
    // were escaped or left as they were.
    EXPECT_NE(stringsText.find("<item>a&lt;b</item><item>x&amp;y&gt;z</item><item>\xc3\xa9\xe2\x82\xac</item>"
                               "<item>a&#xD;b\nc</item>"),
              std::string::npos)
        << stringsText;
    const std::string venderText = XA_WRITE(SupportVenderItem, vender);
    // Inside an attribute the tab is written as &#x9; and the quote as &quot;, so both come back
    // after parsing.
    EXPECT_NE(venderText.find("venderName=\"a&quot;b&#x9;c&lt;d>&amp;\""), std::string::npos) << venderText;

    CheckTable({
        {"escaped, UTF-8 and line-break texts as read", stringsText,
         "stringList(item=a<b item=x&y>z item=\\u{e9}\\u{20ac} item=a\\u{d}b\\u{a}c)"},
        {"an attribute with a quote, a tab and markup", venderText,
         "SupportVenderItem{venderName=a\"b\\u{9}c<d>&}(modelList)"},
        {"float one tenth, NaN, INF, -INF", XA_WRITE(MetadataDisplayZone, zone),
         "MetadataDisplayZone(top=0.100000001 left=NaN width=INF height=-INF)"},
        {"double one tenth, NaN, -INF", XA_WRITE(PTZ, ptz), "PTZ(p=0.10000000000000001 t=NaN z=-INF)"},
        {"2^63 and the largest 64-bit value in full", XA_WRITE(MetadataDBInfo, db),
         "MetadataDBInfo(location totalSize=9223372036854775808 freeSize=18446744073709551615)"},
        {"unsigned char 255", XA_WRITE(BasicTagItem, tag), "BasicTagItem(name format=255)"},
    });
}

TEST(ManagementWriter, ControlCharactersAreCharacterReferences)
{
    mg::stringList strings;
    // The literal is split so that "\x01" and "\x1f" cannot absorb the following letter into the
    // hex escape. The length 6 takes exactly the three letters and three control bytes.
    strings.item = {std::string("a\x01" "b\x1f" "c\x7f", 6)};
    const std::string text = XA_WRITE(stringList, strings);
    // Control characters in text are written as character references. The bytes themselves must
    // not appear anywhere in the output.
    EXPECT_NE(text.find("<item>a&#x1;b&#x1F;c"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x01'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1f'), std::string::npos) << text;
}

// Where the wire form is gSOAP's and not the protocol description's, each
// shown once.
TEST(ManagementWriter, GsoapForms)
{
    // A fixed array is gSOAP's literal array: arrayType and N items, no
    // xsi:type "SOAP-ENC:Array".
    mg::SingleStreamViewItem single;
    // A default SingleStreamViewItem is enough, because only the form of its fixed arrays is
    // checked.
    const std::string singleText = XA_WRITE(SingleStreamViewItem, single);
    // The pan array must carry the arrayType attribute, and its first item must be written as 0.
    EXPECT_NE(singleText.find("<positionPanView SOAP-ENC:arrayType=\"xsd:float[4]\"><item>0</item>"),
              std::string::npos)
        << singleText;
    // No attribute value may end in SOAP-ENC:Array, so the array element has no xsi:type.
    EXPECT_EQ(singleText.find("SOAP-ENC:Array\""), std::string::npos) << singleText;

    // An empty string attribute is written empty rather than left out;
    // numeric attributes are always there.
    mg::ItemForBitStream bits;
    // A default ItemForBitStream: the numeric Id is written as 0 and the null-free empty bits as
    // an empty attribute.
    const std::string bitsText = XA_WRITE(ItemForBitStream, bits);
    EXPECT_NE(bitsText.find("<ItemForBitStream"), std::string::npos) << bitsText;
    EXPECT_NE(bitsText.find(" Id=\"0\" bits=\"\""), std::string::npos) << bitsText;

    // Attributes come in the order the context first met their names (gSOAP
    // keeps one attribute table per context), so after a default stream
    // (Type, bits) a server stream writes Type, bits, Id; XML gives attribute
    // order no meaning.
    mg::Role role;
    // The default stream's Type and bits are met first in this context. This fixes the order the
    // server stream's attributes are written in.
    mg::ItemForDefaultBitStream byType;
    byType.Type = 1;
    byType.bits = "1";
    role.defaultDeviceAccessBitStreamList.item = {&byType};
    mg::ServerItemForBitStream byServer;
    byServer.Type = 2;
    byServer.Id = 3;
    byServer.bits = "01";
    mg::ServerListForBitStream servers;
    servers.item = {&byServer};
    role.serverList = &servers;
    // One context writes the whole role, so the shared attribute table produces Type, bits, Id on
    // the server item.
    const std::string roleText = XA_WRITE(Role, role);
    EXPECT_NE(roleText.find("<item Type=\"1\" bits=\"1\"></item></defaultDeviceAccessBitStreamList><serverList>"
                            "<item Type=\"2\" bits=\"01\" Id=\"3\"></item>"),
              std::string::npos)
        << roleText;

    // No graph mode: an object reached twice is written twice, without
    // id or href, also after the marking pass the stubs run.
    mg::Entity shared;
    SetEntity(shared, 1, "e");
    mg::EntityList twice;
    twice.item = {&shared, &shared};
    // soap_serialize runs the marking pass the stubs run before soap_put. Both entries still
    // appear in full, with no id or href.
    const std::string twiceText = Written([&](soap* s) {
        mg::soap_serialize_EntityList(s, &twice);
        return mg::soap_put_EntityList(s, &twice, "EntityList", "");
    });
    // Only one text is converted, so exactly one form is asserted before it is read.
    const auto forms = xatest::ElementTreeForms({twiceText});
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0], "EntityList(item(" + EntityForm(1, "e") + ") item(" + EntityForm(1, "e") + "))") << twiceText;

    // A request put at the top as the stubs put it carries no xsi:type; a
    // root class put with its type name carries it.
    mg::np__getPresentServerBasicStatus request;
    request.sessionId = 1;
    request.serverId = 2;
    const std::string requestText = Written([&](soap* s) {
        // The request is put with an empty type, so its element carries only its children.
        return mg::soap_put_np__getPresentServerBasicStatus(s, &request, "np:getPresentServerBasicStatus", "");
    });
    // Putting the entity with its type name makes the root carry xsi:type=Entity, unlike the
    // request above.
    const std::string entityText = Written([&](soap* s) { return shared.soap_put(s, "Entity", "Entity"); });
    // Both texts are converted in one call and compared as a pair of forms, in the order given.
    EXPECT_EQ(xatest::ElementTreeForms({requestText, entityText}),
              (std::vector<std::string>{"np:getPresentServerBasicStatus(sessionId=1 serverId=2)",
                                        "Entity{xsi:type=Entity}(" + EntityForm(1, "e") + ")"}))
        << requestText << "\n"
        << entityText;
}

} // namespace
}  // namespace management_writer_test
