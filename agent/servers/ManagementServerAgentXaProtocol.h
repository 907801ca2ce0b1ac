#pragma once
// The management agent of the REST management servers (server kind 3). It
// reads the server list from "/api/services" and the device tree from
// "/api/services/all/devices" and the stream profiles of each component;
// nothing else is asked of the server: views, layouts, e-maps, users and
// events stay with the base's local handling.
//
// The server list always holds two entries: this management server and the
// one recording server behind it, their ids as the services reply names them
// or, when it names none, made from the host address and port. Only the
// recording server has devices.
#include <cstdint>
#include <string>
#include <vector>

#include "agent/core/RestCommandClient.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/servers/ServerListItem.h"

class CManagementServerAgentXaProtocol : public CManagementServerAgent {
public:
    // Device ids of the server list are offset by this much.
    static constexpr uint64_t kDeviceIdOffset = 500;
    static constexpr int kDefaultRtspPort = 554;
    static constexpr int kResultReadFailed = 1002;

    explicit CManagementServerAgentXaProtocol(IDeviceManagerOperations* owner, const QString& cacheKeyFile = {});
    // Stops the request thread, then gives the command holder back.
    ~CManagementServerAgentXaProtocol() override;

    // CServerAgent: the basic status is built locally.
    void RefreshServerBasicStatus() override;

    // IManagementServerAgent.
    bool IsDataAvailable(int kind) override;
    int GetServerKind() override { return ServerKindRest; }

    // CManagementServerAgent: fixed rights, independent of any role.
    bool CheckPrivilege(int category, int right, const std::vector<quint64>& ids) override;
    bool HasPrivilege(int category, int right) override;
    bool IsSettingCacheChanged() override { return true; }

    // The server list (1000, or 1002 when the services could not be read).
    int GetServerId();
    // The device tree of `serverId` (1000 at once unless it is the recording
    // service; 1002 when the devices could not be read). The ids are unused.
    int GetDeviceList(uint64_t serverId, const std::vector<quint64>& ids);
    // The RTSP port the last stream-profile reply named (554 until then).
    int GetRtspPort() const { return m_rtspPort; }

    // Fills a camera channel from a component and its stream setting; the
    // profiles "Record1" and "Record2" are left out, the others numbered in
    // order from 0.
    static void FillChannelItem(SDeviceListItem& item, const SRestComponent& component,
                                const SRestStreamSetting& setting, int channel);
    // The channel number an RTSP path "LV/chN/..." names; `fallback` for
    // any other text.
    static int ChannelFromRtspUrl(const std::string& url, int fallback);

    uint64_t GetManagementServiceId() const { return m_managementServiceId; }
    uint64_t GetRecordingServiceId() const { return m_recordingServiceId; }

protected:
    // Code 1 reads the server list, code 2 the device tree of the request's
    // id; other codes do nothing.
    int DoRequestRemoteInfo(const SRemoteInfoRequest& request) override;
    // Code 24 clears the management-volume flag; 32, 33 and 34 mark device
    // groups, web bookmarks and APP launchers as loaded. Nothing is read.
    int DoGetRemoteInfo(int code) override;

private:
    int m_rtspPort = kDefaultRtspPort;
    uint64_t m_managementServiceId = 0;
    uint64_t m_recordingServiceId = 0;
    CRestCommandClient m_restClient;
};
