// The recording binding's readers, allocators and type members: what a
// recording server's replies may hold and what the binding makes of them, in
// the lax mode the agents use and in strict mode.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapNamespaces.h"
#include "agent/soap/SoapServices.h"
#include "tests/agent/soap/SoapTestSupport.h"

namespace {

namespace rs = XavoVorunRecordingService;

using Read = xatest::BodyElementRead;
using xatest::As;

// Pulls the command out of a read ptzControl request. As yields the request by its type code, and
// an absent ptzCommand fails the test. A default command is then returned instead, so the caller's
// type and member checks fail on it rather than dereferencing null.
const rs::PTZCommand& CommandOf(const Read& read)
{
    const auto& request = As<rs::np__ptzControl>(read, SOAP_TYPE_XavoVorunRecordingService_np__ptzControl);
    // Static so that the reference handed back stays valid after the call returns.
    static const rs::PTZCommand none;
    EXPECT_TRUE(request.ptzCommand);
    return request.ptzCommand ? *request.ptzCommand : none;
}

// Wraps a command in a ptzControl request whose sessionId, serverId and ptzMotorId attributes are
// fixed. Each case varies only what goes inside: the command and any siblings placed beside it.
std::string PtzControl(const std::string& inside)
{
    return "<np:ptzControl><sessionId>1</sessionId><serverId>2</serverId><ptzMotorId server=\"2\" device=\"3\"/>"
           + inside + "</np:ptzControl>";
}

// A Focus element whose only child is the direction text, for the enum cases below.
std::string Focus(const std::string& direction)
{
    return "<Focus><direction>" + direction + "</direction></Focus>";
}

// appliedPatrolIndex is fixed at 3, so only doingPatrol's text changes between the boolean cases.
std::string PatrolStatus(const std::string& doing)
{
    return "<PatrolStatus><doingPatrol>" + doing + "</doingPatrol><appliedPatrolIndex>3</appliedPatrolIndex></PatrolStatus>";
}

// Each case gives a name, a body, the result expected in lax mode, then the result in strict mode,
// and an optional check on the object read. Wherever the two results differ, the lax one is
// SOAP_OK. A nullptr check means only the result codes are compared.
TEST(RecordingReaders, LaxAndStrict)
{
    const std::vector<xatest::BodyReadCase> cases = {
        {"command without streamProfileId",
         PtzControl("<ptzCommand xsi:type=\"Home\"><currentTime>1</currentTime><cameraId>5</cameraId></ptzCommand>"),
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const rs::PTZCommand& command = CommandOf(r);
             EXPECT_EQ(command.soap_type(), SOAP_TYPE_XavoVorunRecordingService_Home);
             EXPECT_EQ(command.cameraId, 5u);
             // streamProfileId is absent from the input, yet it still reads as 100, the value a
             // new command starts with, not 0.
             EXPECT_EQ(command.streamProfileId, 100u);
         }},
        {"Rectangle command",
         PtzControl("<ptzCommand xsi:type=\"Rectangle\"><currentTime>0</currentTime><cameraId>5</cameraId>"
                    "<currentWidth>1</currentWidth><currentHeight>2</currentHeight><x>3</x><y>4</y><width>5</width>"
                    "<height>6</height><speedLevel>2</speedLevel></ptzCommand>"),
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const rs::PTZCommand& command = CommandOf(r);
             // ASSERT rather than EXPECT, so a wrong type stops the case before the static_cast
             // treats the object as a Rectangle.
             ASSERT_EQ(command.soap_type(), SOAP_TYPE_XavoVorunRecordingService_Rectangle);
             const auto& area = static_cast<const rs::Rectangle&>(command);
             EXPECT_EQ(area.height, 6);
             // speedLevel is an optional member held by pointer. It is present here, so it must be
             // set and must point at 2.
             ASSERT_TRUE(area.speedLevel);
             EXPECT_EQ(*area.speedLevel, 2);
         }},
        {"command whose xsi:type has the np prefix",
         PtzControl("<ptzCommand xsi:type=\"np:Stop\"><currentTime>0</currentTime><cameraId>3</cameraId>"
                    "<tilt>true</tilt></ptzCommand>"),
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const rs::PTZCommand& command = CommandOf(r);
             // The np: prefix on the xsi:type still selects Stop.
             ASSERT_EQ(command.soap_type(), SOAP_TYPE_XavoVorunRecordingService_Stop);
             const auto& stop = static_cast<const rs::Stop&>(command);
             ASSERT_TRUE(stop.tilt);
             EXPECT_TRUE(*stop.tilt);
             // pan was not in the input, so its pointer stays null.
             EXPECT_FALSE(stop.pan);
         }},
        {"command of a name no class has",
         PtzControl("<ptzCommand xsi:type=\"Tilt2\"><currentTime>0</currentTime><cameraId>4</cameraId>"
                    "<presetNo>5</presetNo><pan><direction>Left</direction></pan></ptzCommand>"),
         SOAP_OK, SOAP_TAG_MISMATCH,
         [](const Read& r) {
             // Tilt2 names no class, so lax mode reads a plain PTZCommand. It keeps base members
             // such as cameraId 4 and skips presetNo and pan. Strict mode refuses those children
             // with SOAP_TAG_MISMATCH.
             const rs::PTZCommand& command = CommandOf(r);
             EXPECT_EQ(command.soap_type(), SOAP_TYPE_XavoVorunRecordingService_PTZCommand);
             EXPECT_EQ(command.cameraId, 4u);
         }},
        {"preset reply without setPresetByIndex",
         "<np:getPtzPresetResponse><physicalPresets/><digitalPresets><digitallPreset><presetNo>2</presetNo>"
         "<presetName>d</presetName><xDisplacement>0.5</xDisplacement><yDisplacement>0</yDisplacement>"
         "<zoomFactor>2</zoomFactor></digitallPreset></digitalPresets></np:getPtzPresetResponse>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             const auto& response = As<rs::np__getPtzPresetResponse>(
                 r, SOAP_TYPE_XavoVorunRecordingService_np__getPtzPresetResponse);
             // The absent setPresetByIndex is left unset in both modes. The one digital preset is
             // still read, fractional displacement included.
             EXPECT_FALSE(response.setPresetByIndex);
             ASSERT_EQ(response.digitalPresets.digitallPreset.size(), 1u);
             EXPECT_DOUBLE_EQ(response.digitalPresets.digitallPreset[0].xDisplacement, 0.5);
         }},
        {"preset reply without physicalPresets", "<np:getPtzPresetResponse><digitalPresets/></np:getPtzPresetResponse>",
         SOAP_OK, SOAP_OCCURS, nullptr},
        {"patrol status without appliedPatrolIndex", "<PatrolStatus><doingPatrol>true</doingPatrol></PatrolStatus>",
         SOAP_OK, SOAP_OCCURS,
         [](const Read& r) {
             // appliedPatrolIndex is required, so strict mode reports SOAP_OCCURS. Lax mode reads
             // the status and leaves the index at 0.
             const auto& status = As<rs::PatrolStatus>(r, SOAP_TYPE_XavoVorunRecordingService_PatrolStatus);
             EXPECT_TRUE(status.doingPatrol);
             EXPECT_EQ(status.appliedPatrolIndex, 0u);
         }},
        {"patrol item with an unknown child",
         "<PatrolItem><name>n</name><autoContiuePatrol>1</autoContiuePatrol><patrolIdleTime>5</patrolIdleTime>"
         "<extra><a/></extra><presetList/></PatrolItem>",
         SOAP_OK, SOAP_TAG_MISMATCH,
         [](const Read& r) {
             // Lax mode skips the unknown extra element whole, nested child included, and keeps
             // the members read around it. autoContiuePatrol's text 1 reads as true.
             const auto& item = As<rs::PatrolItem>(r, SOAP_TYPE_XavoVorunRecordingService_PatrolItem);
             EXPECT_TRUE(item.autoContiuePatrol);
             EXPECT_EQ(item.patrolIdleTime, 5u);
         }},
        {"direction by name", Focus("FocusFar"), SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The enumerator's name reads as FocusFar. The next case shows that the number 1 does
             // too, while 7, which names no enumerator, and lowercase "far" are refused.
             EXPECT_EQ(As<rs::Focus>(r, SOAP_TYPE_XavoVorunRecordingService_Focus).direction, rs::FocusFar);
         }},
        {"direction by number", Focus("1"), SOAP_OK, SOAP_OK,
         [](const Read& r) {
             EXPECT_EQ(As<rs::Focus>(r, SOAP_TYPE_XavoVorunRecordingService_Focus).direction, rs::FocusFar);
         }},
        // A number that names no direction is refused in both modes.
        {"direction number that names nothing", Focus("7"), SOAP_TYPE, SOAP_TYPE, nullptr},
        {"direction name in the wrong case", Focus("far"), SOAP_TYPE, SOAP_TYPE, nullptr},
        {"boolean 1", PatrolStatus("1"), SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // For booleans the text 1 reads as true. The cases after it show that 2 and yes are
             // refused with SOAP_TYPE in both modes.
             EXPECT_TRUE(As<rs::PatrolStatus>(r, SOAP_TYPE_XavoVorunRecordingService_PatrolStatus).doingPatrol);
         }},
        {"boolean 2", PatrolStatus("2"), SOAP_TYPE, SOAP_TYPE, nullptr},
        {"boolean yes", PatrolStatus("yes"), SOAP_TYPE, SOAP_TYPE, nullptr},
        // gSOAP has a code of its own for a number without digits.
        {"empty cameraId", "<Stop><currentTime>0</currentTime><cameraId></cameraId></Stop>", SOAP_EMPTY, SOAP_EMPTY,
         nullptr},
        {"device id without attributes, with children", "<DeviceIDItem><server>7</server><x/></DeviceIDItem>", SOAP_OK,
         SOAP_TAG_MISMATCH,
         [](const Read& r) {
             // server and device are attributes, so child elements of the same names do not set
             // them and both stay 0. Lax mode skips the children; strict mode reports them.
             const auto& item = As<rs::DeviceIDItem>(r, SOAP_TYPE_XavoVorunRecordingService_DeviceIDItem);
             EXPECT_EQ(item.server, 0u);
             EXPECT_EQ(item.device, 0u);
         }},
        {"device id with a server that is no number", "<DeviceIDItem server=\"x\" device=\"1\"/>", SOAP_TYPE,
         SOAP_TYPE, nullptr},
        {"command that refers to a Stop read earlier",
         PtzControl("<earlier id=\"x\" xsi:type=\"Stop\"><currentTime>0</currentTime><cameraId>6</cameraId>"
                    "<pan>true</pan></earlier><ptzCommand href=\"#x\"/>"),
         SOAP_OK, SOAP_TAG_MISMATCH,
         [](const Read& r) {
             // ptzControl holds an unknown earlier element with id x, and href="#x" on ptzCommand
             // resolves to it. The command read is therefore that Stop, with cameraId 6 and pan
             // true. Strict mode still refuses the unknown earlier element inside ptzControl.
             const rs::PTZCommand& command = CommandOf(r);
             ASSERT_EQ(command.soap_type(), SOAP_TYPE_XavoVorunRecordingService_Stop);
             EXPECT_EQ(command.cameraId, 6u);
             const auto& stop = static_cast<const rs::Stop&>(command);
             ASSERT_TRUE(stop.pan);
             EXPECT_TRUE(*stop.pan);
         }},
        {"command that refers to one after the body element",
         PtzControl("<ptzCommand href=\"#y\"/>")
             + "<cmd id=\"y\" xsi:type=\"PresetGo\"><currentTime>0</currentTime><cameraId>8</cameraId>"
               "<presetNo>3</presetNo></cmd>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // Here the element with the id comes after the body element, and the forward
             // reference is still resolved. Both modes accept, since ptzControl itself holds only
             // known members.
             const rs::PTZCommand& command = CommandOf(r);
             ASSERT_EQ(command.soap_type(), SOAP_TYPE_XavoVorunRecordingService_PresetGo);
             EXPECT_EQ(static_cast<const rs::PresetGo&>(command).presetNo, 3);
         }},
        {"element Stop without xsi:type", "<Stop><currentTime>0</currentTime><cameraId>9</cameraId></Stop>", SOAP_OK,
         SOAP_OK,
         [](const Read& r) {
             // With no xsi:type, the element name Stop alone picks the class. The missing
             // streamProfileId again reads as 100.
             const auto& stop = As<rs::Stop>(r, SOAP_TYPE_XavoVorunRecordingService_Stop);
             EXPECT_EQ(stop.cameraId, 9u);
             EXPECT_EQ(stop.streamProfileId, 100u);
         }},
        {"literal document verbatim",
         "<np:getFisheyeCalibrateParameterListResponse><resultXMLString><cal a=\"1\">text</cal>tail"
         "</resultXMLString></np:getFisheyeCalibrateParameterListResponse>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // resultXMLString is kept as text: the inner markup, its attribute and the trailing
             // text come back verbatim and are not parsed into members.
             const auto& response = As<rs::np__getFisheyeCalibrateParameterListResponse>(
                 r, SOAP_TYPE_XavoVorunRecordingService_np__getFisheyeCalibrateParameterListResponse);
             ASSERT_TRUE(response.resultXMLString);
             EXPECT_STREQ(response.resultXMLString, "<cal a=\"1\">text</cal>tail");
         }},
        {"members in reverse order",
         "<np:getStorageModuleStatusResponse><presentStep>2</presentStep><totalStep>4</totalStep>"
         "<description>d</description><progress>50</progress><status>1</status></np:getStorageModuleStatusResponse>",
         SOAP_OK, SOAP_OK,
         [](const Read& r) {
             // The members arrive in reverse order, yet both modes accept them and fill each
             // member.
             const auto& response = As<rs::np__getStorageModuleStatusResponse>(
                 r, SOAP_TYPE_XavoVorunRecordingService_np__getStorageModuleStatusResponse);
             EXPECT_EQ(response.status, 1u);
             EXPECT_EQ(response.progress, 50u);
             EXPECT_EQ(response.presentStep, 2u);
         }},
        {"time range request without cameras",
         "<np:getMultiSourceRecordedTimeRange><sessionId>1</sessionId><serverId>2</serverId>"
         "</np:getMultiSourceRecordedTimeRange>",
         SOAP_OK, SOAP_OCCURS, nullptr},
        {"video log reply with logs around an unknown element",
         "<np:getVideoLogResponse><log><cameraId><server>1</server><device>2</device></cameraId><data/></log><x/>"
         "<log><cameraId><server>1</server><device>3</device></cameraId><data><item><startTime>5</startTime>"
         "<duration>6</duration><fileSeqNo>7</fileSeqNo></item></data></log></np:getVideoLogResponse>",
         SOAP_OK, SOAP_TAG_MISMATCH,
         [](const Read& r) {
             // Lax mode keeps both log entries around the unknown x element. data.item.at(0)
             // throws rather than reading past an empty vector if the second log's item was lost.
             const auto& response =
                 As<rs::np__getVideoLogResponse>(r, SOAP_TYPE_XavoVorunRecordingService_np__getVideoLogResponse);
             ASSERT_EQ(response.log.size(), 2u);
             EXPECT_EQ(response.log[1].cameraId.device, 3u);
             EXPECT_EQ(response.log[1].data.item.at(0).fileSeqNo, 7);
         }},
        {"empty response with a child", "<np:ptzControlResponse><x/></np:ptzControlResponse>", SOAP_OK,
         SOAP_TAG_MISMATCH, nullptr},
    };
    // Hands every case to ExpectBodyReads for the recording binding.
    xatest::ExpectBodyReads("recording", cases);
}

// The command class that an xsi:type names, as the polymorphic allocator
// makes it.
TEST(RecordingAllocation, CommandClassByXsiType)
{
    // Each row pairs an xsi:type with the class type code the allocator must produce. Only one
    // leading prefix is dropped, so "a:b:Stop" leaves b:Stop, which matches no class. Names match
    // exactly and by case: "stop" and "StopAll" fall back to PTZCommand, while AutoPanStop and
    // AutoPan each get their own class. An empty or null type also falls back to the base.
    const struct {
        const char* type;
        long expected;
    } cases[] = {
        {"Stop", SOAP_TYPE_XavoVorunRecordingService_Stop},
        // The prefix is not looked at: bound to np, to nothing, or empty.
        {"np:Stop", SOAP_TYPE_XavoVorunRecordingService_Stop},
        {"any:Stop", SOAP_TYPE_XavoVorunRecordingService_Stop},
        {":Stop", SOAP_TYPE_XavoVorunRecordingService_Stop},
        {"a:b:Stop", SOAP_TYPE_XavoVorunRecordingService_PTZCommand},
        {"stop", SOAP_TYPE_XavoVorunRecordingService_PTZCommand},
        {"np:PTZCommand", SOAP_TYPE_XavoVorunRecordingService_PTZCommand},
        {"StopAll", SOAP_TYPE_XavoVorunRecordingService_PTZCommand},
        {"AutoPanStop", SOAP_TYPE_XavoVorunRecordingService_AutoPanStop},
        {"AutoPan", SOAP_TYPE_XavoVorunRecordingService_AutoPan},
        {"", SOAP_TYPE_XavoVorunRecordingService_PTZCommand},
        {nullptr, SOAP_TYPE_XavoVorunRecordingService_PTZCommand},
    };
    auto context = xasoap::NewSoapContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "(none)");
        size_t size = 0;
        // A count of -1 asks for a single object. Each allocation becomes the head of the
        // context's clist, which records the pointer and the chosen type that the next checks
        // read.
        rs::PTZCommand* command = rs::soap_instantiate_PTZCommand(context.get(), -1, c.type, nullptr, &size);
        ASSERT_TRUE(command);
        EXPECT_EQ(command->soap_type(), c.expected);
        // Every class made this way, the base included, starts with streamProfileId 100.
        EXPECT_EQ(command->streamProfileId, 100u);
        EXPECT_EQ(context->clist->ptr, command);
        EXPECT_EQ(context->clist->type, c.expected);
    }

    size_t size = 0;
    // A count of 3 allocates an array of three Joysticks. size then reports the bytes, 3 *
    // sizeof(Joystick), and the clist entry's size reports the count.
    rs::PTZCommand* three = rs::soap_instantiate_PTZCommand(context.get(), 3, "Joystick", nullptr, &size);
    ASSERT_TRUE(three);
    EXPECT_EQ(size, 3 * sizeof(rs::Joystick));
    // The pointer is cast to Joystick before indexing. Stepping through a PTZCommand* would
    // advance by the base class's size and land inside the first element.
    const auto* sticks = static_cast<const rs::Joystick*>(three);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sticks[i].soap_type(), SOAP_TYPE_XavoVorunRecordingService_Joystick);
        EXPECT_EQ(sticks[i].streamProfileId, 100u);
        // Each element starts with its four optional members unset.
        EXPECT_FALSE(sticks[i].pan || sticks[i].tilt || sticks[i].zoom || sticks[i].focus);
    }
    EXPECT_EQ(context->clist->size, 3);
}

TEST(RecordingTypeMembers, DefaultsOfNewAndResetObjects)
{
    auto context = xasoap::NewSoapContext();
    // A new command starts at zero everywhere except streamProfileId, which is 100.
    rs::Home home;
    EXPECT_EQ(home.currentTime, 0);
    EXPECT_EQ(home.cameraId, 0u);
    EXPECT_EQ(home.streamProfileId, 100u);
    home.cameraId = 4;
    home.streamProfileId = 2;
    // soap_default puts the changed members back: cameraId to 0 and streamProfileId to 100 again.
    home.soap_default(context.get());
    EXPECT_EQ(home.cameraId, 0u);
    EXPECT_EQ(home.streamProfileId, 100u);

    rs::Rectangle area;
    EXPECT_EQ(area.streamProfileId, 100u);
    EXPECT_EQ(area.currentWidth + area.currentHeight + area.x + area.y + area.width + area.height, 0);
    EXPECT_FALSE(area.speedLevel);
    int speed = 3;
    // speedLevel points at a local variable. soap_default sets the pointer back to null, which the
    // check below confirms.
    area.speedLevel = &speed;
    area.x = 5;
    area.soap_default(context.get());
    EXPECT_EQ(area.x, 0);
    EXPECT_FALSE(area.speedLevel);

    rs::Pan pan;
    // Pan's direction starts at Left, and its optional speed is unset.
    EXPECT_EQ(pan.direction, rs::Left);
    EXPECT_FALSE(pan.speedLevel);

    // soap_new_DigitalPresetSet allocates the set in the context. Its name starts empty and its
    // numbers start at zero.
    rs::DigitalPresetSet* set = rs::soap_new_DigitalPresetSet(context.get());
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->presetName.empty());
    EXPECT_EQ(set->xDisplacement, 0.0);
    EXPECT_EQ(set->zoomFactor, 0.0);

    // The request's own streamProfileId is a plain number.
    rs::np__setPTZSpeedParameter request;
    EXPECT_EQ(request.streamProfileId, 0u);
}

// A command deleted through its base pointer releases what the derived class
// holds (the sanitizer builds see a leak otherwise), alone or in the context.
TEST(RecordingTypeMembers, DeletingThroughTheBaseReleasesTheDerivedMembers)
{
    // Deleting through the base unique_ptr must run the derived destructor. 4096 characters put
    // the string on the heap, beyond any short-string buffer, so a missing release shows up as a
    // leak.
    std::unique_ptr<rs::PTZCommand> command = std::make_unique<rs::DigitalPresetSet>();
    static_cast<rs::DigitalPresetSet&>(*command).presetName.assign(4096, 'n');
    command.reset();

    auto context = xasoap::NewSoapContext();
    // The same check for an object the context allocated: soap_delete must release it and remove
    // its entry from the clist.
    rs::PTZCommand* inContext = rs::soap_instantiate_PTZCommand(context.get(), -1, "DigitalPresetSet", nullptr, nullptr);
    ASSERT_TRUE(inContext);
    static_cast<rs::DigitalPresetSet*>(inContext)->presetName.assign(4096, 'n');
    soap_delete(context.get(), inContext);
    // The check holds both when the clist is empty and when its head is some other entry.
    EXPECT_FALSE(context->clist && context->clist->ptr == inContext);
}

} // namespace
