/*
 * Each PTZ motion command here makes one SOAP call of the recording service. The command takes a
 * fresh CRecordingCallFrame from CallFrame and fills the service's command record from the PTZ
 * header. It then hands that record to xarec::SendPtzControl, together with the addressed request
 * server id, a device item and an optional fill callback. The callback allocates optional fields
 * such as speed levels in the frame's context, so they live as long as the frame, and Finish turns
 * the stub result into the agent code and records success.
 */
#include "agent/servers/RecordingServerAgentTwoX.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <stdsoap2.h>

#include "agent/core/Progress.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/servers/RecordingServerAgentTwoXSoap.h"

namespace rs = XavoVorunRecordingService;

// ---- the call frame

CRecordingCallFrame::CRecordingCallFrame(const SRecordingCallTarget& target, const SRecordingCallTimeouts& timeouts)
    : m_endpoint(MakeManagementEndpoint(target.host, target.port)),
      m_sessionId(target.sessionId),
      m_wrapper(target.userName.c_str(), target.password.c_str(), timeouts.connect, timeouts.receive, timeouts.send,
                timeouts.maxReplyBytes)
{
}

// Success needs both a context and SOAP_OK, so a missing context makes Call pass kNoContext and
// the call counts as failed. m_succeeded is overwritten each time, so Succeeded describes only the
// latest call; the agent code is returned on success too.
int CRecordingCallFrame::Finish(int stubResult)
{
    soap* ctx = Context();
    m_succeeded = ctx && stubResult == SOAP_OK;
    if (!m_succeeded)
        xaagent::PrintProgress(xaagent::FormatSoapCallResult(ctx, stubResult));
    return xaagent::GetSoapCallResultCode(ctx, stubResult);
}

// ---- the agent

CRecordingServerAgentTwoX::~CRecordingServerAgentTwoX()
{
    // The request thread calls this class's operations: it stops before
    // any part of the agent goes.
    StopAgentThread();
}

SRecordingCallTarget CRecordingServerAgentTwoX::CallTarget()
{
    // Read anew for every frame, so a changed host, port, credentials or session id takes effect
    // on the next call; the session id is narrowed to unsigned.
    return {GetHostAddress(), GetPort(), GetUserName(), GetPassword(), static_cast<unsigned>(GetSessionId())};
}

CRecordingCallFrame CRecordingServerAgentTwoX::CallFrame()
{
    // The frame cannot be copied, so returning it by value relies on guaranteed elision of the
    // prvalue, and callers initialise their frame straight from it.
    return CRecordingCallFrame(CallTarget(), SRecordingCallTimeouts{});
}

CRecordingCallFrame CRecordingServerAgentTwoX::CallFrame(const SRecordingCallTimeouts& timeouts)
{
    return CRecordingCallFrame(CallTarget(), timeouts);
}

// ---- PTZ motion

namespace {

int* NewInt(soap* ctx, int value)
{
    // Allocated in the call's context, so the value lives as long as the frame; a set pointer
    // marks the element as present.
    int* stored = rs::soap_new_int(ctx);
    *stored = value;
    return stored;
}

bool* NewTrue(soap* ctx)
{
    // Stop flags are only ever true or absent, never false.
    bool* stored = rs::soap_new_bool(ctx);
    *stored = true;
    return stored;
}

// |value|, the lowest int giving the highest.
int Magnitude(int value)
{
    // std::abs of the lowest int is undefined, so -2147483648 maps to 2147483647 instead.
    return value == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(value);
}

// right - left + 1 for inclusive corners, kept within int.
int InclusiveSpan(int first, int last)
{
    // Computed in long long: left 100 and right 199 give 100; INT_MIN to INT_MAX gives 4294967296,
    // clamped to INT_MAX; right one below left gives 0.
    const long long span = static_cast<long long>(last) - first + 1;
    return static_cast<int>(std::clamp<long long>(span, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// One axis of a motion command, with its direction and speed level, in the
// call's context.
template <class Axis>
Axis* NewAxis(Axis* axis, soap* ctx, decltype(Axis::direction) direction, int speedLevel)
{
    axis->direction = direction;
    axis->speedLevel = NewInt(ctx, speedLevel);
    return axis;
}

} // namespace

void CRecordingServerAgentTwoX::SendPtzJoystick(qulonglong deviceId, const SPTZCommandHeader& header, int x, int y,
                                                int z)
{
    CRecordingCallFrame frame = CallFrame();
    rs::Joystick command;
    xarec::FillPtzHeader(command, header);
    // Every axis goes, a zero one too: its speed 0 holds it still. Only the
    // focus is never part of a joystick move.
    auto fill = [&](soap* ctx, rs::Joystick& joystick) {
        // A zero or negative input picks the second direction: x = -30 sends Left at speed 30, and
        // x = 0 sends Left at speed 0.
        joystick.pan = NewAxis(rs::soap_new_Pan(ctx), ctx, x > 0 ? rs::Right : rs::Left, Magnitude(x));
        joystick.tilt = NewAxis(rs::soap_new_Tilt(ctx), ctx, y > 0 ? rs::Up : rs::Down, Magnitude(y));
        joystick.zoom = NewAxis(rs::soap_new_Zoom(ctx), ctx, z > 0 ? rs::ZoomIn : rs::ZoomOut, Magnitude(z));
    };
    xaagent::PrintProgressOf("[PTZ CMD] Send joystick request to server. x: ", x, ". y: ", y, ". z: ", z, ".");
    xarec::SendPtzControl(frame, RequestServerId(), xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command,
                          fill);
    // The finished line is written only on success; on failure Finish has already written the
    // failure text.
    if (frame.Succeeded())
        xaagent::PrintProgressOf("[PTZ CMD] Send joystick request to server. Finished. x: ", x, ". y: ", y,
                                 ". z: ", z, ".");
}

void CRecordingServerAgentTwoX::SendPtzMove(qulonglong deviceId, const SPTZCommandHeader& header, int pan, int tilt,
                                            int zoom, int focus)
{
    CRecordingCallFrame frame = CallFrame();
    rs::Continuous command;
    xarec::FillPtzHeader(command, header);
    // Only the sign of an input is sent; the speed is the device's level.
    const int level = GetOrStorePtzSpeedLevel(deviceId, kDefaultPtzSpeedLevel);
    auto fill = [&](soap* ctx, rs::Continuous& move) {
        // Unlike the joystick, a zero axis gets no record here, and every present axis moves at
        // the same stored level, so pan 1 and pan 90 send the same speed.
        if (pan != 0)
            move.pan = NewAxis(rs::soap_new_Pan(ctx), ctx, pan > 0 ? rs::Right : rs::Left, level);
        if (tilt != 0)
            move.tilt = NewAxis(rs::soap_new_Tilt(ctx), ctx, tilt > 0 ? rs::Up : rs::Down, level);
        if (zoom != 0)
            move.zoom = NewAxis(rs::soap_new_Zoom(ctx), ctx, zoom > 0 ? rs::ZoomIn : rs::ZoomOut, level);
        if (focus != 0)
            move.focus = NewAxis(rs::soap_new_Focus(ctx), ctx, focus > 0 ? rs::FocusNear : rs::FocusFar, level);
    };
    xaagent::PrintProgress("[PTZ CMD] Send ptz request to server.");
    xarec::SendPtzControl(frame, RequestServerId(), xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command,
                          fill);
    if (frame.Succeeded())
        xaagent::PrintProgress("[PTZ CMD] Send ptz request in server. Finished.");
}

void CRecordingServerAgentTwoX::SendPtzStop(qulonglong deviceId, const SPTZCommandHeader& header, bool pan,
                                            bool tilt, bool zoom, bool focus)
{
    CRecordingCallFrame frame = CallFrame();
    rs::Stop command;
    xarec::FillPtzHeader(command, header);
    auto fill = [&](soap* ctx, rs::Stop& stop) {
        // A false flag leaves the field null, so only the axes asked for carry a flag.
        stop.pan = pan ? NewTrue(ctx) : nullptr;
        stop.tilt = tilt ? NewTrue(ctx) : nullptr;
        stop.zoom = zoom ? NewTrue(ctx) : nullptr;
        stop.focus = focus ? NewTrue(ctx) : nullptr;
    };
    xarec::SendPtzControl(frame, RequestServerId(), xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command,
                          fill);
}

void CRecordingServerAgentTwoX::SendPtzAutoFocus(qulonglong deviceId, const SPTZCommandHeader& header)
{
    CRecordingCallFrame frame = CallFrame();
    rs::AutoFocus command;
    xarec::FillPtzHeader(command, header);
    // Auto focus and home carry only the header, so SendPtzControl gets no fill step.
    xarec::SendPtzControl(frame, RequestServerId(), xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command);
}

void CRecordingServerAgentTwoX::SendPtzAreaZoom(qulonglong deviceId, const SPTZCommandHeader& header,
                                                int currentWidth, int currentHeight, int left, int top, int right,
                                                int bottom)
{
    CRecordingCallFrame frame = CallFrame();
    rs::Rectangle command;
    xarec::FillPtzHeader(command, header);
    // The corners are inclusive pixels of a view of the given size.
    command.currentWidth = currentWidth;
    command.currentHeight = currentHeight;
    command.x = left;
    command.y = top;
    // Corners 100 to 199 give a width of 100; a right corner left of the left one gives zero or a
    // negative width.
    command.width = InclusiveSpan(left, right);
    command.height = InclusiveSpan(top, bottom);
    const int level = GetOrStorePtzSpeedLevel(deviceId, kDefaultPtzSpeedLevel);
    // The speed level is the only field that needs the context, so it is the only one set in the
    // callback.
    auto fill = [&](soap* ctx, rs::Rectangle& area) { area.speedLevel = NewInt(ctx, level); };
    xarec::SendPtzControl(frame, RequestServerId(), xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command,
                          fill);
}

void CRecordingServerAgentTwoX::SendPtzHome(qulonglong deviceId, const SPTZCommandHeader& header)
{
    CRecordingCallFrame frame = CallFrame();
    rs::Home command;
    xarec::FillPtzHeader(command, header);
    xarec::SendPtzControl(frame, RequestServerId(), xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command);
}
