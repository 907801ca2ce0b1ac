// xaspclient: runs one XASP client operation against a recording server.
//
//   xaspclient [-h host] [-p port] [-t ms] (--session N | --user U --password P)
//              OPERATION [name=value]...
//
// With --user the tool logs in before the operation and out after it;
// "--password -" reads the password from the first line of standard input,
// so that it does not stand in the process list. It
// prints the operation's outputs as "Key: value" lines, then "Result: n".
// Exit status: 0 success, 1 failure, 2 no connection, 64 usage error.
// "xaspclient --agent ..." runs through the agent library instead
// (XaspAgentMode.h).
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

#include "common/NetHelper.h"
#include "tools/xaspclient/XaspAgentMode.h"
#include "tools/xaspclient/XaspClientOperations.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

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
    std::cerr << "exit status: 0 success, 1 failure, 2 no connection, 64 usage\n";
}

bool ParseNumber(const std::string& text, long long max, long long& value)
{
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || number < 0 || number > max)
        return false;
    value = number;
    return true;
}

bool ParseArgument(const XaspToolOperation& operation, const std::string& argument,
                   std::map<std::string, std::string>& arguments)
{
    const size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    const std::string name = argument.substr(0, equals);
    for (const std::string& known : operation.arguments)
        if (known == name)
            return arguments.emplace(name, argument.substr(equals + 1)).second;
    return false;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        long long number = 0;
        if (arg == "-h") {
            options.host = value;
        } else if (arg == "-p" && ParseNumber(value, 65535, number)) {
            options.port = static_cast<int>(number);
        } else if (arg == "-t" && ParseNumber(value, 3600000, number)) {
            options.timeoutMs = static_cast<int>(number);
        } else if (arg == "--session" && ParseNumber(value, UINT32_MAX, number)) {
            options.hasSession = true;
            options.sessionNo = static_cast<uint32_t>(number);
        } else if (arg == "--user") {
            options.hasUser = true;
            options.user = value;
        } else if (arg == "--password") {
            options.hasPassword = true;
            options.password = value;
        } else {
            return false;
        }
    }
    // Exactly one way to a session.
    if (options.hasSession == (options.hasUser || options.hasPassword) || options.hasUser != options.hasPassword)
        return false;
    if (i >= argc || (options.operation = FindXaspToolOperation(argv[i])) == nullptr)
        return false;
    for (++i; i < argc; ++i)
        if (!ParseArgument(*options.operation, argv[i], options.arguments))
            return false;
    for (const std::string& name : options.operation->required)
        if (options.arguments.count(name) == 0)
            return false;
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
    waits.headMs = waits.loginHeadMs = waits.snapshotHeadMs = waits.bodyMs = options.timeoutMs;
    client.SetReplyWaits(waits);
}

} // namespace

int main(int argc, char** argv)
{
    if (IsAgentMode(argc, argv))
        return RunAgentMode(argc, argv);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage();
        return kExitUsage;
    }
    if (options.hasPassword && options.password == "-")
        std::getline(std::cin, options.password);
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
            std::cerr << "xaspclient: login as " << options.user << " failed (" << login << ")\n";
            std::cout << "Result: 0" << std::endl;
            return login == kXaspNoConnection && !Reachable(options) ? kExitNoConnection : kExitFailure;
        }
    }

    XaspToolContext context{client, url, sessionNo, options.arguments, std::cout};
    int result = 0;
    try {
        result = options.operation->run(context);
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
