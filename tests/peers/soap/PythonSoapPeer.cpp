/*
 * Drives the Python HTTP peer as a child process over a line protocol: the child first prints
 * "port N", then each command line gets one answer line. Replies and recorded requests cross as
 * hex fields, and a failed write or read becomes the answer "error".
 */
#include "tests/peers/soap/PythonSoapPeer.h"

#include <sstream>
#include <strings.h>

#include "tests/support/ByteView.h"

namespace xatest {

namespace {

constexpr int kAnswerTimeoutMs = 10000;

} // namespace

std::optional<std::string> RecordedHttpRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return std::nullopt;
}

PythonSoapPeer::PythonSoapPeer()
{
    // If the start fails or the first line lacks the "port " prefix, m_port stays 0.
    if (!m_process.Start({"/usr/bin/python3", XA_SOAP_PEER_SCRIPT}))
        return;
    std::string line;
    if (m_process.ReadLine(line, kAnswerTimeoutMs) && line.rfind("port ", 0) == 0)
        m_port = std::stoi(line.substr(5));
}

PythonSoapPeer::~PythonSoapPeer()
{
    m_process.Finish(2000);
}

std::string PythonSoapPeer::Endpoint() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/api/RPC";
}

std::string PythonSoapPeer::Ask(const std::string& command)
{
    std::string answer;
    if (!m_process.WriteLine(command) || !m_process.ReadLine(answer, kAnswerTimeoutMs))
        return "error";
    return answer;
}

bool PythonSoapPeer::Reply(int status, const std::string& body, const std::string& contentType)
{
    // Hex keeps spaces in the content type or body from splitting the fields.
    return Ask("reply " + std::to_string(status) + " " + Hex(contentType) + " " + Hex(body)) == "ok";
}

int PythonSoapPeer::RequestCount()
{
    const std::string answer = Ask("count");
    // Any other answer, such as "error", gives -1.
    return answer.rfind("count ", 0) == 0 ? std::stoi(answer.substr(6)) : -1;
}

std::optional<RecordedHttpRequest> PythonSoapPeer::Request(int index)
{
    std::istringstream words(Ask("request " + std::to_string(index)));
    std::string kind, method, path, headers, body;
    words >> kind >> method >> path >> headers >> body;
    // An "error" answer or an unknown index gives nullopt.
    if (kind != "req")
        return std::nullopt;
    RecordedHttpRequest request{FromHex(method), FromHex(path), {}, FromHex(body)};
    std::istringstream lines(FromHex(headers));
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Leading spaces after the colon are skipped: "Host:   x" gives "x", and "Host:" gives an
        // empty value.
        const auto start = line.find_first_not_of(' ', colon + 1);
        request.headers.emplace_back(line.substr(0, colon), start == std::string::npos ? "" : line.substr(start));
    }
    return request;
}

} // namespace xatest
