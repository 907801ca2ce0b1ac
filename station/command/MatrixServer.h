#pragma once
// CMatrixServer, the station's XAMX/1.0 command server.
//
// A TCP service (one CMatrixResponder per connection) that owns what the
// commands act on: the 128 cells (one camera stream each; the cell index is
// the live-view channel), the 128 server slots (one logged-in recording server
// each, shared by its cells), the one user session of the management client,
// the command queue thread, the stream connector, the view list and the
// failover redirections, and the server clients retired from their slots
// that are deleted late (a connect worker may still be using one).
//
// Neighbours are reached through interfaces set before Start: the live view
// (its first screen's view manager holds the panes), the agent facade cache,
// the analytics data manager, the configuration and the factory of server
// clients. Without a live view every cell operation that needs panes ends
// with 500 and changes nothing.
//
// Locks, each guarding only its own members, all re-entrant:
//   session lock    session number, last activity
//   view-list lock  view list, current view and page   } either order, only
//   view lock       every change of the panes          } on the queue thread
//   cell lock       the 128 cells                      (after the view lock)
//   slot lock       the 128 slots                      (after the cell lock)
//   failover lock   the failover map                   (after the cell lock,
//                                                       never with the slot lock)
//   retire lock     retired clients                    (alone)
// The view manager's and the facade cache's locks are taken inside these.
// No lock is held while a server client talks to its server, except the view
// lock, which a SHOW holds while it connects.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Ticks.h"
#include "station/command/IMatrixExecutor.h"
#include "station/command/MatrixCameraInfo.h"
#include "station/command/MatrixCommand.h"
#include "station/command/MatrixQueueHandler.h"
#include "station/command/MatrixRequest.h"
#include "station/command/MatrixServerSlot.h"
#include "station/command/MatrixView.h"
#include "station/command/TCPService.h"
#include "station/command/ViewChannelInfo.h"
#include "station/command/XASPConnector.h"

class CMatrixConfig;
class ILiveView;
class IViewMgr;
class IXaAgentFacadeCache;
class IMatrixIVSDataManager;
class IServerClientFactory;
class IXASPClient;

// One failover redirection (STARTFAILOVER), by server name.
struct FailoverRedirection {
    std::string originalAddress;
    std::string failoverAddress;
    int port = 0;
    int active = 0;
};

class CMatrixServer : public CTCPService, public IMatrixExecutor, public IXASPConnectorTarget {
public:
    static constexpr int kCellCount = 128;
    static constexpr int kSlotCount = 128;
    static constexpr int kDefaultPort = 5210;
    static constexpr uint32_t kSessionTimeoutMs = 60000;
    static constexpr uint32_t kSlowRequestMs = 1000;
    static constexpr uint32_t kStopWaitMs = 30000;
    static constexpr uint32_t kRetireDelayMs = 10000;
    static constexpr uint32_t kLoginRetryMs = 30000;
    static constexpr int kLoginConnectTimeoutMs = 500;

    CMatrixServer();
    ~CMatrixServer() override;
    CMatrixServer(const CMatrixServer&) = delete;
    CMatrixServer& operator=(const CMatrixServer&) = delete;

    // --- neighbours and settings (before Start) ------------------------------
    void SetLiveView(ILiveView* liveView) { m_liveView = liveView; }
    void SetFacadeCache(IXaAgentFacadeCache* cache) { m_facadeCache = cache; }
    void SetIvsDataManager(IMatrixIVSDataManager* manager) { m_ivsManager = manager; }
    void SetConfig(CMatrixConfig* config) { m_config = config; }
    // Makes the client of a newly taken server slot: the application sets
    // CXASPClientFactory; without one, slots get no client and their cells
    // stay flagged for reconnection.
    void SetClientFactory(IServerClientFactory* factory) { m_clientFactory = factory; }
    // The clock of the session time-out, the slow-request line, retirement and
    // login retries.
    void SetTickSource(platform::TickSource ticks);
    uint32_t Now() const { return m_ticks(); }
    void SetSessionTimeout(uint32_t milliseconds) { m_sessionTimeoutMs = milliseconds; }
    void SetSlowRequestThreshold(uint32_t milliseconds) { m_slowRequestMs = milliseconds; }
    uint32_t SlowRequestThreshold() const { return m_slowRequestMs; }
    // How long Stop waits for the client's last PING.
    void SetStopWait(uint32_t milliseconds) { m_stopWaitMs = milliseconds; }

    // --- life cycle ----------------------------------------------------------
    // Listens on Port(), (re)starts the queue and the connector, clears the
    // session, lets the facade cache log in, starts accepting. 0 when the port
    // cannot be had (nothing is started then).
    int Start();
    // Waits (at most the stop wait) for a logged-in client's next PING, which
    // is answered 412, clears the session and stops the TCP service. Cells,
    // slots and the queue stay.
    void Stop();
    // Before the program ends: stop, end the queue and the connector, clear
    // every cell and slot and delete the retired clients.
    void Shutdown();
    // Allow-all, or only the listed dotted IPv4 addresses.
    void SetAllowList(bool allowAll, const std::vector<std::string>& addresses);

    // --- session -------------------------------------------------------------
    std::string GetSessionNumber() const;
    // LOGIN: 200 with the new session number, 407 while one is set, 410 for
    // another client version.
    int Login(const std::string& clientVersion, std::string& sessionNumber);
    // LOGOUT: 200 when the number matches (the session ends), else 408.
    int Logout(const std::string& sessionNumber);
    // PING: refreshes the activity time; 412 while the server stops.
    int Ping();
    // The main window after a resume from suspend: no session, then Reset.
    void ClearSession();
    // RESET and the session time-out: the queue resets the wall, the view
    // list is emptied at once. Always 200.
    int RequestReset();

    // --- enqueue operations (responder threads) -------------------------------
    void EnqueueShowHide(const PaneCameraInfo& request, bool show);
    void EnqueueSwitch(int gridIndex1, int gridIndex2);
    void EnqueueDisableAlarm(const PaneCameraInfo& request);
    void EnqueueFocus(const PaneCameraInfo& request);
    void EnqueueChangeProfile(const PaneCameraInfo& request);
    void EnqueueFailover(const FailoverRequest& request);
    void EnqueueChangeGrid(int gridType);
    // The main window's 5000 ms scan, for a flagged cell.
    void EnqueueReconnect(int cell);

    // --- cells and slots (any thread) -----------------------------------------
    // Copy of the cell's camera, the failover redirection applied to its URL.
    bool GetCellCamera(int cell, MatrixCameraInfo& camera);
    // Copy of the cell that holds the camera of that slot.
    bool FindCellByDevice(int slot, const DeviceUniqueId& deviceId, MatrixCameraInfo& camera);
    bool GetCellLogin(int slot, std::string& userName, std::string& password);
    int GetCellLoginHandle(int cell);
    void SetCellReconnectFlag(int cell, int value);
    int IsSlotLoggedIn(int slot);
    // Snapshot of a slot's state for status views and tests (no client).
    struct SlotState {
        int cellCount = 0;
        std::string serverKey;
        std::string serverName;
        std::string serverType;
        int port = 0;
        int loggedIn = 0;
        int loginHandle = 0;
        bool hasClient = false;
    };
    SlotState GetSlotState(int slot);
    int UsedCellCount();
    size_t RetiredClientCount();
    CMatrixQueueHandler* QueueHandler() { return m_queue.get(); }
    CXASPConnector& Connector() { return m_connector; }

    // Logs the slot in (at most one try per 30 s); -1 for a bad slot.
    int ConnectCellServer(int slot);
    // The connect road: 1 when the connect was queued, 0 when not (the cell is
    // flagged for the reconnect scan when its server cannot be logged in).
    int ReconnectCell(int cell, int force) override;
    void DisconnectCellChannel(int cell) override;

    // --- executors (queue thread) ---------------------------------------------
    int ShowCamera(const PaneCameraInfo& camera, int recordInView, int viewKey) override;
    int HideCamera(const PaneCameraInfo& camera, int gridType, int gridIndex) override;
    int ClearPane(int gridType, int gridIndex) override;
    int SwitchPanes(int gridIndex1, int gridIndex2) override;
    int EnableAlarm(const PaneCameraInfo& camera, const std::string& alarmText) override;
    int DisableAlarm(int gridType, int gridIndex, const PaneCameraInfo& camera) override;
    int ReconnectFlaggedCell(int cell) override;
    int ShowViewPaused(int viewIndex, int page) override;
    int TourStep(int viewIndex, int position, int tourIndex) override;
    int FocusPane(int gridType, int gridIndex) override;
    int StoreView(int viewIndex, int layoutType, const ViewPaneMap& panes) override;
    int ChangeViewProfile(const PaneCameraInfo& camera, int viewIndex, int gridIndex) override;
    int StartFailover(const std::string& serverName, int start, const std::string& originalAddress,
                      const std::string& failoverAddress, int port) override;
    int StoreViewFisheye(int gridIndex, const PaneFisheyeBlock& fisheye, int tourIndex) override;
    int ApplyFisheye(int gridType, int gridIndex, const PaneFisheyeBlock& fisheye) override;
    int DigitalPtz(int gridType, int gridIndex, const DigitalPtzRequest& request, float speed) override;
    int SetPaneAnalyticsFlags(int gridType, int gridIndex, int drawZone, int drawLine, int drawCounter,
                              uint32_t displayFlags) override;
    void ReapplyViewFisheye() override;
    int Reset() override;
    void SetCurrentViewLayout(int layoutType) override;

    // --- views (tests and the screen window) ----------------------------------
    MatrixView GetCurrentView();
    int ViewCount();

protected:
    std::unique_ptr<CTCPResponder> CreateResponder() override;
    void OnIdle() override;

private:
    IViewMgr* ViewMgr() const;
    void StopQueue();
    void StopConnector();
    void ResetViewList();
    bool IsRunningEventSet() const { return m_running.IsSet(); }
    friend class CMatrixResponder;

    // cells (MatrixServerCells.cpp)
    int FindServerSlot(const std::string& url);
    int FindCell(int slot, const DeviceUniqueId& deviceId, bool count, int gridType, int gridIndex);
    int AllocateCell();
    void SetCellCamera(int cell, const PaneCameraInfo& camera);
    void SetCellAlarm(int cell, int value, const std::string& text, int gridType, int gridIndex);
    // Lowers the pane count (or, forced, frees at once); true in *freedSlot
    // when the cell's slot lost its last cell.
    void ReleaseCell(int cell, bool force, bool* freedSlot = nullptr);
    int AcquireServerSlot(const PaneCameraInfo& camera);
    // What clearing a slot leaves to do once the slot lock is left: log the
    // old client out (a network call) and retire it.
    struct SlotRelease {
        IXASPClient* client = nullptr;
        std::string serverKey;
        uint32_t loginHandle = 0;
        bool logout = false;
    };
    // The caller holds the slot lock.
    SlotRelease ClearServerSlot(MatrixServerSlot& slot);
    void FinishSlotRelease(SlotRelease& release);
    void ClearAllSlots();
    void RetireClient(IXASPClient* client);
    void ReapRetiredClients();
    void DeleteRetiredClients();
    void ReconnectCellVia(int cell, int force);
    void ConnectNewCell(int cell, bool viaConnector);
    bool IsAgentSlot(int slot);
    ViewChannelInfo MakeChannelRecord(const PaneCameraInfo& camera, int slot, int recordIndex) const;
    void PlaceRecord(IViewMgr& viewMgr, int recordIndex, const PaneCameraInfo& camera);
    // Empties grid index `gridIndex` of every layout for the camera shown
    // there, and releases or lowers its cell.
    void RemoveCameraFromPane(IViewMgr& viewMgr, const ViewChannelInfo& record, int cell, int gridIndex,
                              bool disconnect);
    void ClearGridIndexEverywhere(IViewMgr& viewMgr, int gridIndex);
    void BindChannelServer(int cell, int slot, const PaneCameraInfo& camera);
    void RecordInView(const PaneCameraInfo& camera, int recordInView, int gridIndex);
    bool GetRedirection(const std::string& serverName, FailoverRedirection& redirection);

    // --- members ------------------------------------------------------------
    ILiveView* m_liveView = nullptr;
    IXaAgentFacadeCache* m_facadeCache = nullptr;
    IMatrixIVSDataManager* m_ivsManager = nullptr;
    CMatrixConfig* m_config = nullptr;
    IServerClientFactory* m_clientFactory = nullptr;
    platform::TickSource m_ticks = platform::SystemTicks();
    uint32_t m_sessionTimeoutMs = kSessionTimeoutMs;
    uint32_t m_slowRequestMs = kSlowRequestMs;
    uint32_t m_stopWaitMs = kStopWaitMs;

    platform::Event m_running{platform::Event::Reset::Manual};

    mutable CCriticalSectionObject m_sessionLock;
    std::string m_sessionNumber;
    uint32_t m_lastActivity = 0;

    CCriticalSectionObject m_cellLock;
    std::array<MatrixCameraInfo, kCellCount> m_cells;

    CCriticalSectionObject m_slotLock;
    std::array<MatrixServerSlot, kSlotCount> m_slots;

    CCriticalSectionObject m_viewLock;
    std::array<std::vector<int>, 18> m_savedPaneTables;

    std::unique_ptr<CMatrixQueueHandler> m_queue;
    CXASPConnector m_connector{*this};

    CCriticalSectionObject m_viewListLock;
    std::vector<MatrixView> m_views;
    int m_currentView = 0;
    int m_currentPage = 0;

    CCriticalSectionObject m_failoverLock;
    std::map<std::string, FailoverRedirection> m_failover;

    std::atomic<uint64_t> m_commandSequence{0};

    CCriticalSectionObject m_retireLock;
    std::vector<IXASPClient*> m_retiredClients;
    std::vector<uint32_t> m_retireTimes;
};
