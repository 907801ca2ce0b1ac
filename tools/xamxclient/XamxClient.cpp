// xamxclient: one XAMX/1.0 request to a station, the reply on standard output.
//
//   xamxclient [-h host] [-p port] [-t ms] METHOD [Key: value | Key=value]...
//   xamxclient [-h host] [-p port] [-t ms] -      (the request from stdin)
//
// From stdin the request is sent as given, except that lines ending in a bare
// LF get CR LF and the empty line that ends the head is added when missing.
// Exit status: 0 for "200", 1 for any other status, 2 when no reply came (the
// host does not resolve, the connection fails, the reply does not come), 64
// for a usage error.
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/NetHelper.h"
#include "tools/support/HostLookup.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitStatus = 1;
constexpr int kExitNoReply = 2;
constexpr int kExitUsage = 64;

struct Options {
    std::string host = "127.0.0.1";
    int port = 5210;
    int timeoutMs = 5000;
    bool fromStdin = false;
    std::string method;
    std::vector<std::string> headers;
};

void PrintUsage()
{
    std::cerr << "usage: xamxclient [-h host] [-p port] [-t ms] METHOD [Key: value | Key=value]...\n"
                 "       xamxclient [-h host] [-p port] [-t ms] -    (request head from stdin)\n";
}

bool ParseNumber(const char* text, long low, long high, int& value)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high)
        return false;
    value = static_cast<int>(number);
    return true;
}

// False, after saying what is wrong, for a usage error.
bool ParseOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "-p" || arg == "-t") {
            if (i + 1 >= argc) {
                std::cerr << "xamxclient: " << arg << " needs a value\n";
                return false;
            }
            const char* value = argv[++i];
            if (arg == "-h") {
                options.host = value;
            } else if (arg == "-p" && !ParseNumber(value, 1, 65535, options.port)) {
                std::cerr << "xamxclient: the port must be a number from 1 to 65535, not " << value << "\n";
                return false;
            } else if (arg == "-t" && !ParseNumber(value, 0, 1000000, options.timeoutMs)) {
                std::cerr << "xamxclient: the time-out must be a number of ms from 0 to 1000000, not " << value
                          << "\n";
                return false;
            }
            continue;
        }
        // Methods are words; anything else with a dash is a mistyped option,
        // which must not go out as the request's method.
        if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "xamxclient: unknown option " << arg << "\n";
            return false;
        }
        break;
    }
    if (i >= argc)
        return false;
    if (std::strcmp(argv[i], "-") == 0) {
        options.fromStdin = true;
        if (i + 1 != argc)
            std::cerr << "xamxclient: nothing may follow -\n";
        return i + 1 == argc;
    }
    options.method = argv[i++];
    for (; i < argc; ++i)
        options.headers.emplace_back(argv[i]);
    return true;
}

// "Key=value" becomes "Key: value"; "Key: value" stays.
std::string HeaderLine(const std::string& argument)
{
    const size_t colon = argument.find(':');
    const size_t equals = argument.find('=');
    if (equals != std::string::npos && (colon == std::string::npos || equals < colon))
        return argument.substr(0, equals) + ": " + argument.substr(equals + 1);
    return argument;
}

std::string RequestFromArguments(const Options& options)
{
    std::string request = options.method + " XAMX/1.0\r\n";
    for (const std::string& header : options.headers)
        request += HeaderLine(header) + "\r\n";
    return request + "\r\n";
}

// False, after saying why, when standard input cannot be read or holds no
// request line. The standard streams share stdio's buffers, so a failed read
// (a folder as input) shows on stdin.
bool RequestFromStdin(std::string& request)
{
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::ferror(stdin)) {
        std::cerr << "xamxclient: cannot read the request from standard input: " << std::strerror(errno) << "\n";
        return false;
    }
    std::istringstream lines(input);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;  // the head ends at its first empty line
        request += line + "\r\n";
    }
    if (request.empty()) {
        std::cerr << "xamxclient: standard input holds no request line\n";
        return false;
    }
    request += "\r\n";
    return true;
}

int StatusExitCode(const std::string& reply)
{
    return reply.rfind("XAMX/1.0 200 ", 0) == 0 ? kExitOk : kExitStatus;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        PrintUsage();
        return kExitUsage;
    }
    std::string request;
    if (!options.fromStdin)
        request = RequestFromArguments(options);
    else if (!RequestFromStdin(request))
        return kExitUsage;

    std::string problem;
    if (!xatools::HostResolves(options.host, problem)) {
        std::cerr << "xamxclient: cannot resolve " << options.host << ": " << problem << "\n";
        return kExitNoReply;
    }
    CNetHelper connection;
    if (!connection.ConnectWithTimeout(options.host, options.port, static_cast<uint32_t>(options.timeoutMs))) {
        std::cerr << "xamxclient: cannot connect to " << options.host << ":" << options.port << " (error "
                  << connection.LastError() << ")\n";
        return kExitNoReply;
    }
    std::string reply;
    try {
        connection.SendStdString(request);
        connection.RecvHeadTimeout(reply, options.timeoutMs);
    } catch (int error) {
        std::cerr << "xamxclient: no reply (error " << error << ")\n";
        return kExitNoReply;
    }
    std::cout << reply << std::flush;
    return StatusExitCode(reply);
}
