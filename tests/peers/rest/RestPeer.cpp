/*
 * Runs rest_peer.py as a child process and talks to it one line at a time. The constructor writes
 * the installation JSON to a temporary file, starts the script on it and takes the port from a
 * "port N" line; on any failure the port stays 0. Ask sends a command and waits up to 10 s for one
 * answer line, giving "error" otherwise. Requests expects a JSON array of [method, path,
 * authorization] arrays.
 */
#include "tests/peers/rest/RestPeer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace xatest {

namespace {

constexpr int kAnswerTimeoutMs = 10000;

} // namespace

RestPeer::RestPeer(const std::string& installationJson)
{
    char name[] = "/tmp/xa_rest_installation_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        return;
    ::close(fd);
    m_file = name;
    std::ofstream(m_file) << installationJson;
    if (!m_process.Start({"/usr/bin/python3", XA_REST_PEER_SCRIPT, m_file}))
        return;
    std::string line;
    if (m_process.ReadLine(line, kAnswerTimeoutMs) && line.rfind("port ", 0) == 0)
        m_port = std::stoi(line.substr(5));
}

RestPeer::~RestPeer()
{
    m_process.Finish(2000);
    // The temporary file is removed only after the script has been given 2 s to finish.
    if (!m_file.empty())
        std::remove(m_file.c_str());
}

std::string RestPeer::Ask(const std::string& command)
{
    std::string answer;
    if (!m_process.WriteLine(command) || !m_process.ReadLine(answer, kAnswerTimeoutMs))
        return "error";
    return answer;
}

bool RestPeer::Fault(const std::string& kind, const std::string& pathPrefix)
{
    return Ask("fault " + kind + (pathPrefix.empty() ? "" : " " + pathPrefix)) == "ok";
}

bool RestPeer::Clear()
{
    return Ask("clear") == "ok";
}

std::vector<RestRequest> RestPeer::Requests()
{
    std::vector<RestRequest> out;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(Ask("requests")));
    for (const QJsonValue& entry : document.array()) {
        const QJsonArray fields = entry.toArray();
        out.push_back({fields[0].toString().toStdString(), fields[1].toString().toStdString(),
                       fields[2].toString().toStdString()});
    }
    return out;
}

} // namespace xatest
