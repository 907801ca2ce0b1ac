#pragma once
// PTZ methods of the fake XASP server, answered from canned replies:
// PTZCONTROL and JOYSTICKPTZCONTROL (acknowledged), PTZGETPRESET (the preset
// body behind the capability lines), PTZGETPTZINFO and GETUSERDEFINEPRESET
// (their key lines in the reply head) and SETPATROLSETTING (acknowledged; the
// body is recorded with the request). Every request stays in the server's
// record, so tests compare what the client sent.
#include <string>

#include "tests/peers/xasp/XaspFakeServer.h"

namespace xatest {

struct XaspPtzOptions {
    // The binary PTZGETPRESET body; empty: a reply without a body.
    std::string presetBody;
    // "Key: value\r\n" lines of the PTZGETPRESET head (capability keys).
    std::string presetLines = "Camera-ContinusPatrol: disable\r\nPreset-ClearAllSuooprt: enable\r\n"
                              "PTZCapability: 256\r\n";
    // The head lines of PTZGETPTZINFO and of GETUSERDEFINEPRESET.
    std::string ptzInfoLines;
    std::string userPresetLines;
};

class XaspPtzService {
public:
    // The replies are set on the server as canned replies; the object holds
    // nothing after construction.
    XaspPtzService(XaspFakeServer& server, XaspPtzOptions options);
};

} // namespace xatest
