// xaagentctl multisite: one group login through the loaded library's
// multisite helper. Logs in to the main server, which hands out the user's
// address book; the helper logs in to every enabled server of it at the
// address that answers. Prints the helper's and the centre's signals as
// they come, then one line per server: its index (0 the main server, then
// book positions), the address used and its state.
#include "MultisiteCommand.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTimer>

#include <iostream>
#include <list>
#include <map>
#include <string>

#include "agent/api/IEventDispatcher.h"
#include "agent/api/IMultisiteHelper.h"
#include "agent/core/HttpAddress.h"
#include "CommandOptions.h"
#include "CoreCommand.h"
#include "ExitCodes.h"

namespace {

// Writes the problem and the multisite usage to standard error and returns kExitUsage, the status
// every option error of this command ends with.
int MultisiteUsage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n"
              << "usage: xaagentctl multisite --server H:P --user U [--password W] [--second-password W]\n"
                 "                            [--root DIR] [--sub NAME] [--seconds N] [--library PATH]\n"
                 "       (password also from XAAGENTCTL_PASSWORD, second password from\n"
                 "        XAAGENTCTL_SECOND_PASSWORD)\n";
    return kExitUsage;
}

// What the signals told about one address: "pending" until a signal names it. error holds the last
// non-zero code, so a later "loggedIn" keeps an earlier error code.
struct SServerState {
    std::string state = "pending";
    int error = 0;
};

} // namespace

int RunMultisite(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args,
                     {"--server", "--user", "--password", "--second-password", "--root", "--sub", "--seconds",
                      "--library"},
                     options, problem))
        return MultisiteUsage(problem);
    std::string host;
    int port = 0;
    if (!ReadServer(options["--server"], host, port))
        return MultisiteUsage("--server needs HOST:PORT");
    if (options["--user"].empty())
        return MultisiteUsage("--user is needed");
    // Ten seconds by default; the limit of 86400 keeps seconds * 1000 for the timer within an int
    // (86,400,000 ms).
    int seconds = 20;
    if (options.count("--seconds") && !ReadNumber(options["--seconds"], 1, 86400, seconds))
        return MultisiteUsage("--seconds needs 1 to 86400");
    const std::string user = options["--user"];
    const std::string password = PasswordOption(options);
    // An explicit --second-password, even an empty one, wins; the environment variable is read
    // only when the option is absent.
    std::string secondPassword = options["--second-password"];
    if (!options.count("--second-password"))
        if (const char* text = std::getenv("XAAGENTCTL_SECOND_PASSWORD"))
            secondPassword = text;

    FILE* out = TakeStandardOutput();
    if (!out)
        return kExitFailed;
    // QCoreApplication keeps argc by reference and argv as given, so both must outlive the
    // application; they are locals of this function for that reason.
    int argc = 1;
    char name[] = "xaagentctl";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    // root and sub go to CreateMultisiteHelper; without --root the helper works under the user's
    // generic data directory plus "/xaagentctl/multisite".
    std::string root = options["--root"];
    if (root.empty())
        root = (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/xaagentctl/multisite")
                   .toStdString();
    const std::string sub = options.count("--sub") ? options["--sub"] : std::string("sites");

    void* library = nullptr;
    const GetXaAgentCoreFunction entry = LoadEntry(LibraryPath(options), library);
    IXaAgentCore* factory = entry ? entry() : nullptr;
    if (!factory)
        return kExitFailed;
    factory->Initialize(std::string());
    IEventDispatcher* centre = nullptr;
    if (!factory->CreateEventDispatcher(&centre) || !centre)
        return kExitFailed;
    IMultisiteHelper* helper = nullptr;
    // When the helper cannot be made, the dispatcher made just before is released so nothing is
    // left behind.
    if (!factory->CreateMultisiteHelper(centre, root, sub, &helper) || !helper) {
        factory->ReleaseEventDispatcher(centre);
        return kExitFailed;
    }

    // Keyed by MakeHttpAddress(address, port), so a server's LAN and WAN addresses are separate
    // entries. Looking up with operator[] inserts a "pending" entry.
    std::map<QString, SServerState> states;
    bool kickedOut = false;
    // Each signal of the centre passes through here. A zero error code leaves an earlier error in
    // place.
    const auto set = [&](const std::string& address, int serverPort, const char* state, int error) {
        SServerState& entry = states[MakeHttpAddress(address, serverPort)];
        entry.state = state;
        if (error)
            entry.error = error;
    };
    // Done once every enabled server of a non-empty book is logged in.
    const auto allIn = [&] {
        // The book is read again on every call, because the main server hands it out only after
        // the login. With an empty book this never succeeds, and the run ends only on the timer, a
        // kick-out or an all-servers error.
        std::list<IMultisiteHelper::SAddressBookRecord> book;
        helper->GetAddressBook(book);
        if (book.empty() || states[MakeHttpAddress(host, port)].state != "loggedIn")
            return false;
        for (const auto& record : book) {
            if (!record.enable)
                continue;
            if (states[MakeHttpAddress(record.lanAddress, record.lanPort)].state != "loggedIn" &&
                states[MakeHttpAddress(record.wanAddress, record.wanPort)].state != "loggedIn")
                return false;
        }
        return true;
    };
    // Each login is checked against the whole book, and the loop quits as soon as every enabled
    // server is in.
    QObject::connect(centre, &IEventDispatcher::LoggedIn, &application, [&](const std::string& a, int p) {
        set(a, p, "loggedIn", 0);
        PrintLine(out, {{"loggedIn", ServerObject(a, p)}});
        if (allIn())
            application.quit();
    });
    QObject::connect(centre, &IEventDispatcher::LoggedOut, &application, [&](const std::string& a, int p) {
        set(a, p, "loggedOut", 0);
        PrintLine(out, {{"loggedOut", ServerObject(a, p)}});
    });
    QObject::connect(centre, &IEventDispatcher::ErrorOccurred, &application,
                     [&](const std::string& a, int p, int code) {
                         set(a, p, "error", code);
                         QJsonObject error = ServerObject(a, p);
                         error["code"] = code;
                         PrintLine(out, {{"error", error}});
                     });
    // The reason goes through unsigned so a negative value prints as its unsigned number, for
    // example -1 as 4294967295. A kick-out makes the exit status 1 whatever else happened.
    QObject::connect(helper, &IMultisiteHelper::KickOut, &application, [&](int reason) {
        kickedOut = true;
        PrintLine(out, {{"kickOut", static_cast<qint64>(static_cast<unsigned>(reason))}});
        application.quit();
    });
    // The helper gave up on every server: the records are printed with their indexes and the loop
    // ends at once.
    QObject::connect(helper, &IMultisiteHelper::AllServersErrorOccurred, &application,
                     [&](const std::list<IMultisiteHelper::SLoginErrorRecord>& records) {
                         QJsonArray list;
                         for (const auto& record : records) {
                             QJsonObject item = ServerObject(record.address, record.port);
                             item["index"] = record.index;
                             item["error"] = record.error;
                             list.append(item);
                         }
                         PrintLine(out, {{"allServersError", list}});
                         application.quit();
                     });

    // The connections are made before LogIn, so signals it emits straight away are still seen.
    helper->LogIn(host, port, user, password, SClientIdentity{}, secondPassword, false, std::string());
    // The wait is bounded by this timer; whichever of it, a full login, a kick-out or an
    // all-servers error comes first ends exec().
    QTimer::singleShot(seconds * 1000, &application, [&] { application.quit(); });
    application.exec();

    // One line per server: the main one, then the book in its order.
    const auto line = [&](int index, const std::string& address, int serverPort, const std::string& state) {
        // A non-empty state such as "disabled" replaces the recorded one, but a recorded error
        // code is still shown.
        QJsonObject server = ServerObject(address, serverPort);
        server["index"] = index;
        const SServerState& known = states[MakeHttpAddress(address, serverPort)];
        server["state"] = QString::fromStdString(state.empty() ? known.state : state);
        if (known.error)
            server["error"] = known.error;
        PrintLine(out, {{"server", server}});
    };
    line(0, host, port, "");
    std::list<IMultisiteHelper::SAddressBookRecord> book;
    helper->GetAddressBook(book);
    int position = 1;
    for (const auto& record : book) {
        // The WAN address is printed when the helper gives it this book position as its index or
        // it logged in, else the LAN address. Example: at position 2, a WAN index of 2 picks WAN
        // even while it is still "pending".
        const bool viaWan = helper->GetServerIndex(record.wanAddress, record.wanPort) == position ||
                            states[MakeHttpAddress(record.wanAddress, record.wanPort)].state == "loggedIn";
        if (viaWan)
            line(position, record.wanAddress, record.wanPort, record.enable ? "" : "disabled");
        else
            line(position, record.lanAddress, record.lanPort, record.enable ? "" : "disabled");
        ++position;
    }
    // This is read before the helper and dispatcher are released. The status looks only at the
    // main server: 0 when it is in even if book servers failed, kExitNoAnswer otherwise.
    const bool mainIn = states[MakeHttpAddress(host, port)].state == "loggedIn";
    factory->ReleaseMultisiteHelper(helper);
    factory->ReleaseEventDispatcher(centre);
    if (kickedOut)
        return kExitFailed;
    return mainIn ? kExitOk : kExitNoAnswer;
}
