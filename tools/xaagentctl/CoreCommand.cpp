// The agent library as the station uses it: loaded by path, its one export
// resolved, and servers logged in and out through the event dispatcher
// centre it hands out. The library writes its progress texts (the memory
// logger's among them) to standard output; these commands point that at
// standard error and keep standard output for their JSON lines.
#include "CoreCommand.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "agent/api/IEventDispatcher.h"
#include "agent/api/IXaAgentCore.h"
#include "agent/core/HttpAddress.h"
#include "CommandOptions.h"
#include "ExitCodes.h"

namespace {

// Covers both forms, core and login --core, and returns the usage exit code so that callers can
// return it directly.
int CoreUsage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n"
              << "usage: xaagentctl core [--library PATH]\n"
                 "       xaagentctl login --core --server H:P [--server H:P ...] --user U [--password W] [--type T]\n"
                 "                        [--logout H:P@SECONDS] [--relogin H:P@SECONDS] [--seconds N]\n"
                 "                        [--library PATH]   (password also from XAAGENTCTL_PASSWORD)\n";
    return kExitUsage;
}

} // namespace

// Standard output kept for the JSON lines; what the process writes to file
// descriptor 1 afterwards goes to standard error.
FILE* TakeStandardOutput()
{
    // Flushing both the C++ and the C stream first sends text already buffered to the real
    // standard output before descriptor 1 is redirected.
    std::cout.flush();
    std::fflush(stdout);
    // The duplicate keeps a descriptor on the original output. dup2 then points descriptor 1 at
    // standard error, so printf or cout output from the library lands on standard error.
    const int json = ::dup(STDOUT_FILENO);
    if (json < 0)
        return nullptr;
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // The returned stream is the way left to the original standard output; it is null when the
    // duplication failed.
    return ::fdopen(json, "w");
}

void PrintLine(FILE* out, const QJsonObject& object)
{
    // One compact JSON object per line. The line is written with fwrite and flushed because this
    // stream is not std::cout.
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n";
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out);
    std::fflush(out);
}

// libXaAgent.so beside this program unless named.
std::string LibraryPath(const std::map<std::string, std::string>& options)
{
    if (const auto it = options.find("--library"); it != options.end())
        return it->second;
    char self[PATH_MAX] = {};
    // readlink returns a byte count and adds no terminator, so the string is built from the
    // length; one byte of the zeroed buffer is held back.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
    // Keeps everything up to and including the last '/'. "/opt/x/bin/xaagentctl" gives
    // "/opt/x/bin/". When nothing was read, rfind gives npos, npos + 1 wraps to 0, and the bare
    // library name is returned.
    folder = folder.substr(0, folder.rfind('/') + 1);
    return folder + "libXaAgent.so";
}

// The library's factory, or null with the reason on standard error.
GetXaAgentCoreFunction LoadEntry(const std::string& path, void*& library)
{
    // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here
    // instead of at its first call. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // later.
    library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::cerr << "xaagentctl: cannot load " << path << ": " << ::dlerror() << "\n";
        return nullptr;
    }
    auto entry = reinterpret_cast<GetXaAgentCoreFunction>(::dlsym(library, "GetXaAgentCore"));
    if (!entry)
        std::cerr << "xaagentctl: " << path << " has no GetXaAgentCore\n";
    return entry;
}

bool ReadServer(const std::string& text, std::string& host, int& port)
{
    // Port 0 is refused here, unlike in confirm's address reader.
    return ParseHttpAddress(QString::fromStdString(text), host, port) && !host.empty() && port > 0 && port <= 65535;
}

namespace {

// "H:P@SECONDS".
bool ReadTimedServer(const std::string& text, std::string& host, int& port, int& seconds)
{
    // The split is at the last '@', so "h:80@5" gives "h:80" and 5 seconds; 0 to 86400 seconds are
    // allowed.
    const size_t at = text.rfind('@');
    return at != std::string::npos && ReadServer(text.substr(0, at), host, port) &&
           ReadNumber(text.substr(at + 1), 0, 86400, seconds);
}

} // namespace

QJsonObject ServerObject(const std::string& address, int port)
{
    return {{"address", QString::fromStdString(address)}, {"port", port}};
}

int RunCore(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--library"}, options, problem))
        return CoreUsage(problem);
    FILE* out = TakeStandardOutput();
    if (!out)
        return kExitFailed;
    const std::string path = LibraryPath(options);
    void* library = nullptr;
    const GetXaAgentCoreFunction entry = LoadEntry(path, library);
    if (!entry)
        return kExitFailed;
    // The factory is called twice. "same" reports whether both calls returned one pointer, and
    // success needs that and a dispatcher.
    IXaAgentCore* first = entry();
    IXaAgentCore* second = entry();
    IEventDispatcher* centre = nullptr;
    // CreateEventDispatcher is called only for a non-null core. A true return with a null
    // dispatcher still counts as not made.
    const bool made = first && first->CreateEventDispatcher(&centre) && centre;
    // -1 stands in the output for "no dispatcher was made".
    const int state = made ? centre->GetLogInState() : -1;
    if (made)
        first->ReleaseEventDispatcher(centre);
    PrintLine(out, {{"core",
                     QJsonObject{{"library", QString::fromStdString(path)},
                                 {"same", first != nullptr && first == second},
                                 {"centre", made},
                                 {"logInState", state}}}});
    return first != nullptr && first == second && made ? kExitOk : kExitFailed;
}

int RunCoreLogin(const std::vector<std::string>& args)
{
    struct STimed {
        std::string host;
        int port = 0;
        int seconds = 0;
        bool logIn = false;
    };
    std::vector<std::pair<std::string, int>> servers;
    std::vector<STimed> timed;
    std::vector<std::string> rest;
    bool core = false;
    // --server, --logout and --relogin may repeat, which ReadOptions refuses, so they are taken
    // out here by hand. --core takes no value, and every other word goes to `rest`. "--server a:1
    // --server b:2 --user u" gives two servers and rest {"--user", "u"}.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--core") {
            core = true;
            continue;
        }
        if (name != "--server" && name != "--logout" && name != "--relogin") {
            rest.push_back(name);
            continue;
        }
        if (i + 1 >= args.size())
            return CoreUsage(name + " needs a value");
        // The pre-increment consumes the value, so the loop's ++i moves on to the next name.
        const std::string& value = args[++i];
        STimed item;
        if (name == "--server") {
            if (!ReadServer(value, item.host, item.port))
                return CoreUsage("--server needs HOST:PORT");
            servers.emplace_back(item.host, item.port);
        } else {
            if (!ReadTimedServer(value, item.host, item.port, item.seconds))
                return CoreUsage(name + " needs HOST:PORT@SECONDS");
            // --relogin schedules a log-in and --logout a log-out, both of the given server.
            item.logIn = name == "--relogin";
            timed.push_back(item);
        }
    }
    std::map<std::string, std::string> options;
    std::string problem;
    if (!core)
        return CoreUsage("login through the library needs --core");
    if (!ReadOptions(rest, {"--user", "--password", "--type", "--seconds", "--library"}, options, problem))
        return CoreUsage(problem);
    if (servers.empty())
        return CoreUsage("at least one --server is needed");
    if (options["--user"].empty())
        return CoreUsage("--user is needed");
    int serverType = -1;
    if (options.count("--type") && !ReadNumber(options["--type"], -1, 5, serverType))
        return CoreUsage("--type needs -1 to 5");
    int seconds = 30;
    if (options.count("--seconds") && !ReadNumber(options["--seconds"], 1, 86400, seconds))
        return CoreUsage("--seconds needs 1 to 86400");
    const std::string user = options["--user"];
    const std::string password = PasswordOption(options);

    // Output is redirected before the library is loaded, so everything the library prints goes to
    // standard error.
    FILE* out = TakeStandardOutput();
    if (!out)
        return kExitFailed;
    // QCoreApplication keeps argc and argv; these locals live as long as `application` does, until
    // the function returns.
    int argc = 1;
    char name[] = "xaagentctl";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    void* library = nullptr;
    const GetXaAgentCoreFunction entry = LoadEntry(LibraryPath(options), library);
    IXaAgentCore* factory = entry ? entry() : nullptr;
    if (!factory)
        return kExitFailed;
    factory->Initialize(std::string());
    IEventDispatcher* centre = nullptr;
    if (!factory->CreateEventDispatcher(&centre) || !centre)
        return kExitFailed;

    bool anyLoggedIn = false;
    // server(what) builds a slot that prints {what: {address, port}}. `what` is copied because the
    // outer lambda's parameter is gone by the time the slot runs.
    const auto server = [&](const char* what) {
        return [&, what](const std::string& address, int port) {
            PrintLine(out, {{what, ServerObject(address, port)}});
        };
    };
    // With `application` as the context object, the slots run in its event loop. Only this slot
    // sets anyLoggedIn, so background logins and re-logins do not count towards success.
    QObject::connect(centre, &IEventDispatcher::LoggedIn, &application,
                     [&](const std::string& address, int port) {
                         anyLoggedIn = true;
                         PrintLine(out, {{"loggedIn", ServerObject(address, port)}});
                     });
    QObject::connect(centre, &IEventDispatcher::BgLoggedIn, &application, server("bgLoggedIn"));
    QObject::connect(centre, &IEventDispatcher::LoggedOut, &application, server("loggedOut"));
    QObject::connect(centre, &IEventDispatcher::ReLoggedIn, &application, server("reLoggedIn"));
    QObject::connect(centre, &IEventDispatcher::ErrorOccurred, &application,
                     [&](const std::string& address, int port, int code) {
                         QJsonObject error = ServerObject(address, port);
                         error["code"] = code;
                         PrintLine(out, {{"error", error}});
                     });

    // Every log-in uses the same user, password and server type, and fixed values for the other
    // arguments.
    const auto logIn = [&](const std::string& host, int port) {
        centre->LogIn(host, port, user, password, SClientIdentity{}, serverType, std::string(), std::string(), false,
                      std::string(), true, 0);
    };
    for (const auto& [host, port] : servers)
        logIn(host, port);
    // Each item is copied into its timer lambda because the loop variable does not outlive the
    // loop. The delays count from this point, just before exec.
    for (const STimed& item : timed)
        QTimer::singleShot(item.seconds * 1000, &application, [&, item] {
            if (item.logIn)
                logIn(item.host, item.port);
            else
                centre->LogOut(item.host, item.port);
        });
    // The --seconds limit ends the event loop, so a timed action set later never runs. With
    // --seconds 10, "--relogin h:80@20" never logs in again.
    QTimer::singleShot(seconds * 1000, &application, [&] { application.quit(); });
    application.exec();

    // The state is read after the loop ends, before every server is logged out and the dispatcher
    // is released.
    PrintLine(out, {{"state", centre->GetLogInState()}});
    centre->LogOutAll();
    factory->ReleaseEventDispatcher(centre);
    // kExitNoAnswer means that no LoggedIn signal came within the time limit.
    return anyLoggedIn ? kExitOk : kExitNoAnswer;
}
