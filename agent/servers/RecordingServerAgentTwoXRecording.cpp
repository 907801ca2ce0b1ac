// The 2.x recording agent's recording control, output relays, recording
// dates, device and storage status, basic status and fisheye calibration.
#include <string>

#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <stdsoap2.h>

#include "agent/core/FisheyeCalibrateXml.h"
#include "agent/core/Time64.h"
#include "agent/servers/RecordingServerAgentTwoX.h"
#include "agent/servers/RecordingServerAgentTwoXSoap.h"

namespace rs = XavoVorunRecordingService;

namespace {

// A status list as name -> value; a name that comes twice keeps the later
// value.
std::map<std::string, std::string> StatusMap(const rs::DeviceStatusList& list)
{
    // Runs the 2.x agent's recording, relay and status requests and turns the replies into the
    // agent's types. Results leave by three routes: signals (relay control, recording dates, basic
    // status, fisheye calibration), stores on the agent (recording dates, storage module status),
    // and the bool plus out-parameter of FetchDeviceStatus. SendRecordingControl reports nothing
    // at all. StatusMap and LocalMidnight are the shared converters, and LocalMidnight gives the
    // UTC bounds of a local month.
    std::map<std::string, std::string> statuses;
    for (const rs::DeviceStatus& status : list.item)
        statuses[status.name] = status.value;
    return statuses;
}

// Midnight (UTC) of `date`, moved back by the offset (local minus UTC, in
// minutes): the local midnight expressed in UTC.
time64_t LocalMidnight(const QDate& date, int offsetMinutes)
{
    const QDateTime midnight(date, QTime(0, 0), QTimeZone::utc());
    // With an offset of +60 (one hour ahead of UTC), this is midnight UTC minus 3600 s, that is
    // 23:00 UTC on the previous day, which is the local midnight.
    return QDateTimeToTime64(midnight.addSecs(-static_cast<qint64>(offsetMinutes) * 60));
}

} // namespace

void CRecordingServerAgentTwoX::SendRecordingControl(qulonglong deviceId, bool start)
{
    CRecordingCallFrame frame = CallFrame();
    const rs::DeviceIDItem camera = xarec::MakeDeviceItem(DeviceItemServerId(), deviceId);
    // The result code is dropped and no signal is emitted, so the caller learns nothing of a
    // failure.
    frame.Call([&](soap* ctx, const char* endpoint) {
        if (start) {
            rs::np__startRecordingResponse reply;
            return rs::soap_call_np__startRecording(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                                    camera, &reply);
        }
        rs::np__stopRecordingResponse reply;
        return rs::soap_call_np__stopRecording(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(), camera,
                                               &reply);
    });
}

void CRecordingServerAgentTwoX::SendOutputRelayControl(qulonglong deviceId, bool on)
{
    CRecordingCallFrame frame = CallFrame();
    const rs::DeviceIDItem relay = xarec::MakeDeviceItem(DeviceItemServerId(), deviceId);
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        rs::np__outputRelayControlResponse reply;
        return rs::soap_call_np__outputRelayControl(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                                    relay, on, &reply);
    });
    // On success kResultSuccess is reported whatever Call returned; on failure it is the code from
    // Call.
    emit ControlDigitalOutputFinished(GetTargetServerId(), deviceId, on, frame.Succeeded(),
                                      frame.Succeeded() ? kResultSuccess : code);
}

void CRecordingServerAgentTwoX::FetchRecordingDates(qulonglong serverId, qulonglong deviceId, const QDate& month,
                                                    int timeZoneOffsetMinutes)
{
    CRecordingCallFrame frame = CallFrame();
    // "dst" carries the offset itself, not a daylight-saving flag.
    std::vector<rs::DeviceIDItem> cameras{xarec::MakeDeviceItem(AddressedServerId(serverId), deviceId)};
    // The range runs from the local midnight of month to that of month.addMonths(1). The day in
    // month is used as given, so a mid-month date moves both ends to that day of the month. With
    // an offset of -300, start is 05:00 UTC.
    const time64_t start = LocalMidnight(month, timeZoneOffsetMinutes);
    const time64_t end = LocalMidnight(month.addMonths(1), timeZoneOffsetMinutes);
    rs::np__getRecordingDatesResponse reply;
    frame.Call([&](soap* ctx, const char* endpoint) {
        return rs::soap_call_np__getRecordingDates(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                                   cameras, start, end, 0, timeZoneOffsetMinutes, &reply);
    });
    // An empty dates string on success is treated like a failure: nothing is stored and no signal
    // is sent.
    if (!frame.Succeeded() || reply.recordingDates.empty())
        return;
    const QString dates = QString::fromStdString(reply.recordingDates);
    // Stored before the signal, so a directly connected receiver that reads the store already sees
    // the new dates.
    StoreRecordingDates(deviceId, month, dates);
    emit RecordingDatesArrival(GetTargetServerId(), deviceId, month, dates);
}

bool CRecordingServerAgentTwoX::FetchDeviceStatus(const std::vector<qulonglong>& deviceIds,
                                                  std::vector<SDeviceStatusNode>& nodes)
{
    CRecordingCallFrame frame = CallFrame();
    // The server names itself by the agent's own device id here.
    const qulonglong ownId = AddressedServerId(GetDeviceId());
    rs::BITS64_IDList units;
    // The ids are sent as given, in order and with any duplicates.
    units.id.assign(deviceIds.begin(), deviceIds.end());
    rs::np__getDeviceStatusResponse reply;
    frame.Call([&](soap* ctx, const char* endpoint) {
        // ownId fills both server arguments of the call.
        return rs::soap_call_np__getDeviceStatus(ctx, endpoint, nullptr, frame.SessionId(), ownId, ownId, units,
                                                 &reply);
    });
    // On failure nodes keeps its old contents; it is cleared only once a reply is in hand.
    if (!frame.Succeeded())
        return false;
    nodes.clear();
    for (const rs::UnitDeviceItem& unit : reply.unitDeviceList.item) {
        // Top-level units keep their children below, each child with an empty child list of its
        // own.
        SDeviceStatusNode node{unit.id, StatusMap(unit.statusList), {}};
        // Channel devices only: their own children are not read.
        for (const rs::DeviceStatusInfo& child : unit.childDeviceList.item)
            node.children.push_back({child.id, StatusMap(child.statusList), {}});
        nodes.push_back(std::move(node));
    }
    return true;
}

bool CRecordingServerAgentTwoX::FetchStorageModuleStatus()
{
    CRecordingCallFrame frame = CallFrame();
    rs::np__getStorageModuleStatusResponse reply;
    frame.Call([&](soap* ctx, const char* endpoint) {
        return rs::soap_call_np__getStorageModuleStatus(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                                        &reply);
    });
    if (!frame.Succeeded())
        return false;
    // The wire status is stored as an int, and only after a successful read.
    SetStorageModuleStatus(static_cast<int>(reply.status));
    return true;
}

void CRecordingServerAgentTwoX::RefreshServerBasicStatus()
{
    CRecordingCallFrame frame = CallFrame();
    rs::np__getPresentServerBasicStatusResponse reply;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        return rs::soap_call_np__getPresentServerBasicStatus(ctx, endpoint, nullptr, frame.SessionId(),
                                                             RequestServerId(), &reply);
    });
    // A failed read reports an empty record with its code.
    stArchiveBasicStatus record;
    if (frame.Succeeded()) {
        // The identity fields come from the agent rather than the reply and are filled only on
        // success, so a failure record carries no name, id or address.
        record.displayName = GetDisplayName();
        record.serverId = GetDeviceId();
        record.hostAddress = GetHostAddress();
        record.timeZoneText = GetTimeZoneText();
        record.bitrateUnit = reply.bitrateUnit;
        record.validBitMask = reply.validBitMask;
        record.ulBitrate1 = reply.ulBitrate1;
        record.dlBitrate1 = reply.dlBitrate1;
        record.ulBitrate2 = reply.ulBitrate2;
        record.dlBitrate2 = reply.dlBitrate2;
        record.cpuTemperature = reply.cpuTemperature;
        record.systemTemperature = reply.systemTemperature;
        record.cpuFanSpeed = reply.cpuFanSpeed;
        record.systemFanSpeed = reply.systemFanSpeed;
        record.cpuLoading = static_cast<qint32>(reply.cpuLoading);
        for (const rs::VolumeCapacityItem& volume : reply.volumeCapacityList.item)
            record.volumes.append(SVolumeCapacity{volume.index, volume.capacity});
    }
    emit ArchiveBasicStatusArrival(code, record);
}

void CRecordingServerAgentTwoX::FetchFisheyeCalibration(qulonglong deviceId)
{
    CRecordingCallFrame frame = CallFrame();
    if (!frame.Context())
        return;
    // The request is a small XML list built by hand, with the id written in decimal.
    std::string input = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><deviceIdList><id>" + std::to_string(deviceId)
                        + "</id></deviceIdList>";
    rs::np__getFisheyeCalibrateParameterListResponse reply;
    // This read fails silently: the stub runs outside the frame's failure
    // text.
    const int result = rs::soap_call_np__getFisheyeCalibrateParameterList(
        frame.Context(), frame.Endpoint(), nullptr, frame.SessionId(), AddressedServerId(GetTargetServerId()),
        input.data(), &reply);
    // A null result string counts as a failure, and nothing is emitted.
    if (result != SOAP_OK || reply.resultXMLString == nullptr)
        return;
    CalibrateParameterList parameters;
    std::string error;
    // The parser's error text is discarded, and a parse failure emits nothing.
    if (!ParseFisheyeCalibrateParameterXml(reply.resultXMLString, &parameters, &error))
        return;
    // Only a fully parsed list reaches receivers, tagged with the target server and device.
    emit RuDodivorCalibrationUpdated(GetTargetServerId(), deviceId, parameters);
}
