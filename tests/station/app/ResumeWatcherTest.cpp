// The resume watcher against a private message bus (dbus-daemon) on which the
// test plays logind: it owns logind's bus name and emits PrepareForSleep as
// logind does around a suspend.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <atomic>
#include <string>

#include "station/app/ResumeWatcher.h"
#include "tests/station/core/QtTestApp.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

// A bus of its own in a temporary folder; everybody may own every name.
class PrivateBus {
public:
    bool Start()
    {
        const std::string config = m_dir.File("bus.conf");
        xatest::WriteFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig>\n"
                                  "  <type>custom</type>\n"
                                  "  <listen>unix:path=" + m_dir.File("bus") + "</listen>\n"
                                  "  <auth>EXTERNAL</auth>\n"
                                  "  <policy context=\"default\">\n"
                                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                  "    <allow eavesdrop=\"true\"/>\n"
                                  "    <allow own=\"*\"/>\n"
                                  "  </policy>\n"
                                  "</busconfig>\n");
        return m_daemon.Start({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"}) &&
               m_daemon.ReadLine(m_address, 10000) && !m_address.empty();
    }
    QDBusConnection Connect(const char* name) const
    {
        return QDBusConnection::connectToBus(QString::fromStdString(m_address), QString::fromLatin1(name));
    }

private:
    xatest::TempDir m_dir;
    xatest::ChildProcess m_daemon;
    std::string m_address;
};

void Emit(QDBusConnection& connection, bool sleeping)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(CResumeWatcher::kPath, CResumeWatcher::kInterface, CResumeWatcher::kSignal);
    signal << sleeping;
    ASSERT_TRUE(connection.send(signal));
}

bool WaitForCount(const std::atomic<int>& count, int expected)
{
    return xatest::WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return count.load() >= expected;
        },
        10000);
}

// Only logind's own end of a sleep counts: not the start of one, and not the
// same signal from another program on the bus.
TEST(ResumeWatcher, OnlyLogindsWakeUpCounts)
{
    xatest::QtApp();
    PrivateBus bus;
    ASSERT_TRUE(bus.Start());
    QDBusConnection logind = bus.Connect("logind");
    ASSERT_TRUE(logind.isConnected());
    ASSERT_TRUE(logind.registerService(CResumeWatcher::kService));
    QDBusConnection stranger = bus.Connect("stranger");
    QDBusConnection station = bus.Connect("station");
    std::atomic<int> resumes{0};
    CResumeWatcher watcher([&] { ++resumes; });
    ASSERT_TRUE(watcher.Start(station));

    // The bus hands a sender's messages on in order, and the stranger's
    // round trip puts its signal before logind's.
    Emit(stranger, false);
    ASSERT_TRUE(stranger.interface()->isServiceRegistered(CResumeWatcher::kService));
    Emit(logind, true);
    Emit(logind, false);
    ASSERT_TRUE(WaitForCount(resumes, 1));
    Emit(logind, false);
    ASSERT_TRUE(WaitForCount(resumes, 2));
    EXPECT_EQ(resumes.load(), 2);

    QDBusConnection::disconnectFromBus("logind");
    QDBusConnection::disconnectFromBus("stranger");
    QDBusConnection::disconnectFromBus("station");
}

TEST(ResumeWatcher, WithoutABusNothingIsWatched)
{
    xatest::QtApp();
    const xatest::TempDir dir;
    QDBusConnection none =
        QDBusConnection::connectToBus(QString::fromStdString("unix:path=" + dir.File("no-bus")), "none");
    CResumeWatcher watcher([] {});
    EXPECT_FALSE(watcher.Start(none));
    QDBusConnection::disconnectFromBus("none");
}

} // namespace
