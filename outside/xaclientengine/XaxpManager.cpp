/*
 * Answers Xaxp control and query calls from canned data. CreateServer looks up the canned answers
 * for the host and port once and builds a server whose control and query objects each hold their
 * own copy. Each operation answers true only when canned data was found and the operation's name
 * is not in its failing list. Each operation writes its journal line before it checks its answer,
 * so failed calls are recorded too. The one exception is GetPatrolInfo with a null record, which
 * returns false without a journal line. Data-returning calls then copy the canned values into the
 * caller's structures.
 */
#include "outside/xaclientengine/XaxpManager.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "outside/standin/StandInJournal.h"

namespace xaengine {

namespace {

// One journal line: the operation, the channel and the arguments as one
// record of 32-bit values.
void Journal(const char* operation, int channel, std::initializer_list<int32_t> arguments,
             const std::string* text = nullptr)
{
    // The initializer list is copied into a vector to get contiguous storage; three arguments make
    // a 12-byte record, and an empty list makes a zero-byte record.
    const std::vector<int32_t> values(arguments);
    xastandin::CJournalEntry entry(std::string("XaxpPtzControl::") + operation, channel);
    entry.Record(values.data(), values.size() * sizeof(int32_t));
    // The text goes into a second record as its raw bytes, with no terminator.
    if (text != nullptr)
        entry.Record(text->data(), text->size());
    entry.Write();
}

} // namespace

IXaxpServer* XaxpManager::CreateServer(const std::string& hostAddress, int port, const std::string& userName,
                                       const std::string& /*password*/)
{
    // The journal key is "host:port", for example "cam:8000". Only the user name is recorded as
    // data, and the password parameter is never read.
    xastandin::CJournalEntry(std::string("XaxpManager::CreateServer"), hostAddress + ":" + std::to_string(port))
        .Record(userName.data(), userName.size())
        .Write();
    CannedXaxp canned;
    std::string error;
    const bool found = FindCannedXaxp(hostAddress, port, canned, error);
    // A server is returned even without canned answers; its objects then fail every answered
    // operation and report login state 2. The caller receives the new object, and the manager
    // keeps no pointer to it.
    if (!found)
        qWarning("xaclientengine: Xaxp server without answers: %s", error.c_str());
    return new XaxpServer(canned, found);
}

bool XaxpPtzControl::Answer(const char* name) const
{
    return m_found && std::find(m_canned.failing.begin(), m_canned.failing.end(), name) == m_canned.failing.end();
}

bool XaxpPtzControl::Move(int channel, int home, int move, int pan, int tilt, int zoom, int focus)
{
    Journal("Move", channel, {home, move, pan, tilt, zoom, focus});
    return Answer("Move");
}

bool XaxpPtzControl::GetPresets(int channel, SXaxpPresetList& result)
{
    Journal("GetPresets", channel, {});
    if (!Answer("GetPresets"))
        return false;
    // Entries are replaced only on success; a failing call leaves the caller's list as it was.
    result.entries.clear();
    for (const auto& [number, name] : m_canned.presets)
        result.entries.push_back({number, name});
    result.setPresetByIndex = m_canned.setPresetByIndex;
    return true;
}

bool XaxpPtzControl::GotoPreset(int channel, int presetNo)
{
    Journal("GotoPreset", channel, {presetNo});
    return Answer("GotoPreset");
}

bool XaxpPtzControl::SetPreset(int channel, int presetNo, const std::string& name)
{
    Journal("SetPreset", channel, {presetNo}, &name);
    return Answer("SetPreset");
}

bool XaxpPtzControl::ClearPreset(int channel, int presetNo)
{
    Journal("ClearPreset", channel, {presetNo});
    return Answer("ClearPreset");
}

bool XaxpPtzControl::Joystick(int channel, int x, int y, int z)
{
    Journal("Joystick", channel, {x, y, z});
    return Answer("Joystick");
}

bool XaxpPtzControl::AutoFocus(int channel)
{
    Journal("AutoFocus", channel, {});
    return Answer("AutoFocus");
}

bool XaxpPtzControl::GetPatrolInfo(int channel, SXaxpPatrolInfo* record)
{
    if (record == nullptr)
        return false;
    // The record is journalled as the caller passed it in, before any field is filled.
    xastandin::CJournalEntry(std::string("XaxpPtzControl::GetPatrolInfo"), channel).Record(*record).Write();
    if (!Answer("GetPatrolInfo"))
        return false;
    record->doingPatrol = m_canned.doingPatrol ? 1 : 0;
    record->appliedPatrolIndex = m_canned.appliedPatrol;
    record->patrolCount = m_canned.patrolCount;
    // At most kMaxPatrols patrols, and at most kMaxPresets presets per patrol, are copied.
    // patrolCount and presetCount come straight from the canned values, whatever number was
    // actually copied.
    for (size_t i = 0; i < m_canned.patrols.size() && i < SXaxpPatrolInfo::kMaxPatrols; ++i) {
        const CannedXaxpPatrol& canned = m_canned.patrols[i];
        SXaxpPatrol& patrol = record->patrols[i];
        std::copy_n(canned.presets.begin(), std::min<size_t>(canned.presets.size(), SXaxpPatrol::kMaxPresets),
                    patrol.presets);
        patrol.presetCount = canned.count;
        patrol.dwellTime = canned.dwell;
        // The name buffer is zeroed first, so a name shorter than kNameLength leaves zeros after
        // it.
        std::memset(patrol.name, 0, sizeof patrol.name);
        std::copy_n(canned.name.begin(), std::min<size_t>(canned.name.size(), SXaxpPatrol::kNameLength),
                    patrol.name);
    }
    return true;
}

bool XaxpPtzControl::StartPatrol(int channel, int patrolIndex)
{
    Journal("StartPatrol", channel, {patrolIndex});
    return Answer("StartPatrol");
}

bool XaxpPtzControl::StopPatrol(int channel)
{
    Journal("StopPatrol", channel, {});
    return Answer("StopPatrol");
}

bool XaxpQuery::Answer(const char* name) const
{
    return m_found && std::find(m_canned.failing.begin(), m_canned.failing.end(), name) == m_canned.failing.end();
}

namespace {

void JournalQuery(const char* operation, std::initializer_list<int32_t> arguments)
{
    const std::vector<int32_t> values(arguments);
    xastandin::CJournalEntry entry(std::string("XaxpQuery::") + operation, 0);
    entry.Record(values.data(), values.size() * sizeof(int32_t));
    entry.Write();
}

} // namespace

bool XaxpQuery::GetServerInfo(SXaxpServerInfo* info)
{
    JournalQuery("GetServerInfo", {});
    // The call is journalled even when info is null; a null info answers false.
    if (!Answer("GetServerInfo") || info == nullptr)
        return false;
    *info = m_canned.serverInfo;
    return true;
}

void XaxpQuery::SetQueryParameter(int value)
{
    // The value is only journalled; it changes no later answer.
    JournalQuery("SetQueryParameter", {value});
}

bool XaxpQuery::GetStreams(const SXaxpChannel& channel, std::vector<SXaxpStream>& streams)
{
    JournalQuery("GetStreams", {static_cast<int32_t>(channel.id)});
    // The list is cleared before the answer check, so a failing call leaves it empty.
    streams.clear();
    if (!Answer("GetStreams"))
        return false;
    // The first channel with a matching id, in any group or device, supplies the streams; an
    // unknown channel still answers true with an empty list.
    for (const auto& group : m_canned.deviceGroups)
        for (const auto& device : group)
            for (const auto& canned : device.channels)
                if (canned.id == channel.id) {
                    for (const auto& stream : canned.streams)
                        streams.push_back(
                            {stream.type, stream.bitrate, stream.resolution, stream.description, stream.quality});
                    return true;
                }
    return true;
}

bool XaxpQuery::GetDeviceGroups(std::vector<SXaxpDeviceGroup>& groups)
{
    JournalQuery("GetDeviceGroups", {});
    groups.clear();
    if (!Answer("GetDeviceGroups"))
        return false;
    for (const auto& canned : m_canned.deviceGroups) {
        SXaxpDeviceGroup group;
        for (const auto& device : canned) {
            // Each device carries its id, name, ptz flag and its channels' ids and names; streams
            // are left to GetStreams.
            SXaxpDevice record{device.id, device.name, {}, device.ptz};
            for (const auto& channel : device.channels)
                record.channels.push_back({channel.id, channel.name});
            group.devices.push_back(std::move(record));
        }
        groups.push_back(std::move(group));
    }
    return true;
}

bool XaxpQuery::GetChannelNumberGroups(std::vector<SXaxpChannelNumberGroup>& groups)
{
    JournalQuery("GetChannelNumberGroups", {});
    groups.clear();
    if (!Answer("GetChannelNumberGroups"))
        return false;
    for (const auto& records : m_canned.channelNumberGroups)
        groups.push_back({records});
    return true;
}

bool XaxpQuery::GetPtzCapability(uint32_t motorId, uint64_t* flags)
{
    JournalQuery("GetPtzCapability", {static_cast<int32_t>(motorId)});
    if (!Answer("GetPtzCapability") || flags == nullptr)
        return false;
    // The first entry for the motor wins; an unknown motor answers false and leaves *flags
    // untouched.
    for (const auto& [motor, value] : m_canned.ptzCapabilities)
        if (motor == motorId) {
            *flags = value;
            return true;
        }
    return false;
}

} // namespace xaengine
