#pragma once
// The role of the logged-in user as the management agent keeps it: who the
// role is, its priorities and playback limit, and the access bit streams every
// privilege check is answered from ('0' and '1' characters, one per right).
// A plain record: copies are deep.
#include <cstdint>
#include <string>
#include <vector>

struct SRoleTypeBits {
    uint16_t Type = 0; // device type
    std::string bits;

    bool operator==(const SRoleTypeBits&) const = default;
};

struct SRoleDeviceBits {
    uint64_t Id = 0; // device id
    std::string bits;

    bool operator==(const SRoleDeviceBits&) const = default;
};

struct SRoleServerBits {
    uint16_t Type = 0;
    uint64_t Id = 0; // server id
    std::string bits;
    std::vector<SRoleDeviceBits> deviceList;

    bool Equals(const SRoleServerBits& other) const;
};

class SUserRoleInfo {
public:
    void SetId(uint64_t value) { id = value; }
    void SetName(const std::string& value);
    void SetInfo(const std::string& value);
    void SetDefaultDataType(uint8_t value) { defaultDataType = value; }
    void SetAutoConnectMatrixServer(bool value) { isAutoConnectMatrixServer = value; }
    void SetDefaultViewProfileId(uint64_t value) { defaultViewProfileId = value; }
    void SetPriorities(int32_t ptz, int32_t talk, int32_t view, int32_t matrix);
    void SetApplyPlaybackTimeLimit(bool value) { applyPlaybackTimeLimit = value; }
    void SetPlaybackTimeLimit(uint64_t value) { playbackTimeLimit = value; }
    void SetGeneralItemAccessBitStream(const std::string& value);
    // Append a copy; the argument may be an element of the same list.
    void AddTypeBits(const SRoleTypeBits& entry);
    void AddServerBits(const SRoleServerBits& entry);

    uint64_t GetId() const { return id; }
    const std::string& GetName() const { return name; }
    const std::string& GetInfo() const { return info; }
    uint8_t GetDefaultDataType() const { return defaultDataType; }
    bool IsAutoConnectMatrixServer() const { return isAutoConnectMatrixServer; }
    uint64_t GetDefaultViewProfileId() const { return defaultViewProfileId; }
    int32_t GetPriorityPTZ() const { return priorityPTZ; }
    int32_t GetPriorityTalk() const { return priorityTalk; }
    int32_t GetPriorityView() const { return priorityView; }
    int32_t GetPriorityMatrix() const { return priorityMatrix; }
    bool GetApplyPlaybackTimeLimit() const { return applyPlaybackTimeLimit; }
    uint64_t GetPlaybackTimeLimit() const { return playbackTimeLimit; }
    const std::string& GetGeneralItemAccessBitStream() const { return generalItemAccessBitStream; }
    const std::vector<SRoleTypeBits>& GetTypeBits() const { return typeBits; }
    const std::vector<SRoleServerBits>& GetServerBits() const { return serverBits; }

    // Entry counts and entries first, then the scalar fields; entries are
    // compared by position, so the same entries in another order differ.
    bool Equals(const SUserRoleInfo& other) const;
    // The general right at `position`; false when there is no such character.
    bool GetGeneralBit(int position, char& bit) const;
    // The right at `position` of a device (or, with deviceId == serverId and
    // the server entry's type, of the server itself): the first server entry
    // with that id whose bits reach the position answers, else the first
    // default entry of the type that reaches it; false when none does.
    bool GetDeviceBit(char& bit, int position, unsigned short type, uint64_t serverId, uint64_t deviceId) const;
    bool HasServerBits(uint64_t serverId) const;

private:
    uint64_t id = 0;
    std::string name;
    std::string info;
    uint8_t defaultDataType = 0;
    bool isAutoConnectMatrixServer = false;
    uint64_t defaultViewProfileId = 0;
    int32_t priorityPTZ = 0;
    int32_t priorityTalk = 0;
    int32_t priorityView = 0;
    int32_t priorityMatrix = 0;
    bool applyPlaybackTimeLimit = false;
    uint64_t playbackTimeLimit = 0;
    std::string generalItemAccessBitStream;
    std::vector<SRoleTypeBits> typeBits;     // default device bits
    std::vector<SRoleServerBits> serverBits; // server bits
};
