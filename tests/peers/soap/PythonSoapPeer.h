#pragma once
// The Python HTTP peer (soap_peer.py): canned replies, recorded requests; the
// oracle for what goes over the wire, since nothing of gSOAP reads them.
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace xatest {

struct RecordedHttpRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
    std::string body;

    // The value of the first header of that name (case-blind), if any.
    std::optional<std::string> Header(const std::string& name) const;
};

class PythonSoapPeer {
public:
    PythonSoapPeer();
    ~PythonSoapPeer();
    PythonSoapPeer(const PythonSoapPeer&) = delete;
    PythonSoapPeer& operator=(const PythonSoapPeer&) = delete;

    int Port() const { return m_port; }
    std::string Endpoint() const;  // http://127.0.0.1:<port>/api/RPC

    // Queues the reply to the next request.
    bool Reply(int status, const std::string& body, const std::string& contentType = "text/xml; charset=utf-8");
    int RequestCount();
    std::optional<RecordedHttpRequest> Request(int index);

private:
    std::string Ask(const std::string& command);

    ChildProcess m_process;
    int m_port = 0;
};

} // namespace xatest
