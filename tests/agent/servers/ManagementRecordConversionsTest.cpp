// The 2.x server records as the agent's records and wrappers: kinds by schema
// class, device trees with interfaces copied by name, e-map trees both ways,
// event-action rules, matrix grids (bad monitor numbers and texts), server
// layouts, panoramas, recording schedules, schedules and the server-list
// follow-up.
#include "agent/servers/ManagementRecordConversions.h"

#include <gtest/gtest.h>

#include <memory>

#include "agent/rpc/SoapContextWrapper.h"
#include "agent/servers/ServerAgent.h"
#include "agent/soap/SoapBindings.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/RecordingSchedule.h"
#include "agent/wrappers/Schedule.h"
#include "tests/agent/support/FakeDeviceManager.h"

namespace {

namespace ms = XavoVorunManagementService;
using namespace xaagent;

// Every id field here that must carry a full 64-bit value uses this constant. Its top bit is set
// and no two of its bytes are alike, so a conversion that truncated it, passed it through a signed
// 32-bit type or swapped its halves would not compare equal.
constexpr uint64_t kBigId = 0xFEDCBA9876543210ull;

// Each schema class is mapped to a kind number through its runtime soap_type alone. The table pins
// the number for every class that has a kind, and the last five rows show that metadata nodes, IVS
// channels, the plain entity, group entities and server indicators all map to 0. No case expects
// kind 14.
TEST(ManagementRecordConversions, KindsFollowTheSchemaClass)
{
    // The soap_new_* objects below are allocated in this context, and the test never deletes any
    // of them itself.
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    struct Case {
        ms::Entity* entity;
        int kind;
    };
    const Case cases[] = {
        {ms::soap_new_RecordingServer(ctx), 1},      {ms::soap_new_MetadataServer(ctx), 2},
        {ms::soap_new_IVSServer(ctx), 3},            {ms::soap_new_ManageServer(ctx), 4},
        {ms::soap_new_VideoDevice(ctx), 5},          {ms::soap_new_IODevice(ctx), 6},
        {ms::soap_new_Camera(ctx), 7},               {ms::soap_new_DigitalInput(ctx), 8},
        {ms::soap_new_OutputRelay(ctx), 9},          {ms::soap_new_PTZMotor(ctx), 10},
        {ms::soap_new_Speaker(ctx), 11},             {ms::soap_new_Microphone(ctx), 12},
        {ms::soap_new_MetadataSourceDevice(ctx), 13}, {ms::soap_new_IVSPlugin(ctx), 15},
        {ms::soap_new_MetadataNode(ctx), 0},         {ms::soap_new_IVSChannel(ctx), 0},
        {ms::soap_new_Entity(ctx), 0},               {ms::soap_new_GroupIPEntity(ctx), 0},
        {ms::soap_new_ServerIndicator(ctx), 0},
    };
    // On a mismatch the soap_type value is printed, so the failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(EntityKindOfSchemaType(c.entity->soap_type()), c.kind) << c.entity->soap_type();
}

// Fills the header fields every entity shares. uiOrder is set to the largest 32-bit unsigned value
// while Head expects -1 for the same record, so each device test also checks that the ui order
// reaches the record's signed field bit for bit.
template <class T>
T* Named(T* entity, uint64_t id, const char* name)
{
    entity->id = id;
    entity->name = name;
    entity->enable = true;
    entity->info = std::string("info ") + name;
    entity->uiOrder = 4294967295u;
    return entity;
}

// The expected-record counterpart of Named: the same id, name, enable flag and "info " prefix,
// with the kind the conversion should assign and a ui order of -1.
SDeviceListItem Head(int kind, uint64_t id, const char* name)
{
    SDeviceListItem item;
    item.kind = kind;
    item.id = id;
    item.name = name;
    item.enable = true;
    item.info = std::string("info ") + name;
    item.uiOrder = -1;
    return item;
}

// A video unit with an interface, credentials and four kinds of children is converted as one tree,
// and the whole record, children included, must match.
TEST(ManagementRecordConversions, DeviceTreeWithInterfacesCopiedByName)
{
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    // The name holds non-ASCII characters and the id is kBigId, so the comparison also covers
    // UTF-8 names and the full 64-bit id of the top-level unit.
    ms::VideoDevice* unit = Named(ms::soap_new_VideoDevice(ctx), kBigId, "Einheit Ü");
    ms::InterfaceItem address;
    address.ip_LAN = "10.0.0.1";
    address.port_LAN = 80;
    address.ip_Talk = "10.0.0.2";
    address.port_Talk = 5000;
    address.ip_WAN = "203.0.113.9";
    address.port_WAN = 8080;
    address.mac = "00-1A-2B-3C-4D-5E";
    // All three address pairs hold different values, so the expected record can show which of them
    // reach the agent's interface item.
    unit->interfaceList.item.push_back(address);
    unit->brand = "brand";
    unit->model = "model";
    unit->loginName = "admin";
    unit->password = "secret";
    unit->selectProtocol = 3;

    // The two profiles differ in stream index and naming: the first has a custom name and the
    // second an empty one, so the expected records show which name the conversion picks.
    ms::Camera* camera = Named(ms::soap_new_Camera(ctx), 11, "cam");
    camera->outputProfileList = ms::soap_new_OutputProfileList(ctx);
    ms::OutputProfile first;
    first.streamIndex = 2;
    first.frameRate = "30";
    first.bitrate = "4096";
    first.resolution = "1920x1080";
    first.codec = "H264";
    first.quality = "high";
    first.profileName = "Profile 1";
    first.customProfileName = "Eingang";
    ms::OutputProfile second = first;
    second.streamIndex = 0;
    second.customProfileName = "";
    second.profileName = "Profile 2";
    camera->outputProfileList->item = {first, second};
    // This camera has no output profile list at all, and its expected record has no stream
    // profiles, so a missing list is accepted.
    ms::Camera* bare = Named(ms::soap_new_Camera(ctx), 12, "bare");
    ms::PTZMotor* motor = Named(ms::soap_new_PTZMotor(ctx), 13, "ptz");
    // The motor's camera id is carried into cameraId of its record.
    motor->cameraId = 11;
    motor->capability = ms::soap_new_PTZCapability(ctx);
    motor->capability->supportPan = true;
    motor->capability->supportAutoFocus = true;
    ms::DigitalInput* input = Named(ms::soap_new_DigitalInput(ctx), 14, "di");
    input->mode = 1;
    // The trailing null child is skipped. The expected child list has four records, in the same
    // order as the non-null children.
    unit->childList.item = {camera, bare, motor, input, nullptr};

    SDeviceListItem out;
    ConvertDeviceEntity(*unit, out);

    SDeviceListItem expected = Head(5, kBigId, "Einheit Ü");
    // In the record's aggregate order the WAN pair comes before the talk pair. The talk address
    // and port 5000 are not carried over, so those fields stay empty and 0 while the WAN pair is
    // copied.
    expected.interfaceList.push_back({"10.0.0.1", 80, "203.0.113.9", 8080, "", 0, "00-1A-2B-3C-4D-5E"});
    expected.brand = "brand";
    expected.model = "model";
    expected.loginName = "admin";
    expected.password = "secret";
    expected.selectProtocol = 3;
    SDeviceListItem cameraRecord = Head(7, 11, "cam");
    // Each profile keeps its stream index as the first value. The second value is 0 for the first
    // profile and 1 for the second. The name is the custom name when one is set and the profile
    // name otherwise, giving "Eingang" and then "Profile 2".
    cameraRecord.streamProfiles = {{2, 0, "4096", "30", "1920x1080", "H264", "high", "Eingang"},
                                   {0, 1, "4096", "30", "1920x1080", "H264", "high", "Profile 2"}};
    SDeviceListItem motorRecord = Head(10, 13, "ptz");
    motorRecord.cameraId = 11;
    motorRecord.supportPan = true;
    motorRecord.supportAutoFocus = true;
    // Only supportPan and supportAutoFocus are set on the source capability, yet both extra
    // capability flags are expected to be true as well.
    motorRecord.extraCapabilityA = true;
    motorRecord.extraCapabilityB = true;
    SDeviceListItem inputRecord = Head(8, 14, "di");
    // Digital input mode 1 becomes ioMode true.
    inputRecord.ioMode = true;
    expected.childList = {cameraRecord, Head(7, 12, "bare"), motorRecord, inputRecord};
    EXPECT_EQ(out, expected);
    // These checks read the talk and WAN addresses by field name, because the aggregate above
    // fills them by position.
    ASSERT_EQ(out.interfaceList.size(), 1u);
    EXPECT_EQ(out.interfaceList[0].ipTalk, "");
    EXPECT_EQ(out.interfaceList[0].ipWan, "203.0.113.9");
}

// Covers the device classes other than video units: IO devices with relays, metadata sources with
// nested nodes, and IVS plugins with and without a channel list.
TEST(ManagementRecordConversions, IoMetadataAndAnalyticsEntities)
{
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    // The IO device's type text and numeric address go to ioType and ioAddress, and its relay
    // child comes out as kind 9.
    ms::IODevice* io = Named(ms::soap_new_IODevice(ctx), 20, "io");
    io->type = "ADAM";
    io->addr = 7;
    io->childList.item = {Named(ms::soap_new_OutputRelay(ctx), 21, "relay")};
    SDeviceListItem ioOut;
    ConvertDeviceEntity(*io, ioOut);
    SDeviceListItem ioExpected = Head(6, 20, "io");
    ioExpected.ioType = "ADAM";
    ioExpected.ioAddress = 7;
    ioExpected.childList = {Head(9, 21, "relay")};
    EXPECT_EQ(ioOut, ioExpected);

    ms::MetadataSourceDevice* source = Named(ms::soap_new_MetadataSourceDevice(ctx), 30, "source");
    source->pluginId = "plugin-a";
    // hasChildList follows whether the list object exists, not whether it holds anything. The
    // source and the parent node each have a list, the parent's being empty, and both get true;
    // the node without a list keeps false.
    source->childList = ms::soap_new_MetadataNodeList(ctx);
    ms::MetadataNode* node = Named(ms::soap_new_MetadataNode(ctx), 31, "node");
    // A metadata node's pluginNodeId lands in the record's pluginId field, the same field that its
    // source's pluginId fills.
    node->pluginNodeId = "node-1";
    ms::MetadataNode* parent = Named(ms::soap_new_MetadataNode(ctx), 32, "parent");
    parent->childList = ms::soap_new_MetadataNodeList(ctx);
    source->childList->item = {node, parent};
    SDeviceListItem sourceOut;
    ConvertDeviceEntity(*source, sourceOut);
    SDeviceListItem sourceExpected = Head(13, 30, "source");
    sourceExpected.pluginId = "plugin-a";
    sourceExpected.hasChildList = true;
    SDeviceListItem nodeRecord = Head(0, 31, "node");
    nodeRecord.pluginId = "node-1";
    SDeviceListItem parentRecord = Head(0, 32, "parent");
    parentRecord.hasChildList = true;
    sourceExpected.childList = {nodeRecord, parentRecord};
    EXPECT_EQ(sourceOut, sourceExpected);

    ms::IVSPlugin* plugin = Named(ms::soap_new_IVSPlugin(ctx), 40, "ivs");
    plugin->pluginId = "ivs-1";
    SDeviceListItem pluginOut;
    ConvertDeviceEntity(*plugin, pluginOut);
    // With no channel list, the plugin record reports pluginHasChildList false.
    EXPECT_FALSE(pluginOut.pluginHasChildList);
    plugin->childList = ms::soap_new_IVSChannelList(ctx);
    plugin->childList->item = {Named(ms::soap_new_IVSChannel(ctx), 41, "channel")};
    // The record is reset so the comparison below sees only what the second call writes, not
    // fields left over from the first call.
    pluginOut = {};
    ConvertDeviceEntity(*plugin, pluginOut);
    SDeviceListItem pluginExpected = Head(15, 40, "ivs");
    pluginExpected.pluginId = "ivs-1";
    pluginExpected.pluginHasChildList = true;
    pluginExpected.childList = {Head(0, 41, "channel")};
    EXPECT_EQ(pluginOut, pluginExpected);

    // Servers are not devices: the record stays as it was.
    SDeviceListItem untouched;
    untouched.name = "keep";
    ConvertDeviceEntity(*Named(ms::soap_new_RecordingServer(ctx), 1, "rs"), untouched);
    SDeviceListItem keep;
    keep.name = "keep";
    EXPECT_EQ(untouched, keep);
}

// Builds an e-map indicator of the given kind with every field set to a non-default value. Kinds 0
// and 7 get no target device. Kind 7 also clears the target server and gains image and sub-icon
// fields. Kind 2 gains profile and field-of-view values, including a negative start angle. The
// negative scaled height, the 270-degree rotation and the flip check that signed and boolean
// fields survive the round trip.
SEMapIndicatorItem MakeIndicator(int kind, uint64_t id)
{
    SEMapIndicatorItem item;
    item.kind = kind;
    item.id = id;
    item.name = "Anzeige " + std::to_string(id);
    item.info = "i";
    item.scaledWidth = 60;
    item.scaledHeight = -60;
    item.relativePosX = 30;
    item.relativePosY = 31;
    item.rotateAngle = 270;
    item.flip = true;
    item.iconImageId = 9;
    item.targetServerId = kBigId;
    // Other kinds target their id plus 1000. For example, kind 3 with id 13 targets device 1013,
    // so each child's target differs from its own id.
    item.targetDeviceId = kind == 0 || kind == 7 ? 0 : id + 1000;
    if (kind == 7) {
        item.targetServerId = 0;
        item.imageId = 5;
        item.subIconScaleMode = 1;
        item.subIconScale = 150;
    }
    if (kind == 2) {
        item.profileId = 2;
        item.showFOV = true;
        item.fovRange = 100;
        item.fovStartAngle = -45;
        item.fovSweepAngle = 90;
    }
    return item;
}

TEST(ManagementRecordConversions, EMapTreeBothWays)
{
    // The root is an e-map (kind 7) holding one indicator of each kind 0 to 6, followed by a
    // nested e-map with one camera, giving two levels of nesting.
    SEMapIndicatorItem map = MakeIndicator(7, 1);
    for (int kind = 0; kind <= 6; ++kind)
        map.children.push_back(MakeIndicator(kind, 10 + uint64_t(kind)));
    SEMapIndicatorItem inner = MakeIndicator(7, 2);
    inner.children.push_back(MakeIndicator(2, 20));
    map.children.push_back(inner);
    // The expected tree is copied before the kind 8 indicator is inserted, so the round trip is
    // expected to drop that child; kind 8 has no indicator class in the list below.
    SEMapIndicatorItem expected = map;
    // Placed at position 3, between the kinds 2 and 3, so dropping it must neither shift nor lose
    // its neighbours.
    map.children.insert(map.children.begin() + 3, MakeIndicator(8, 99));

    ms::EMapIndicator* tree = EMapItemToIndicator(map);
    ASSERT_NE(tree, nullptr);
    // The indicator class expected at each position of the root's list: position i holds kind i,
    // and the nested e-map comes last.
    const long classes[] = {
        SOAP_TYPE_XavoVorunManagementService_ServerIndicator,
        SOAP_TYPE_XavoVorunManagementService_VideoDeviceIndicator,
        SOAP_TYPE_XavoVorunManagementService_CameraIndicator,
        SOAP_TYPE_XavoVorunManagementService_IODeviceIndicator,
        SOAP_TYPE_XavoVorunManagementService_IOIndicator,
        SOAP_TYPE_XavoVorunManagementService_MetadataSourceIndicator,
        SOAP_TYPE_XavoVorunManagementService_MetadataNodeIndicator,
        SOAP_TYPE_XavoVorunManagementService_EMapIndicator,
    };
    // Eight entries are expected: the seven kinds, the nested map, and nothing for kind 8.
    ASSERT_EQ(tree->subIndicatorList.item.size(), std::size(classes));
    for (size_t i = 0; i < std::size(classes); ++i)
        EXPECT_EQ(tree->subIndicatorList.item[i]->soap_type(), classes[i]) << i;

    SEMapIndicatorItem back;
    // Reading the tree back must rebuild every field of every indicator, nested ones included, to
    // match expected.
    IndicatorToEMapItem(*tree, back);
    EXPECT_EQ(back, expected);
    // EMapItemToIndicator takes no soap context, and the tree it returned is released here through
    // ReleaseIndicatorTree.
    ReleaseIndicatorTree(tree);

    // Only an e-map can be the root. Kinds that are valid as children (0, 2, 6), the unknown kind
    // 8 and a negative kind all yield a null tree.
    for (int kind : {0, 2, 6, 8, -1})
        EXPECT_EQ(EMapItemToIndicator(MakeIndicator(kind, 1)), nullptr) << kind;
}

// One device carries two rules. Every resulting pair takes the server id passed to the call and
// the device id as its source.
TEST(ManagementRecordConversions, EventActionRules)
{
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    ms::EventActionDeviceList devices;
    ms::EventActionDeviceItem device;
    device.deviceId = kBigId;
    // This rule has close settings but no actions.
    ms::EventActionItem silent;
    silent.eventId = 3;
    silent.closeActionType = 2;
    silent.closeActionTime = 30;
    ms::EventActionItem rule;
    rule.eventId = 4;
    rule.closeActionType = 1;
    rule.closeActionTime = 15;
    auto* popup = ms::soap_new_VideoPopupActionParameter(ctx);
    popup->typeId = 6;
    // The monitor list holds the largest 32-bit unsigned value, to check that the targets keep it
    // unchanged.
    popup->monitorList.id = {1, 4294967295u};
    ms::VideoPopupMatrixItem matrix;
    // The field is spelled maitrixId in the schema; its value becomes the id of the first matrix
    // target.
    matrix.maitrixId = kBigId;
    matrix.monitorList.id = {7, 8};
    popup->matrixMoniterList.item = {matrix};
    ms::DeviceIDItem camera;
    camera.server = 5;
    camera.device = kBigId;
    popup->cameraList.id = {camera};
    auto* sound = ms::soap_new_PlayAlertSoundParameter(ctx);
    sound->typeId = 5;
    rule.actionList.item = {popup, sound};
    device.eventActionItemList.item = {silent, rule};
    devices.item = {device};

    // out starts with one entry, so the size check shows that pairs are appended after what the
    // vector already holds.
    std::vector<CEventActionPairItem> out(1);
    ConvertDeviceEventActions(900, devices, out);
    // 1 existing entry, plus 1 for the rule without actions, plus 1 for each of the second rule's
    // 2 actions, gives 4.
    ASSERT_EQ(out.size(), 4u);
    struct Expected {
        int eventKind;
        int actionType;
        int stopMode;
        int duration;
        bool parameter;
    };
    // A rule without actions still yields one pair, with action type, stop mode and duration all 0
    // whatever its close settings. A rule with actions yields one pair per action, each repeating
    // the rule's event id, its close type as stop mode and its close time as duration. Only the
    // video popup carries a parameter.
    const Expected expected[] = {{3, 0, 0, 0, false}, {4, 6, 1, 15, true}, {4, 5, 1, 15, false}};
    for (size_t i = 0; i < 3; ++i) {
        const CEventActionPairItem& pair = out[i + 1];
        EXPECT_EQ(pair.GetServerId(), 900u) << i;
        EXPECT_EQ(pair.GetSourceId(), kBigId) << i;
        EXPECT_EQ(pair.GetEventKind(), expected[i].eventKind) << i;
        EXPECT_EQ(pair.GetActionType(), expected[i].actionType) << i;
        EXPECT_EQ(pair.GetStopMode(), expected[i].stopMode) << i;
        EXPECT_EQ(pair.GetDuration(), expected[i].duration) << i;
        EXPECT_EQ(pair.GetParameter() != nullptr, expected[i].parameter) << i;
    }
    // out[2] is the popup pair: out[0] is the entry that was already there, and out[1] comes from
    // the rule without actions.
    const auto* targets = dynamic_cast<const CVideoPopupActionParameter*>(out[2].GetParameter());
    ASSERT_NE(targets, nullptr);
    EXPECT_EQ(targets->GetTargets(), (QList<uint>{1, 4294967295u}));
    EXPECT_EQ(targets->GetMatrixTargets(), (QList<SMatrixTargets>{{kBigId, {7, 8}}}));
    EXPECT_EQ(targets->GetDevices(), (QList<SDeviceIDItem>{{5, kBigId}}));
}

// The parameter text is parsed into row and column slots, one per monitor from 0 to 63, and
// unplaced slots stay -1. The cases show several rules. The current monitor starts at 0. A monitor
// outside 0 to 63, or one that is not a number, drops the row and col that follow it. Element
// names other than monitor, row and col are passed over at any depth. Any parse failure, even one
// after a valid entry, places nothing.
TEST(ManagementRecordConversions, MatrixGridFromTheParameterText)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::pair<int, std::pair<int, int>>> placed; // monitor -> (row, col)
    };
    const Case cases[] = {
        {"one monitor", "<MontiorList><position><monitor>5</monitor><row>2</row><col>3</col></position></MontiorList>",
         {{5, {2, 3}}}},
        {"row before any monitor goes to monitor 0", "<MontiorList><row>4</row><col>1</col></MontiorList>",
         {{0, {4, 1}}}},
        {"monitors outside 0 to 63 are skipped",
         "<MontiorList><position><monitor>64</monitor><row>9</row><col>9</col></position>"
         "<position><monitor>-1</monitor><row>8</row><col>8</col></position>"
         "<position><monitor>x</monitor><row>7</row></position>"
         "<position><monitor>63</monitor><row>1</row><col>0</col></position></MontiorList>",
         {{63, {1, 0}}}},
        {"unknown elements are passed over", "<a><b><monitor>2</monitor><z>5</z><col>6</col></b></a>", {{2, {-1, 6}}}},
        {"not XML", "monitor 5 row 2", {}},
        {"broken after a valid entry", "<MontiorList><monitor>5</monitor><row>2</row><col>3</col>", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every field besides the parameter text is set, so the expected record shows that each of
        // them is copied as it stands.
        ms::Zadaza matrix;
        matrix.id = kBigId;
        matrix.name = "Wand";
        matrix.info = "info";
        matrix.ip = "192.0.2.1";
        matrix.port = 9000;
        matrix.monitorNumbers = 16;
        matrix.isShowInfo = true;
        matrix.infoMask = 3;
        std::string text = c.text;
        // The record only borrows the buffer of text.
        matrix.parameterXMLString = text.data();
        MatrixInfo info;
        // rows is prefilled with 77, so the expected -1 in every unplaced row slot shows that the
        // conversion resets all slots, not only the ones it places.
        std::fill(std::begin(info.rows), std::end(info.rows), 77);
        MatrixToMatrixInfo(matrix, info);
        // matrix is declared before text and so outlives it in this scope; the borrowed pointer is
        // cleared once the conversion has read it.
        matrix.parameterXMLString = nullptr;
        MatrixInfo expected;
        expected.id = kBigId;
        expected.name = "Wand";
        expected.info = "info";
        expected.ip = "192.0.2.1";
        expected.port = 9000;
        expected.monitorNumbers = 16;
        expected.isShowInfo = true;
        expected.infoMask = 3;
        std::fill(std::begin(expected.rows), std::end(expected.rows), -1);
        std::fill(std::begin(expected.cols), std::end(expected.cols), -1);
        for (const auto& [monitor, place] : c.placed) {
            expected.rows[monitor] = place.first;
            expected.cols[monitor] = place.second;
        }
        EXPECT_EQ(info, expected);
    }
}

// Server view layouts become layout wrappers keyed by name, appended to the caller's list.
TEST(ManagementRecordConversions, ServerLayoutsAreSortedAndNamed)
{
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    ms::ViewLayout* layout = ms::soap_new_ViewLayout(ctx);
    layout->id = 4;
    layout->name = "2 + 1 Ü";
    auto cell = [](int row, int col, int rowSpan, int colSpan, int order) {
        ms::ViewLayoutItem item;
        item.row = row;
        item.col = col;
        item.rowSpan = rowSpan;
        item.colSpan = colSpan;
        item.orderNumber = order;
        return item;
    };
    // The three cells are given as (1,0), (0,1) and (0,0), with order numbers 0, 1 and 2.
    layout->viewLayoutItemList.item = {cell(1, 0, 1, 2, 0), cell(0, 1, 1, 1, 1), cell(0, 0, 1, 1, 2)};
    std::vector<SViewTypeEntry> entries(1);
    // The null layout is skipped, and the new entries are appended after the one already present,
    // giving 3 entries. The empty layout still gets an entry.
    ConvertViewLayoutList({layout, nullptr, ms::soap_new_ViewLayout(ctx)}, entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].key, QString::fromUtf8("2 + 1 Ü"));
    ILayoutWrapper* converted = entries[1].layout;
    EXPECT_EQ(converted->GetName(), QString::fromUtf8("2 + 1 Ü"));
    ASSERT_EQ(converted->GetItemCount(), 3);
    // The items are expected back as (0,0), (0,1) and (1,0) with their spans, each given as row,
    // column, row span and column span.
    const SLayoutItemPosition positions[] = {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 2}};
    for (int i = 0; i < 3; ++i) {
        SLayoutItemPosition position;
        converted->GetItemPosition(i, &position);
        EXPECT_EQ(position, positions[i]) << i;
        EXPECT_EQ(converted->GetItemType(i), 0);
        int order = -1;
        converted->GetItemOrder(i, &order);
        // Every item reads type 0 and order 0, whatever order number its cell had.
        EXPECT_EQ(order, 0);
    }
    EXPECT_EQ(entries[2].layout->GetItemCount(), 0);
    // The converted layouts are deleted here, so the caller owns each entry's layout.
    for (SViewTypeEntry& entry : entries)
        delete entry.layout;
}

TEST(ManagementRecordConversions, PanoramaWithItsSources)
{
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    // Named sets enable to true and fills its own info and ui order. The lines below overwrite
    // those values, so the wrapper's values can only come from the overwrites.
    ms::Panorama* panorama = Named(ms::soap_new_Panorama(ctx), kBigId, "Rundblick ß");
    panorama->info = "Beschreibung Ü";
    panorama->uiOrder = 7;
    panorama->enable = false;
    panorama->eyeRotateH = 12.5;
    panorama->eyeRotateV = -0.25;
    // The two sources differ in device id, profile, auto-profile flag and rotateZ, so the check on
    // the second one shows that no values leak between sources.
    for (int i = 0; i < 2; ++i) {
        ms::PanoramaSource* source = ms::soap_new_PanoramaSource(ctx);
        source->realSource.id.server = 5;
        source->realSource.id.device = kBigId - uint64_t(i);
        source->realSource.profileId = i + 1;
        source->realSource.isAutoOutputProfile = i == 0;
        // One element of each matrix is set, at different indices. Because the expected struct
        // leaves every other element at its default, the check shows that both arrays are copied
        // whole and in place.
        source->transMatrix[15] = 1.5f;
        source->homoMatrix[8] = -2.0f;
        source->useParameter = true;
        source->rotateX = -90;
        source->rotateY = 45;
        source->rotateZ = i;
        source->scale = 0.5;
        source->transX = 1.0;
        source->transY = 2.0;
        source->transZ = 3.0;
        source->yDisplayRot = 4.0;
        panorama->panoramaSourceList.item.push_back(source);
    }
    // The wrapper is returned as an owning pointer and is built from the record alone, with no
    // soap context.
    const std::unique_ptr<CPanoramaWrapper> out = PanoramaToWrapper(*panorama);
    EXPECT_EQ(out->GetId(), kBigId);
    EXPECT_EQ(out->GetName(), QString::fromUtf8("Rundblick ß"));
    EXPECT_EQ(out->GetDescription(), QString::fromUtf8("Beschreibung Ü"));
    EXPECT_EQ(out->GetUiOrder(), 7);
    EXPECT_FALSE(out->IsEnabled());
    EXPECT_EQ(out->GetEyeRotateH(), 12.5);
    EXPECT_EQ(out->GetEyeRotateV(), -0.25);
    ASSERT_EQ(out->GetSourceCount(), 2);
    SPanoramaSourceInfo expected;
    expected.serverID = 5;
    // Source 1 takes device kBigId - 1 and profile 2. The auto-output-profile flag is not part of
    // this struct and is read per source through GetSourceAutoOutputProfile below.
    expected.sourceID = kBigId - 1;
    expected.profileId = 2;
    expected.transMatrix[15] = 1.5f;
    expected.homoMatrix[8] = -2.0f;
    expected.useParameter = true;
    expected.rotateX = -90;
    expected.rotateY = 45;
    expected.rotateZ = 1;
    expected.scale = 0.5;
    expected.transX = 1.0;
    expected.transY = 2.0;
    expected.transZ = 3.0;
    expected.yDisplayRot = 4.0;
    EXPECT_EQ(out->Sources()[1], expected);
    EXPECT_TRUE(out->GetSourceAutoOutputProfile(0));
}

// Recording schedule items become wrappers whose mode follows the item's class.
TEST(ManagementRecordConversions, RecordingSchedulesByClass)
{
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    // adjusted turns the MJPEG frame-rate override on, while plain leaves it off but holds 25. The
    // results therefore show that the frame rate is taken only when the override is on.
    ms::GeneralRecordingParameter adjusted;
    adjusted.adjustMJPEGFrameRate = true;
    adjusted.MJPEGFrameRate = 12;
    adjusted.keepKeyFrame = true;
    adjusted.recordAudio = true;
    ms::GeneralRecordingParameter plain;
    plain.MJPEGFrameRate = 25;
    // One begin and end event pair with six distinct values, so the expected pair shows where each
    // value goes.
    ms::SelectDeviceEventIdListServerItem pair;
    pair.beginEventId = 1;
    pair.beginEventSourceId.server = 2;
    pair.beginEventSourceId.device = 3;
    pair.endEventId = 4;
    pair.endEventSourceId.server = 5;
    pair.endEventSourceId.device = 6;

    auto* disable = ms::soap_new_DisableRecordingScheduleItem(ctx);
    disable->genericScheduleId = 1;
    auto* always = ms::soap_new_AlwaysRecordingScheduleItem(ctx);
    always->genericScheduleId = 2;
    always->setting = adjusted;
    auto* event = ms::soap_new_EventRecordingScheduleItem(ctx);
    event->genericScheduleId = 3;
    event->setting = plain;
    event->preRecordTime = 5;
    event->postRecordTime = 10;
    event->selectDeviceEventIdList.item = {pair};
    auto* boost = ms::soap_new_BoostRecordingScheduleItem(ctx);
    boost->genericScheduleId = kBigId;
    boost->generalSetting = adjusted;
    boost->setting = plain;
    boost->preRecordTime = 7;
    boost->postRecordTime = 8;
    boost->selectDeviceEventIdList.item = {pair, pair};
    // Both this base-class item and the null pointer in the call below are dropped from the
    // result.
    auto* base = ms::soap_new_RecordingScheduleItem(ctx);

    const std::vector<CRecordingSchedule> out =
        ConvertRecordingScheduleItems({disable, base, always, nullptr, event, boost});
    ASSERT_EQ(out.size(), 4u);
    // The disable, always, event and boost items map to modes 4, 1, 2 and 3, in the order given,
    // and their generic schedule ids become the ids.
    const int modes[] = {4, 1, 2, 3};
    const uint64_t ids[] = {1, 2, 3, kBigId};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].GetMode(), modes[i]) << i;
        EXPECT_EQ(out[i].GetId(), ids[i]) << i;
    }
    SRecordSettings settings;
    EXPECT_TRUE(out[1].GetRecordSettings(false, &settings));
    // The always schedule gives frame rate 12 from the override, keepKeyFrame true, and pre and
    // post record times of 0. recordAudio has no place in these settings.
    EXPECT_EQ(settings, (SRecordSettings{12, true, 0, 0}));
    EXPECT_TRUE(out[2].GetRecordSettings(false, &settings));
    // With the override off, the frame rate is -1 rather than 25.
    EXPECT_EQ(settings, (SRecordSettings{-1, false, 5, 10}));
    // The pair reads as begin server, begin device and begin event id, then end server, end device
    // and end event id.
    const SRecordEventPair expectedPair{2, 3, 1, 5, 6, 4};
    QList<SRecordEventPair> pairs;
    out[2].GetItems(&pairs);
    EXPECT_EQ(pairs, (QList<SRecordEventPair>{expectedPair}));
    // For a boost schedule the flag chooses the source. false reads generalSetting, which is the
    // adjusted one. true reads setting together with the boost's own pre and post record times.
    EXPECT_TRUE(out[3].GetRecordSettings(false, &settings));
    EXPECT_EQ(settings.frameRate, 12);
    EXPECT_TRUE(settings.keepKeyFrame);
    EXPECT_TRUE(out[3].GetRecordSettings(true, &settings));
    EXPECT_EQ(settings, (SRecordSettings{-1, false, 7, 8}));
    out[3].GetItems(&pairs);
    // The duplicate pair is kept, giving two entries.
    EXPECT_EQ(pairs.size(), 2);
}

// Each schedule class becomes a wrapper of the matching kind, carrying its rule fields and time
// ranges.
TEST(ManagementRecordConversions, SchedulesByClass)
{
    SoapContextWrapper wrapper;
    soap* ctx = wrapper.Context();
    // These are the ranges that the day texts below are expected to read as.
    const QList<SScheduleTimeRange> morning = {{0, 60}};
    const QList<SScheduleTimeRange> evening = {{1080, 60}};

    auto* daily = ms::soap_new_DaylySchedule(ctx);
    daily->id = kBigId;
    daily->name = "Tägliche Ü";
    daily->day.item = {"0010F0"};
    std::unique_ptr<CSchedule> out = ScheduleToWrapper(*daily);
    EXPECT_EQ(out->GetKind(), ISchedule::KindDaily);
    EXPECT_EQ(out->GetId(), kBigId);
    // Names are UTF-8 on the platform.
    EXPECT_EQ(out->GetName(), QString::fromUtf8("Tägliche Ü"));
    // Only the number of ranges under KeyDays is checked for the daily schedule, not their values.
    EXPECT_EQ(out->GetTimeRanges(ISchedule::KeyDays).size(), 1);

    auto* weekly = ms::soap_new_WeeklySchedule(ctx);
    weekly->day.item = {"00103C"};
    weekly->mon.item = {"00103C"};
    weekly->sat.item = {"439474"};
    out = ScheduleToWrapper(*weekly);
    EXPECT_EQ(out->GetKind(), ISchedule::KindWeekly);
    EXPECT_EQ(out->GetTimeRanges(ISchedule::KeyDays), morning);
    EXPECT_EQ(out->GetTimeRanges(ISchedule::KeyMonday), morning);
    EXPECT_EQ(out->GetTimeRanges(ISchedule::KeySaturday), evening);
    // A key that was given no text yields no ranges.
    EXPECT_TRUE(out->GetTimeRanges(3).isEmpty());

    auto* monthly = ms::soap_new_MonthlySchedule(ctx);
    // type 2 selects the weekday-of-week rule. whichWeek becomes dayOrWeek, and dayInWeek passes
    // through unchanged.
    monthly->type = 2;
    monthly->whichWeek = 3;
    monthly->dayInWeek = 5;
    monthly->next.item = {"439474"};
    out = ScheduleToWrapper(*monthly);
    EXPECT_EQ(out->GetKind(), ISchedule::KindMonthly);
    EXPECT_EQ(out->GetMonthlyRule(), ISchedule::RuleWeekdayOfWeek);
    int dayOrWeek = 0;
    int dayInWeek = 0;
    int month = 0;
    // finalWeek starts out true, so the false below shows that the call writes it.
    bool finalWeek = true;
    EXPECT_TRUE(out->GetMonthDay(&dayOrWeek, &dayInWeek, &month, &finalWeek));
    EXPECT_EQ(dayOrWeek, 3);
    EXPECT_EQ(dayInWeek, 5);
    EXPECT_FALSE(finalWeek);
    EXPECT_EQ(out->GetTimeRanges(ISchedule::KeyNext), evening);

    auto* yearly = ms::soap_new_YearlySchedule(ctx);
    // type 1 selects the day-of-month rule. dayInMonth becomes dayOrWeek and whichMonth1 becomes
    // month, overwriting the values left by the monthly read.
    yearly->type = 1;
    yearly->dayInMonth = 24;
    yearly->whichMonth1 = 12;
    yearly->whichMonth2 = 3;
    out = ScheduleToWrapper(*yearly);
    EXPECT_EQ(out->GetKind(), ISchedule::KindYearly);
    EXPECT_EQ(out->GetMonthlyRule(), ISchedule::RuleDayOfMonth);
    EXPECT_TRUE(out->GetMonthDay(&dayOrWeek, &dayInWeek, &month, &finalWeek));
    EXPECT_EQ(dayOrWeek, 24);
    EXPECT_EQ(month, 12);

    auto* specific = ms::soap_new_SpecificDaysSchedule(ctx);
    // 2000-02-29 13:05:07.123 UTC and 1970-01-01 00:00:00 UTC.
    specific->dateList.item = {125963031071230000LL, 116444736000000000LL};
    specific->next.item = {"00103C"};
    out = ScheduleToWrapper(*specific);
    EXPECT_EQ(out->GetKind(), ISchedule::KindSpecificDay);
    // The dates come back in ascending order, the reverse of the order given, with the time of day
    // dropped.
    EXPECT_EQ(out->GetSpecificDays(), (QList<QDate>{QDate(1970, 1, 1), QDate(2000, 2, 29)}));
    EXPECT_EQ(out->GetTimeRanges(ISchedule::KeyNext), morning);
}

// A server agent reduced to one id that every id getter returns; the other overrides answer
// constants.
class IdAgent : public CServerAgent {
public:
    explicit IdAgent(quint64 id)
        : m_id(id)
    {
    }
    // The agent thread is stopped here, while this class's overrides still exist and before the
    // base destructor runs.
    ~IdAgent() override { StopAgentThread(); }
    quint64 GetOriginalServerId() const override { return m_id; }
    quint64 GetTargetServerId() const override { return m_id; }
    std::string GetHostAddress() const override { return "127.0.0.1"; }
    int GetPort() const override { return 80; }
    QString GetDisplayName() const override { return "server"; }
    std::string GetUserName() const override { return "u"; }
    std::string GetPassword() const override { return "p"; }
    int GetDeviceKind() const override { return 1; }
    quint64 GetDeviceId() const override { return m_id; }
    quint64 GetParentId() const override { return 0; }
    bool HasChildren() const override { return false; }
    void RefreshServerBasicStatus() override {}

private:
    quint64 m_id;
};

TEST(ManagementRecordConversions, ServerListFollowUp)
{
    IdAgent management(0);
    IdAgent first(7);
    IdAgent second(kBigId);
    xatest::FakeDeviceManager deviceManager;
    // The manager also lists a null agent, which contributes nothing.
    deviceManager.allServerAgents = {&management, &first, nullptr, &second};
    std::vector<SServerListItem> servers(1);
    servers[0].id = 7;

    // When ids are given, they are reported as vanishing candidates exactly as they stand.
    DropVanishedServers(deviceManager, {3, 4}, servers);
    // With no ids, the candidates are the ids of the manager's agents. The agent with id 0 is not
    // among them, the null entry is skipped, and 7 is reported even though servers holds an entry
    // for it.
    DropVanishedServers(deviceManager, {}, servers);
    ASSERT_EQ(deviceManager.vanishedServerCandidates.size(), 2u);
    EXPECT_EQ(deviceManager.vanishedServerCandidates[0], (std::vector<quint64>{3, 4}));
    EXPECT_EQ(deviceManager.vanishedServerCandidates[1], (std::vector<quint64>{7, kBigId}));
    // Only the call without ids asks the manager for its agents.
    EXPECT_EQ(deviceManager.CountCalls("GetAllServerAgents"), 1);
}

} // namespace
