// xaspclient: runs one XASP client operation against a recording server.
//
//   xaspclient [-h host] [-p port] [-t ms] (--session N | --user U --password P)
//              OPERATION [name=value]...
//
// With --user the tool logs in before the operation and out after it;
// "--password -" reads the password from the first line of standard input,
// so that it does not stand in the process list. It
// prints the operation's outputs as "Key: value" lines, then "Result: n".
// A failed operation is explained on standard error in one line,
// "xaspclient: OPERATION failed: REASON", after what the client logged.
// Exit status: 0 success, 1 failure, 2 no connection (refused, unreachable
// or unknown host), 64 usage error (unknown option, bad value, unreadable
// input file).
// "xaspclient --agent ..." runs through the agent library instead
// (XaspAgentMode.h).
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "common/NetHelper.h"
#include "tools/xaspclient/XaspAgentMode.h"
#include "tools/xaspclient/XaspClientOperations.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"
#include "tools/support/HostLookup.h"
#include "tools/support/XaspRequestExplain.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitNoConnection = 2;
constexpr int kExitUsage = 64;

struct Options {
    std::string host = "127.0.0.1";
    int port = CXASPClient::kDefaultCommandPort;
    int timeoutMs = 0; // 0: the client's own time-outs
    bool hasSession = false;
    uint32_t sessionNo = 0;
    std::string user;
    std::string password;
    bool hasUser = false;
    bool hasPassword = false;
    const XaspToolOperation* operation = nullptr;
    std::map<std::string, std::string> arguments;
};

void PrintUsage()
{
    std::cerr << "usage: xaspclient [-h host] [-p port] [-t ms] (--session N | --user U --password P)\n"
                 "                  OPERATION [name=value]...\n"
                 "       --password - reads the password from standard input\n"
                 "operations:\n";
    for (const XaspToolOperation& operation : XaspToolOperations()) {
        std::string arguments;
        for (const std::string& name : operation.arguments)
            arguments += " " + name + "=";
        std::cerr << "  " << operation.name << arguments << "\n      " << operation.summary << "\n";
    }
    std::cerr << "exit status: 0 success, 1 failure, 2 no connection, 64 usage or unreadable input file\n";
}

bool ParseNumber(const std::string& text, long long min, long long max, long long& value)
{
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || number < min || number > max)
        return false;
    value = number;
    return true;
}

bool ParseArgument(const XaspToolOperation& operation, const std::string& argument,
                   std::map<std::string, std::string>& arguments, std::string& error)
{
    const size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) {
        error = "\"" + argument + "\" is not a name=value argument";
        return false;
    }
    const std::string name = argument.substr(0, equals);
    for (const std::string& known : operation.arguments) {
        if (known != name)
            continue;
        if (!arguments.emplace(name, argument.substr(equals + 1)).second) {
            error = name + "= is given twice";
            return false;
        }
        return true;
    }
    error = std::string(operation.name) + " takes no argument " + name + "=";
    return false;
}

// A numbered option's value, with the reason when it is out of range.
bool OptionNumber(const std::string& option, const std::string& value, long long min, long long max,
                  const char* what, long long& number, std::string& error)
{
    if (ParseNumber(value, min, max, number))
        return true;
    error = option + " " + value + ": not " + what + " (" + std::to_string(min) + " to " + std::to_string(max) + ")";
    return false;
}

// False with the reason in `error`.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string arg = argv[i];
        if (arg != "-h" && arg != "-p" && arg != "-t" && arg != "--session" && arg != "--user"
            && arg != "--password") {
            error = "unknown option " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        long long number = 0;
        if (arg == "-h") {
            if (value.empty()) {
                error = "-h needs a host name or address";
                return false;
            }
            options.host = value;
        } else if (arg == "-p") {
            if (!OptionNumber(arg, value, 1, 65535, "a port", number, error))
                return false;
            options.port = static_cast<int>(number);
        } else if (arg == "-t") {
            if (!OptionNumber(arg, value, 0, 3600000, "a wait in milliseconds", number, error))
                return false;
            options.timeoutMs = static_cast<int>(number);
        } else if (arg == "--session") {
            if (!OptionNumber(arg, value, 0, UINT32_MAX, "a session number", number, error))
                return false;
            options.hasSession = true;
            options.sessionNo = static_cast<uint32_t>(number);
        } else if (arg == "--user") {
            options.hasUser = true;
            options.user = value;
        } else {
            options.hasPassword = true;
            options.password = value;
        }
    }
    // Exactly one way to a session.
    if (options.hasSession == (options.hasUser || options.hasPassword) || options.hasUser != options.hasPassword) {
        error = "give either --session N or both --user and --password";
        return false;
    }
    if (i >= argc) {
        error = "no operation given";
        return false;
    }
    if ((options.operation = FindXaspToolOperation(argv[i])) == nullptr) {
        error = "unknown operation " + std::string(argv[i]);
        return false;
    }
    for (++i; i < argc; ++i)
        if (!ParseArgument(*options.operation, argv[i], options.arguments, error))
            return false;
    for (const std::string& name : options.operation->required)
        if (options.arguments.count(name) == 0) {
            error = std::string(options.operation->name) + " needs " + name + "=";
            return false;
        }
    return true;
}

// Whether the server accepts connections at all: a failed operation that
// never reached it is reported as "no connection".
bool Reachable(const Options& options)
{
    CNetHelper probe;
    return probe.ConnectWithTimeout(options.host, options.port,
                                    static_cast<uint32_t>(options.timeoutMs != 0 ? options.timeoutMs : 3000));
}

void Configure(CXASPClient& client, const Options& options)
{
    client.SetCommandPort(options.port);
    if (options.timeoutMs == 0)
        return;
    client.SetConnectTimeout(options.timeoutMs);
    XaspReplyWaits waits;
    waits.headMs = waits.loginHeadMs = waits.logoutHeadMs = waits.snapshotHeadMs = waits.bodyMs = options.timeoutMs;
    client.SetReplyWaits(waits);
}

// The operation's result; a usage error of its arguments is thrown.
int RunOperation(const Options& options, CXASPClient& client, const std::string& url, uint32_t sessionNo)
{
    XaspToolContext context{client, url, sessionNo, options.arguments, std::cout, {}};
    client.ForgetLastRequest();
    const int result = options.operation->run(context);
    if (result == 0)
        std::cerr << "xaspclient: " << options.operation->name << " failed: "
                  << (context.failure.empty() ? xatools::ExplainXaspLastRequest(client) : context.failure) << "\n";
    return result;
}

int Run(const Options& options)
{
    CXASPClient client;
    Configure(client, options);
    const std::string url = kXaspUrlScheme + options.host;

    uint32_t sessionNo = options.sessionNo;
    if (options.hasUser) {
        std::string dualPassword;
        XaspLoginRequest request;
        XaspLoginV1Lists v1Lists;
        XaspLoginReply reply;
        const int login = client.Login(url, options.user, options.password, dualPassword, sessionNo, nullptr,
                                       request, v1Lists, reply, false);
        if (login != kXaspResultOk) {
            const bool reachable = login != kXaspNoConnection || Reachable(options);
            std::cerr << "xaspclient: login as " << options.user << " failed (" << login << "): "
                      << (login == kXaspUserNotValid ? "the server does not accept this user and password"
                          : reachable            ? xatools::ExplainXaspLastRequest(client)
                                                 : "no connection to " + options.host + ":"
                                                       + std::to_string(options.port))
                      << "\n";
            std::cout << "Result: 0" << std::endl;
            return reachable ? kExitFailure : kExitNoConnection;
        }
    }

    int result = 0;
    try {
        result = RunOperation(options, client, url, sessionNo);
    } catch (const XaspToolUsageError& error) {
        std::cerr << "xaspclient: " << error.message << "\n";
        PrintUsage();
        if (options.hasUser)
            client.Logout(url, sessionNo, nullptr);
        return kExitUsage;
    }
    std::cout << "Result: " << result << std::endl;
    if (options.hasUser)
        client.Logout(url, sessionNo, nullptr);
    if (result != 0)
        return kExitOk;
    return Reachable(options) ? kExitFailure : kExitNoConnection;
}

} // namespace

int main(int argc, char** argv)
{
    if (IsAgentMode(argc, argv))
        return RunAgentMode(argc, argv);
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        if (argc > 1)
            std::cerr << "xaspclient: " << error << "\n";
        PrintUsage();
        return kExitUsage;
    }
    if (options.hasPassword && options.password == "-" && !std::getline(std::cin, options.password)) {
        std::cerr << "xaspclient: --password -: standard input holds no line\n";
        return kExitUsage;
    }
    if (!xatools::HostResolves(options.host, error)) {
        std::cerr << "xaspclient: cannot resolve host " << options.host << ": " << error << "\n";
        std::cout << "Result: 0" << std::endl;
        return kExitNoConnection;
    }
    // A socket failure the client does not catch is still one failed run,
    // told as such, never an abort.
    try {
        return Run(options);
    } catch (int code) {
        std::cerr << "xaspclient: the connection failed (socket error " << code << ")\n";
    } catch (const std::exception& exception) {
        std::cerr << "xaspclient: " << exception.what() << "\n";
    }
    std::cout << "Result: 0" << std::endl;
    return kExitFailure;
}
