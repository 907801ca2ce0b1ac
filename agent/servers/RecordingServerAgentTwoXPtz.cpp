// Presets, patrols, auto pan, PTZ speed parameters and the PTZ control lock
// of the 2.x recording agent.
#include <string>

#include <stdsoap2.h>

#include "agent/core/Progress.h"
#include "agent/servers/RecordingServerAgentTwoX.h"
#include "agent/servers/RecordingServerAgentTwoXSoap.h"

namespace rs = XavoVorunRecordingService;

namespace {

// Sends the recording agent's PTZ requests and reports most outcomes by signal. Each read
// (presets, patrol limits, status and settings, speed parameters) fills a default-built result
// only when the frame succeeded, then emits it with the code. Commands copy the request header
// into a PTZ command and go through xarec::SendPtzControl, and every one of them except the goto
// preset emits a ...Finished signal with the code. Only the preset read also stores its result,
// through StorePresets, after its signal. The lock request reports the state it takes the motor to
// be in, and the two helpers convert UTF-8 std::string to and from QString.
QString FromUtf8(const std::string& text)
{
    // The explicit size keeps any embedded NUL bytes and needs no terminator.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

// ---- presets

void CRecordingServerAgentTwoX::FetchPresets(qulonglong deviceId)
{
    // ShortReadTimeouts is used here and for the patrol status and settings reads; every other
    // call uses the frame's default.
    CRecordingCallFrame frame = CallFrame(ShortReadTimeouts());
    rs::np__getPtzPresetResponse reply;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        // The request names RequestServerId, while the device item pairs DeviceItemServerId with
        // the camera; every PTZ call here follows this split.
        return rs::soap_call_np__getPtzPreset(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                              xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), &reply);
    });
    // Receivers connected directly run before the cache changes; a caller
    // waiting in GetPresets is woken after this returns.
    emit GetPresetsFinished(code);

    // Only the camera's own (physical) presets are kept, in the server's
    // order; a failed fetch leaves an empty list.
    SPresetList presets;
    if (frame.Succeeded()) {
        // The flag is copied even when the server lists no physical presets.
        presets.setPresetByIndex = reply.setPresetByIndex;
        for (const rs::PhysicalPresetItem& item : reply.physicalPresets.physicalPreset)
            presets.presets.append(SPresetItem{item.presetNo, FromUtf8(item.presetName)});
    }
    // Called on failure too, with the empty list described above.
    StorePresets(deviceId, presets);
}

void CRecordingServerAgentTwoX::SendGotoPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo)
{
    CRecordingCallFrame frame = CallFrame();
    rs::PresetGo command;
    xarec::FillPtzHeader(command, header);
    command.presetNo = presetNo;
    // The result code is dropped and no signal follows, so a failed goto goes unreported.
    xarec::SendPtzControl(frame, RequestServerId(), xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command);
}

void CRecordingServerAgentTwoX::SendSetPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo,
                                              const QString& presetName)
{
    CRecordingCallFrame frame = CallFrame();
    rs::PresetSet command;
    xarec::FillPtzHeader(command, header);
    command.presetNo = presetNo;
    command.presetName = ToUtf8(presetName);
    const int code = xarec::SendPtzControl(frame, RequestServerId(),
                                           xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command);
    // The signal carries only the code, not the device or preset number.
    emit SetPresetsFinished(code);
}

void CRecordingServerAgentTwoX::SendClearPreset(qulonglong deviceId, const SPTZCommandHeader& header, int presetNo)
{
    CRecordingCallFrame frame = CallFrame();
    rs::PresetClear command;
    xarec::FillPtzHeader(command, header);
    command.presetNo = presetNo;
    const int code = xarec::SendPtzControl(frame, RequestServerId(),
                                           xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command);
    // As with setting a preset, only the code is reported.
    emit RemovePresetsFinished(code);
}

// ---- patrols

void CRecordingServerAgentTwoX::FetchPatrolConstraints(qulonglong deviceId)
{
    CRecordingCallFrame frame = CallFrame();
    rs::np__getPtzPatrolParameterLimitResponse reply;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        return rs::soap_call_np__getPtzPatrolParameterLimit(ctx, endpoint, nullptr, frame.SessionId(),
                                                            RequestServerId(),
                                                            xarec::MakeDeviceItem(DeviceItemServerId(), deviceId),
                                                            &reply);
    });
    // Every limit is zero or whatever SPatrolConstraints sets by default until a successful read
    // overwrites it.
    SPatrolConstraints constraints; // the defaults stand for a failed read
    if (frame.Succeeded()) {
        const rs::PtzPatrolParameterLimit& limit = reply.limit;
        constraints.maxPatrolNameLength = static_cast<qint32>(limit.maxPatrolNameLength);
        constraints.maxPatrolAmount = static_cast<qint32>(limit.maxPatrolAmount);
        constraints.maxPresetAmountPerPatrol = static_cast<qint32>(limit.maxPresetAmountPerPatrol);
        constraints.maxPresetDuration = static_cast<qint32>(limit.maxPresetDuration);
        constraints.minPresetDuration = static_cast<qint32>(limit.minPresetDuration);
        constraints.defaultPresetDuration = static_cast<qint32>(limit.defaultPresetDuration);
        constraints.maxPatrolIdleTime = static_cast<qint32>(limit.maxPatrolIdleTime);
        constraints.minPatrolIdleTime = static_cast<qint32>(limit.minPatrolIdleTime);
        constraints.defaultPatrolIdleTime = static_cast<qint32>(limit.defaultPatrolIdleTime);
    }
    // Emitted on failure too, with the default constraints, so a waiting receiver gets an answer
    // either way.
    emit GetPatrolConstraintsFinished(code, GetTargetServerId(), deviceId, constraints);
}

void CRecordingServerAgentTwoX::FetchPatrolStatus(qulonglong deviceId)
{
    CRecordingCallFrame frame = CallFrame(ShortReadTimeouts());
    rs::np__getPtzPatrolStatusResponse reply;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        return rs::soap_call_np__getPtzPatrolStatus(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                                    xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), &reply);
    });
    // Left default-built on failure, and reported that way with the failing code.
    SPatrolStatus status;
    if (frame.Succeeded()) {
        status.doingPatrol = reply.presentStatus.doingPatrol;
        status.appliedPatrolIndex = reply.presentStatus.appliedPatrolIndex;
    }
    emit GetPatrolStatusFinished(code, GetTargetServerId(), deviceId, status);
}

void CRecordingServerAgentTwoX::FetchPatrolSettings(qulonglong deviceId)
{
    CRecordingCallFrame frame = CallFrame(ShortReadTimeouts());
    rs::np__getPtzPatrolResponse reply;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        return rs::soap_call_np__getPtzPatrol(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                              xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), &reply);
    });
    SPatrolSettings settings;
    if (frame.Succeeded()) {
        // Patrols and their stops keep the server's order.
        for (const rs::PatrolItem& item : reply.patrolList.item) {
            SPatrolItem patrol;
            patrol.name = FromUtf8(item.name);
            patrol.autoContinue = item.autoContiuePatrol;
            patrol.idleTime = static_cast<qint32>(item.patrolIdleTime);
            for (const rs::PresetItem& stop : item.presetList.item)
                patrol.presets.append(SPatrolPresetItem{stop.presetNo, static_cast<qint32>(stop.presetDuration)});
            settings.patrols.append(patrol);
        }
    }
    emit GetPatrolSettingsFinished(code, GetTargetServerId(), deviceId, settings);
}

void CRecordingServerAgentTwoX::SendPatrolSettings(qulonglong deviceId, const SPatrolSettings* settings)
{
    rs::PatrolList patrols;
    // A null settings pointer still makes the call, sending an empty patrol list.
    if (settings) {
        for (const SPatrolItem& patrol : settings->patrols) {
            rs::PatrolItem item;
            item.name = ToUtf8(patrol.name);
            item.autoContiuePatrol = patrol.autoContinue;
            item.patrolIdleTime = static_cast<unsigned>(patrol.idleTime);
            for (const SPatrolPresetItem& stop : patrol.presets) {
                rs::PresetItem preset;
                preset.presetNo = stop.presetNo;
                preset.presetDuration = static_cast<unsigned>(stop.presetDuration);
                item.presetList.item.push_back(preset);
            }
            // Moved, since its name and preset list are no longer needed here.
            patrols.item.push_back(std::move(item));
        }
    }
    CRecordingCallFrame frame = CallFrame();
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        rs::np__setPtzPatrolResponse reply;
        return rs::soap_call_np__setPtzPatrol(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                              xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), patrols,
                                              &reply);
    });
    // Only the code is reported; the settings that were sent are not echoed back.
    emit SetPatrolSettingsFinished(code, GetTargetServerId(), deviceId);
}

void CRecordingServerAgentTwoX::SendStartPatrol(qulonglong deviceId, const SPTZCommandHeader& header,
                                                uint patrolIndex)
{
    CRecordingCallFrame frame = CallFrame();
    rs::PatrolGo command;
    xarec::FillPtzHeader(command, header);
    // The unsigned index is cast to the command's int member.
    command.patrolIndex = static_cast<int>(patrolIndex);
    const int code = xarec::SendPtzControl(frame, RequestServerId(),
                                           xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command);
    // As with the other commands, the signal carries only the code.
    emit StartPatrolFinished(code);
}

void CRecordingServerAgentTwoX::SendStopPatrol(qulonglong deviceId, const SPTZCommandHeader& header)
{
    CRecordingCallFrame frame = CallFrame();
    rs::PatrolStop command;
    xarec::FillPtzHeader(command, header);
    const int code = xarec::SendPtzControl(frame, RequestServerId(),
                                           xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command);
    // Stopping sends just the header; no patrol index is needed.
    emit StopPatrolFinished(code);
}

// ---- auto pan

void CRecordingServerAgentTwoX::SendStartAutoPan(qulonglong deviceId, const SPTZCommandHeader& header)
{
    CRecordingCallFrame frame = CallFrame();
    rs::AutoPan command;
    xarec::FillPtzHeader(command, header);
    const int code = xarec::SendPtzControl(frame, RequestServerId(),
                                           xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command);
    // Auto pan commands carry only the header, like the patrol stop.
    emit StartAutoPanFinished(code);
}

void CRecordingServerAgentTwoX::SendStopAutoPan(qulonglong deviceId, const SPTZCommandHeader& header)
{
    CRecordingCallFrame frame = CallFrame();
    rs::AutoPanStop command;
    xarec::FillPtzHeader(command, header);
    const int code = xarec::SendPtzControl(frame, RequestServerId(),
                                           xarec::MakeDeviceItem(DeviceItemServerId(), deviceId), command);
    // The stop is reported the same way as the start, by its code alone.
    emit StopAutoPanFinished(code);
}

// ---- speed parameters: the server's own text, passed through unread

void CRecordingServerAgentTwoX::FetchPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId,
                                                       uint streamProfileId)
{
    CRecordingCallFrame frame = CallFrame();
    rs::np__getPTZSpeedParameterResponse reply;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        return rs::soap_call_np__getPTZSpeedParameter(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                                      xarec::MakeDeviceItem(DeviceItemServerId(), deviceId),
                                                      cameraId, streamProfileId, &reply);
    });
    QString parameter;
    // An empty string stands for both a failed call and a success that returned no text.
    if (frame.Succeeded() && reply.resultXMLString)
        parameter = QString::fromUtf8(reply.resultXMLString);
    // The camera and profile ids are echoed so a receiver can match the answer to its request.
    emit GetPTZSpeedParameterFinished(code, GetTargetServerId(), deviceId, cameraId, streamProfileId, parameter);
}

void CRecordingServerAgentTwoX::SendPTZSpeedParameter(qulonglong deviceId, qulonglong cameraId,
                                                      uint streamProfileId, const QString& parameter)
{
    // Kept alive until the call has returned.
    std::string text = ToUtf8(parameter);
    CRecordingCallFrame frame = CallFrame();
    // The plain line is printed before the call and the "Finished" line only on success, so a log
    // without the second line marks a failed send.
    xaagent::PrintProgress("Send set speed request to server.");
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        rs::np__setPTZSpeedParameterResponse reply;
        return rs::soap_call_np__setPTZSpeedParameter(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                                      xarec::MakeDeviceItem(DeviceItemServerId(), deviceId),
                                                      cameraId, streamProfileId, text.data(), &reply);
    });
    if (frame.Succeeded())
        xaagent::PrintProgress("Send set speed request to server. Finished.");
    // Emitted whatever the outcome, with the call's code.
    emit SetPTZSpeedParameterFinished(code, GetTargetServerId(), deviceId, cameraId, streamProfileId);
}

// ---- control lock

void CRecordingServerAgentTwoX::SendPTZControlLock(qulonglong deviceId, bool lock)
{
    CRecordingCallFrame frame = CallFrame();
    // Built once outside the lambda so both branches send the same device item.
    const rs::DeviceIDItem motor = xarec::MakeDeviceItem(DeviceItemServerId(), deviceId);
    // The lambda returns an int from either branch; the code itself is dropped, and the outcome is
    // read from Succeeded.
    frame.Call([&](soap* ctx, const char* endpoint) {
        if (lock) {
            rs::np__lockPtzMotorResponse reply;
            return rs::soap_call_np__lockPtzMotor(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                                  motor, &reply);
        }
        rs::np__unlockPtzMotorResponse reply;
        return rs::soap_call_np__unlockPtzMotor(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(), motor,
                                                &reply);
    });
    // A refused request leaves the motor as it was before it: the opposite
    // of what was asked.
    const bool locked = frame.Succeeded() ? lock : !lock;
    // For lock = true with a failed call, locked is false, the text is "PTZ was unlock" and the
    // last argument is false; that argument is true only for a granted lock.
    emit SetPTZControlLockFinished(GetTargetServerId(), deviceId, locked,
                                   locked ? QStringLiteral("PTZ was lock") : QStringLiteral("PTZ was unlock"),
                                   lock && frame.Succeeded());
}
