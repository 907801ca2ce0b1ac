// The 1.x agent's operations that exchange records with the library:
// patrols, basic status, recording dates and the backup data size.
#include <algorithm>
#include <cstring>

#include <QByteArray>
#include <QDateTime>
#include <QTime>

#include "agent/core/Progress.h"
#include "agent/core/Time64.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/servers/RecordingServerAgentOneX.h"

namespace {

// A reply list's count as read: at most kMaxReplyEntries, none without the
// array.
std::uint32_t ReadCount(std::uint32_t count, const void* array)
{
    // A non-null array with count 5000 reads as 4096 entries, and a null array reads as 0 whatever
    // its count, so the reply loops never index through a null pointer.
    return array == nullptr ? 0 : std::min(count, CRecordingServerAgentOneX::kMaxReplyEntries);
}

// The library gets the UTF-8 bytes and their length, so the size comes from the encoded text and
// not from a terminator; the pointer returned becomes the name a patrol record keeps.
char* NewText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Vorun1XNewText(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// "2021 / 2 / 28 16 : 0 : 0"
QString DatesLineTime(const QDateTime& time)
{
    // Fields are written without zero padding, in year, month, day, hour, minute, second order;
    // only the progress line of the date query uses this.
    const QDate date = time.date();
    const QTime clock = time.time();
    return QStringLiteral("%1 / %2 / %3 %4 : %5 : %6")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(clock.hour())
        .arg(clock.minute())
        .arg(clock.second());
}

} // namespace

void CRecordingServerAgentOneX::FetchPatrolConstraints(qulonglong deviceId)
{
    // Only the low 32 bits address the device: device ids 0x100000005 and 0x5 both give sensor 5.
    const std::uint32_t sensorId = SensorIdOf(deviceId);
    SPatrolConstraints constraints;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        const VORUN_PtzPatrolParameterLimit* reply = protocol.getPtzPatrolParameterLimit(sensorId, out);
        // On a non-zero result or a missing record the defaults of SPatrolConstraints are kept and
        // still emitted, so a receiver tells a failure only from the result code.
        if (*out != 0 || reply == nullptr)
            return;
        constraints.maxPatrolNameLength = reply->maxPatrolNameLength;
        constraints.maxPatrolAmount = reply->maxPatrolAmount;
        constraints.maxPresetAmountPerPatrol = reply->maxPresetAmountPerPatrol;
        constraints.maxPresetDuration = reply->maxPresetDuration;
        constraints.minPresetDuration = reply->minPresetDuration;
        constraints.defaultPresetDuration = reply->defaultPresetDuration;
        constraints.maxPatrolIdleTime = reply->maxPatrolIdleTime;
        constraints.minPatrolIdleTime = reply->minPatrolIdleTime;
        constraints.defaultPatrolIdleTime = reply->defaultPatrolIdleTime;
    });
    // Emitted after CallLibrary has returned, so the call lock is already released when the signal
    // goes out.
    emit GetPatrolConstraintsFinished(xaagent::MapOneXRpcResultCode(result), GetTargetServerId(), deviceId,
                                      constraints);
}

void CRecordingServerAgentOneX::FetchPatrolStatus(qulonglong deviceId)
{
    const std::uint32_t sensorId = SensorIdOf(deviceId);
    SPatrolStatus status;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        const VORUN_PtzPatrolStatus* reply = protocol.getPtzPatrolStatus(sensorId, out);
        if (*out != 0 || reply == nullptr)
            return;
        // Any non-zero flag reads as patrolling.
        status.doingPatrol = reply->doingPatrol != 0;
        status.appliedPatrolIndex = static_cast<quint32>(reply->appliedPatrolIndex);
    });
    emit GetPatrolStatusFinished(xaagent::MapOneXRpcResultCode(result), GetTargetServerId(), deviceId, status);
}

void CRecordingServerAgentOneX::FetchPatrolSettings(qulonglong deviceId)
{
    const std::uint32_t sensorId = SensorIdOf(deviceId);
    SPatrolSettings settings;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        const VORUN_PtzPatrolData* reply = protocol.getPtzPatrol(sensorId, out);
        if (*out != 0 || reply == nullptr)
            return;
        // Both the patrol list and each patrol's preset list go through ReadCount, so a patrol
        // with a null preset array is still added, just with no presets.
        const std::uint32_t count = ReadCount(reply->count, reply->items);
        for (std::uint32_t i = 0; i < count; ++i) {
            const VORUN_PatrolItem& item = reply->items[i];
            SPatrolItem patrol;
            patrol.name = QString::fromUtf8(item.name);
            patrol.autoContinue = item.autoContinue != 0;
            patrol.idleTime = item.idleTime;
            const std::uint32_t presets = ReadCount(item.presetCount, item.presets);
            for (std::uint32_t p = 0; p < presets; ++p)
                patrol.presets.append(SPatrolPresetItem{item.presets[p].presetNo, item.presets[p].duration});
            settings.patrols.append(patrol);
        }
    });
    emit GetPatrolSettingsFinished(xaagent::MapOneXRpcResultCode(result), GetTargetServerId(), deviceId, settings);
}

void CRecordingServerAgentOneX::SendPatrolSettings(qulonglong deviceId, const SPatrolSettings* settings)
{
    const std::uint32_t sensorId = SensorIdOf(deviceId);
    // A null settings pointer is sent as a list of zero patrols rather than skipped, and its
    // result is still emitted.
    const SPatrolSettings empty;
    const QList<SPatrolItem>& patrols = (settings != nullptr ? *settings : empty).patrols;
    // Every name and array built here is freed with `data`.
    VORUN_PtzPatrolData data;
    data.count = static_cast<std::uint32_t>(patrols.size());
    // For zero patrols new[] still gives a valid empty array, and the same holds below for a
    // patrol with no presets.
    data.items = new VORUN_PatrolItem[patrols.size()];
    for (qsizetype i = 0; i < patrols.size(); ++i) {
        const SPatrolItem& patrol = patrols[i];
        VORUN_PatrolItem& item = data.items[i];
        item.name = NewText(patrol.name);
        item.autoContinue = patrol.autoContinue ? 1 : 0;
        item.idleTime = patrol.idleTime;
        item.presetCount = static_cast<std::uint32_t>(patrol.presets.size());
        item.presets = new VORUN_PresetInPatrolItem[patrol.presets.size()];
        for (qsizetype p = 0; p < patrol.presets.size(); ++p) {
            item.presets[p].presetNo = patrol.presets[p].presetNo;
            item.presets[p].duration = patrol.presets[p].presetDuration;
        }
    }
    // The whole record is built before CallLibrary, so the call lock covers only the set-up and
    // the call itself.
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        protocol.setPtzPatrol(sensorId, &data, out);
    });
    emit SetPatrolSettingsFinished(xaagent::MapOneXRpcResultCode(result), GetTargetServerId(), deviceId);
}

void CRecordingServerAgentOneX::RefreshServerBasicStatus()
{
    stArchiveBasicStatus status;
    bool answered = false;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        const VORUN_ServerBasicStatus* reply = protocol.getPresentServerBasicStatus(out);
        if (*out != 0)
            return;
        // This flag separates a library success from a failure: a success with no record still
        // counts, and then only the identity fields below are filled.
        answered = true;
        if (reply == nullptr)
            return;
        status.bitrateUnit = reply->bitrateUnit;
        status.validBitMask = reply->validBitMask;
        status.ulBitrate1 = reply->ulBitrate1;
        status.dlBitrate1 = reply->dlBitrate1;
        status.ulBitrate2 = reply->ulBitrate2;
        status.dlBitrate2 = reply->dlBitrate2;
        status.cpuTemperature = reply->cpuTemperature;
        status.systemTemperature = reply->systemTemperature;
        status.cpuFanSpeed = reply->cpuFanSpeed;
        status.systemFanSpeed = reply->systemFanSpeed;
        status.cpuLoading = static_cast<qint32>(reply->cpuLoading);
        const std::uint32_t volumes = ReadCount(reply->volumeCount, reply->volumes);
        for (std::uint32_t i = 0; i < volumes; ++i)
            status.volumes.append(SVolumeCapacity{reply->volumes[i].index, reply->volumes[i].capacity});
    });
    // Identity fields are added only after a successful call, so a failed refresh emits a default
    // status with no name, id or address.
    if (answered) {
        status.displayName = GetDisplayName();
        status.serverId = GetDeviceId();
        status.hostAddress = GetHostAddress();
        status.timeZoneText = GetTimeZoneText();
    }
    emit ArchiveBasicStatusArrival(xaagent::MapOneXRpcResultCode(result), status);
}

void CRecordingServerAgentOneX::FetchRecordingDates(qulonglong, qulonglong deviceId, const QDate& month,
                                                   int timeZoneOffsetMinutes)
{
    const std::uint32_t sensorId = SensorIdOf(deviceId);
    // Local midnights, expressed in UTC.
    const qint64 shift = -static_cast<qint64>(timeZoneOffsetMinutes) * 60;
    // For February 2021 with an offset of 60 the shift is -3600 s, giving start 2021-01-31 23:00
    // UTC and end 2021-02-28 23:00 UTC; an offset of -120 gives 02:00 UTC on the first of February
    // and of March.
    const QDateTime start = QDateTime(month, QTime(0, 0), Qt::UTC).addSecs(shift);
    const QDateTime end = QDateTime(month.addMonths(1), QTime(0, 0), Qt::UTC).addSecs(shift);
    xaagent::PrintProgress(QStringLiteral("IVorun1XRPCProtocol::getRecordingDates begin / sensorID : %1%2 ~ %3")
                               .arg(sensorId)
                               .arg(DatesLineTime(start), DatesLineTime(end))
                               .toStdString());
    QString dates;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        // One sensor is asked for, so only the first record of the reply is read; the offset is
        // passed as well, beside the already shifted times.
        const VORUN_RecordingDates* reply = protocol.getRecordingDates(
            1, &sensorId, QDateTimeToTime64(start), QDateTimeToTime64(end), 0, timeZoneOffsetMinutes, out);
        // A reply without a record reads as no dates.
        if (*out == 0 && reply != nullptr)
            dates = QString::fromUtf8(reply[0].dates);
    });
    // A failed call ends here with no signal at all, unlike the patrol and status reads;
    // CallLibrary has already written the failure text.
    if (result != 0)
        return;
    xaagent::PrintProgress(
        QStringLiteral("IVorun1XRPCProtocol::getRecordingDates end / sensorID : %1 / RecordingDates : %2")
            .arg(sensorId)
            .arg(dates)
            .toStdString());
    // An empty answer is neither stored nor emitted, so a month without recordings produces no
    // RecordingDatesArrival.
    if (dates.isEmpty())
        return;
    StoreRecordingDates(deviceId, month, dates);
    emit RecordingDatesArrival(GetTargetServerId(), deviceId, month, dates);
}

quint64 CRecordingServerAgentOneX::QueryBackupDataSize(std::pair<quint64, quint64> camera, time64_t start,
                                                       time64_t end, int& resultCode)
{
    // Only camera.second, the device id, is used; the first element of the pair plays no part
    // here.
    const std::uint32_t sensorId = SensorIdOf(camera.second);
    quint64 size = 0;
    // This runs on the caller's thread, so the call lock inside CallLibrary keeps this set-up and
    // call from interleaving with the agent thread's calls.
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        size = protocol.queryBackupDataSize(sensorId, start, end, out);
    });
    // resultCode is set on every path; with no protocol object the lambda never runs, so size
    // stays 0 beside the mapped kNoProtocolObject.
    resultCode = xaagent::MapOneXRpcResultCode(result);
    return size;
}
