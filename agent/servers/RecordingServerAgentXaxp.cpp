/*
 * Drives the PTZ movements, presets and patrols of an Xaxp server through the manager that
 * m_manager returns. Every command goes through WithControl. WithControl creates a server object
 * from the agent's host, port and login, takes that object's PTZ control, runs one operation on it
 * and deletes the server again when it returns. The preset and patrol reads turn the engine's
 * records into the station's preset and patrol structures, then store or emit them. Set, clear,
 * start and stop emit a result code built by Code, and a successful start or stop also reads the
 * patrol status again. Video-log queries get the login block copied in before the base queues
 * them.
 */
#include "agent/servers/RecordingServerAgentXaxp.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "agent/api/ClientEngine.h"
#include "agent/core/ClientEngineLibrary.h"

namespace {

// Turns an operation's outcome into the result code the signals carry: kResultSuccess on true,
// 1001 (kResultFailure) on false.
int Code(bool success)
{
    return success ? CRecordingServerAgent::kResultSuccess : CRecordingServerAgentXaxp::kResultFailure;
}

} // namespace

// An empty ManagerSource falls back to GetXaxpManager, so m_manager always holds something
// callable when WithControl calls it.
CRecordingServerAgentXaxp::CRecordingServerAgentXaxp(ManagerSource manager)
    : m_manager(manager ? std::move(manager) : ManagerSource(&GetXaxpManager))
{
}

CRecordingServerAgentXaxp::~CRecordingServerAgentXaxp()
{
    // Stops the base's worker thread while this object is still whole, so that no queued request
    // reaches an override of a partly destroyed agent.
    StopAgentThread();
}

bool CRecordingServerAgentXaxp::WithControl(const std::function<bool(IXaxpPtzControl&)>& operation)
{
    // The manager is asked for again on every command. A null manager ends the command with false
    // before any server object is created.
    IXaxpManager* manager = m_manager();
    if (manager == nullptr)
        return false;
    // The unique_ptr deletes the server object when WithControl returns. The control pointer comes
    // from that server, so it is only used while the server lives.
    const std::unique_ptr<IXaxpServer> server(
        manager->CreateServer(GetHostAddress(), GetPort(), GetUserName(), GetPassword()));
    if (!server)
        return false;
    IXaxpPtzControl* control = server->GetPtzControl();
    // Because of the short-circuit, the operation is never called without a control object.
    return control != nullptr && operation(*control);
}

// Each axis is scaled from -99..99 to -9..9 and truncated toward zero. For example, 50 gives
// 50*9/99 = 4.54, which becomes 4, and -50 becomes -4. The outcome is dropped, so this command
// emits no signal.
void CRecordingServerAgentXaxp::SendPtzJoystick(qulonglong, const SPTZCommandHeader& header, int x, int y, int z)
{
    WithControl([&](IXaxpPtzControl& control) {
        return control.Joystick(ChannelOf(header), ScaleJoystick(x), ScaleJoystick(y), ScaleJoystick(z));
    });
}

void CRecordingServerAgentXaxp::SendPtzMove(qulonglong, const SPTZCommandHeader& header, int pan, int tilt,
                                            int zoom, int focus)
{
    // Move, stop and home all use the same Move call and differ only in the two arguments that
    // follow the channel: 0,1 here, 0,0 for stop and 1,0 for home.
    WithControl([&](IXaxpPtzControl& control) { return control.Move(ChannelOf(header), 0, 1, pan, tilt, zoom, focus); });
}

void CRecordingServerAgentXaxp::SendPtzStop(qulonglong, const SPTZCommandHeader& header, bool pan, bool tilt,
                                            bool zoom, bool focus)
{
    WithControl([&](IXaxpPtzControl& control) {
        // Each axis named for stopping is passed as 1 and the others as 0.
        return control.Move(ChannelOf(header), 0, 0, pan ? 1 : 0, tilt ? 1 : 0, zoom ? 1 : 0, focus ? 1 : 0);
    });
}

void CRecordingServerAgentXaxp::SendPtzAutoFocus(qulonglong, const SPTZCommandHeader& header)
{
    WithControl([&](IXaxpPtzControl& control) { return control.AutoFocus(ChannelOf(header)); });
}

void CRecordingServerAgentXaxp::SendPtzHome(qulonglong, const SPTZCommandHeader& header)
{
    WithControl([&](IXaxpPtzControl& control) { return control.Move(ChannelOf(header), 1, 0, 0, 0, 0, 0); });
}

void CRecordingServerAgentXaxp::FetchPresets(qulonglong deviceId)
{
    // GetPresets fills result. When it fails, a failure is emitted and the presets stored for the
    // device stay as they were.
    SXaxpPresetList result;
    const bool ok =
        WithControl([&](IXaxpPtzControl& control) { return control.GetPresets(ChannelOfDevice(deviceId), result); });
    if (!ok) {
        emit GetPresetsFinished(kResultFailure);
        return;
    }
    SPresetList presets;
    presets.setPresetByIndex = result.setPresetByIndex;
    for (const SXaxpPresetEntry& entry : result.entries)
        presets.presets.append(SPresetItem{entry.presetNo, QString::fromStdWString(entry.name)});
    // The presets are stored before the signal is emitted, so a listener that reads the cache on
    // GetPresetsFinished already sees the new list.
    StorePresets(deviceId, presets);
    emit GetPresetsFinished(kResultSuccess);
}

void CRecordingServerAgentXaxp::SendGotoPreset(qulonglong, const SPTZCommandHeader& header, int presetNo)
{
    WithControl([&](IXaxpPtzControl& control) { return control.GotoPreset(ChannelOf(header), presetNo); });
}

void CRecordingServerAgentXaxp::SendSetPreset(qulonglong, const SPTZCommandHeader& header, int presetNo,
                                              const QString& presetName)
{
    // The name is converted to a UTF-8 std::string before the lambda is built, and the lambda
    // captures it by reference.
    const std::string name = presetName.toStdString();
    // Emitted synchronously with 1000 or 1001. The preset cache is not touched here.
    emit SetPresetsFinished(Code(
        WithControl([&](IXaxpPtzControl& control) { return control.SetPreset(ChannelOf(header), presetNo, name); })));
}

void CRecordingServerAgentXaxp::SendClearPreset(qulonglong, const SPTZCommandHeader& header, int presetNo)
{
    emit RemovePresetsFinished(Code(
        WithControl([&](IXaxpPtzControl& control) { return control.ClearPreset(ChannelOf(header), presetNo); })));
}

namespace {

// The record a patrol read fills: the patrols zeroed, the header left as it
// is.
bool ReadPatrolInfo(IXaxpPtzControl& control, int channel, SXaxpPatrolInfo& record)
{
    // Only the patrol array is cleared before the read. The callers value-initialise the whole
    // record, so its header starts at zero as well.
    std::memset(static_cast<void*>(record.patrols), 0, sizeof record.patrols);
    return control.GetPatrolInfo(channel, &record);
}

} // namespace

void CRecordingServerAgentXaxp::FetchPatrolStatus(qulonglong deviceId)
{
    // When the read fails, the status stays default-constructed and is still emitted, together
    // with the failure code.
    SXaxpPatrolInfo record{};
    const bool ok = WithControl(
        [&](IXaxpPtzControl& control) { return ReadPatrolInfo(control, ChannelOfDevice(deviceId), record); });
    SPatrolStatus status;
    if (ok) {
        status.doingPatrol = record.doingPatrol != 0;
        status.appliedPatrolIndex = static_cast<quint32>(record.appliedPatrolIndex);
    }
    emit GetPatrolStatusFinished(Code(ok), GetTargetServerId(), deviceId, status);
}

void CRecordingServerAgentXaxp::FetchPatrolSettings(qulonglong deviceId)
{
    SXaxpPatrolInfo record{};
    const bool ok = WithControl(
        [&](IXaxpPtzControl& control) { return ReadPatrolInfo(control, ChannelOfDevice(deviceId), record); });
    SPatrolSettings settings;
    if (ok) {
        // The record holds four patrols of 80 presets: larger counts are read
        // as what it holds.
        const int patrols = std::min<int>(record.patrolCount, SXaxpPatrolInfo::kMaxPatrols);
        for (int i = 0; i < patrols; ++i) {
            const SXaxpPatrol& patrol = record.patrols[i];
            SPatrolItem item;
            // The UTF-16 name field may be unterminated. The search stops at the first NUL or at
            // kNameLength, so the name is never read past its field.
            const auto nameEnd = std::find(patrol.name, patrol.name + SXaxpPatrol::kNameLength, u'\0');
            item.name = QString::fromUtf16(patrol.name, nameEnd - patrol.name);
            // autoContinue and idleTime are not taken from the record; they are always set to true
            // and 1.
            item.autoContinue = true;
            item.idleTime = 1;
            // A negative count gives no presets, and counts above kMaxPresets are cut to it. Every
            // preset gets the patrol's single dwellTime.
            const int presets = std::clamp<int>(patrol.presetCount, 0, SXaxpPatrol::kMaxPresets);
            for (int p = 0; p < presets; ++p)
                item.presets.append(SPatrolPresetItem{patrol.presets[p], patrol.dwellTime});
            settings.patrols.append(item);
        }
    }
    // A failed read emits empty settings with the failure code.
    emit GetPatrolSettingsFinished(Code(ok), GetTargetServerId(), deviceId, settings);
}

void CRecordingServerAgentXaxp::SendStartPatrol(qulonglong deviceId, const SPTZCommandHeader& header,
                                                uint patrolIndex)
{
    const bool ok = WithControl([&](IXaxpPtzControl& control) {
        return control.StartPatrol(ChannelOf(header), static_cast<int>(patrolIndex));
    });
    // The command's own result is emitted first. On success, FetchPatrolStatus then makes a second
    // round trip, addressed through deviceId rather than the header's camera id.
    emit StartPatrolFinished(Code(ok));
    if (ok)
        FetchPatrolStatus(deviceId);
}

void CRecordingServerAgentXaxp::SendStopPatrol(qulonglong deviceId, const SPTZCommandHeader& header)
{
    const bool ok = WithControl([&](IXaxpPtzControl& control) { return control.StopPatrol(ChannelOf(header)); });
    emit StopPatrolFinished(Code(ok));
    if (ok)
        FetchPatrolStatus(deviceId);
}

void CRecordingServerAgentXaxp::AddVideoLogQuery(SVideoLogQuery* query, int logKind)
{
    // A null query goes on to the base unchanged. Otherwise the zero login block overwrites the
    // query's loginBlock field.
    if (query != nullptr)
        std::memcpy(query->loginBlock, m_loginBlock, sizeof m_loginBlock);
    CRecordingServerAgent::AddVideoLogQuery(query, logKind);
}
