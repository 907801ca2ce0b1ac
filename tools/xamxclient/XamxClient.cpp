// xamxclient: one XAMX/1.0 request to a station, the reply on standard output.
//
//   xamxclient [-h host] [-p port] [-t ms] METHOD [Key: value | Key=value]...
//   xamxclient [-h host] [-p port] [-t ms] -      (the request from stdin)
//
// From stdin the request is sent as given, except that lines ending in a bare
// LF get CR LF and the empty line that ends the head is added when missing.
// Exit status: 0 for "200", 1 for any other status, 2 when no reply came, 64
// for a usage error.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/NetHelper.h"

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

bool ParseNumber(const char* text, int& value)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < 0 || number > 1000000)
        return false;
    value = static_cast<int>(number);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "-h" || arg == "-p" || arg == "-t") && i + 1 < argc) {
            const char* value = argv[++i];
            if (arg == "-h")
                options.host = value;
            else if (!ParseNumber(value, arg == "-p" ? options.port : options.timeoutMs))
                return false;
            continue;
        }
        break;
    }
    if (i >= argc)
        return false;
    if (std::strcmp(argv[i], "-") == 0) {
        options.fromStdin = true;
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

std::string RequestFromStdin()
{
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::string request;
    std::istringstream lines(input);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;  // the head ends at its first empty line
        request += line + "\r\n";
    }
    return request + "\r\n";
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
    const std::string request = options.fromStdin ? RequestFromStdin() : RequestFromArguments(options);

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
