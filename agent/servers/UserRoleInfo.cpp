/*
 * Implements the role record's setters, comparisons and access-bit lookups. Every lookup goes
 * through one bounds-checked character read, so a missing or too-short stream answers false and
 * never throws. GetDeviceBit searches the per-server entries first, then falls back to the
 * per-type default entries. HasServerBits only reports whether a server entry exists.
 */
#include "agent/servers/UserRoleInfo.h"

namespace {

// Leaves `bit` untouched and returns false for a negative or past-the-end position, so an empty
// stream answers false everywhere; e.g. bits "101" at position 3 gives false.
bool ReadBit(const std::string& bits, int position, char& bit)
{
    if (position < 0 || static_cast<size_t>(position) >= bits.size())
        return false;
    bit = bits[static_cast<size_t>(position)];
    return true;
}

} // namespace

bool SRoleServerBits::Equals(const SRoleServerBits& other) const
{
    return deviceList == other.deviceList && Type == other.Type && Id == other.Id && bits == other.bits;
}

void SUserRoleInfo::SetName(const std::string& value)
{
    // Skips the copy when the argument is this very member (e.g. passed back from GetName), so a
    // self-assignment does nothing.
    if (&value != &name)
        name = value;
}

void SUserRoleInfo::SetInfo(const std::string& value)
{
    if (&value != &info)
        info = value;
}

void SUserRoleInfo::SetGeneralItemAccessBitStream(const std::string& value)
{
    if (&value != &generalItemAccessBitStream)
        generalItemAccessBitStream = value;
}

void SUserRoleInfo::SetPriorities(int32_t ptz, int32_t talk, int32_t view, int32_t matrix)
{
    priorityPTZ = ptz;
    priorityTalk = talk;
    priorityView = view;
    priorityMatrix = matrix;
}

void SUserRoleInfo::AddTypeBits(const SRoleTypeBits& entry)
{
    // Copied before the vector may grow, which would move the argument.
    SRoleTypeBits copy = entry;
    typeBits.push_back(std::move(copy));
}

void SUserRoleInfo::AddServerBits(const SRoleServerBits& entry)
{
    SRoleServerBits copy = entry;
    serverBits.push_back(std::move(copy));
}

bool SUserRoleInfo::Equals(const SUserRoleInfo& other) const
{
    // Sizes are checked first so that the loops below can index `other` at the same positions
    // without running past its end.
    if (typeBits.size() != other.typeBits.size() || serverBits.size() != other.serverBits.size())
        return false;
    for (size_t i = 0; i < typeBits.size(); ++i) {
        // The defaulted operator== compares Type and bits.
        if (!(typeBits[i] == other.typeBits[i]))
            return false;
    }
    for (size_t i = 0; i < serverBits.size(); ++i) {
        if (!serverBits[i].Equals(other.serverBits[i]))
            return false;
    }
    return id == other.id && info == other.info && name == other.name && defaultDataType == other.defaultDataType &&
           isAutoConnectMatrixServer == other.isAutoConnectMatrixServer &&
           defaultViewProfileId == other.defaultViewProfileId && priorityPTZ == other.priorityPTZ &&
           priorityTalk == other.priorityTalk && priorityView == other.priorityView &&
           priorityMatrix == other.priorityMatrix && applyPlaybackTimeLimit == other.applyPlaybackTimeLimit &&
           playbackTimeLimit == other.playbackTimeLimit &&
           generalItemAccessBitStream == other.generalItemAccessBitStream;
}

bool SUserRoleInfo::GetGeneralBit(int position, char& bit) const
{
    return ReadBit(generalItemAccessBitStream, position, bit);
}

bool SUserRoleInfo::GetDeviceBit(char& bit, int position, unsigned short type, uint64_t serverId,
                                 uint64_t deviceId) const
{
    // ReadBit would reject a negative position as well; this check skips the searches.
    if (position < 0)
        return false;
    for (const SRoleServerBits& server : serverBits) {
        if (server.Id != serverId)
            continue;
        // The server's own stream is read only when deviceId equals serverId and the type matches.
        // A stream too short for the position does not end the search: e.g. entry {Type 2, Id 7,
        // bits "1"}, position 3 fails, later entries with Id 7 are tried, then a type-2 default
        // "0101" answers '1'.
        if (server.Type == type && deviceId == serverId) {
            if (ReadBit(server.bits, position, bit))
                return true;
            continue;
        }
        // Also reached when deviceId equals serverId but the type differs; the device list is then
        // searched for that id.
        for (const SRoleDeviceBits& device : server.deviceList) {
            if (device.Id == deviceId && ReadBit(device.bits, position, bit))
                return true;
        }
    }
    // The fallback: the first default entry of the type whose stream reaches the position.
    for (const SRoleTypeBits& entry : typeBits) {
        if (entry.Type == type && ReadBit(entry.bits, position, bit))
            return true;
    }
    return false;
}

bool SUserRoleInfo::HasServerBits(uint64_t serverId) const
{
    // Presence alone counts, even for an entry with empty bits.
    for (const SRoleServerBits& server : serverBits) {
        if (server.Id == serverId)
            return true;
    }
    return false;
}
