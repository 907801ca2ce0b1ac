#pragma once
// The Python REST management server (rest_peer.py) run beside a test: it
// serves an installation file and records each request (method, path,
// Authorization header).
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace xatest {

struct RestRequest {
    std::string method;
    std::string path;
    std::string authorization;
};

class RestPeer {
public:
    // `installationJson` is the text of the installation file.
    explicit RestPeer(const std::string& installationJson);
    ~RestPeer();
    RestPeer(const RestPeer&) = delete;
    RestPeer& operator=(const RestPeer&) = delete;

    int Port() const { return m_port; }
    // A fault of rest_peer.py ("401", "text", "types", "oversize", "chunked",
    // ...) for paths starting with `pathPrefix`.
    bool Fault(const std::string& kind, const std::string& pathPrefix = "");
    bool Clear();
    std::vector<RestRequest> Requests();

private:
    std::string Ask(const std::string& command);

    std::string m_file;
    ChildProcess m_process;
    int m_port = 0;
};

} // namespace xatest
