#pragma once
// Linux form of the main window's exit message (WM_APP + 40 with a non-zero
// wParam), which the station left open to other programs: SIGTERM and
// SIGINT end the station as that message did, in order and with the
// operator's exit flag set, so a service manager or a terminal's Ctrl+C stops
// it cleanly. The signal handler only writes a byte into a pipe; the UI
// thread reads it and calls the callback.
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

class CExitSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; false when the pipe could not be made.
    bool Install(std::function<void()> onExit);
    ~CExitSignals() override;

private:
    void OnReadable();

    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_onExit;
};
