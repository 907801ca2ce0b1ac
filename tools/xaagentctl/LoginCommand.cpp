// Logs in to a management server with a session thread and prints every
// signal of the session as one JSON line; the session's own progress texts go
// to standard error. Ends when the login (and with --bg the background login)
// finished, when it failed, or after --seconds.
#include "LoginCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "agent/session/EventDispatcher.h"
#include "CommandOptions.h"
#include "ExitCodes.h"

namespace {

// Prints the problem and the usage to standard error and returns 64.
int LoginUsage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n"
              << "usage: xaagentctl login --address H --port P --user U --password W [--type T]\n"
                 "                        [--engine-script F] [--bg] [--seconds N]\n"
                 "                        (password also from XAAGENTCTL_PASSWORD)\n";
    return kExitUsage;
}

// Ids go out as decimal strings because a QJsonValue number is a double, which cannot hold every
// 64-bit id exactly; the port and the event id stay numbers.
QJsonObject EventObject(const SEventInfo& event)
{
    QJsonObject object;
    object["host"] = QString::fromStdString(event.host);
    object["port"] = event.port;
    object["serverId"] = QString::number(event.serverId);
    object["sourceId"] = QString::number(event.sourceId);
    object["eventId"] = event.eventId;
    object["sourceName"] = event.sourceName;
    object["description"] = event.description;
    return object;
}

// Lines go to the real standard output; std::cout carries the session's
// texts to standard error meanwhile.
class Printer {
public:
    // The stream wraps the buffer of the real standard output, which the caller captures before
    // std::cout is pointed at standard error.
    explicit Printer(std::streambuf* out) : m_out(out) {}

    // The object is taken by value so the signal name can be added to it. The mutex keeps lines
    // from different threads from interleaving, because the session slots run on whichever thread
    // emits.
    void Print(const char* signal, QJsonObject object)
    {
        object["signal"] = QString::fromLatin1(signal);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
        m_out.flush();
    }

private:
    std::mutex m_mutex;
    // This stream is owned here rather than borrowed from std::cout, so it keeps writing to the
    // real output while std::cout is redirected.
    std::ostream m_out;
};

} // namespace

int RunLogin(const std::vector<std::string>& given)
{
    std::vector<std::string> args;
    bool background = false;
    // --bg takes no value, so it is removed here before the name-value parsing sees the rest.
    for (const std::string& arg : given) {
        if (arg == "--bg")
            background = true;
        else
            args.push_back(arg);
    }
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--address", "--port", "--user", "--password", "--type", "--engine-script", "--seconds"},
                     options, problem))
        return LoginUsage(problem);
    int port = 0;
    if (!options.count("--address") || options["--address"].empty())
        return LoginUsage("--address is needed");
    if (!options.count("--port") || !ReadNumber(options["--port"], 1, 65535, port))
        return LoginUsage("--port needs a number 1 to 65535");
    if (!options.count("--user"))
        return LoginUsage("--user is needed");
    // Without --type the login goes out with -1; when --type is given, it must lie in -1 to 1000.
    int type = -1;
    if (options.count("--type") && !ReadNumber(options["--type"], -1, 1000, type))
        return LoginUsage("--type needs a number -1 to 1000");
    // The wait defaults to 30 seconds; 0 is refused, and ReadUnsigned caps the value at 3600.
    unsigned long long seconds = 30;
    if (options.count("--seconds") && (!ReadUnsigned(options["--seconds"], 3600, seconds) || seconds == 0))
        return LoginUsage("--seconds needs a number 1 to 3600");
    // setenv with overwrite 1 replaces any value the environment already had.
    if (options.count("--engine-script"))
        setenv("XA_ENGINE_SCRIPT", options["--engine-script"].c_str(), 1);
    const std::string address = options["--address"];
    const std::string user = options["--user"];
    // PasswordOption takes --password, or XAAGENTCTL_PASSWORD when that option is absent.
    const std::string password = PasswordOption(options);

    // The order matters: the printer must capture the real output buffer before std::cout is
    // redirected, or the JSON lines would land on standard error with the session's texts.
    std::streambuf* const standardOutput = std::cout.rdbuf();
    Printer printer(standardOutput);
    std::cout.rdbuf(std::cerr.rdbuf());
    std::mutex mutex;
    std::condition_variable changed;
    // Stays 2 unless a slot calls finish, so a run that times out exits with 2.
    int outcome = kExitNoAnswer;
    bool done = false;
    // Called from the session's slots on the emitting thread. Setting the result and done under
    // the mutex lets the wait below see both together.
    auto finish = [&](int code) {
        std::lock_guard<std::mutex> lock(mutex);
        outcome = code;
        done = true;
        changed.notify_all();
    };
    {
        // The dispatcher lives in this block, so it is destroyed and its last texts go to standard
        // error before std::cout is restored.
        CEventDispatcher dispatcher(nullptr);
        // Direct connections run each slot on the thread that emits the signal, without an event
        // loop, which this command never runs.
        const auto direct = Qt::DirectConnection;
        auto addressObject = [](const std::string& host, int hostPort) {
            return QJsonObject{{"address", QString::fromStdString(host)}, {"port", hostPort}};
        };
        // Each slot prints one line naming its signal. Only the LoggedIn, BgLoggedIn and
        // ErrorOccurred slots may end the run; the rest only print.
        QObject::connect(&dispatcher, &IEventDispatcher::LoggedIn, &dispatcher, [&](std::string host, int hostPort) {
            printer.Print("LoggedIn", addressObject(host, hostPort));
            // Without --bg the first login ends the run with 0. With --bg it starts the background
            // login instead and leaves the end to BgLoggedIn.
            if (!background)
                finish(kExitOk);
            else
                dispatcher.BgLogIn();
        }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::BgLoggedIn, &dispatcher, [&](std::string host, int hostPort) {
            printer.Print("BgLoggedIn", addressObject(host, hostPort));
            finish(kExitOk);
        }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::LoggedOut, &dispatcher, [&](std::string host, int hostPort) {
            printer.Print("LoggedOut", addressObject(host, hostPort));
        }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::ReLoggedIn, &dispatcher, [&](std::string host, int hostPort) {
            printer.Print("ReLoggedIn", addressObject(host, hostPort));
        }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::ErrorOccurred, &dispatcher,
                         [&](std::string host, int hostPort, int code) {
                             QJsonObject object = addressObject(host, hostPort);
                             object["code"] = code;
                             // For example, code 255 prints "0xff".
                             object["codeHex"] = QStringLiteral("0x") + QString::number(code, 16);
                             printer.Print("ErrorOccurred", object);
                             // An error ends the run with 1 only when the session is back in the
                             // logged-out state; errors while it is still logged in are only
                             // printed.
                             if (dispatcher.GetLogInState() == IEventDispatcher::kLoggedOut)
                                 finish(kExitFailed);
                         }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::EventNotified, &dispatcher,
                         [&](SEventInfo event) { printer.Print("EventNotified", EventObject(event)); }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::ManualCloseEventNotified, &dispatcher,
                         [&](SEventInfo event) { printer.Print("ManualCloseEventNotified", EventObject(event)); },
                         direct);
        QObject::connect(&dispatcher, &IEventDispatcher::VolumeAbnormalEventNotified, &dispatcher,
                         [&](SEventInfo event) { printer.Print("VolumeAbnormalEventNotified", EventObject(event)); },
                         direct);
        QObject::connect(&dispatcher, &IEventDispatcher::LicenseEventNotified, &dispatcher,
                         [&](SEventInfo event) { printer.Print("LicenseEventNotified", EventObject(event)); }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::ServerAddressBookChanged, &dispatcher,
                         [&](std::string host, int hostPort) {
                             printer.Print("ServerAddressBookChanged", addressObject(host, hostPort));
                         }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::ServerSettingUpdate, &dispatcher,
                         [&](qulonglong serverId, int eventId) {
                             printer.Print("ServerSettingUpdate",
                                           {{"serverId", QString::number(serverId)}, {"eventId", eventId}});
                         }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::ChangeServerConnection, &dispatcher,
                         [&](qulonglong serverId, IServerAgent::EConnectStatus status) {
                             printer.Print("ChangeServerConnection",
                                           {{"serverId", QString::number(serverId)}, {"status", int(status)}});
                         }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::StartAlertSound, &dispatcher,
                         [&] { printer.Print("StartAlertSound", {}); }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::StopAlertSound, &dispatcher,
                         [&] { printer.Print("StopAlertSound", {}); }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::StartVideoPopup, &dispatcher,
                         [&](SEventInfo event, QList<uint> targets, QList<SDeviceIDItem> devices) {
                             QJsonObject object = EventObject(event);
                             QJsonArray list;
                             for (uint target : targets)
                                 list.append(int(target));
                             object["targets"] = list;
                             // Only the number of popup devices is printed, not their ids.
                             object["devices"] = int(devices.size());
                             printer.Print("StartVideoPopup", object);
                         }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::StopVideoPopupByTimer, &dispatcher,
                         [&](SEventInfo event, QList<uint>) {
                             printer.Print("StopVideoPopupByTimer", EventObject(event));
                         }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::StopVideoPopupByEvent, &dispatcher,
                         [&](qulonglong serverId, qulonglong sourceId, uint eventId, QList<uint>) {
                             printer.Print("StopVideoPopupByEvent", {{"serverId", QString::number(serverId)},
                                                                     {"sourceId", QString::number(sourceId)},
                                                                     {"eventId", int(eventId)}});
                         }, direct);
        QObject::connect(&dispatcher, &IEventDispatcher::CompareUserMatrixPriorityFinished, &dispatcher,
                         [&](bool success, int faultCode) {
                             printer.Print("CompareUserMatrixPriorityFinished",
                                           {{"success", success}, {"faultCode", faultCode}});
                         }, direct);
        // The new password itself is never printed.
        QObject::connect(&dispatcher, &IEventDispatcher::UpdateLogInPassword, &dispatcher,
                         [&](std::string) { printer.Print("UpdateLogInPassword", {}); }, direct);

        dispatcher.LogIn(address, port, user, password, SClientIdentity{}, type, "", "", false, "", true, 0);
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Waits until a slot called finish or the --seconds limit passed; the predicate also
            // covers a finish that came before the wait started.
            changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; });
        }
        // All slots are cut before End is printed, so no signal line can follow End and no slot
        // runs against this block's locals after it ends.
        QObject::disconnect(&dispatcher, nullptr, &dispatcher, nullptr);
        // End carries the final login state and server type, whether the run finished or timed
        // out.
        printer.Print("End", {{"loginState", dispatcher.GetLogInState()},
                              {"serverType", dispatcher.GetServerType()}});
    }
    // Standard output is restored only after the dispatcher is gone, so its teardown texts stay on
    // standard error.
    std::cout.rdbuf(standardOutput);
    return outcome;
}
