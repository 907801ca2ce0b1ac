/*
 * Runs a private dbus-daemon from a configuration written into its own temporary folder and reads
 * the bus address the daemon prints. It then connects this process to that bus under a fixed
 * connection name and registers logind's service name on the connection. PrepareForSleep is sent
 * either over that named connection, which Qt finds again by name, or over any connection the
 * caller supplies. The destructor drops the named connection only when Start got as far as
 * creating it.
 */
#include "tests/peers/logind/FakeLogind.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace xatest {

namespace {

constexpr const char* kConnectionName = "xatest-logind";
constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kInterface = "org.freedesktop.login1.Manager";

} // namespace

FakeLogind::~FakeLogind()
{
    if (m_connected)
        QDBusConnection::disconnectFromBus(kConnectionName);
}

bool FakeLogind::Start()
{
    const std::string config = m_dir.File("bus.conf");
    WriteFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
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
    // --print-address=1 makes the daemon write its address to standard output, and it arrives as
    // the first line read. An empty line counts as failure.
    if (!m_daemon.Start({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"}) ||
        !m_daemon.ReadLine(m_address, 10000) || m_address.empty())
        return false;
    QDBusConnection logind = Connect(kConnectionName);
    // The flag is set before isConnected is checked, so the destructor releases the name whichever
    // way the check goes.
    m_connected = true;
    return logind.isConnected() && logind.registerService(kService);
}

QDBusConnection FakeLogind::Connect(const std::string& name) const
{
    return QDBusConnection::connectToBus(QString::fromStdString(m_address), QString::fromStdString(name));
}

bool FakeLogind::EmitPrepareForSleep(bool sleeping)
{
    // Building a connection from the name looks up the one made in Start, so this overload needs
    // Start to have run first.
    QDBusConnection logind(QString::fromLatin1(kConnectionName));
    return EmitPrepareForSleep(logind, sleeping);
}

bool FakeLogind::EmitPrepareForSleep(QDBusConnection& from, bool sleeping)
{
    // The signal carries a single boolean: true as a suspend begins, false after it.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "PrepareForSleep");
    signal << sleeping;
    return from.send(signal);
}

} // namespace xatest
