// QVT_Matrix, the video-wall station.
//
//   QVT_Matrix [-monitor <n> | -instance <name>]
//
// With several monitors and neither switch it asks which instance to run.
// The crash handler restarts it with "--Restart --RsDump" and the same
// instance switch; SIGTERM and SIGINT end it in order.
//
// Exit status: 0 when the station ends normally, 1 when its X display
// cannot be opened, 2 for an instance name that is refused.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/ProcessHeap.h"
#include "common/ProductConfig.h"
#include "decoder/DecoderSettings.h"
#include "platform/RegistryStore.h"
#include "station/app/DisplayProbe.h"
#include "station/app/ExitSignals.h"
#include "station/app/MatrixApp.h"
#include "station/core/CrashHandler.h"
#include "station/core/CrtLocale.h"
#include "station/core/StationSettings.h"
#include "station/core/ui/CrashRecovery.h"
#include "station/video/LiveViewRegistry.h"

namespace {

// The program's registry key: HKEY_LOCAL_MACHINE\SOFTWARE\<developer type>.
platform::RegistryStore OpenRegistry()
{
    return platform::RegistryStore(platform::SettingsFolder(),
                                   "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + ProductConfig::Instance().developerType);
}

void InstallRegistryReaders(const platform::RegistryStore& registry)
{
    RegistryDwordReader reader = [registry](const std::string& name, uint32_t& value) {
        return registry.ReadDword(name, value);
    };
    SetStationSettingsReader(reader);
    SetDecoderRegistryReader(reader);
    SetLiveViewRegistryReader(reader);
}

} // namespace

int main(int argc, char** argv)
{
    ConfigureProcessHeap();
    const StationSwitches switches = ParseStationSwitches(argc, argv);
    // An instance name becomes part of a file name in the data folder:
    // one that could leave the folder or break the name is refused before
    // anything starts.
    if (!CMatrixApp::AcceptsInstanceSwitch(switches))
        return 2;
    const platform::RegistryStore registry = OpenRegistry();
    InstallRegistryReaders(registry);
    InstallCrashHandler(switches);

    // The preview draws into the screen window's X11 window (GLX or the
    // software device): on a Wayland desktop the station runs through
    // Xwayland unless the platform is chosen explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt ends the process when it cannot open the display; that is no
    // crash to dump and restart, so it is found out first.
    DisplayProbe display;
    if (DisplayProbe::PlatformIsXcb(std::getenv("QT_QPA_PLATFORM"), argc, argv) && !display.Open(argc, argv)) {
        std::fprintf(stderr, "QVT_Matrix: %s\n", display.Error().c_str());
        return 1;
    }
    QApplication application(argc, argv);
    display.Close();
    SelectCrtLocale();
    if (!RunCrashRecoveryAtStart(switches))
        return 0;

    auto station = std::make_unique<CMatrixApp>(registry);
    CExitSignals exitSignals;
    exitSignals.Install([&station] { station->RequestExit(); }, [&station] { station->StopAgentLogins(); });
    const int status = station->InitInstance(switches);
    exitSignals.Disarm();
    station.reset();
    return status;
}
