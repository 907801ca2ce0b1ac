// The recording service's call stubs end to end: against a fake recording
// server generated from the same schema header (what it read is written back
// by its own binding and read again here), and against the Python peer for
// the wire form and the faults.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapFault.h"
#include "agent/soap/SoapServices.h"
#include "tests/agent/soap/SoapTestSupport.h"
#include "tests/peers/soap/FakeRecordingServer.h"
#include "tests/peers/soap/PythonSoapPeer.h"
#include "tests/support/Python.h"

namespace recording_call_test {
namespace {

namespace rs = XavoVorunRecordingService;
using xatest::SoapFixture;

// kSession and kServer go into every call here; the null-command regex expects them as
// <sessionId>5</sessionId> and <serverId>12</serverId>, and kServer is also the server half of
// each device id.
constexpr unsigned kSession = 5;
constexpr ULONG64 kServer = 12;

// Builds the server/device pair that addresses one device; most calls here use device 3 on
// kServer, so read-back checks compare device against 3.
rs::DeviceIDItem Device(ULONG64 server, ULONG64 device)
{
    rs::DeviceIDItem item;
    item.server = server;
    item.device = device;
    return item;
}

using xatest::ReadBack;

// The last request of that operation the fake recorded, read back.
template <class Request>
std::unique_ptr<ReadBack<Request>> Recorded(const xatest::FakeRecordingServer& fake, const std::string& operation,
                                            int (*read)(soap*, Request*))
{
    // The loop keeps overwriting text, so the last matching request wins; if no call matches, text
    // stays empty and is still handed to ReadRequestText.
    std::string text;
    for (const auto& call : fake.Calls())
        if (call.operation == operation)
            text = call.request;
    // The captured text goes through the given generated reader, so checks see what the binding
    // decodes rather than raw XML.
    return xatest::ReadRequestText(text, read);
}

std::string LastRequestText(const xatest::FakeRecordingServer& fake)
{
    // An empty log yields an empty string, so callers can run find() on it and get npos instead of
    // reaching back() on an empty list.
    const auto calls = fake.Calls();
    return calls.empty() ? std::string() : calls.back().request;
}

// Each test gets its own fake server and its own gSOAP context; anything soap_new'd or
// soap_malloc'd in a test is owned by m_context, and every fixture call goes to the fake's
// endpoint.
class RecordingCall : public testing::Test {
protected:
    // Without a listening fake every call would fail on transport, so the test stops here instead
    // of reporting one failure per call.
    void SetUp() override { ASSERT_TRUE(m_fake.IsListening()); }

    // Sends one np:ptzControl for motor device 3 on kServer with the given command, which may be
    // null; the response is discarded and only the gSOAP status is returned.
    int PtzControl(rs::PTZCommand* command)
    {
        rs::np__ptzControlResponse response;
        return rs::soap_call_np__ptzControl(m_context.get(), m_fake.Endpoint().c_str(), nullptr, kSession, kServer,
                                            Device(kServer, 3), command, &response);
    }

    // The command of the last np:ptzControl as the fake read it.
    std::unique_ptr<ReadBack<rs::np__ptzControl>> LastCommand()
    {
        // Recorded picks the last ptzControl request, so this must follow the PtzControl under
        // test with no other ptzControl in between.
        return Recorded(m_fake, "ptzControl", rs::soap_read_np__ptzControl);
    }

    xatest::FakeRecordingServer m_fake;
    // Declared after m_fake, so the context is built after the fake and destroyed before it.
    xasoap::SoapContextPtr m_context = xasoap::NewSoapContext();
};

TEST_F(RecordingCall, EachCommandReachesTheFakeAsItsClass)
{
    // One row per command class: name is both the trace label and the expected xsi:type value,
    // type is the generated type id the read must match, make builds the command, and check, when
    // present, verifies the class's own fields.
    struct Case {
        const char* name;
        long type;
        std::function<rs::PTZCommand*(soap*)> make;  // in the caller's context
        std::function<void(const rs::PTZCommand&)> check;
    };
    const Case cases[] = {
        {"Continuous", SOAP_TYPE_XavoVorunRecordingService_Continuous,
         [](soap* s) {
             auto* command = rs::soap_new_Continuous(s);
             // soap_instantiate with -1 makes a single Pan owned by the context; only pan is set,
             // so the check expects tilt, zoom and focus to come back absent.
             command->pan = rs::soap_instantiate_Pan(s, -1, nullptr, nullptr, nullptr);
             command->pan->direction = rs::Right;
             return command;
         },
         [](const rs::PTZCommand& c) {
             const auto& move = static_cast<const rs::Continuous&>(c);
             ASSERT_TRUE(move.pan);
             EXPECT_EQ(move.pan->direction, rs::Right);
             EXPECT_FALSE(move.tilt || move.zoom || move.focus);
         }},
        {"Stop", SOAP_TYPE_XavoVorunRecordingService_Stop,
         [](soap* s) {
             auto* command = rs::soap_new_Stop(s);
             // Stop's axes are optional bools held by pointer; pan true and zoom false both
             // travel, showing an explicit false is written rather than dropped, while tilt and
             // focus stay null.
             command->pan = static_cast<bool*>(soap_malloc(s, sizeof(bool)));
             *command->pan = true;
             command->zoom = static_cast<bool*>(soap_malloc(s, sizeof(bool)));
             *command->zoom = false;
             return command;
         },
         [](const rs::PTZCommand& c) {
             const auto& stop = static_cast<const rs::Stop&>(c);
             ASSERT_TRUE(stop.pan && stop.zoom);
             EXPECT_TRUE(*stop.pan);
             EXPECT_FALSE(*stop.zoom);
             EXPECT_FALSE(stop.tilt || stop.focus);
         }},
        {"AutoFocus", SOAP_TYPE_XavoVorunRecordingService_AutoFocus, [](soap* s) { return rs::soap_new_AutoFocus(s); },
         nullptr},
        {"Home", SOAP_TYPE_XavoVorunRecordingService_Home, [](soap* s) { return rs::soap_new_Home(s); }, nullptr},
        {"Rectangle", SOAP_TYPE_XavoVorunRecordingService_Rectangle,
         [](soap* s) {
             auto* command = rs::soap_new_Rectangle(s);
             // Negative y and all six sizes go out, but speedLevel stays null, and the check
             // expects it still null after the read, so the reader does not invent an unset
             // optional.
             command->currentWidth = 1920;
             command->currentHeight = 1080;
             command->x = 10;
             command->y = -20;
             command->width = 300;
             command->height = 200;
             return command;
         },
         [](const rs::PTZCommand& c) {
             const auto& area = static_cast<const rs::Rectangle&>(c);
             EXPECT_EQ(area.currentWidth, 1920);
             EXPECT_EQ(area.currentHeight, 1080);
             EXPECT_EQ(area.x, 10);
             EXPECT_EQ(area.y, -20);
             EXPECT_EQ(area.width, 300);
             EXPECT_EQ(area.height, 200);
             EXPECT_FALSE(area.speedLevel);
         }},
        {"PatrolGo", SOAP_TYPE_XavoVorunRecordingService_PatrolGo,
         [](soap* s) {
             auto* command = rs::soap_new_PatrolGo(s);
             command->patrolIndex = 2;
             return command;
         },
         [](const rs::PTZCommand& c) { EXPECT_EQ(static_cast<const rs::PatrolGo&>(c).patrolIndex, 2); }},
        {"PatrolStop", SOAP_TYPE_XavoVorunRecordingService_PatrolStop,
         [](soap* s) { return rs::soap_new_PatrolStop(s); }, nullptr},
        {"PresetGo", SOAP_TYPE_XavoVorunRecordingService_PresetGo,
         [](soap* s) {
             auto* command = rs::soap_new_PresetGo(s);
             command->presetNo = 4;
             return command;
         },
         [](const rs::PTZCommand& c) { EXPECT_EQ(static_cast<const rs::PresetGo&>(c).presetNo, 4); }},
        {"PresetSet", SOAP_TYPE_XavoVorunRecordingService_PresetSet,
         [](soap* s) {
             auto* command = rs::soap_new_PresetSet(s);
             command->presetNo = 5;
             // The name holds XML markup characters, which must be escaped on the wire and come
             // back as the same bytes.
             command->presetName = "Gate <north> & \xc3\xa9";
             return command;
         },
         [](const rs::PTZCommand& c) {
             EXPECT_EQ(static_cast<const rs::PresetSet&>(c).presetNo, 5);
             EXPECT_EQ(static_cast<const rs::PresetSet&>(c).presetName, "Gate <north> & \xc3\xa9");
         }},
        {"PresetClear", SOAP_TYPE_XavoVorunRecordingService_PresetClear,
         [](soap* s) {
             auto* command = rs::soap_new_PresetClear(s);
             command->presetNo = 6;
             return command;
         },
         [](const rs::PTZCommand& c) { EXPECT_EQ(static_cast<const rs::PresetClear&>(c).presetNo, 6); }},
        {"DigitalPresetGo", SOAP_TYPE_XavoVorunRecordingService_DigitalPresetGo,
         [](soap* s) {
             auto* command = rs::soap_new_DigitalPresetGo(s);
             command->presetNo = 7;
             return command;
         },
         [](const rs::PTZCommand& c) { EXPECT_EQ(static_cast<const rs::DigitalPresetGo&>(c).presetNo, 7); }},
        {"DigitalPresetSet", SOAP_TYPE_XavoVorunRecordingService_DigitalPresetSet,
         [](soap* s) {
             auto* command = rs::soap_new_DigitalPresetSet(s);
             command->presetNo = 8;
             command->presetName = "wide";
             // Fractional and negative displacements check that doubles survive the round trip;
             // EXPECT_DOUBLE_EQ allows only a few ulps of difference.
             command->xDisplacement = 0.25;
             command->yDisplacement = -0.5;
             command->zoomFactor = 2;
             return command;
         },
         [](const rs::PTZCommand& c) {
             const auto& set = static_cast<const rs::DigitalPresetSet&>(c);
             EXPECT_EQ(set.presetNo, 8);
             EXPECT_EQ(set.presetName, "wide");
             EXPECT_DOUBLE_EQ(set.xDisplacement, 0.25);
             EXPECT_DOUBLE_EQ(set.yDisplacement, -0.5);
             EXPECT_DOUBLE_EQ(set.zoomFactor, 2);
         }},
        {"DigitalPresetClear", SOAP_TYPE_XavoVorunRecordingService_DigitalPresetClear,
         [](soap* s) {
             auto* command = rs::soap_new_DigitalPresetClear(s);
             command->presetNo = 9;
             return command;
         },
         [](const rs::PTZCommand& c) { EXPECT_EQ(static_cast<const rs::DigitalPresetClear&>(c).presetNo, 9); }},
        {"Joystick", SOAP_TYPE_XavoVorunRecordingService_Joystick,
         [](soap* s) {
             auto* command = rs::soap_new_Joystick(s);
             // Joystick has the same kind of direction holders as Continuous; here only tilt is
             // set, so the other three must read back null.
             command->tilt = rs::soap_instantiate_Tilt(s, -1, nullptr, nullptr, nullptr);
             command->tilt->direction = rs::Down;
             return command;
         },
         [](const rs::PTZCommand& c) {
             const auto& stick = static_cast<const rs::Joystick&>(c);
             ASSERT_TRUE(stick.tilt);
             EXPECT_EQ(stick.tilt->direction, rs::Down);
             EXPECT_FALSE(stick.pan || stick.zoom || stick.focus);
         }},
        {"AutoPan", SOAP_TYPE_XavoVorunRecordingService_AutoPan, [](soap* s) { return rs::soap_new_AutoPan(s); },
         nullptr},
        {"AutoPanStop", SOAP_TYPE_XavoVorunRecordingService_AutoPanStop,
         [](soap* s) { return rs::soap_new_AutoPanStop(s); }, nullptr},
    };
    // Each case gets its own camera id, 41 for the first and 56 for the sixteenth, so reading back
    // an earlier request would fail the cameraId check.
    ULONG64 camera = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The command is owned by m_context, so it stays allocated until the context ends rather
        // than being freed per iteration.
        rs::PTZCommand* command = c.make(m_context.get());
        command->cameraId = ++camera;
        // currentTime -1 checks that a negative value is written and read back with its sign.
        command->currentTime = -1;
        ASSERT_EQ(PtzControl(command), SOAP_OK);

        // The raw text must carry xsi:type with the case name, since that attribute is what lets
        // the reader pick the subclass for the base-typed ptzCommand element.
        EXPECT_NE(LastRequestText(m_fake).find(std::string("xsi:type=\"") + c.name + "\""), std::string::npos);
        const auto back = LastCommand();
        ASSERT_EQ(back->rc, SOAP_OK);
        // Device 3 comes from PtzControl's fixed motor id.
        EXPECT_EQ(back->request.ptzMotorId.device, 3u);
        const rs::PTZCommand* read = back->request.ptzCommand;
        ASSERT_TRUE(read);
        EXPECT_EQ(read->soap_type(), c.type);
        EXPECT_EQ(read->cameraId, camera);
        EXPECT_EQ(read->currentTime, -1);
        // No case sets streamProfileId, yet every read shows 100, so the value a freshly
        // constructed command holds reaches the wire.
        EXPECT_EQ(read->streamProfileId, 100u);
        if (c.check)
            c.check(*read);
    }
    // Sixteen cases, one call each, and this test's fake is new, so exactly sixteen calls are
    // logged.
    EXPECT_EQ(m_fake.Calls().size(), 16u);
}

// The agents' way of moving a camera: the four direction holders are made in
// the call's context, their speeds with new, and both are released after the
// call, the holders back to the context.
TEST_F(RecordingCall, MovesCarryDirectionHoldersMadeInTheCallersContext)
{
    // Walks the context's list of objects it manages, telling whether a pointer is one the context
    // still holds or has already released.
    auto inContext = [&](const void* object) {
        for (const soap_clist* entry = m_context->clist; entry; entry = entry->next)
            if (entry->ptr == object)
                return true;
        return false;
    };
    // Generic so the same filler serves Continuous and Joystick, which both have pan, tilt, zoom
    // and focus holders.
    auto send = [&](auto& command) {
        soap* s = m_context.get();
        command.pan = rs::soap_instantiate_Pan(s, -1, nullptr, nullptr, nullptr);
        command.pan->direction = rs::Left;
        // Speeds come from plain new, not from the context, so below they are freed with delete,
        // not soap_delete.
        command.pan->speedLevel = new int(3);
        command.tilt = rs::soap_instantiate_Tilt(s, -1, nullptr, nullptr, nullptr);
        command.tilt->direction = rs::Down;
        command.zoom = rs::soap_instantiate_Zoom(s, -1, nullptr, nullptr, nullptr);
        command.zoom->direction = rs::ZoomOut;
        command.zoom->speedLevel = new int(1);
        command.focus = rs::soap_instantiate_Focus(s, -1, nullptr, nullptr, nullptr);
        command.focus->direction = rs::FocusFar;
        // The result is kept and returned only after cleanup, so the holders are released even
        // when the call fails.
        const int rc = PtzControl(&command);

        const void* holders[] = {command.pan, command.tilt, command.zoom, command.focus};
        for (const void* holder : holders) {
            EXPECT_TRUE(inContext(holder));
        }
        // Speeds are deleted before the holders because soap_delete frees each holder, after which
        // reading pan->speedLevel would touch freed memory.
        delete command.pan->speedLevel;
        delete command.zoom->speedLevel;
        // soap_delete takes each holder off the context's list, as the second inContext loop
        // confirms; from here the command's holder pointers point at released memory, so nothing
        // may read them.
        soap_delete(s, command.pan);
        soap_delete(s, command.tilt);
        soap_delete(s, command.zoom);
        soap_delete(s, command.focus);
        for (const void* holder : holders) {
            EXPECT_FALSE(inContext(holder));
        }
        return rc;
    };
    // Tilt was sent without a speed, so its speedLevel must read back null while pan reads 3 and
    // zoom 1; the cast to Continuous is valid only because the type was asserted just before.
    auto check = [&](long type) {
        const auto back = LastCommand();
        ASSERT_EQ(back->rc, SOAP_OK);
        ASSERT_TRUE(back->request.ptzCommand);
        ASSERT_EQ(back->request.ptzCommand->soap_type(), type);
        const auto& move = static_cast<const rs::Continuous&>(*back->request.ptzCommand);
        ASSERT_TRUE(move.pan && move.tilt && move.zoom && move.focus);
        EXPECT_EQ(move.pan->direction, rs::Left);
        ASSERT_TRUE(move.pan->speedLevel);
        EXPECT_EQ(*move.pan->speedLevel, 3);
        EXPECT_EQ(move.tilt->direction, rs::Down);
        EXPECT_FALSE(move.tilt->speedLevel);
        EXPECT_EQ(move.zoom->direction, rs::ZoomOut);
        EXPECT_EQ(*move.zoom->speedLevel, 1);
        EXPECT_EQ(move.focus->direction, rs::FocusFar);
    };
    rs::Continuous continuous;
    ASSERT_EQ(send(continuous), SOAP_OK);
    check(SOAP_TYPE_XavoVorunRecordingService_Continuous);
    // Joystick carries the same four holders.
    rs::Joystick joystick;
    ASSERT_EQ(send(joystick), SOAP_OK);
    // Joystick gets a shorter check; the same send filled it, so pan speed 3 and zoom direction
    // ZoomOut are expected again.
    const auto back = LastCommand();
    ASSERT_TRUE(back->request.ptzCommand);
    ASSERT_EQ(back->request.ptzCommand->soap_type(), SOAP_TYPE_XavoVorunRecordingService_Joystick);
    const auto& stick = static_cast<const rs::Joystick&>(*back->request.ptzCommand);
    ASSERT_TRUE(stick.pan && stick.zoom && stick.zoom->speedLevel);
    EXPECT_EQ(*stick.pan->speedLevel, 3);
    EXPECT_EQ(stick.zoom->direction, rs::ZoomOut);
}

TEST_F(RecordingCall, RectangleWithAndWithoutSpeedAndTheNullCommand)
{
    // The same Rectangle is sent once without and once with a speed, so absence and presence of
    // the optional element are checked against each other.
    for (const bool withSpeed : {false, true}) {
        SCOPED_TRACE(withSpeed);
        rs::Rectangle area;
        area.width = 64;
        // speed lives only for this iteration, which is enough because the call writes the request
        // before it returns.
        int speed = 7;
        if (withSpeed)
            area.speedLevel = &speed;
        ASSERT_EQ(PtzControl(&area), SOAP_OK);
        const auto back = LastCommand();
        ASSERT_TRUE(back->request.ptzCommand);
        ASSERT_EQ(back->request.ptzCommand->soap_type(), SOAP_TYPE_XavoVorunRecordingService_Rectangle);
        const auto& read = static_cast<const rs::Rectangle&>(*back->request.ptzCommand);
        EXPECT_EQ(read.width, 64);
        // With no speed the pointer must stay null after the read and the word speedLevel must not
        // appear in the raw request at all.
        EXPECT_EQ(read.speedLevel != nullptr, withSpeed);
        if (withSpeed && read.speedLevel) {
            EXPECT_EQ(*read.speedLevel, 7);
        }
        EXPECT_EQ(LastRequestText(m_fake).find("speedLevel") != std::string::npos, withSpeed);
    }

    // A null command is accepted: the request goes out with no ptzCommand element.
    ASSERT_EQ(PtzControl(nullptr), SOAP_OK);
    const std::string text = LastRequestText(m_fake);
    EXPECT_EQ(text.find("ptzCommand"), std::string::npos) << text;
    // The regex pins the exact order and values of the request members and accepts the motor id
    // either self-closed or with an end tag, as it holds only attributes.
    EXPECT_TRUE(std::regex_search(text, std::regex("<sessionId>5</sessionId><serverId>12</serverId><ptzMotorId "
                                                   "server=\"12\" device=\"3\"(/>|></ptzMotorId>)</np:ptzControl>")))
        << text;
}

// The wire form as a server that is not gSOAP reads it.
TEST(RecordingWireForm, PtzRequestAsPythonReadsIt)
{
    // The Python peer records raw request bodies and answers with queued replies; port 0 means it
    // did not start.
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    // One queued reply per call, in order: the first answers the Rectangle, the second the
    // Continuous.
    ASSERT_TRUE(peer.Reply(200, SoapFixture("ptz-control-response.xml")));
    ASSERT_TRUE(peer.Reply(200, SoapFixture("ptz-control-response.xml")));
    auto context = xasoap::NewSoapContext();
    rs::np__ptzControlResponse response;

    rs::Rectangle area;  // streamProfileId left as constructed
    area.cameraId = 9;
    area.x = 4;
    ASSERT_EQ(rs::soap_call_np__ptzControl(context.get(), peer.Endpoint().c_str(), nullptr, kSession, kServer,
                                           Device(kServer, 3), &area, &response),
              SOAP_OK);
    rs::Continuous move;
    // The holders here are stack objects, not context-made, and tilt is left null, so it must be
    // missing from the wire.
    rs::Pan pan;
    pan.direction = rs::Right;
    rs::Zoom zoom;
    zoom.direction = rs::ZoomIn;
    rs::Focus focus;
    focus.direction = rs::FocusFar;
    move.pan = &pan;
    move.zoom = &zoom;
    move.focus = &focus;
    ASSERT_EQ(rs::soap_call_np__ptzControl(context.get(), peer.Endpoint().c_str(), nullptr, kSession, kServer,
                                           Device(kServer, 3), &move, &response),
              SOAP_OK);

    // ElementTree parses the envelope and the script prints one line per fact: the request's
    // member tags, the motor attributes, the command's xsi:type, its leaf children, and each
    // holder with its own xsi:type and children.
    const char* script = R"(
import sys, xml.etree.ElementTree as ET
xsi = '{http://www.w3.org/2001/XMLSchema-instance}type'
body = ET.parse(sys.argv[1]).getroot().find('{http://schemas.xmlsoap.org/soap/envelope/}Body')
request = body[0]
print('members', ' '.join(child.tag for child in request))
motor = request.find('ptzMotorId')
print('motor', ' '.join(f'{k}={v}' for k, v in motor.attrib.items()))
command = request.find('ptzCommand')
print('type', command.get(xsi))
print('command', ' '.join(f'{c.tag}={c.text}' for c in command if len(c) == 0))
for holder in command:
    if len(holder):
        print('holder', holder.tag, holder.get(xsi), ' '.join(f'{c.tag}={c.text}' for c in holder))
)";
    const std::string np = XA_SOAP_NAMESPACE;
    auto request = peer.Request(0);
    ASSERT_TRUE(request);
    // Rectangle writes every base and own field even when zero, in this order, while the unset
    // speedLevel is absent from the command line.
    EXPECT_EQ(xatest::AskPython(script, request->body),
              (std::vector<std::string>{
                  "members sessionId serverId ptzMotorId ptzCommand",
                  "motor server=12 device=3",
                  "type Rectangle",
                  "command currentTime=0 cameraId=9 streamProfileId=100 currentWidth=0 currentHeight=0 x=4 y=0 "
                  "width=0 height=0",
              }))
        << request->body;
    request = peer.Request(1);
    ASSERT_TRUE(request);
    // Holders print None for xsi:type, so only the base-typed command carries a type attribute;
    // tilt is absent because its pointer was null.
    EXPECT_EQ(xatest::AskPython(script, request->body),
              (std::vector<std::string>{
                  "members sessionId serverId ptzMotorId ptzCommand",
                  "motor server=12 device=3",
                  "type Continuous",
                  "command currentTime=0 cameraId=0 streamProfileId=100",
                  "holder pan None direction=Right",
                  "holder zoom None direction=ZoomIn",
                  "holder focus None direction=FocusFar",
              }))
        << request->body;
}

// Literal messages carry no ids: an object the request holds twice is
// written twice, and the server reads two values.
TEST(RecordingWireForm, SharedObjectIsWrittenTwice)
{
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    ASSERT_TRUE(peer.Reply(200, SoapFixture("ptz-control-response.xml")));
    auto context = xasoap::NewSoapContext();
    // pan and tilt point at the same bool, so the writer sees one object referenced twice.
    rs::Stop stop;
    bool on = true;
    stop.pan = &on;
    stop.tilt = &on;
    rs::np__ptzControlResponse response;
    ASSERT_EQ(rs::soap_call_np__ptzControl(context.get(), peer.Endpoint().c_str(), nullptr, kSession, kServer,
                                           Device(kServer, 3), &stop, &response),
              SOAP_OK);
    const auto request = peer.Request(0);
    ASSERT_TRUE(request);
    // Literal messages have no id/href references, so the shared value must be written in full
    // under both elements, and neither attribute may appear anywhere.
    EXPECT_NE(request->body.find("<pan>true</pan><tilt>true</tilt></ptzCommand>"), std::string::npos) << request->body;
    EXPECT_EQ(request->body.find("href="), std::string::npos) << request->body;
    EXPECT_EQ(request->body.find(" id="), std::string::npos) << request->body;
}

TEST_F(RecordingCall, PresetsPatrolsAndLocks)
{
    // endpointText keeps the string alive because endpoint points into it; taking c_str of a
    // temporary would leave endpoint dangling after this line.
    const std::string endpointText = m_fake.Endpoint();
    const char* endpoint = endpointText.c_str();
    soap* s = m_context.get();
    const rs::DeviceIDItem motor = Device(kServer, 3);

    xatest::FakeRecordingReplies replies;
    // Presets give two physical and one digital entry; patrol status reports a running patrol with
    // index 2.
    replies.getPtzPreset.setPresetByIndex = true;
    replies.getPtzPreset.physicalPresets.physicalPreset.resize(2);
    replies.getPtzPreset.physicalPresets.physicalPreset[0].presetNo = 1;
    replies.getPtzPreset.physicalPresets.physicalPreset[0].presetName = "Door";
    replies.getPtzPreset.physicalPresets.physicalPreset[1].presetNo = 2;
    replies.getPtzPreset.digitalPresets.digitallPreset.resize(1);
    replies.getPtzPreset.digitalPresets.digitallPreset[0].presetNo = 3;
    replies.getPtzPreset.digitalPresets.digitallPreset[0].zoomFactor = 1.5;
    replies.getPtzPatrolStatus.presentStatus.doingPatrol = true;
    replies.getPtzPatrolStatus.presentStatus.appliedPatrolIndex = 2;
    // Pointers to the nine limit fields let one loop give each a distinct value: index i gets 10 +
    // i, so maxPatrolNameLength is 10, minPresetDuration at index 4 is 14 and
    // defaultPatrolIdleTime at index 8 is 18, as checked below.
    unsigned int* limits[] = {&replies.getPtzPatrolParameterLimit.limit.maxPatrolNameLength,
                              &replies.getPtzPatrolParameterLimit.limit.maxPatrolAmount,
                              &replies.getPtzPatrolParameterLimit.limit.maxPresetAmountPerPatrol,
                              &replies.getPtzPatrolParameterLimit.limit.maxPresetDuration,
                              &replies.getPtzPatrolParameterLimit.limit.minPresetDuration,
                              &replies.getPtzPatrolParameterLimit.limit.defaultPresetDuration,
                              &replies.getPtzPatrolParameterLimit.limit.maxPatrolIdleTime,
                              &replies.getPtzPatrolParameterLimit.limit.minPatrolIdleTime,
                              &replies.getPtzPatrolParameterLimit.limit.defaultPatrolIdleTime};
    for (unsigned i = 0; i < std::size(limits); ++i)
        *limits[i] = 10 + i;
    auto& patrol = replies.getPtzPatrol.patrolList.item.emplace_back();
    patrol.name = "lobby";
    patrol.presetList.item.resize(1);
    patrol.presetList.item[0].presetNo = 4;
    // The reply field holds a pointer into speed, which lives to the end of the test; the text
    // mixes an element with attributes and bare text, so a verbatim comparison catches any change.
    std::string speed = "<speed><pan max=\"8\"/>text</speed>";
    replies.getPTZSpeedParameter.resultXMLString = speed.data();
    m_fake.SetReplies(replies);

    rs::np__getPtzPresetResponse presets;
    ASSERT_EQ(rs::soap_call_np__getPtzPreset(s, endpoint, nullptr, kSession, kServer, motor, &presets), SOAP_OK);
    EXPECT_TRUE(presets.setPresetByIndex);
    ASSERT_EQ(presets.physicalPresets.physicalPreset.size(), 2u);
    EXPECT_EQ(presets.physicalPresets.physicalPreset[0].presetName, "Door");
    ASSERT_EQ(presets.digitalPresets.digitallPreset.size(), 1u);
    EXPECT_DOUBLE_EQ(presets.digitalPresets.digitallPreset[0].zoomFactor, 1.5);
    // The motor id goes out as attributes on the ptzMotorId element.
    EXPECT_NE(LastRequestText(m_fake).find("<ptzMotorId server=\"12\" device=\"3\""), std::string::npos);

    rs::np__getPtzPatrolResponse patrols;
    ASSERT_EQ(rs::soap_call_np__getPtzPatrol(s, endpoint, nullptr, kSession, kServer, motor, &patrols), SOAP_OK);
    ASSERT_EQ(patrols.patrolList.item.size(), 1u);
    EXPECT_EQ(patrols.patrolList.item[0].presetList.item.at(0).presetNo, 4);

    rs::np__getPtzPatrolStatusResponse status;
    ASSERT_EQ(rs::soap_call_np__getPtzPatrolStatus(s, endpoint, nullptr, kSession, kServer, motor, &status), SOAP_OK);
    EXPECT_TRUE(status.presentStatus.doingPatrol);
    EXPECT_EQ(status.presentStatus.appliedPatrolIndex, 2u);

    rs::np__getPtzPatrolParameterLimitResponse limit;
    ASSERT_EQ(rs::soap_call_np__getPtzPatrolParameterLimit(s, endpoint, nullptr, kSession, kServer, motor, &limit),
              SOAP_OK);
    EXPECT_EQ(limit.limit.maxPatrolNameLength, 10u);
    EXPECT_EQ(limit.limit.minPresetDuration, 14u);
    EXPECT_EQ(limit.limit.defaultPatrolIdleTime, 18u);

    // An empty list and a list of two patrols; the caller's list stays as it was.
    rs::PatrolList empty;
    rs::np__setPtzPatrolResponse done;
    ASSERT_EQ(rs::soap_call_np__setPtzPatrol(s, endpoint, nullptr, kSession, kServer, motor, empty, &done), SOAP_OK);
    // An empty list still produces a patrolList element, self-closed or opened and closed.
    EXPECT_TRUE(std::regex_search(LastRequestText(m_fake), std::regex("<patrolList(/>|></patrolList>)")))
        << LastRequestText(m_fake);
    EXPECT_TRUE(empty.item.empty());

    rs::PatrolList two;
    for (int i = 0; i < 2; ++i) {
        auto& item = two.item.emplace_back();
        item.name = "patrol " + std::to_string(i);
        // Only the second patrol continues automatically, and only each patrol's second preset
        // gets a number and duration, so the read-back checks index 1 rather than the first item.
        item.autoContiuePatrol = i == 1;
        item.patrolIdleTime = 30 + i;
        item.presetList.item.resize(2);
        item.presetList.item[1].presetNo = 7 + i;
        item.presetList.item[1].presetDuration = 5;
    }
    // A copy taken before the call, so the caller's list can be shown unchanged afterwards.
    const rs::PatrolList before = two;
    ASSERT_EQ(rs::soap_call_np__setPtzPatrol(s, endpoint, nullptr, kSession, kServer, motor, two, &done), SOAP_OK);
    ASSERT_EQ(two.item.size(), before.item.size());
    EXPECT_EQ(two.item[1].name, before.item[1].name);
    EXPECT_EQ(two.item[1].presetList.item.size(), 2u);
    EXPECT_NE(LastRequestText(m_fake).find("<autoContiuePatrol>true</autoContiuePatrol>"), std::string::npos);
    // Recorded keeps the last matching request, so this is the two-patrol call; patrol 1 gives
    // idle time 30 + 1 = 31 and second preset number 7 + 1 = 8.
    const auto sent = Recorded(m_fake, "setPtzPatrol", rs::soap_read_np__setPtzPatrol);
    ASSERT_EQ(sent->rc, SOAP_OK);
    ASSERT_EQ(sent->request.patrolList.item.size(), 2u);
    EXPECT_EQ(sent->request.patrolList.item[1].name, "patrol 1");
    EXPECT_TRUE(sent->request.patrolList.item[1].autoContiuePatrol);
    EXPECT_EQ(sent->request.patrolList.item[1].patrolIdleTime, 31u);
    EXPECT_EQ(sent->request.patrolList.item[1].presetList.item.at(1).presetNo, 8);

    rs::np__lockPtzMotorResponse locked;
    rs::np__unlockPtzMotorResponse unlocked;
    ASSERT_EQ(rs::soap_call_np__lockPtzMotor(s, endpoint, nullptr, kSession, kServer, motor, &locked), SOAP_OK);
    ASSERT_EQ(rs::soap_call_np__unlockPtzMotor(s, endpoint, nullptr, kSession, kServer, motor, &unlocked), SOAP_OK);

    // The speed documents pass verbatim both ways.
    rs::np__getPTZSpeedParameterResponse speedReply;
    // Of the two numbers, 2 is the one that appears on the wire as streamProfileId, as the
    // setPTZSpeedParameter check below shows.
    ASSERT_EQ(rs::soap_call_np__getPTZSpeedParameter(s, endpoint, nullptr, kSession, kServer, motor, 9, 2, &speedReply),
              SOAP_OK);
    ASSERT_TRUE(speedReply.resultXMLString);
    EXPECT_STREQ(speedReply.resultXMLString, speed.c_str());
    // The input holds an already escaped ampersand; the request must contain it exactly as given,
    // so the document is placed into the body without escaping it again.
    std::string input = "<speed><tilt level=\"3\"/>&amp;</speed>";
    rs::np__setPTZSpeedParameterResponse speedSet;
    ASSERT_EQ(rs::soap_call_np__setPTZSpeedParameter(s, endpoint, nullptr, kSession, kServer, motor, 9, 2, input.data(),
                                                     &speedSet),
              SOAP_OK);
    EXPECT_NE(LastRequestText(m_fake).find("<streamProfileId>2</streamProfileId><inputXMLString>" + input
                                           + "</inputXMLString>"),
              std::string::npos)
        << LastRequestText(m_fake);

    // The fake's log, in order, must be the ten calls made above, including both setPtzPatrol
    // calls.
    std::vector<std::string> operations;
    for (const auto& call : m_fake.Calls())
        operations.push_back(call.operation);
    EXPECT_EQ(operations, (std::vector<std::string>{"getPtzPreset", "getPtzPatrol", "getPtzPatrolStatus",
                                                    "getPtzPatrolParameterLimit", "setPtzPatrol", "setPtzPatrol",
                                                    "lockPtzMotor", "unlockPtzMotor", "getPTZSpeedParameter",
                                                    "setPTZSpeedParameter"}));
}

TEST_F(RecordingCall, RecordingsDevicesAndServerControl)
{
    const std::string endpointText = m_fake.Endpoint();
    const char* endpoint = endpointText.c_str();
    soap* s = m_context.get();

    xatest::FakeRecordingReplies replies;
    // A three-level tree, ids 1, 2 and 3, with a status only on the deepest node, checks that
    // nested childDeviceList levels are read recursively.
    auto& unit = replies.getDeviceStatus.unitDeviceList.item.emplace_back();
    unit.id = 1;
    auto& child = unit.childDeviceList.item.emplace_back();
    child.id = 2;
    auto& grandchild = child.childDeviceList.item.emplace_back();
    grandchild.id = 3;
    grandchild.statusList.item.resize(1);
    grandchild.statusList.item[0].name = "fan";
    grandchild.statusList.item[0].value = "1200";
    replies.getDeviceStatus.failList.item.resize(1);
    replies.getDeviceStatus.failList.item[0].id = 9;
    replies.getDeviceStatus.failList.item[0].errorCode = 1003;
    replies.getRecordingDates.recordingDates = "20240101,20240102";
    // 1 << 40 needs more than 32 bits, so the read checks that the size keeps its full 64-bit
    // value.
    replies.queryBackupDataSize.size = 1ull << 40;
    replies.getStorageModuleStatus.status = 1;
    replies.getStorageModuleStatus.progress = 50;
    replies.getStorageModuleStatus.description = "repairing";
    replies.getStorageModuleStatus.totalStep = 4;
    replies.getStorageModuleStatus.presentStep = 2;
    // As with the speed document, the reply holds a pointer into this string, which outlives every
    // call in the test.
    std::string calibration = "<calibration camera=\"5\"><lens>fisheye</lens>rest</calibration>";
    replies.getFisheyeCalibrateParameterList.resultXMLString = calibration.data();
    replies.getPresentServerBasicStatus.cpuFanSpeed = 65535;
    m_fake.SetReplies(replies);

    rs::BITS64_IDList units;
    // The ids go out as repeated id elements, 1 then 2, right after deviceServerId 77.
    units.id = {1, 2};
    rs::np__getDeviceStatusResponse tree;
    ASSERT_EQ(rs::soap_call_np__getDeviceStatus(s, endpoint, nullptr, kSession, kServer, 77, units, &tree), SOAP_OK);
    ASSERT_EQ(tree.failList.item.size(), 1u);
    EXPECT_EQ(tree.failList.item[0].errorCode, 1003u);
    ASSERT_EQ(tree.unitDeviceList.item.size(), 1u);
    const auto& readChild = tree.unitDeviceList.item[0].childDeviceList.item.at(0);
    EXPECT_EQ(readChild.id, 2u);
    ASSERT_EQ(readChild.childDeviceList.item.size(), 1u);
    EXPECT_EQ(readChild.childDeviceList.item[0].statusList.item.at(0).value, "1200");
    EXPECT_NE(LastRequestText(m_fake).find("<deviceServerId>77</deviceServerId><unitDeviceIdList><id>1</id><id>2</id>"),
              std::string::npos)
        << LastRequestText(m_fake);

    std::vector<rs::DeviceIDItem> cameras{Device(kServer, 1), Device(kServer, 2), Device(kServer, 3)};
    rs::np__getRecordingDatesResponse dates;
    // Of the four numbers, 200, 8 and 1 read back as endDate, areaCode and dst.
    ASSERT_EQ(rs::soap_call_np__getRecordingDates(s, endpoint, nullptr, kSession, kServer, cameras, 100, 200, 8, 1,
                                                  &dates),
              SOAP_OK);
    EXPECT_EQ(dates.recordingDates, "20240101,20240102");
    // cameras is still three long after the call, so the stub leaves the caller's vector as it
    // was.
    EXPECT_EQ(cameras.size(), 3u);
    const auto datesSent = Recorded(m_fake, "getRecordingDates", rs::soap_read_np__getRecordingDates);
    ASSERT_EQ(datesSent->rc, SOAP_OK);
    ASSERT_EQ(datesSent->request.cameraIdList.size(), 3u);
    EXPECT_EQ(datesSent->request.cameraIdList[2].device, 3u);
    EXPECT_EQ(datesSent->request.endDate, 200);
    EXPECT_EQ(datesSent->request.areaCode, 8);
    EXPECT_EQ(datesSent->request.dst, 1);

    rs::np__startRecordingResponse started;
    rs::np__stopRecordingResponse stopped;
    ASSERT_EQ(rs::soap_call_np__startRecording(s, endpoint, nullptr, kSession, kServer, Device(kServer, 4), &started),
              SOAP_OK);
    EXPECT_NE(LastRequestText(m_fake).find("<cameraId server=\"12\" device=\"4\""), std::string::npos);
    ASSERT_EQ(rs::soap_call_np__stopRecording(s, endpoint, nullptr, kSession, kServer, Device(kServer, 4), &stopped),
              SOAP_OK);

    // This id type is written as server and device child elements rather than attributes, which
    // the raw check below expects together with the negative startTime.
    rs::DeviceIDItem_NotAttribute backupCamera;
    backupCamera.server = kServer;
    backupCamera.device = 6;
    rs::np__queryBackupDataSizeResponse size;
    ASSERT_EQ(rs::soap_call_np__queryBackupDataSize(s, endpoint, nullptr, kSession, kServer, backupCamera, -5, 10, &size),
              SOAP_OK);
    EXPECT_EQ(size.size, 1ull << 40);
    EXPECT_NE(LastRequestText(m_fake).find("<cameraId><server>12</server><device>6</device></cameraId><startTime>-5<"),
              std::string::npos)
        << LastRequestText(m_fake);

    rs::np__outputRelayControlResponse relay;
    // The true flag must go out as <turnOn>true</turnOn>.
    ASSERT_EQ(rs::soap_call_np__outputRelayControl(s, endpoint, nullptr, kSession, kServer, Device(kServer, 8), true,
                                                   &relay),
              SOAP_OK);
    EXPECT_NE(LastRequestText(m_fake).find("<turnOn>true</turnOn>"), std::string::npos);

    rs::np__getStorageModuleStatusResponse storage;
    ASSERT_EQ(rs::soap_call_np__getStorageModuleStatus(s, endpoint, nullptr, kSession, kServer, &storage), SOAP_OK);
    EXPECT_EQ(storage.progress, 50u);
    EXPECT_EQ(storage.description, "repairing");
    EXPECT_EQ(storage.presentStep, 2u);

    std::string devices = "<devices><id server=\"12\">5</id></devices>";
    rs::np__getFisheyeCalibrateParameterListResponse fisheye;
    ASSERT_EQ(rs::soap_call_np__getFisheyeCalibrateParameterList(s, endpoint, nullptr, kSession, kServer, devices.data(),
                                                                 &fisheye),
              SOAP_OK);
    ASSERT_TRUE(fisheye.resultXMLString);
    EXPECT_STREQ(fisheye.resultXMLString, calibration.c_str());
    EXPECT_NE(LastRequestText(m_fake).find("<inputXMLString>" + devices + "</inputXMLString>"), std::string::npos)
        << LastRequestText(m_fake);

    rs::np__AddressConfirmResponse confirmed;
    ASSERT_EQ(rs::soap_call_np__AddressConfirm(s, endpoint, nullptr, kSession, kServer, &confirmed), SOAP_OK);
    rs::np__getPresentServerBasicStatusResponse basic;
    ASSERT_EQ(rs::soap_call_np__getPresentServerBasicStatus(s, endpoint, nullptr, kSession, kServer, &basic), SOAP_OK);
    EXPECT_EQ(basic.cpuFanSpeed, 65535);
    // Ten calls, one per stub used in this test.
    EXPECT_EQ(m_fake.Calls().size(), 10u);
}

TEST_F(RecordingCall, Bookmarks)
{
    const std::string endpointText = m_fake.Endpoint();
    const char* endpoint = endpointText.c_str();
    soap* s = m_context.get();

    rs::bookmarkTagItem first, second;
    first.uniqueId.Id = 1;
    first.info = "door opened";
    second.uniqueId.Id = 2;
    second.protect = true;
    // The list holds a null between the two bookmarks; the reply as read has only two entries,
    // both non-null, so the null does not come back as an item.
    rs::bookmarkTagItemList list;
    list.item = {&first, nullptr, &second};
    xatest::FakeRecordingReplies replies;
    replies.getBookmark.bookmarkList = &list;
    replies.addBookmark.assignedTagId = 77;
    m_fake.SetReplies(replies);

    rs::np__getBookmarkResponse got;
    ASSERT_EQ(rs::soap_call_np__getBookmark(s, endpoint, nullptr, kSession, kServer, &got), SOAP_OK);
    ASSERT_TRUE(got.bookmarkList);
    ASSERT_EQ(got.bookmarkList->item.size(), 2u);
    ASSERT_TRUE(got.bookmarkList->item[0] && got.bookmarkList->item[1]);
    EXPECT_EQ(got.bookmarkList->item[0]->info, "door opened");
    EXPECT_EQ(got.bookmarkList->item[1]->uniqueId.Id, 2u);
    EXPECT_TRUE(got.bookmarkList->item[1]->protect);

    // Every uniqueId field is set, so the read-back can confirm endTime and info, and the raw text
    // shows Id written before the attribute-form deviceId.
    rs::bookmarkTagItem mark;
    mark.uniqueId.Id = 5;
    mark.uniqueId.deviceId = Device(kServer, 3);
    mark.uniqueId.profileIndex = 1;
    mark.uniqueId.startTime = 1000;
    mark.uniqueId.endTime = 2000;
    mark.protect = true;
    mark.info = "parcel";
    rs::np__addBookmarkResponse added;
    ASSERT_EQ(rs::soap_call_np__addBookmark(s, endpoint, nullptr, kSession, kServer, &mark, &added), SOAP_OK);
    EXPECT_EQ(added.assignedTagId, 77u);
    EXPECT_NE(LastRequestText(m_fake).find("<uniqueId><Id>5</Id><deviceId server=\"12\" device=\"3\""),
              std::string::npos)
        << LastRequestText(m_fake);
    const auto sent = Recorded(m_fake, "addBookmark", rs::soap_read_np__addBookmark);
    ASSERT_EQ(sent->rc, SOAP_OK);
    ASSERT_TRUE(sent->request.bookmark);
    EXPECT_EQ(sent->request.bookmark->uniqueId.endTime, 2000);
    EXPECT_EQ(sent->request.bookmark->info, "parcel");

    rs::np__modifyBookmarkResponse modified;
    ASSERT_EQ(rs::soap_call_np__modifyBookmark(s, endpoint, nullptr, kSession, kServer, &mark, &modified), SOAP_OK);
    // A null bookmark is sent by omitting the element, so the word bookmark must not occur in the
    // request at all.
    ASSERT_EQ(rs::soap_call_np__addBookmark(s, endpoint, nullptr, kSession, kServer, nullptr, &added), SOAP_OK);
    EXPECT_EQ(LastRequestText(m_fake).find("bookmark"), std::string::npos) << LastRequestText(m_fake);
    rs::np__removeBookmarkResponse removed;
    // removeBookmark takes only the uniqueId, which goes out as bookmarkId beginning with Id 5.
    ASSERT_EQ(rs::soap_call_np__removeBookmark(s, endpoint, nullptr, kSession, kServer, &mark.uniqueId, &removed),
              SOAP_OK);
    EXPECT_NE(LastRequestText(m_fake).find("<bookmarkId><Id>5</Id>"), std::string::npos) << LastRequestText(m_fake);
}

// Every recording operation of the table reaches its stub and the server.
TEST(RecordingTable, EveryOperationReachesTheServer)
{
    xatest::FakeRecordingServer fake;
    const xasoap::SoapService* service = xasoap::FindSoapService("recording");
    ASSERT_TRUE(service);
    // The table must list exactly 24 operations for the recording service.
    EXPECT_EQ(service->operations.size(), 24u);
    for (const auto& operation : service->operations) {
        SCOPED_TRACE(operation.name);
        auto context = xasoap::NewSoapContext();
        xasoap::SoapElement request;
        request.type = operation.requestType;
        // The request object is made from the table's type id, so a wrong requestType fails the
        // null check or sends the wrong class.
        request.object = rs::XavoVorunRecordingService_instantiate(context.get(), operation.requestType, nullptr, nullptr,
                                                              nullptr);
        ASSERT_TRUE(request.object);
        xasoap::SoapElement response;
        EXPECT_EQ(operation.call(context.get(), fake.Endpoint().c_str(), request, response), SOAP_OK);
        EXPECT_TRUE(response.object);
        // The response tag must be np: plus the operation name plus Response, and the fake's last
        // log entry must name the same operation.
        EXPECT_EQ(response.tag, "np:" + std::string(operation.name) + "Response");
        const auto calls = fake.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().operation, operation.name);
    }
}

// What the server sends that must fail the call: a fault, lists longer or
// trees deeper than the context allows, a literal document past the reply
// size cap.
TEST(RecordingFaults, FaultsAndRepliesPastTheCapsFailTheCall)
{
    // Concatenates count copies of item; used to build over-long lists and over-deep trees.
    auto repeat = [](const std::string& item, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += item;
        return text;
    };
    // Reuses the ptz-control fixture envelope by swapping its empty response element for the given
    // one; the fixture must contain that exact empty element, or find gives npos and replace
    // throws.
    auto response = [](const std::string& element) {
        std::string text = SoapFixture("ptz-control-response.xml");
        const std::string empty = "<np:ptzControlResponse/>";
        text.replace(text.find(empty), empty.size(), element);
        return text;
    };
    // Thirty nested childDeviceList/item pairs add sixty element levels under the unit item, well
    // past the maxlevel of 20 set below.
    std::string tree = "<np:getDeviceStatusResponse><failList/><unitDeviceList><item><id>1</id><statusList/>";
    tree += repeat("<childDeviceList><item><id>2</id><statusList/>", 30);
    tree += repeat("</item></childDeviceList>", 30);
    tree += "<childDeviceList/></item></unitDeviceList></np:getDeviceStatusResponse>";

    // The cut comes as an end of input or, when the peer's close overtakes
    // it, as a reply without a response element; either way the call fails.
    constexpr int kAnyFailure = -1000;
    // Each case queues one reply with its HTTP status, runs one stub against the peer, and names
    // the result it expects.
    struct Case {
        const char* name;
        std::string reply;
        int status;
        std::function<int(soap*, const char*)> call;
        int rc;
    };
    const rs::DeviceIDItem motor = Device(kServer, 3);
    const Case cases[] = {
        {"server fault on getPtzPreset", SoapFixture("fault11-server-errordata.xml"), 500,
         [&](soap* s, const char* e) {
             // A 500 reply carrying the fault fixture must come back as SOAP_SVR_FAULT.
             rs::np__getPtzPresetResponse r;
             return rs::soap_call_np__getPtzPreset(s, e, nullptr, kSession, kServer, motor, &r);
         },
         SOAP_SVR_FAULT},
        {"bookmarks past maxoccurs",
         response("<np:getBookmarkResponse><bookmarkList>"
                  + repeat("<item><uniqueId><Id>1</Id><deviceId/><profileIndex>0</profileIndex><startTime>0</startTime>"
                           "<endTime>0</endTime></uniqueId><protect>false</protect><info/></item>",
                           12)
                  + "</bookmarkList></np:getBookmarkResponse>"),
         200,
         [](soap* s, const char* e) {
             // Twelve bookmark items against maxoccurs 10 must fail with SOAP_OCCURS.
             rs::np__getBookmarkResponse r;
             return rs::soap_call_np__getBookmark(s, e, nullptr, kSession, kServer, &r);
         },
         SOAP_OCCURS},
        {"presets past maxoccurs",
         response("<np:getPtzPresetResponse><physicalPresets>"
                  + repeat("<physicalPreset><presetNo>1</presetNo><presetName>p</presetName></physicalPreset>", 12)
                  + "</physicalPresets><digitalPresets/></np:getPtzPresetResponse>"),
         200,
         [&](soap* s, const char* e) {
             // Twelve physical presets exceed maxoccurs 10 the same way.
             rs::np__getPtzPresetResponse r;
             return rs::soap_call_np__getPtzPreset(s, e, nullptr, kSession, kServer, motor, &r);
         },
         SOAP_OCCURS},
        {"device tree past maxlevel", response(tree), 200,
         [](soap* s, const char* e) {
             // Server 0 and an empty id list; only the depth of the reply matters here.
             rs::np__getDeviceStatusResponse r;
             return rs::soap_call_np__getDeviceStatus(s, e, nullptr, kSession, kServer, 0, rs::BITS64_IDList(), &r);
         },
         SOAP_LEVEL},
        {"literal document past the reply cap",
         response("<np:getPTZSpeedParameterResponse><resultXMLString><speed>" + std::string(1 << 20, 'x')
                  + "</speed></resultXMLString></np:getPTZSpeedParameterResponse>"),
         200,
         [&](soap* s, const char* e) {
             // The document body is 1 << 20, that is 1048576, bytes, far past recv_maxlength 8192.
             rs::np__getPTZSpeedParameterResponse r;
             return rs::soap_call_np__getPTZSpeedParameter(s, e, nullptr, kSession, kServer, motor, 1, 100, &r);
         },
         kAnyFailure},
    };
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peer.Reply(c.status, c.reply));
        // A fresh context per case keeps one case's error state from reaching the next.
        auto context = xasoap::NewSoapContext();
        // The caps for every case: at most 10 items per list, 20 element levels and 8192 received
        // bytes.
        context->maxoccurs = 10;
        context->maxlevel = 20;
        context->recv_maxlength = 8192;
        const int rc = xasoap::SoapCallResult(context.get(), c.call(context.get(), peer.Endpoint().c_str()));
        if (c.rc == kAnyFailure) {
            EXPECT_NE(rc, SOAP_OK);
        } else {
            EXPECT_EQ(rc, c.rc) << "error " << context->error;
        }
        // Reading stopped at the cap, not at the end of what the server sent.
        EXPECT_LE(context->count, context->recv_maxlength + SOAP_BUFLEN);
        if (c.rc == SOAP_SVR_FAULT) {
            // On a server fault the fixture's errorData detail must be readable from the context,
            // with errorCode 17.
            const errorData* data = xasoap::SoapFaultErrorData(context.get());
            ASSERT_TRUE(data);
            EXPECT_EQ(data->errorCode, 17);
        }
    }
}

} // namespace
}  // namespace recording_call_test
