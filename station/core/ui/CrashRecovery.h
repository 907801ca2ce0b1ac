#pragma once
// The Qt side of crash recovery and of the memory watchdog: the dialogs and
// message boxes that start-up and the main window show.
#include <string>

#include "station/core/StationSwitches.h"
#include "station/core/ui/DumpRestartDlg.h"

class QWidget;

// Start-up, once the QApplication exists and before anything else starts:
// "--CrashMessage" shows a crashed station's message and answers false (the
// program then ends); "--Restart" with "--RsDump" runs the restart countdown,
// whose Cancel answers false. Otherwise, and after Skip or the end of the
// countdown, true: the normal start goes on, and a later crash restarts the
// station again (until then the crash handler holds its restart).
bool RunCrashRecoveryAtStart(const StationSwitches& switches,
                             int countdownTickMs = CDumpRestartDlg::kTickIntervalMs);

// The message box of a crash: no owner, the application name as caption,
// the error icon.
void ShowCrashMessage(const std::string& caption, const std::string& text);

// The main window's memory timer (timer 4, every 60000 ms). Measures the
// process, warns over `mainWindow` above the soft limit (at most once every
// ten minutes) and, above the hard limit, starts the station again with
// "--Restart" "--RsVirtaulMemoryOverruns" and ends the application's event
// loops with exit code 0. The limits are read on the first tick. Also keeps
// the crash handler's clock current.
void StationMemoryWatchdogTick(QWidget* mainWindow);
