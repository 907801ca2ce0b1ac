#pragma once
// The management-server agent of the older 1.x installations. It speaks no
// SOAP: its reads and its writes of views, e-maps and panoramas are calls of
// the protocol object of the library "Vorun1XRPCProtocol", which the agent
// loads and owns; the library's records (Vorun1XRecords.h) are turned into
// the common records and wrappers here (ManagementServerAgentOneXRecords.cpp)
// and back. Everything else is the base's: device groups, web bookmarks and
// launchers live in the setting cache only, and the password, user and group
// changes answer (false, 1057).
//
// The device tree serves the server list (code 1), the device lists (2) and
// the camera associations (5): a read within 15 s of the last successful one
// reuses its lists. Reading it fills the two id maps between the system's
// server ids and the servers' 1.x ids; they only grow.
//
// Results: 0 from the library is 1000, every other result is printed
// ("RPC Failed, retCode:<result>") and handed on through
// MapOneXRpcResultCode. Without the library or its object every read answers
// 1001 and every write reports (false, 1001).
//
// Locks: the protocol lock is held around every use of the protocol object
// (the set-up of SetAccount and SetConnection included) and of the reply
// records it returns; the reads run on the request thread, the basic status
// and the writes too, but SetAccount and SetConnection come from the
// session's thread. It is never held while a signal is emitted or the device
// manager is called.
#include <QDateTime>
#include <QSet>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "agent/api/DeviceStatusNode.h"
#include "agent/servers/DeviceManagerRecords.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/servers/ServerListItem.h"

class COneXProtocolLibrary;
class IVorun1XRPCProtocol;
class VORUN_Entity;
class VORUN_DeviceTree;
class VORUN_ViewFolder;
class VORUN_View;
class VORUN_Panorama;
class VORUN_EMapIndicator;
class VORUN_Indicator;
class CLayoutWrapper;

class CManagementServerAgentOneX : public CManagementServerAgent {
public:
    static constexpr int kCallTimeoutSeconds = 15;
    static constexpr int kTreeTimeoutSeconds = 45;
    // How long a device tree read serves later reads.
    static constexpr qint64 kTreeReuseMilliseconds = 15000;
    // The library's code for a call it could not make (mapped to 1001).
    static constexpr int kNoProtocolObject = 10001;
    // Entries read from one reply list at most, and tree levels.
    static constexpr std::uint32_t kMaxReplyEntries = 4096;
    static constexpr int kMaxTreeDepth = 16;
    // The role text of the recording server that also is the management
    // server.
    static constexpr const char* kMasterManagementRole = "#####MasterManagementServer#####";
    // 1.x server kinds of the server key map.
    static constexpr int kKindManagement = 4;
    static constexpr int kKindRecording = 1;

    // `libraryName` is for tests: another library in place of the 1.x one.
    explicit CManagementServerAgentOneX(IDeviceManagerOperations* owner,
                                        const char* libraryName = "Vorun1XRPCProtocol",
                                        const QString& cacheKeyFile = {});
    ~CManagementServerAgentOneX() override;

    bool HasProtocolObject() const;

    int GetServerKind() override { return ServerKindOneX; }
    // Kind 3 false; 4 and 5 whether web bookmarks and launchers were loaded;
    // every other kind true.
    bool IsDataAvailable(int kind) override;
    QSet<int> GetEventCategoryMap() override { return {0, 2, 4}; }
    bool IsSettingCacheChanged() override { return true; }
    void LoadCachedData() override {}
    // False while no role is loaded. A right that no entry of its category
    // lists, or whose bit lies past the role's general bit stream, is
    // granted; the server and device ids play no part.
    bool CheckPrivilege(int category, int right, const std::vector<quint64>& ids) override;
    bool HasPrivilege(int category, int right) override;
    using CManagementServerAgent::HasDeviceEventKind;
    bool HasDeviceEventKind(int kind, quint64 serverId, quint64 deviceId);
    // The device ids of the server agents whose host or port differ from
    // this agent's.
    bool GetOnlineServerStatus(std::list<quint64>& out) override;
    void SetAccount(const std::string& userName, const std::string& password) override;
    void SetConnection(const std::string& hostAddress, int32_t port, uint64_t originalServerId,
                       uint64_t targetServerId) override;
    void RefreshServerBasicStatus() override;

    bool DoSaveEMaps(const QList<CEMapWrapper*>& eMaps) override;
    bool DoSavePanoramas(const QList<CPanoramaWrapper*>& panoramas) override;
    bool DoSavePrivateViews(CViewFolderWrapper* views) override;
    bool DoSaveSharedViews(CViewFolderWrapper* views) override;

    // 1.x servers know no text form of layouts and carousels.
    void LayoutToServerText(ILayoutWrapper* layout, int itemIndex, std::string& text) override;
    ILayoutWrapper* LayoutFromServerText(const std::string& text) override;
    void CarouselToServerText(IViewCarouselInfo* carousel, std::string& text) override;
    IViewCarouselInfo* CarouselFromServerText(const std::string& text) override;

    // The reads by step code; each returns the agent result code.
    int ReadDeviceTree();
    int GetServerList(const std::vector<quint64>& serverIds);
    int GetDeviceList(quint64 serverId, const std::vector<quint64>& deviceIds);
    int ReadCameraAssociations();
    int ReadUserPrivilege();
    int ReadViews(int kind); // 1 private, 0 shared
    int ReadLayoutList();
    int ReadEMapTreeList();
    int ReadPanoramaList();
    int ReadEventCouples();
    int GetEventActionItemList(quint64 serverId, const std::vector<quint64>& deviceIds);
    int ReadEventActionItemsOfAllServers();
    int ReadSupportedEvents();

    // The clock of the tree reuse (tests set their own).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The system event type of a 1.x event type, and the action type of a
    // 1.x action type (0 for the ones without).
    int MapEventType(int oneXType);
    int MapActionType(int oneXType);
    // The id maps: 0 when the other side is not known.
    std::int32_t OneXServerIdOf(quint64 serverId) const;
    quint64 ServerIdOf(std::int32_t oneXServerId, int kind) const;
    // What the last tree read gave.
    std::vector<SServerListItem> TreeServers() const;
    std::vector<std::pair<SDeviceListItem, SDeviceStatusNode>> TreeDevices(std::int32_t oneXServerId) const;
    std::vector<SCameraAssociationGroup> TreeAssociations() const;

protected:
    int DoRequestRemoteInfo(const SRemoteInfoRequest& request) override;
    int DoGetRemoteInfo(int code) override;

private:
    using LibraryCall = std::function<void(IVorun1XRPCProtocol& protocol, int* result)>;
    // Under the protocol lock: `call` with the result set to 0; the failure
    // text on a non-zero result. The library's result, or kNoProtocolObject
    // (no text) without a protocol object.
    int CallLibrary(const LibraryCall& call);
    // A write: the finished code and whether the call returned true; the
    // text of the mapped code when it returned false.
    std::pair<bool, int> CallWrite(const std::function<bool(IVorun1XRPCProtocol&, int*)>& call);
    bool SaveViews(int kind, CViewFolderWrapper* views);

    // Tree conversion (ManagementServerAgentOneXRecords.cpp), under the
    // protocol lock and the list lock.
    void RebuildFromTree(const VORUN_DeviceTree& tree);
    void AddServerIds(const SServerListItem& server, std::int32_t oneXServerId, int kind);
    // Wrapper conversion.
    std::unique_ptr<CViewFolderWrapper> FolderFromOneX(const VORUN_ViewFolder& folder, int depth) const;
    std::unique_ptr<CLayoutWrapper> LayoutFromOneX(const VORUN_View& view) const;
    void FolderToOneX(const IViewFolderWrapper& folder, VORUN_ViewFolder& out, int depth) const;
    void LayoutToOneX(const ILayoutWrapper& layout, VORUN_View& out) const;
    std::unique_ptr<CPanoramaWrapper> PanoramaFromOneX(const VORUN_Panorama& panorama, int position) const;
    VORUN_Panorama* PanoramaToOneX(const CPanoramaWrapper& panorama) const;
    SEMapIndicatorItem IndicatorFromOneX(const VORUN_Indicator& indicator, int depth) const;
    VORUN_EMapIndicator* EMapToOneX(const SEMapIndicatorItem& item, int depth) const;
    VORUN_Indicator* IndicatorToOneX(const SEMapIndicatorItem& item, int depth) const;

    std::mutex m_protocolLock;
    std::unique_ptr<COneXProtocolLibrary> m_library;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };

    // The tree's lists and the id maps.
    mutable std::mutex m_listLock;
    std::map<quint64, std::int32_t> m_oneXServerIds;
    std::map<std::pair<std::int32_t, int>, quint64> m_serverKeys;
    QDateTime m_treeReadTime;
    std::vector<SServerListItem> m_servers;
    std::map<std::int32_t, std::vector<std::pair<SDeviceListItem, SDeviceStatusNode>>> m_devices;
    std::vector<SCameraAssociationGroup> m_associations;

    std::map<std::int32_t, std::int32_t> m_eventTypes;
    std::map<std::int32_t, std::int32_t> m_actionTypes;
};
