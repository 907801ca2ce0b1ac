#include "station/core/ui/CrashRecovery.h"

#include <QCoreApplication>
#include <QPointer>

#include "station/core/CrashHandler.h"
#include "station/core/MemoryWatchdog.h"
#include "station/core/ProcessInfo.h"
#include "station/core/StringResources.h"
#include "station/core/ui/StationMessageBox.h"

namespace {

// The window the warning box is shown over; the main window passes itself
// on every tick.
QPointer<QWidget> g_watchdogOwner;

CMemoryWatchdog& StationWatchdog()
{
    static CMemoryWatchdog watchdog(StationMemoryLimits(), {
        [] { return GetProcessInfo().GetVirtualSizeMB(); },
        [] { return CFileDateTime(); },
        [] { StationMessageBox(g_watchdogOwner.data(), StationString::kVirtualMemoryLow, MessageIcon::Stop); },
        [] { return RestartProgram({kSwitchRestartAfterMemoryOverrun}); },
        [] {
            // Posted, as the quit message was: every event loop of the UI
            // thread (the main window's modal one too) ends once the current
            // event has been handled.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        },
    });
    return watchdog;
}

} // namespace

bool RunCrashRecoveryAtStart(const StationSwitches& switches, int countdownTickMs)
{
    if (switches.crashMessage) {
        ShowCrashMessage(switches.crashCaption, switches.crashText);
        return false;
    }
    if (!switches.ShowsRestartCountdown())
        return true;
    CDumpRestartDlg countdown(nullptr, countdownTickMs);
    if (countdown.exec() != QDialog::Accepted)
        return false;
    EndCrashRestartHold();
    return true;
}

void ShowCrashMessage(const std::string& caption, const std::string& text)
{
    ShowMessageBox({nullptr, text, caption, MessageIcon::Stop, MessageButtons::Ok});
}

void StationMemoryWatchdogTick(QWidget* mainWindow)
{
    RefreshCrashClock();
    g_watchdogOwner = mainWindow;
    StationWatchdog().CheckMemoryUsage();
}
