#pragma once
// The management agent of a server reached only through the streaming
// engine's Xaxp manager. It publishes the server as one management and one
// recording entry (ids made from the host address and port before the
// engine is asked) and a device tree for the recording entry; nothing else
// is asked of the server, and what the base does locally applies unchanged.
// Every read gets the manager, connects, queries and releases the connection
// before it returns; a missing manager or a failed query answers 1001 and
// publishes nothing. The agent prints nothing.
#include <vector>

#include "agent/servers/ManagementServerAgent.h"
#include "agent/servers/ServerListItem.h"

struct SXaxpServerInfo;
struct SXaxpDevice;
struct SXaxpChannel;
struct SXaxpStream;

class CManagementServerAgentXaxp : public CManagementServerAgent {
public:
    static constexpr int kResultFailed = 1001;
    // The query parameter set before the device queries: the whole tree.
    static constexpr int kDeviceTreeQuery = 29;
    static constexpr quint64 kDeviceIdOffset = 500;
    static constexpr quint64 kPtzIdOffset = 200000;

    explicit CManagementServerAgentXaxp(IDeviceManagerOperations* owner, const QString& cacheKeyFile = {});
    ~CManagementServerAgentXaxp() override;

    int GetServerKind() override { return ServerKindXaxp; }
    // False for 2; for 3, 4 and 5 whether device groups, web bookmarks and
    // launchers are loaded; true for every other kind.
    bool IsDataAvailable(int kind) override;
    // The basic status made locally (nothing is asked of the engine).
    void RefreshServerBasicStatus() override;
    // True for category 13 with right 200-204, 206, 208-210 and category 1
    // with right 101; the ids are ignored.
    bool CheckPrivilege(int category, int right, const std::vector<quint64>& ids) override;
    bool HasPrivilege(int category, int right) override { return CheckPrivilege(category, right, {}); }
    // The settings count as changed after every login and modification.
    bool IsSettingCacheChanged() override { return true; }

    // The reads (request codes 1 and 2). 1000 or 1001.
    int GetServerList();
    int GetDeviceTree(quint64 serverId, const std::vector<quint64>& ids);

    quint64 GetManagementServiceId() const { return m_managementServiceId; }
    quint64 GetRecordingServiceId() const { return m_recordingServiceId; }

    // The record builders.
    static void FillDeviceItem(SDeviceListItem& out, const SXaxpDevice& device, int order);
    static void FillChannelItem(SDeviceListItem& out, const SXaxpChannel& channel, int channelNumber,
                                const std::vector<SXaxpStream>& streams);
    void FillManagementServerItem(SServerListItem& out, const SXaxpServerInfo& info);
    void FillRecordingServerItem(SServerListItem& out, const SXaxpServerInfo& info);
    // The twelve PTZ capability bools from the engine's flags.
    static void FillPtzCapability(SDeviceListItem& out, quint64 flags);

protected:
    int DoRequestRemoteInfo(const SRemoteInfoRequest& request) override;
    int DoGetRemoteInfo(int code) override;

private:
    // The server's name with the session-key prefix (shared by both entries).
    std::string EntryName(const SXaxpServerInfo& info, const char* infix);
    void FillServerItem(SServerListItem& out, const SXaxpServerInfo& info);

    quint64 m_managementServiceId = 0;
    quint64 m_recordingServiceId = 0;
};
