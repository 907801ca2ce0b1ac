/*
 * Drives a 1.x recording server through a loaded protocol library. Each operation turns the device
 * id into a sensor id and, for camera moves, builds a VORUN_PTZCommand record. It then goes
 * through CallLibrary, which runs one call at a time, configures the library before each call and
 * logs any non-zero result. A result of 0 is success, and signals carry it mapped to the agent's
 * result codes. Operations the 1.x protocol lacks answer at once without contacting the server.
 */
#include "agent/servers/RecordingServerAgentOneX.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <QByteArray>

#include "agent/core/HttpAddress.h"
#include "agent/core/OneXProtocolLibrary.h"
#include "agent/core/Progress.h"
#include "agent/rpc/SoapResultCodes.h"

namespace {

// The speed of an axis: the input's size, clamped to the record's field.
std::int32_t SpeedOf(int input)
{
    // Widens to long long before taking the size, so INT_MIN does not overflow: -2147483648
    // becomes 2147483648 and is clamped to 2147483647, while -30 simply gives 30.
    return static_cast<std::int32_t>(std::min<long long>(std::llabs(static_cast<long long>(input)), INT_MAX));
}

void SetAxis(VORUN_PtzAxis& axis, bool enabled, std::int32_t direction, std::int32_t speed)
{
    axis.enabled = enabled ? 1 : 0;
    axis.direction = direction;
    axis.speed = speed;
}

VORUN_PTZCommand CommandOf(std::int32_t kind)
{
    // Value-initialised, so every axis, stop flag, area field and value not set later is zero.
    VORUN_PTZCommand command{};
    command.kind = kind;
    return command;
}

VORUN_PTZCommand CommandOf(std::int32_t kind, std::int32_t value)
{
    VORUN_PTZCommand command = CommandOf(kind);
    command.value = value;
    return command;
}

} // namespace

CRecordingServerAgentOneX::CRecordingServerAgentOneX(const char* libraryName)
    : m_library(std::make_unique<COneXProtocolLibrary>(false, libraryName))
{
}

CRecordingServerAgentOneX::~CRecordingServerAgentOneX()
{
    // The request thread goes first: no call may be under way when the
    // protocol object is given back and its library freed (the members).
    StopAgentThread();
}

bool CRecordingServerAgentOneX::HasProtocolObject() const
{
    return m_library->Object() != nullptr;
}

int CRecordingServerAgentOneX::CallLibrary(const LibraryCall& call)
{
    // One call at a time: the settings live on the single library object, so setting them and
    // calling must not interleave with another thread's call.
    const std::lock_guard lock(m_callLock);
    IVorun1XRPCProtocol* protocol = m_library->Object();
    if (protocol == nullptr)
        return kNoProtocolObject;
    // The connection settings are applied again before each call, so a changed host, port or login
    // takes effect on the next request.
    m_library->SetUp(kCallTimeoutSeconds, MakeHttpAddress(GetHostAddress(), GetPort()).toStdString(), GetUserName(),
                     GetPassword());
    int result = 0;
    // The lambda writes the outcome into result, which starts at 0; a lambda that never writes it
    // leaves the call counted as success.
    call(*protocol, &result);
    if (result != 0)
        xaagent::PrintProgress(xaagent::FormatOneXRpcResult(result));
    return result;
}

int CRecordingServerAgentOneX::SendPtzCommand(qulonglong deviceId, const VORUN_PTZCommand& command)
{
    const std::uint32_t sensorId = SensorIdOf(deviceId);
    return CallLibrary([&](IVorun1XRPCProtocol& protocol, int* result) {
        protocol.ptzControl(sensorId, &command, result);
    });
}

void CRecordingServerAgentOneX::SendRecordingControl(qulonglong deviceId, bool start)
{
    const std::uint32_t sensorId = SensorIdOf(deviceId);
    // The outcome is only logged by CallLibrary; no signal answers a recording start or stop.
    CallLibrary([&](IVorun1XRPCProtocol& protocol, int* result) {
        if (start)
            protocol.startRecording(sensorId, result);
        else
            protocol.stopRecording(sensorId, result);
    });
}

void CRecordingServerAgentOneX::SendOutputRelayControl(qulonglong deviceId, bool on)
{
    const std::uint32_t sensorId = SensorIdOf(deviceId);
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        protocol.outputRelayControl(sensorId, on ? 1 : 0, out);
    });
    // Success is result 0; the raw code is also mapped to the agent's codes for the listener.
    emit ControlDigitalOutputFinished(GetTargetServerId(), deviceId, on, result == 0,
                                      xaagent::MapOneXRpcResultCode(result));
}

void CRecordingServerAgentOneX::SendPtzJoystick(qulonglong deviceId, const SPTZCommandHeader&, int x, int y, int z)
{
    // Every axis is enabled, even at 0, with speed from the input's size and direction from its
    // sign. x = -20 gives direction 0 and speed 20, while y = -20 gives direction 1, since tilt
    // and zoom count the other way.
    VORUN_PTZCommand command = CommandOf(VORUN_PTZCommand::kJoystick);
    SetAxis(command.axes[0], true, x > 0 ? 1 : 0, SpeedOf(x));
    SetAxis(command.axes[1], true, y <= 0 ? 1 : 0, SpeedOf(y));
    SetAxis(command.axes[2], true, z <= 0 ? 1 : 0, SpeedOf(z));
    xaagent::PrintProgressOf("[PTZ CMD] Send joystick request to server. x: ", x, ". y: ", y, ". z: ", z, ".");
    // The second log line appears only when the server answered 0.
    if (SendPtzCommand(deviceId, command) == 0)
        xaagent::PrintProgressOf("[PTZ CMD] Send joystick request to server. Finished. x: ", x, ". y: ", y,
                                 ". z: ", z, ".");
}

void CRecordingServerAgentOneX::SendPtzMove(qulonglong deviceId, const SPTZCommandHeader&, int pan, int tilt,
                                           int zoom, int focus)
{
    // Only the sign of each input is used: every moving axis runs at the device's stored speed
    // level, which becomes the default on first use.
    const std::int32_t level = GetOrStorePtzSpeedLevel(deviceId, kDefaultPtzSpeedLevel);
    VORUN_PTZCommand command = CommandOf(VORUN_PTZCommand::kContinuousMove);
    // Axes with input 0 keep their zeroed block. pan = 5, tilt = -3 gives pan direction 1 and tilt
    // direction 1, both at the stored level.
    if (pan != 0)
        SetAxis(command.axes[0], true, pan > 0 ? 1 : 0, level);
    if (tilt != 0)
        SetAxis(command.axes[1], true, tilt <= 0 ? 1 : 0, level);
    // A zoom block left out still says "out".
    SetAxis(command.axes[2], zoom != 0, zoom <= 0 ? 1 : 0, zoom != 0 ? level : 0);
    if (focus != 0)
        SetAxis(command.axes[3], true, focus <= 0 ? 1 : 0, level);
    xaagent::PrintProgress("[PTZ CMD] Send ptz request to server.");
    if (SendPtzCommand(deviceId, command) == 0)
        xaagent::PrintProgress("[PTZ CMD] Send ptz request in server. Finished.");
}

void CRecordingServerAgentOneX::SendPtzStop(qulonglong deviceId, const SPTZCommandHeader&, bool pan, bool tilt,
                                           bool zoom, bool focus)
{
    // A stop flag of 1 halts that axis; all other fields stay zero.
    VORUN_PTZCommand command = CommandOf(VORUN_PTZCommand::kStop);
    command.stop[0] = pan ? 1 : 0;
    command.stop[1] = tilt ? 1 : 0;
    command.stop[2] = zoom ? 1 : 0;
    command.stop[3] = focus ? 1 : 0;
    SendPtzCommand(deviceId, command);
}

void CRecordingServerAgentOneX::SendPtzAutoFocus(qulonglong deviceId, const SPTZCommandHeader&)
{
    SendPtzCommand(deviceId, CommandOf(VORUN_PTZCommand::kAutoFocus));
}

void CRecordingServerAgentOneX::SendPtzAreaZoom(qulonglong deviceId, const SPTZCommandHeader&, int currentWidth,
                                               int currentHeight, int left, int top, int right, int bottom)
{
    // Left and top go as given, while width and height are derived from the inclusive corners.
    // left 10, right 19 gives width 10, and top 5, bottom 5 gives height 1. The last field carries
    // the device's stored speed level.
    VORUN_PTZCommand command = CommandOf(VORUN_PTZCommand::kAreaZoom);
    command.area[0] = currentWidth;
    command.area[1] = currentHeight;
    command.area[2] = left;
    command.area[3] = top;
    // The rectangle is inclusive; sizes wrap as the 32-bit fields do.
    command.area[4] = static_cast<std::int32_t>(static_cast<std::uint32_t>(right) - static_cast<std::uint32_t>(left) + 1u);
    command.area[5] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bottom) - static_cast<std::uint32_t>(top) + 1u);
    command.area[6] = GetOrStorePtzSpeedLevel(deviceId, kDefaultPtzSpeedLevel);
    SendPtzCommand(deviceId, command);
}

void CRecordingServerAgentOneX::SendPtzHome(qulonglong deviceId, const SPTZCommandHeader&)
{
    SendPtzCommand(deviceId, CommandOf(VORUN_PTZCommand::kHome));
}

void CRecordingServerAgentOneX::FetchPresets(qulonglong deviceId)
{
    const std::uint32_t sensorId = SensorIdOf(deviceId);
    SPresetList presets;
    presets.setPresetByIndex = true;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        const VORUN_PtzPresetData* reply = protocol.getPtzPreset(sensorId, out);
        // No reply, no items, or a count of 0 or less leaves the list empty; otherwise at most
        // kMaxReplyEntries items are read.
        if (reply == nullptr || reply->items == nullptr || reply->count <= 0)
            return;
        const std::uint32_t count = std::min(static_cast<std::uint32_t>(reply->count), kMaxReplyEntries);
        for (std::uint32_t i = 0; i < count; ++i) {
            const VORUN_PtzPresetItem& item = reply->items[i];
            presets.presets.append(SPresetItem{item.presetNo, QString::fromUtf8(item.name)});
        }
    });
    // The signal goes out before the cache is replaced. The list is stored whatever the result, so
    // a failed read leaves the device with an empty cached list.
    emit GetPresetsFinished(xaagent::MapOneXRpcResultCode(result));
    StorePresets(deviceId, presets);
}

void CRecordingServerAgentOneX::SendGotoPreset(qulonglong deviceId, const SPTZCommandHeader&, int presetNo)
{
    SendPtzCommand(deviceId, CommandOf(VORUN_PTZCommand::kGotoPreset, presetNo));
}

void CRecordingServerAgentOneX::SendSetPreset(qulonglong deviceId, const SPTZCommandHeader&, int presetNo,
                                             const QString& presetName)
{
    // The UTF-8 bytes live in this local until the function returns, outlasting the call.
    QByteArray name = presetName.toUtf8();
    VORUN_PresetSet preset;
    preset.command.kind = VORUN_PTZCommand::kSetPreset;
    preset.command.value = presetNo;
    // The name stays the agent's: the pointer is cleared again before the
    // object goes, so that its destructor frees nothing.
    preset.name = name.data();
    SendPtzCommand(deviceId, preset.command);
    preset.name = nullptr;
}

void CRecordingServerAgentOneX::SendClearPreset(qulonglong deviceId, const SPTZCommandHeader&, int presetNo)
{
    SendPtzCommand(deviceId, CommandOf(VORUN_PTZCommand::kClearPreset, presetNo));
}

void CRecordingServerAgentOneX::SendStartPatrol(qulonglong deviceId, const SPTZCommandHeader&, uint patrolIndex)
{
    // Indexes above INT_MAX wrap to negative values in the cast; the finished signal is emitted
    // whatever the result.
    const int result =
        SendPtzCommand(deviceId, CommandOf(VORUN_PTZCommand::kStartPatrol, static_cast<std::int32_t>(patrolIndex)));
    emit StartPatrolFinished(xaagent::MapOneXRpcResultCode(result));
}

void CRecordingServerAgentOneX::SendStopPatrol(qulonglong deviceId, const SPTZCommandHeader&)
{
    const int result = SendPtzCommand(deviceId, CommandOf(VORUN_PTZCommand::kStopPatrol));
    emit StopPatrolFinished(xaagent::MapOneXRpcResultCode(result));
}

// The 1.x servers have no auto pan, speed parameters or control lock: these
// are answered at once, as done (the lock as never held).
void CRecordingServerAgentOneX::SendStartAutoPan(qulonglong, const SPTZCommandHeader&)
{
    emit StartAutoPanFinished(kResultSuccess);
}

void CRecordingServerAgentOneX::SendStopAutoPan(qulonglong, const SPTZCommandHeader&)
{
    emit StopAutoPanFinished(kResultSuccess);
}

void CRecordingServerAgentOneX::FetchPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId,
                                                      uint streamProfileId)
{
    emit GetPTZSpeedParameterFinished(kResultSuccess, GetTargetServerId(), deviceId, cameraId, streamProfileId,
                                      QString());
}

void CRecordingServerAgentOneX::SendPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId,
                                                     uint streamProfileId, const QString&)
{
    emit SetPTZSpeedParameterFinished(kResultSuccess, GetTargetServerId(), deviceId, cameraId, streamProfileId);
}

void CRecordingServerAgentOneX::SendPTZControlLock(qulonglong deviceId, bool)
{
    emit SetPTZControlLockFinished(GetTargetServerId(), deviceId, false, QString(), false);
}

bool CRecordingServerAgentOneX::FetchDeviceStatus(const std::vector<qulonglong>&,
                                                 std::vector<SDeviceStatusNode>& nodes)
{
    // Reports success with an empty node list, whichever devices were asked for.
    nodes.clear();
    return true;
}

bool CRecordingServerAgentOneX::FetchStorageModuleStatus()
{
    // The storage module status is reset to 0 on each query and reported as read.
    SetStorageModuleStatus(0);
    return true;
}
