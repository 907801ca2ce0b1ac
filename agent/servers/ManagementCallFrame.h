#pragma once
// How the 2.x management agent makes each of its SOAP calls: a context of its
// own per read or per write transaction (login credentials as HTTP Basic, the
// operation's time-outs), the endpoint "http://host:port/api/RPC", the begin
// line of a read, the failure text of a failed call and the agent result
// code. Progress and failure texts go out through PrintProgress without any
// separator, so a read's begin line and its failure text run together.
//
//   CManagementCallFrame frame(target, CManagementCallFrame::Read, "getServerList");
//   np__getServerListResponse reply;
//   const int code = frame.Call([&](soap* ctx, const char* endpoint) {
//       return soap_call_np__getServerList(ctx, endpoint, nullptr, frame.SessionId(), ids, &reply);
//   });
//   // copy what is needed out of `reply` before the frame goes: it frees it
#include <cstdint>
#include <string>
#include <string_view>

#include "agent/rpc/SoapContextWrapper.h"

struct soap;

// Connect, receive and send time-outs in seconds, and the reply size cap.
struct SManagementCallTimeouts {
    int connect = 15;
    int receive = 15;
    int send = 15;
    std::uint64_t maxReplyBytes = xaagent::kSoapReplyBytes;

    bool operator==(const SManagementCallTimeouts&) const = default;
};

// The time-outs of one read by the server's operation name ("getDeviceList"):
// the long lists wait 45 s for their reply (and may be up to
// kSoapLongListReplyBytes), the management volume 100 s; every other
// operation, the writes too, 15 / 15 / 15.
SManagementCallTimeouts GetManagementCallTimeouts(std::string_view operation);

// MakeHttpAddress(host, port) + "/api/RPC", as UTF-8 for the stubs.
std::string MakeManagementEndpoint(const std::string& host, int port);

// What a call needs of the agent: the server's host and port, the login's
// credentials and the session id every request starts with.
struct SManagementCallTarget {
    std::string host;
    int port = 0;
    std::string userName;
    std::string password;
    unsigned sessionId = 0;
};

class CManagementCallFrame {
public:
    enum EKind { Read, Write };

    // A read of `operation` (the server's name, "getDeviceList") gets that
    // operation's time-outs and prints a begin line per call. A write
    // transaction (np:beginCommit ... np:endCommit on this one context) gets
    // 15 / 15 / 15, prints no begin line, and asks the server to close the
    // connection after each call: keep-alive is cleared in both modes.
    CManagementCallFrame(const SManagementCallTarget& target, EKind kind, std::string_view operation);
    CManagementCallFrame(const CManagementCallFrame&) = delete;
    CManagementCallFrame& operator=(const CManagementCallFrame&) = delete;

    // Null only when no context could be allocated.
    soap* Context() const { return m_wrapper.Context(); }
    const char* Endpoint() const { return m_endpoint.c_str(); }
    unsigned SessionId() const { return m_sessionId; }

    // Runs one stub as `stub(context, endpoint)` and returns the agent
    // result code: 1000, the server's error code from the fault's errorData,
    // else the gSOAP error (28 for a server that cannot be reached). A read
    // first prints "soap_call_np__<operation> begin" (with " (<note>)" before
    // " begin" when a note is given); a failed call prints
    // FormatSoapCallResult's text. The reply objects stay the context's.
    template <class Stub>
    int Call(Stub&& stub, std::string_view note = {})
    {
        PrintBegin(note);
        if (!Context())
            return Finish(kNoContext);
        m_wrapper.ApplyCredentials();
        return Finish(stub(Context(), Endpoint()));
    }

    // Runs one stub and returns its gSOAP result, printing nothing (a
    // write transaction's closing np:endCommit, whose outcome is not told).
    template <class Stub>
    int CallQuietly(Stub&& stub)
    {
        if (!Context())
            return kNoContext;
        m_wrapper.ApplyCredentials();
        return stub(Context(), Endpoint());
    }

    // The two halves of Call, for callers that run the stub themselves.
    void PrintBegin(std::string_view note = {}) const;
    int Finish(int stubResult) const;

private:
    // SOAP_EOM: the context could not be allocated.
    static constexpr int kNoContext = 20;

    CManagementCallFrame(const SManagementCallTarget& target, EKind kind, std::string_view operation,
                         const SManagementCallTimeouts& timeouts);

    EKind m_kind;
    std::string m_operation;
    std::string m_endpoint;
    unsigned m_sessionId;
    xaagent::SoapContextWrapper m_wrapper;
};
