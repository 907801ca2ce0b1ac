#pragma once
// What the 2.x recording agent's source files share of the recording
// service's bindings: the device item of a request and the np:ptzControl
// call every PTZ command goes through.
#include <QtGlobal>

#include "agent/api/DeviceUnitTypes.h"
#include "agent/servers/RecordingServerAgentTwoX.h"
#include "agent/soap/SoapBindings.h"

namespace xarec {

namespace rs = XavoVorunRecordingService;

inline rs::DeviceIDItem MakeDeviceItem(qulonglong serverId, qulonglong deviceId)
{
    rs::DeviceIDItem item;
    item.server = serverId;
    item.device = deviceId;
    return item;
}

// Copies the request's PTZ header into the command's base members.
inline void FillPtzHeader(rs::PTZCommand& command, const SPTZCommandHeader& header)
{
    command.currentTime = header.currentTime;
    command.cameraId = header.cameraId;
    command.streamProfileId = header.streamProfileId;
}

// Sends `command` (written with its class's xsi:type) with np:ptzControl;
// `fill` runs first with the call's context, for the members that live in
// it. Returns the frame's result code.
template <class Command, class Fill>
int SendPtzControl(CRecordingCallFrame& frame, qulonglong serverId, const rs::DeviceIDItem& motor,
                   Command& command, Fill&& fill)
{
    return frame.Call([&](soap* ctx, const char* endpoint) {
        fill(ctx, command);
        rs::np__ptzControlResponse reply;
        return rs::soap_call_np__ptzControl(ctx, endpoint, nullptr, frame.SessionId(), serverId, motor, &command,
                                            &reply);
    });
}

template <class Command>
int SendPtzControl(CRecordingCallFrame& frame, qulonglong serverId, const rs::DeviceIDItem& motor, Command& command)
{
    return SendPtzControl(frame, serverId, motor, command, [](soap*, Command&) {});
}

} // namespace xarec
