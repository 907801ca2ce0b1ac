#pragma once
// A private message bus (dbus-daemon in a temporary folder, every name free
// to own) with logind on it: the fake owns "org.freedesktop.login1" and emits
// PrepareForSleep as logind does around a suspend. Programs reach the bus at
// Address(), the station through DBUS_SYSTEM_BUS_ADDRESS.
#include <QDBusConnection>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace xatest {

class FakeLogind {
public:
    FakeLogind() = default;
    ~FakeLogind();
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    // Starts the bus and takes logind's name on it; false when either fails.
    bool Start();
    const std::string& Address() const { return m_address; }
    // A connection of this process to the bus under that connection name.
    QDBusConnection Connect(const std::string& name) const;
    // PrepareForSleep(sleeping) from logind's name; the static form sends it
    // from any other connection of this process.
    bool EmitPrepareForSleep(bool sleeping);
    static bool EmitPrepareForSleep(QDBusConnection& from, bool sleeping);

private:
    TempDir m_dir;
    ChildProcess m_daemon;
    std::string m_address;
    bool m_connected = false;
};

} // namespace xatest
