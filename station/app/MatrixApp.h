#pragma once
// The station program's application object: it owns every long-lived object
// of the station (configuration, live view, matrix server and its client
// factory, the window message router), picks the instance this process
// serves (which configuration store and which monitor), starts the live
// view, runs the main window until it ends and then shuts everything down in
// order.
//
// Several station processes may run on one machine, one per monitor or per
// named instance; the store file lock keeps them from touching the
// configuration files at the same time while each picks its instance.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/RegistryStore.h"
#include "station/app/DisplayGeometry.h"
#include "station/app/MatrixDlg.h"
#include "station/core/StationSwitches.h"

class CLiveView;
class CMatrixPTZStation;
class CPTZControlDlg;
class CMatrixConfig;
class CMatrixIVSDataManager;
class CMatrixServer;
class CWindowMessageRouter;
class CXASPClientFactory;
class CXaAgentFacadeCache;
class CResumeWatcher;

class CMatrixApp {
public:
    static constexpr const char* kApplicationName = "Tilewall";
    static constexpr const char* kLanguageFolder = "lang/";
    static constexpr const char* kLangIdValue = "LangID";
    // Environment variables that shorten the 5000 ms reconnect scan and the
    // 30000 ms between two logins of a server; for tests, which would
    // otherwise wait them out. Values from 10 to 60000 ms are taken.
    static constexpr const char* kReconnectScanVariable = "XA_RECONNECT_SCAN_MS";
    static constexpr const char* kLoginRetryVariable = "XA_LOGIN_RETRY_MS";
    // The render thread's counters line every so many ms (measurements).
    static constexpr const char* kRenderStatisticsVariable = "XA_RENDER_STATS_MS";

    explicit CMatrixApp(platform::RegistryStore registry);
    ~CMatrixApp();
    CMatrixApp(const CMatrixApp&) = delete;
    CMatrixApp& operator=(const CMatrixApp&) = delete;

    // The whole life of the station once the QApplication exists; the
    // program's exit status (0 after a normal end, 2 for a command line the
    // station refuses).
    int InitInstance(const StationSwitches& switches);

    // LangID from the settings store (0 or missing: the user's language as
    // the language table offers it), written back, and the language chosen.
    uint32_t ReadLanguageSetting();

    // False, with the reason on standard error, when "-instance" decides
    // the instance and its name cannot be a file name part.
    static bool AcceptsInstanceSwitch(const StationSwitches& switches);

    // The monitors in the station's order (Qt's screens; the primary first).
    static std::vector<MonitorEntry> EnumMonitors();

    // "[ClientDurovUzevud<n>]", the instance a "-monitor n" station uses.
    static std::string MonitorInstanceName(int monitor);

    // How long a stop by SIGTERM or SIGINT waits for the logged-in client's
    // next PING (its 412 tells the client the station goes). A service
    // manager gives a program a few seconds, not the 30 s of a stop from the
    // station's own dialogs.
    static constexpr uint32_t kSignalStopWaitMs = 1000;
    // How long the end waits for the agent facades to log out and go. The
    // agent library lets a facade go only when its session's requests have
    // ended, and a server that takes connections and never answers holds
    // them for its time-outs (half a minute); the station then ends without
    // running its exit handlers, so nothing runs at exit beside (or after)
    // those sessions, and the wait stays short.
    static constexpr int kFacadeReleaseWaitMs = 1500;

    // The exit message from outside (SIGTERM, SIGINT): the main window ends
    // as after its exit request, and every session is closed as at power-off
    // (streams torn down, servers logged out); before it exists, an open
    // start-up dialog is cancelled.
    void RequestExit();
    // The first step of an exit request, on any thread: agent logins stop
    // waiting for their servers and later ones fail at once, so a start-up
    // login of a server that never answers does not hold the exit back.
    void StopAgentLogins();

private:
    // Step 9 of the start: false when the station must end (instance dialog
    // cancelled); `exitStatus` is then the program's status.
    bool ChooseInstance(const StationSwitches& switches, int& exitStatus);
    void StartLiveView();
    void WireMatrixServer();
    // Ends the client's session and resets the wall after a resume from
    // suspend (logind on the system bus; nothing without one).
    void WatchResume();
    CMatrixDlg::Intervals TimerIntervals() const;
    // Stops the matrix server and the live view (their threads end).
    void StopServices();
    // StopServices, then releases the objects in order.
    void ShutDown();
    // Releases the agent facades (ReleaseAll) within the wait; false when
    // some are still held by an agent session with a server that does not
    // answer, which the cache then keeps for the rest of the process.
    bool ReleaseFacades(int waitMs);

    platform::RegistryStore m_registry;
    std::string m_sessionGuid;
    std::vector<MonitorEntry> m_monitors;
    int m_monitorIndex = 0;
    uint32_t m_langId = 0;
    std::string m_languageAbbreviation = "ENG";

    CMatrixDlg* m_mainWindow = nullptr;
    std::unique_ptr<CWindowMessageRouter> m_router;
    // The agent facades of the "FacadeCache" servers; built before the
    // configuration, which hands it the entries, and released after it.
    // The lock keeps it while StopAgentLogins reaches it from another thread.
    std::mutex m_facadeCacheLock;
    std::unique_ptr<CXaAgentFacadeCache> m_facadeCache;
    std::unique_ptr<CMatrixConfig> m_config;
    std::unique_ptr<CLiveView> m_liveView;
    std::unique_ptr<CXASPClientFactory> m_clientFactory;
    std::unique_ptr<CMatrixIVSDataManager> m_ivsManager;
    std::unique_ptr<CMatrixServer> m_server;
    std::unique_ptr<CResumeWatcher> m_resumeWatcher;
    // The PTZ control dialog lives as long as the station; its worker runs
    // from the start, although nothing in the station opens the dialog.
    std::unique_ptr<CMatrixPTZStation> m_ptzStation;
    std::unique_ptr<CPTZControlDlg> m_ptzDialog;
};
