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
//   login lock      the slots' login threads           (before the slot lock)
// The view manager's and the facade cache's locks are taken inside these.
// No lock is held while a server client talks to its server, except the view
// lock, which a SHOW holds while it connects. A slot's login runs on a login
// thread of its own; the queue waits for it only briefly.
#include <array>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

class CCloseLanes;
class CMdxRecord;
class CMatrixConfig;
class ILiveView;
class IViewMgr;
class IXaAgentFacadeCache;
class IMatrixIVSDataManager;
class IServerClientFactory;
class IXASPClient;
class ISlotTextSession;
class CPrivacyMask;
struct PosTransactionInfo;
struct PosRect;
struct PosPoint;
struct IVSUpdateValues;
struct IVSScrambleRecord;

// The main window's screen-layout message (WM_APP + 39): wParam a code,
// lParam its value. The main window fits the screen window to the layout or
// to the fixed screen ratio.
inline constexpr uint32_t kMsgScreenLayout = 0x8027;
inline constexpr uintptr_t kScreenLayoutChanged = 1;     // lParam: the new layout type
inline constexpr uintptr_t kScreenLayoutRatioChanged = 3;  // lParam: the fixed screen ratio
inline constexpr uintptr_t kScreenLayoutFontChanged = 4;   // lParam: 0

// Posts a message to the main window; like PostMessage it must only queue the
// message and return, never wait for the window.
using MainWindowPoster = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

// Makes the text session of one server slot (the application's makes a
// CTextSessionClient).
using TextSessionMaker = std::function<std::shared_ptr<ISlotTextSession>()>;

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
    // Longest wait of the shutdown for the logouts and TEARDOWNs still on
    // their close lanes; what is left then is cancelled.
    static constexpr uint32_t kStopCloseWaitMs = 2000;
    static constexpr uint32_t kLoginRetryMs = 30000;
    static constexpr int kLoginConnectTimeoutMs = 500;
    static constexpr uint32_t kLoginQueueWaitMs = 500;
    // Views 0..kMaxViewIndex may be defined; a view key (view index x 100 +
    // page) stays far inside an int.
    static constexpr int kMaxViewIndex = 9999;
    static constexpr bool IsCell(int cell) { return cell >= 0 && cell < kCellCount; }
    static constexpr bool IsSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

    CMatrixServer();
    ~CMatrixServer() override;
    CMatrixServer(const CMatrixServer&) = delete;
    CMatrixServer& operator=(const CMatrixServer&) = delete;

    // --- neighbours and settings (before Start) ------------------------------
    // The live view's close lanes (if it has them) also end the slots'
    // sessions: a server's logout waits behind its TEARDOWNs there.
    void SetLiveView(ILiveView* liveView);
    void SetFacadeCache(IXaAgentFacadeCache* cache) { m_facadeCache = cache; }
    void SetIvsDataManager(IMatrixIVSDataManager* manager) { m_ivsManager = manager; }
    void SetConfig(CMatrixConfig* config) { m_config = config; }
    // Makes the client of a newly taken server slot: the application sets
    // CXASPClientFactory; without one, slots get no client and their cells
    // stay flagged for reconnection.
    void SetClientFactory(IServerClientFactory* factory) { m_clientFactory = factory; }
    // The main window's message queue; without one nothing is posted (no
    // main window).
    void SetMainWindowPoster(MainWindowPoster poster);
    bool HasMainWindow();
    // Gives every server slot its text session, made now; the main window
    // then installs its message sink in each (GetSlotTextSession).
    void SetTextSessionMaker(const TextSessionMaker& maker);
    std::shared_ptr<ISlotTextSession> GetSlotTextSession(int slot);
    // The clock of the session time-out, the slow-request line, retirement and
    // login retries.
    void SetTickSource(platform::TickSource ticks);
    uint32_t Now() const { return m_ticks(); }
    void SetSessionTimeout(uint32_t milliseconds) { m_sessionTimeoutMs = milliseconds; }
    void SetSlowRequestThreshold(uint32_t milliseconds) { m_slowRequestMs = milliseconds; }
    uint32_t SlowRequestThreshold() const { return m_slowRequestMs; }
    // How long Stop waits for the client's last PING.
    void SetStopWait(uint32_t milliseconds) { m_stopWaitMs = milliseconds; }
    // The least time between two logins of one slot (30000 ms).
    void SetLoginRetryInterval(uint32_t milliseconds) { m_loginRetryMs = milliseconds; }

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
    void EnqueueViewSetting(int viewIndex, int layoutType, const ViewPaneMap& panes);
    // GOTOVIEW (request.viewIndex, autoScanIndex = page, viewCarouselFlag) and
    // TOUR (request.viewIndex, gridIndex = view position, tourIndex).
    void EnqueueGoToView(const PaneCameraInfo& request);
    void EnqueueTour(const PaneCameraInfo& request);
    // IMV, DPTZOp and IVSOp: the pane and the values read from the request.
    void EnqueueImv(const PaneCameraInfo& request);
    void EnqueueDigitalPtz(const PaneCameraInfo& request);
    void EnqueueIvs(const PaneCameraInfo& request);
    // The main window's 5000 ms scan, for a flagged cell.
    void EnqueueReconnect(int cell);

    // --- direct operations (responder threads) --------------------------------
    // AUTOSCAN: saves the panes of every layout and lets the first screen scan
    // (enable), or puts the saved panes back; then the configuration's
    // auto-scan clock starts from 0 or stops.
    void SetAutoScan(int enable);
    // The fisheye state of a pane of the displayed layout that shows a camera
    // of the current view which its server reports as a mounted fisheye: its
    // lens type, its mount (in fisheye.position), the dewarper's view type and
    // the four sub-views. 0, outputs untouched, for any other pane.
    int GetPaneFisheyeInfo(int gridType, int gridIndex, int& lensType, PaneFisheyeBlock& fisheye);
    // Whether digital zoom is on for the pane; 0 for a pane outside the
    // displayed layout or without a camera.
    int GetPaneDigitalZoom(int gridType, int gridIndex, int& enabled);
    // The PTZ control dialog's pane: for a pane of the displayed layout with
    // a record, remembers it as the station's PTZ pane, gives its digital
    // zoom state and answers true; false otherwise.
    bool GetCellFisheyePosition(int gridType, int gridIndex, int& state);
    // The PTZ control dialog's digital PTZ of a pane: switches the pane's
    // digital zoom when `enable` differs from it, else moves it by the
    // operation (as DPTZOp does); false for a pane not shown.
    bool FisheyePtz(int gridType, int gridIndex, int enable, int operation, float speed);
    // The pane GetCellFisheyePosition remembered last (-1: none yet).
    int PTZPane() const { return m_ptzPane.load(); }
    // The record type the live view keeps for the camera of the pane
    // (GETRECORDMODE); false when there is no first screen, the layout is not
    // the displayed one or the pane is empty.
    bool GetPaneRecordType(int gridType, int gridIndex, int recordIndex, int& recordType);

    // --- server data (text sessions, main window, screen window) -------------
    // A text session reported a camera's mount (0 wall, 1 ceiling, 2 ground,
    // else disabled); the panes follow at the next fisheye change or login.
    void UpdateFisheyeMount(int slot, uint64_t serverNumber, uint64_t deviceNumber, int mountCode);
    // The privacy-mask reply text of the slot's server replaces its masks
    // (of a logged-in slot).
    void SetSlotPrivacyMask(int slot, const std::string& text);
    void OnPrivacyMaskText(const std::string& text, int slot) { SetSlotPrivacyMask(slot, text); }
    // A text session's analytics update of camera (serverNumber,
    // deviceNumber) of the slot's server, for the analytics data manager.
    void OnIvsUpdate(uint64_t serverNumber, uint64_t deviceNumber, const IVSUpdateValues& values, int slot);
    // The cell's privacy mask (an empty mask when its server has none for
    // it) and its object scramble records (false when there are none).
    bool GetCellMaskRegion(int cell, CPrivacyMask& mask);
    bool GetCellIvsData(int cell, std::vector<IVSScrambleRecord>& records);
    // The identity under which the analytics data manager keeps a camera
    // the slot's server shows (its updates and its overlay use the same).
    DeviceUniqueId IvsCameraKey(int slot, const DeviceUniqueId& camera);
    // The point-of-sale record the camera's server keeps for it, and where
    // its text is drawn in `rect` (see CTextSessionClient); false when the
    // camera's slot is not logged in or has no record for the camera.
    bool GetCellPosSetting(const MatrixCameraInfo& camera, PosTransactionInfo& setting);
    bool GetCellPosDisplayRect(const MatrixCameraInfo& camera, int& firstLine, int& firstScrollingLine,
                               PosRect& rect, PosPoint& origin, int lineHeight);
    // Whether the point-of-sale source (PosTransactionInfo::posId of the
    // camera's record) is on the white list: the text "<server key without
    // its seven-character scheme>_<source number>".
    bool IsPosSourceListed(const MatrixCameraInfo& camera, uint64_t sourceNumber);
    // The shapes the camera's server keeps sending for it (its second device
    // number); false when the slot is not logged in or there are none.
    bool GetCellMdx(const MatrixCameraInfo& camera, CMdxRecord& record);

    // --- cells and slots (any thread) -----------------------------------------
    // Copy of the cell's camera, the failover redirection applied to its URL.
    bool GetCellCamera(int cell, MatrixCameraInfo& camera);
    // Copy of the cell that holds the camera of that slot.
    bool FindCellByDevice(int slot, const DeviceUniqueId& deviceId, MatrixCameraInfo& camera);
    bool GetCellLogin(int slot, std::string& userName, std::string& password);
    int GetCellLoginHandle(int cell);
    void SetCellReconnectFlag(int cell, int value);
    int IsSlotLoggedIn(int slot);
    // The slot's text session ended (kicked, timed out, lost): the next
    // connect of one of its cells logs the server in again.
    void SetSlotLoggedOut(int slot);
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

    // Logs the slot in (at most one try per 30 s); -1 for a bad slot. On the
    // caller's thread: it may wait a login's whole reply time (60 s).
    int ConnectCellServer(int slot);
    // Starts ConnectCellServer of the slot on a login thread of its own
    // unless one runs; returns at once. A server that accepts a connection
    // and never answers then holds only its own slot.
    void StartSlotLogin(int slot);
    // The queue thread's login: starts it and waits for it at most the
    // login queue wait. True when it has ended (logged in or not); false
    // while it goes on, and `cell` is queued for a reconnect once it
    // succeeds.
    bool LogInSlot(int slot, int cell);
    // How long LogInSlot waits before the queue moves on (500 ms).
    void SetLoginQueueWait(uint32_t milliseconds) { m_loginQueueWaitMs = milliseconds; }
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
    // GOTOVIEW without pausing the preview: 1, or 0 when the view is not in
    // the list or there is no first screen.
    int GoToView(int viewIndex, int page);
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
    // Copy of a view; an empty view for an index outside the list.
    MatrixView GetView(int viewIndex);
    // The current view and page.
    std::pair<int, int> GetCurrentViewPage();
    // The view and page that follow the current ones (the next tour step).
    std::pair<int, int> NextTourStep();
    // The first screen's view manager (null without a live view or screen).
    IViewMgr* ViewMgr() const;

protected:
    std::unique_ptr<CTCPResponder> CreateResponder() override;
    void OnIdle() override;

private:
    void StopQueue();
    void StopConnector();
    void ResetViewList();
    bool IsRunningEventSet() const { return m_running.IsSet(); }
    friend class CMatrixResponder;

    // cells (MatrixServerCells.cpp)
    // The slot of the camera's server: its URL up to "/live" and its port;
    // else the first free slot; else -1.
    int FindServerSlot(const MatrixCameraInfo& camera);
    int FindCell(int slot, const DeviceUniqueId& deviceId, bool count, int gridType, int gridIndex);
    int AllocateCell();
    void SetCellCamera(int cell, const PaneCameraInfo& camera);
    void SetCellAlarm(int cell, int value, const std::string& text, int gridType, int gridIndex);
    // Lowers the pane count (or, forced, frees at once); true in *freedSlot
    // when the cell's slot lost its last cell.
    void ReleaseCell(int cell, bool force, bool* freedSlot = nullptr);
    int AcquireServerSlot(const PaneCameraInfo& camera);
    // A SHOW of a camera that already has its cell: a slot that is not
    // logged in takes the SHOW's user name and password for its next login
    // (a corrected password), as a slot taken anew would.
    void RefillSlotLogin(int slot, const PaneCameraInfo& camera);
    // What clearing a slot leaves to do once the slot lock is left: log the
    // old client out (a network call) and retire it.
    struct SlotRelease {
        IXASPClient* client = nullptr;
        std::string serverKey;
        uint32_t loginHandle = 0;
        bool logout = false;
        std::shared_ptr<ISlotTextSession> textSession;  // ended with the slot's logout
    };
    // Ends a released slot's session and retires its client: on the
    // client's close lane when there are lanes, so a server that does not
    // answer its USERLOGOUT holds nobody.
    // The caller holds the slot lock.
    SlotRelease ClearServerSlot(MatrixServerSlot& slot);
    void FinishSlotRelease(SlotRelease& release);
    void ClearAllSlots();
    void RetireClient(IXASPClient* client);
    void ReapRetiredClients();
    // Waits (bounded) for the close lanes before retired clients are
    // deleted.
    void DrainCloseLanes();
    void DeleteRetiredClients();
    void ReconnectCellVia(int cell, int force);
    // Under the login lock: starts the slot's login thread; false when one
    // runs already.
    bool StartSlotLoginLocked(int slot);
    // A login thread's work; queues the reconnects of the cells that waited.
    void RunSlotLogin(int slot);
    // Ends the logins in flight (their clients' requests are cancelled:
    // they go with their slots) and joins every login thread.
    void EndSlotLogins();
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
    // The view key a cell's placement is counted under: viewKey, or with
    // viewKey < 0 the current view and page.
    int PlacementKey(int viewKey);
    bool GetRedirection(const std::string& serverName, FailoverRedirection& redirection);
    // Lowers the slot's cell count; clears the slot when that was its last
    // user (true).
    bool ReleaseSlotUser(int slot);
    void PostMainWindow(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // views (MatrixServerViews.cpp); the caller holds the view-list lock
    static int GetTourIndex(const MatrixView& view, int position);
    static int GetNextTourIndex(const MatrixView& view, int position);
    int FindCameraCell(const PaneCameraInfo& camera);
    void CollectShownCells(const MatrixView& view, int page, std::vector<int>& cells, int skippedPosition);
    void ReleaseCellsExcept(const std::vector<int>& keep);
    void PreconnectCamera(const PaneCameraInfo& camera);
    // The record of a pane of the layout and the cell of its camera; false
    // for an empty pane or a camera without a cell. The caller holds the view
    // lock.
    bool PaneCell(IViewMgr& viewMgr, int layout, int pane, ViewChannelInfo& record, int& cell);
    void ClearViewPanes(IViewMgr& viewMgr, int layout);
    void ReleasePanesExcept(IViewMgr& viewMgr, int layout, const std::vector<int>& keep);
    void ClearAlarmPlacements(IViewMgr& viewMgr, const MatrixView& view, int layout);
    void ShowViewPage(const MatrixView& view, int viewIndex, int page);
    // The current view; null when its index is outside the list. The caller
    // holds the view-list lock.
    MatrixView* CurrentView();
    void PreconnectNextStep();
    // The view position of a pane of the displayed layout on the current
    // page; the caller holds the view-list lock.
    int64_t CurrentPosition(IViewMgr& viewMgr, int gridIndex) const;
    // The current view's cameras at that position; null when it has none.
    // The caller holds the view-list lock.
    std::vector<PaneCameraInfo>* CurrentPaneList(IViewMgr& viewMgr, int gridIndex);
    // A copy of the current view's camera at the pane's position whose slot
    // and identity are those of the record; false when there is none.
    bool FindViewCamera(IViewMgr& viewMgr, int gridIndex, const ViewChannelInfo& record, PaneCameraInfo& camera);
    // The first screen's view manager when it shows layout gridType and pane
    // gridIndex holds a camera (its record copied to record); null
    // otherwise. Callers that act on the pane hold the view lock.
    IViewMgr* ShownPane(int gridType, int gridIndex, ViewChannelInfo& record) const;

    // camera control and server data (MatrixServerCameraControl.cpp,
    // MatrixServerOverlays.cpp)
    // The slot's fisheye camera with the record's two numbers: its lens type
    // and mount text; false when the slot lists no such camera.
    bool FindSlotFisheye(int slot, const ViewChannelInfo& record, int& lensType, std::string& mount);
    bool GetFisheyeMount(int slot, const ViewChannelInfo& record, int& lensType, int& mountCode);
    bool GetFisheyeLensType(int slot, const ViewChannelInfo& record, int& lensType);
    // Under the slot lock (the caller holds it).
    void ApplySlotFisheyeMounts(const MatrixServerSlot& slot);
    // The caller holds the slot lock; the masks are moved into the slot.
    void StoreSlotPrivacyMasks(MatrixServerSlot& slot, PrivacyMaskMap& masks);
    // The identity under which the slot's server data names camera
    // (serverNumber, deviceNumber): the slot's server key and port joined by
    // ":" and the two numbers. The caller holds the slot lock.
    static DeviceUniqueId SlotCameraId(const MatrixServerSlot& slot, uint64_t serverNumber, uint64_t deviceNumber);
    // The camera identity and slot of a used cell whose identity is valid
    // and whose slot is set; false otherwise.
    bool GetCellIdentity(int cell, DeviceUniqueId& camera, int& slot);
    // The slot's logged-in text session; null otherwise.
    std::shared_ptr<ISlotTextSession> LoggedInTextSession(int slot);
    // Observers of the slots' text sessions; `user` is the slot's entry of
    // m_sessionContexts.
    static void OnSessionPrivacyMask(const std::string& body, void* user);
    static void OnSessionIvs(uint32_t cameraId, int reserved, const std::string* configText, const int* calibration,
                             const uint32_t* functionsPrivilege, const std::string* resultText,
                             const std::string* objectScrambleText, void* user);

    // --- members ------------------------------------------------------------
    ILiveView* m_liveView = nullptr;
    CCloseLanes* m_closeLanes = nullptr; // the live view's; null: close inline
    IXaAgentFacadeCache* m_facadeCache = nullptr;
    IMatrixIVSDataManager* m_ivsManager = nullptr;
    CMatrixConfig* m_config = nullptr;
    IServerClientFactory* m_clientFactory = nullptr;
    std::mutex m_posterLock;
    MainWindowPoster m_mainWindow;
    platform::TickSource m_ticks = platform::SystemTicks();
    uint32_t m_sessionTimeoutMs = kSessionTimeoutMs;
    uint32_t m_slowRequestMs = kSlowRequestMs;
    uint32_t m_stopWaitMs = kStopWaitMs;
    uint32_t m_loginRetryMs = kLoginRetryMs;

    platform::Event m_running{platform::Event::Reset::Manual};

    mutable CCriticalSectionObject m_sessionLock;
    std::string m_sessionNumber;
    uint32_t m_lastActivity = 0;

    CCriticalSectionObject m_cellLock;
    std::array<MatrixCameraInfo, kCellCount> m_cells;

    CCriticalSectionObject m_slotLock;
    std::array<MatrixServerSlot, kSlotCount> m_slots;
    // Set once a server sent a privacy mask: until then the decoders' look
    // for a cell's mask (every picture) takes neither lock, which the render
    // thread takes too (a decoder holding one may wait long for a processor).
    std::atomic<bool> m_anyPrivacyMask{false};
    // What a slot's text-session observers are called with.
    struct SessionContext {
        CMatrixServer* server = nullptr;
        int slot = -1;
    };
    std::array<SessionContext, kSlotCount> m_sessionContexts;

    CCriticalSectionObject m_viewLock;
    std::array<std::vector<int>, 18> m_savedPaneTables;
    // Set once auto-scan saved the tables; only saved tables are put back.
    bool m_paneTablesSaved = false;

    std::unique_ptr<CMatrixQueueHandler> m_queue;
    CXASPConnector m_connector{*this};

    CCriticalSectionObject m_viewListLock;
    std::vector<MatrixView> m_views;
    int m_currentView = 0;
    int m_currentPage = 0;

    CCriticalSectionObject m_failoverLock;
    std::map<std::string, FailoverRedirection> m_failover;

    std::atomic<uint64_t> m_commandSequence{0};
    std::atomic<int> m_ptzPane{-1};

    // The login threads, one per slot at most (alone; the slot lock is
    // taken inside it only to cancel).
    struct SlotLogin {
        std::thread thread;
        bool running = false;
        std::vector<int> waitingCells;
    };
    std::mutex m_loginLock;
    std::condition_variable m_loginEnded;
    std::array<SlotLogin, kSlotCount> m_slotLogins;
    uint32_t m_loginQueueWaitMs = kLoginQueueWaitMs;

    CCriticalSectionObject m_retireLock;
    std::vector<IXASPClient*> m_retiredClients;
    std::vector<uint32_t> m_retireTimes;
};
