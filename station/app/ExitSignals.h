#pragma once
// Linux form of the main window's exit message (WM_APP + 40 with a non-zero
// wParam), which the station left open to other programs: SIGTERM and
// SIGINT end the station as that message did, in order and with the
// operator's exit flag set, so a service manager or a terminal's Ctrl+C stops
// it cleanly. The signal handler only writes a byte into a pipe; a watcher
// thread reads it, runs the "at once" callback there and hands the exit on
// to the installing thread's event loop. The at-once step reaches work that
// holds that event loop up (a background login of a server that never
// answers, while the station starts).
#include <QObject>

#include <functional>
#include <mutex>
#include <thread>

class CExitSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; false when the pipes or the watcher could not be
    // made. `onExit` runs on the installing thread's event loop; `atOnce`,
    // when given, runs before it on the watcher thread, so it must be safe on
    // any thread.
    bool Install(std::function<void()> onExit, std::function<void()> atOnce = {});
    // No callback runs once this has returned (a running at-once callback is
    // waited for); signals stay caught and are ignored from then on.
    void Disarm();
    ~CExitSignals() override;

private:
    void Watch();
    void OnExitRequested();

    std::thread m_watcher;
    int m_quitRead = -1;   // the destructor wakes the watcher through it
    int m_quitWrite = -1;
    std::mutex m_callbackLock;
    std::function<void()> m_onExit;
    std::function<void()> m_atOnce;
};
