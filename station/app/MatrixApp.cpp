#include "station/app/MatrixApp.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QUuid>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <optional>
#include <thread>

#include "common/Logger.h"
#include "platform/FileLock.h"
#include "platform/UserLanguage.h"
#include "station/app/ResumeWatcher.h"
#include "station/app/WindowMessageRouter.h"
#include "station/bridge/AgentLiveStreamAdapter.h"
#include "station/bridge/TextSessionClient.h"
#include "station/bridge/XaAgentFacadeCache.h"
#include "station/bridge/ptz/MatrixPTZStation.h"
#include "station/bridge/ptz/PTZControlDlg.h"
#include "station/command/FacadeCacheQuery.h"
#include "station/command/MatrixServer.h"
#include "station/core/CrashHandler.h"
#include "station/core/MatrixConfig.h"
#include "station/core/SupportedLangTable.h"
#include "station/core/XaTrans.h"
#include "station/core/ui/MatrixInstanceDlg.h"
#include "station/core/ui/XaTransWidgets.h"
#include "station/overlay/MatrixIVSDataManager.h"
#include "station/video/LensDewarpers.h"
#include "station/video/LiveView.h"
#include "station/xasp/XASPClientFactory.h"

namespace {

Logger* AppLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("MATRIX_APP");
    return logger;
}

// A test's interval in milliseconds from the environment variable; none
// when it is unset or outside 10..60000.
std::optional<int> IntervalFromEnvironment(const char* name)
{
    const char* text = std::getenv(name);
    if (text == nullptr)
        return std::nullopt;
    const long milliseconds = std::strtol(text, nullptr, 10);
    if (milliseconds < 10 || milliseconds > 60000)
        return std::nullopt;
    return static_cast<int>(milliseconds);
}

XaRect ToXaRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

CMatrixConfig::Options ConfigOptions(IFacadeCacheEntries* facadeCache)
{
    CMatrixConfig::Options options;
    options.facadeCache = facadeCache;
    return options;
}

} // namespace

CMatrixApp::CMatrixApp(platform::RegistryStore registry)
    : m_registry(std::move(registry)),
      // The client GUID every live session sends: the RPC string form,
      // lower-case hexadecimal groups 8-4-4-4-12 without braces.
      m_sessionGuid(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString()),
      m_router(std::make_unique<CWindowMessageRouter>()),
      m_facadeCache(std::make_unique<CXaAgentFacadeCache>()),
      m_config(std::make_unique<CMatrixConfig>(ConfigOptions(m_facadeCache.get()))),
      m_liveView(std::make_unique<CLiveView>()),
      m_clientFactory(std::make_unique<CXASPClientFactory>(m_facadeCache.get())),
      m_server(std::make_unique<CMatrixServer>())
{
}

CMatrixApp::~CMatrixApp()
{
    ShutDown();
}

std::string CMatrixApp::MonitorInstanceName(int monitor)
{
    return std::string(CMatrixConfig::kMonitorInstancePrefix) + std::to_string(monitor) + "]";
}

std::vector<MonitorEntry> CMatrixApp::EnumMonitors()
{
    std::vector<MonitorEntry> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens())
        monitors.push_back({ToXaRect(screen->geometry()), screen == primary, true});
    SortMonitors(monitors);
    return monitors;
}

bool CMatrixApp::AcceptsInstanceSwitch(const StationSwitches& switches)
{
    if (switches.monitorGiven || !switches.hasInstance || CMatrixConfig::IsValidInstanceName(switches.instance))
        return true;
    std::cerr << "QVT_Matrix: the instance name \"" << switches.instance
              << "\" is refused: it may not hold /, \\, \"..\", quotes or control characters\n";
    return false;
}

uint32_t CMatrixApp::ReadLanguageSetting()
{
    uint32_t langId = 0;
    m_registry.ReadDword(kLangIdValue, langId);
    if (langId == 0) {
        const auto table = GetSupportedLangTable();
        langId = table ? NormalizeLangId(platform::UserDefaultLangId(), *table) : 9;
    }
    if (!m_registry.WriteDword(kLangIdValue, langId))
        LogStream(AppLogger()) << "LangID could not be written to " << m_registry.FilePath();
    m_languageAbbreviation = "ENG";
    CXaTrans::Application().SelectLanguage(langId, kApplicationName, m_languageAbbreviation, kLanguageFolder);
    ApplyProcessDefaultLayout();
    m_langId = langId;
    return langId;
}

bool CMatrixApp::ChooseInstance(const StationSwitches& switches, int& exitStatus)
{
    const int monitorCount = static_cast<int>(m_monitors.size());
    if (switches.hasMonitor) {
        m_config->LoadInstance(MonitorInstanceName(switches.monitor));
        m_monitorIndex = m_config->GetCurrentMonitor();
        // A number beyond the monitors still names its instance and is
        // kept as the monitor switch; the station then stays where it was.
        if (switches.monitor >= 0 && switches.monitor < monitorCount)
            m_monitorIndex = switches.monitor;
        m_config->SetMonitorSwitch(switches.monitor);
        return true;
    }
    if (!switches.monitorGiven && switches.hasInstance) {
        if (!AcceptsInstanceSwitch(switches) || !m_config->LoadInstance(switches.instance)) {
            exitStatus = 2;
            return false;
        }
        m_monitorIndex = m_config->GetCurrentMonitor();
        return true;
    }
    if (switches.monitorGiven || monitorCount <= 1) {
        m_monitorIndex = m_config->GetCurrentMonitor();
        return true;
    }
    m_config->EnumInstances();
    std::vector<QRect> rects;
    for (const MonitorEntry& monitor : m_monitors)
        rects.emplace_back(monitor.rect.left, monitor.rect.top, monitor.rect.Width(), monitor.rect.Height());
    CMatrixInstanceDlg chooser(nullptr, *m_config, rects);
    if (chooser.exec() != QDialog::Accepted) {
        exitStatus = 0;
        return false;
    }
    m_config->LoadInstance(chooser.InstanceName());
    m_config->SetPort(chooser.Port());
    m_monitorIndex = chooser.Monitor();
    m_config->SetAutoStartup(chooser.StartWithWindows() ? 1 : 0);
    return true;
}

void CMatrixApp::StartLiveView()
{
    SetProcessLiveView(m_liveView.get());
    m_liveView->CreateScreens(1);
    if (const auto every = IntervalFromEnvironment(kRenderStatisticsVariable); every && m_liveView->Preview())
        m_liveView->Preview()->SetStatisticsInterval(static_cast<uint32_t>(*every));
    m_liveView->Start();
    m_liveView->SetClientGUID(m_sessionGuid);
}

void CMatrixApp::WireMatrixServer()
{
    m_server->SetLiveView(m_liveView.get());
    m_server->SetConfig(m_config.get());
    // "Vorun/Brannic" servers get the facade cache's facades; the matrix
    // server's start logs the configured ones in.
    m_server->SetClientFactory(m_clientFactory.get());
    m_server->SetFacadeCache(m_facadeCache.get());
    SetFacadeCacheQuery(m_facadeCache.get());
    // Analytics updates of the text sessions go to the data manager, which
    // the panes' overlays and the scramble mosaic read.
    m_server->SetIvsDataManager(m_ivsManager.get());
    // Every server slot keeps the text channel its server's login opens
    // (point-of-sale texts, privacy masks, analytics, kick notices).
    m_server->SetTextSessionMaker([] { return std::make_shared<CTextSessionClient>(); });
    m_server->SetPort(m_config->GetPort());
    m_server->SetAllowList(m_config->GetAllowAll() != 0, m_config->GetAllowList());
    if (const auto retry = IntervalFromEnvironment(kLoginRetryVariable))
        m_server->SetLoginRetryInterval(static_cast<uint32_t>(*retry));
    m_ptzStation = std::make_unique<CMatrixPTZStation>(*m_server);
    m_ptzDialog = std::make_unique<CPTZControlDlg>(m_ptzStation.get());
}

CMatrixDlg::Intervals CMatrixApp::TimerIntervals() const
{
    CMatrixDlg::Intervals intervals;
    if (const auto scan = IntervalFromEnvironment(kReconnectScanVariable))
        intervals.reconnectScanMs = *scan;
    return intervals;
}

int CMatrixApp::InitInstance(const StationSwitches& switches)
{
    ReadRestartSettings();
    ReadLanguageSetting();
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 9));

    m_monitors = EnumMonitors();
    m_config->SetMonitorCount(static_cast<int>(m_monitors.size()));
    int exitStatus = 0;
    {
        // Held while the instance is chosen, the operator's time in the
        // instance dialog included: station processes start one at a time.
        platform::FileLockGuard storeFiles(m_config->StoreLock());
        if (!ChooseInstance(switches, exitStatus))
            return exitStatus;
    }
    if (m_monitorIndex < 0 || m_monitorIndex >= static_cast<int>(m_monitors.size()))
        m_monitorIndex = 0;
    SetCrashRestartInstance(m_config->GetMonitorSwitch(), m_config->GetInstanceName());
    LogStream(AppLogger()) << "instance \"" << m_config->GetInstanceName() << "\" on monitor " << m_monitorIndex
                           << " of " << m_monitors.size() << ", language " << m_langId << " ("
                           << m_languageAbbreviation << ")";

    // Fisheye panes are dewarped by the lens libraries' dewarpers.
    RegisterLensDewarpers();
    StartLiveView();
    m_ivsManager = std::make_unique<CMatrixIVSDataManager>();
    WireMatrixServer();
    WatchResume();

    CMatrixDlg::Services services{*m_config, *m_liveView, *m_server, *m_router,
                                  m_monitors.empty() ? XaRect{0, 0, 1024, 768} : m_monitors[m_monitorIndex].rect,
                                  m_monitorIndex, TimerIntervals(), m_ivsManager.get()};
    {
        CMatrixDlg mainWindow(services);
        m_mainWindow = &mainWindow;
        mainWindow.Run();
        m_mainWindow = nullptr;
        m_resumeWatcher.reset();
        // The renderer must stop drawing before its windows go.
        StopServices();
    }
    ShutDown();
    return 0;
}

void CMatrixApp::WatchResume()
{
    m_resumeWatcher = std::make_unique<CResumeWatcher>([this] {
        LogStream(AppLogger()) << "resumed from suspend: the client's session ends and the wall is reset";
        if (m_server)
            m_server->ClearSession();
    });
    if (!m_resumeWatcher->Start(QDBusConnection::systemBus()))
        LogStream(AppLogger()) << "no system bus: a resume from suspend is not watched";
}

void CMatrixApp::RequestExit()
{
    LogStream(AppLogger()) << "exit requested";
    if (m_server)
        m_server->SetStopWait(kSignalStopWaitMs);
    if (m_mainWindow != nullptr) {
        m_mainWindow->OnExitRequest(1);
        return;
    }
    SetUserExitFlag();
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

void CMatrixApp::StopAgentLogins()
{
    std::lock_guard<std::mutex> lock(m_facadeCacheLock);
    if (m_facadeCache)
        m_facadeCache->StopLogins();
}

void CMatrixApp::StopServices()
{
    // The live channels go first: each was opened through a server client
    // of a matrix server slot, and closing it needs that client, which the
    // matrix server's shutdown deletes.
    if (m_liveView)
        m_liveView->DisconnectAll();
    if (m_server)
        m_server->Shutdown();
    CLiveStreamClientAdapter::SetMessageSink({});
    if (m_liveView) {
        m_liveView->SetMessageSink({});
        m_liveView->StopAll();
    }
}

void CMatrixApp::ShutDown()
{
    StopServices();
    // The configuration goes first (writing the store in use), then the
    // matrix server and the live view, as they were built the other way round.
    if (m_server)
        m_server->SetConfig(nullptr);
    m_config.reset();
    // The server's text sessions are gone after its shutdown: nothing
    // queues analytics any more.
    if (m_server)
        m_server->SetIvsDataManager(nullptr);
    m_ivsManager.reset();
    // The PTZ dialog's worker logs its camera out before the matrix server,
    // which the dialog's station reads, goes.
    m_ptzDialog.reset();
    m_ptzStation.reset();
    m_server.reset();
    m_clientFactory.reset();
    // The facades go after everything that borrowed them.
    bool facadesReleased = true;
    if (m_facadeCache) {
        SetFacadeCacheQuery(nullptr);
        facadesReleased = ReleaseFacades(kFacadeReleaseWaitMs);
        if (facadesReleased) {
            std::lock_guard<std::mutex> lock(m_facadeCacheLock);
            m_facadeCache.reset();
        }
    }
    if (m_liveView) {
        SetProcessLiveView(nullptr);
        m_liveView.reset();
    }
    if (!facadesReleased) {
        // Everything else is saved and stopped; the agent sessions still
        // waiting for their servers go with the process. Exit handlers would
        // unload the agent library's objects under them.
        LogStream(AppLogger()) << "an agent server does not answer: the station ends without waiting for it";
        std::fflush(nullptr);
        ::_exit(0);
    }
}

bool CMatrixApp::ReleaseFacades(int waitMs)
{
    auto released = std::make_shared<std::promise<void>>();
    std::future<void> done = released->get_future();
    std::thread release([cache = m_facadeCache.get(), released] {
        cache->ReleaseAll();
        released->set_value();
    });
    if (done.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready) {
        release.join();
        return true;
    }
    release.detach();
    return false;
}
