#pragma once
// A fake management server generated from the management service's schema
// header (soapcpp2 -S -j): every one of the 64 operations the clients call
// answers with what the test set for it (a response object, a fault, MIME
// attachments, or nothing but an empty response) and records each request as
// the fake read it.
//
// Usage:
//   FakeManagementServer fake;                       // serving at once
//   ms::np__beginCommitResponse reply; reply.commitId = 7;
//   fake.SetReply("beginCommit", reply);             // copied; pointees stay the test's
//   fake.SetFault("endCommit", {true, "busy", "<errorData>...</errorData>"});
//   fake.SetAttachments("getEMapImage", {{"<getEMapImage attachment>", "image/png", bytes}});
//   ... call fake.Endpoint() ...
//   fake.Calls()   // operation name, request text, attachments received
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/soap/SoapBindings.h"
#include "tests/peers/soap/FakeGate.h"

namespace xatest {

// A MIME attachment sent or received by the fake.
struct FakeAttachment {
    std::string contentId;  // with its angle brackets, "<getEMapImage attachment>"
    std::string type;       // "image/png"
    std::string bytes;
};

// One request as the fake read it: the operation's name, its request element
// written back by the fake's binding (so a class carries the xsi:type the fake
// read it as), and the MIME attachments that came with it.
struct FakeManagementCall {
    std::string operation;
    std::string request;
    std::vector<FakeAttachment> attachments;
    std::optional<unsigned> sessionId;  // when the request carries one
    std::optional<unsigned> commitId;
    // The request's HTTP Connection header ("close", "keep-alive"; "" when
    // none came).
    std::string connectionHeader;
};

class FakeManagementServer {
public:
    // Listens on `bindAddress` (a 127.x.y.z address) at a port the system
    // picks.
    explicit FakeManagementServer(const std::string& bindAddress = "127.0.0.1");
    ~FakeManagementServer();
    FakeManagementServer(const FakeManagementServer&) = delete;
    FakeManagementServer& operator=(const FakeManagementServer&) = delete;

    bool IsListening() const;
    // "http://<bind address>:<port>/api/RPC"
    std::string Endpoint() const;

    // The response of `operation` ("getUserList"): `Response` is its
    // np__<op>Response struct, copied now and copied again into each answer
    // (a copy shares pointees, which must outlive the calls). Without a reply
    // an operation answers with a default response.
    template <class Response>
    void SetReply(const std::string& operation, const Response& response)
    {
        SetReplyFiller(operation, [response](void* result) { *static_cast<Response*>(result) = response; });
    }
    // The operation answers with this fault instead (until ClearFault).
    void SetFault(const std::string& operation, const FakeFault& fault);
    void ClearFault(const std::string& operation);
    // The answer to the operation goes as a MIME message with these
    // attachments.
    void SetAttachments(const std::string& operation, const std::vector<FakeAttachment>& attachments);

    // Runs before every answer (every request is recorded first).
    void SetGate(FakeGate gate);

    // The requests served so far, in order.
    std::vector<FakeManagementCall> Calls() const;
    // The last request of that operation ("" when none came).
    std::string LastRequest(const std::string& operation) const;

    class Impl;

private:
    void SetReplyFiller(const std::string& operation, std::function<void(void*)> fill);

    std::unique_ptr<Impl> m_impl;
};

} // namespace xatest
