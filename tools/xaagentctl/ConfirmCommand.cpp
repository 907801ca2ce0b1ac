// Checks one server's LAN and WAN address as a session does before it logs
// in, and prints every report the owner hears and then the server's record.
#include "ConfirmCommand.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QThread>

#include <chrono>
#include <iostream>
#include <map>

#include "agent/core/HttpAddress.h"
#include "agent/session/IPConfirm.h"
#include "CommandOptions.h"
#include "ExitCodes.h"

namespace {

// Between the passes of each address.
constexpr int kDelayMs = 1000;

// Prints the reason and the usage on standard error and returns the usage exit code, so a check
// can simply `return ConfirmUsage(...)`.
int ConfirmUsage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n"
              << "usage: xaagentctl confirm --lan H:P --wan H:P --user U [--password W] [--session N --server ID]\n"
                 "                          [--seconds N]   (password also from XAAGENTCTL_PASSWORD)\n";
    return kExitUsage;
}

// PrintLine runs from the PrintReport callback handed to CIPConfirmManager as well as from
// RunConfirm, so one lock keeps each JSON line whole.
QMutex g_printLock;

void PrintLine(const QJsonObject& object)
{
    QMutexLocker lock(&g_printLock);
    std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
    // Flushing after every line lets a reader on a pipe see each report as soon as it is made.
    std::cout.flush();
}

void PrintReport(SIPConfirmResult result)
{
    QJsonObject report;
    // A result without a thread is printed with kind 0.
    report["kind"] = result.thread != nullptr ? result.thread->GetKind() : 0;
    report["address"] = QString::fromStdString(result.address);
    report["port"] = result.port;
    report["confirmed"] = result.confirmed;
    report["resultCode"] = result.resultCode;
    report["serverType"] = result.serverType;
    PrintLine({{"report", report}});
}

bool ReadAddress(const std::string& text, SServerAddress& address)
{
    std::string host;
    int port = 0;
    // An empty host or a port outside 0 to 65535 is refused; port 0 passes here.
    if (!ParseHttpAddress(QString::fromStdString(text), host, port) || host.empty() || port < 0 || port > 65535)
        return false;
    address = {host, port};
    return true;
}

} // namespace

int RunConfirm(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--lan", "--wan", "--user", "--password", "--session", "--server", "--seconds"}, options,
                     problem))
        return ConfirmUsage(problem);
    SServerAddress lan;
    SServerAddress wan;
    if (!options.count("--lan") || !ReadAddress(options["--lan"], lan))
        return ConfirmUsage("--lan needs HOST:PORT");
    if (!options.count("--wan") || !ReadAddress(options["--wan"], wan))
        return ConfirmUsage("--wan needs HOST:PORT");
    if (options["--user"].empty())
        return ConfirmUsage("confirm needs --user");
    // `seconds` defaults to 30; `session` and `server` stay 0 when their options are absent.
    unsigned long long session = 0, server = 0, seconds = 30;
    if (options.count("--session") && !ReadUnsigned(options["--session"], 0xFFFFFFFFull, session))
        return ConfirmUsage("--session needs a number 0 to 4294967295");
    if (options.count("--server") && !ReadUnsigned(options["--server"], ~0ull, server))
        return ConfirmUsage("--server needs a number 0 to 18446744073709551615");
    if (options.count("--seconds") && (!ReadUnsigned(options["--seconds"], 3600, seconds) || seconds == 0))
        return ConfirmUsage("--seconds needs a number 1 to 3600");
    std::string password = PasswordOption(options);

    CIPConfirmManager manager;
    // A second before each pass, as a session waits.
    if (!manager.AddIPConfirm(kDelayMs, quint32(session), server, server, options["--user"], password, {lan}, {wan}, nullptr,
                              &PrintReport, 0))
        return ConfirmUsage("the addresses could not be checked");
    // Once handed to the manager, the local copy of the password is overwritten with zeros of the
    // same length.
    password.assign(password.size(), '\0');

    // Polls every 20 ms until every check has ended or the --seconds limit has passed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!manager.AllChecksEnded() && std::chrono::steady_clock::now() < end)
        QThread::msleep(20);
    // After the limit the checks are stopped, and the loop then waits with no limit for them to
    // end before reaping. Records below therefore reads a list that no longer changes.
    manager.StopAll();
    while (!manager.AllChecksEnded())
        QThread::msleep(20);
    manager.ReapFinishedThreads();

    const std::list<SIPConfirmRecord> records = manager.Records();
    QJsonObject states;
    QJsonObject errors;
    int overall = 0;
    // States and errors of all records are merged by key, so a later record replaces the same key
    // from an earlier one. `overall` keeps the last record's value.
    for (const SIPConfirmRecord& record : records) {
        for (auto it = record.states.cbegin(); it != record.states.cend(); ++it)
            states[it.key()] = it.value();
        for (auto it = record.errors.cbegin(); it != record.errors.cend(); ++it)
            errors[it.key()] = it.value();
        overall = record.overall;
    }
    PrintLine({{"record", QJsonObject{{"overall", overall}, {"states", states}, {"errors", errors}}}});
    // Only overall 1 counts as success; with no records `overall` stays 0 and the exit is
    // kExitFailed.
    return overall == 1 ? kExitOk : kExitFailed;
}
