#include "tests/peers/xasp/XaspPtzService.h"

namespace xatest {

XaspPtzService::XaspPtzService(XaspFakeServer& server, XaspPtzOptions options)
{
    for (const char* method : {"PTZCONTROL", "JOYSTICKPTZCONTROL", "SETPATROLSETTING"})
        server.SetReply(method, XaspCannedReply());
    server.SetReply("PTZGETPRESET", LinesReply(options.presetLines, options.presetBody));
    server.SetReply("PTZGETPTZINFO", LinesReply(options.ptzInfoLines));
    server.SetReply("GETUSERDEFINEPRESET", LinesReply(options.userPresetLines));
}

} // namespace xatest
