#pragma once
// Linux form of the main window's power broadcast (resume from suspend):
// logind announces the end of a sleep with PrepareForSleep(false) on the
// system bus. The station then ends the management client's session and
// resets the wall, as after a resume: the client's PINGs stopped while the
// machine slept, and its streams with them.
//
// Only the signal of logind itself counts (the owner of its bus name), so no
// other program on the bus can clear the wall. Without a system bus (a
// container, a minimal machine) nothing is watched and the station runs as
// before.
#include <QDBusConnection>
#include <QObject>

#include <functional>

class CResumeWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kService = "org.freedesktop.login1";
    static constexpr const char* kPath = "/org/freedesktop/login1";
    static constexpr const char* kInterface = "org.freedesktop.login1.Manager";
    static constexpr const char* kSignal = "PrepareForSleep";

    explicit CResumeWatcher(std::function<void()> onResume);

    // Watches logind on the bus (the system bus for the station); false when
    // the bus is not connected or the signal could not be subscribed.
    bool Start(QDBusConnection bus);

private slots:
    void OnPrepareForSleep(bool sleeping);

private:
    std::function<void()> m_onResume;
};
