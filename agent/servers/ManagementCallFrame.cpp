/*
 * Builds each management SOAP call's context from the target's credentials and the per-operation
 * time-outs, gives writes a connection that closes after each call, and turns a stub's result into
 * the agent result code, printing the failure text.
 */
#include "agent/servers/ManagementCallFrame.h"

#include <array>

#include <stdsoap2.h>

#include "agent/core/HttpAddress.h"
#include "agent/core/Progress.h"
#include "agent/rpc/SoapResultCodes.h"

namespace {

// The reads whose replies are whole server-wide lists.
constexpr std::array<std::string_view, 13> kLongListReads = {
    "getCameraAssociateList", "getDeviceList",   "getMatrixList",    "getMatrixs",
    "getViewProfileTree",     "getViewTree",     "getRoleList",      "getSchedules",
    "getServerConnectionStatus", "getServerList", "getUserGroupList", "getUserGroupMapping",
    "getUserGroups",
};

} // namespace

SManagementCallTimeouts GetManagementCallTimeouts(std::string_view operation)
{
    // Only the receive time-out grows, to 100 s; the reply cap stays the default one.
    if (operation == "getManagementVolume")
        return {15, 100, 15, xaagent::kSoapReplyBytes};
    // A linear scan by exact name. Any operation not in the list gets the default 15/15/15 and the
    // default cap.
    for (std::string_view longList : kLongListReads) {
        if (operation == longList)
            return {15, 45, 15, xaagent::kSoapLongListReplyBytes};
    }
    return {};
}

std::string MakeManagementEndpoint(const std::string& host, int port)
{
    return (MakeHttpAddress(host, port) + QStringLiteral("/api/RPC")).toStdString();
}

CManagementCallFrame::CManagementCallFrame(const SManagementCallTarget& target, EKind kind,
                                           std::string_view operation)
    : CManagementCallFrame(target, kind, operation,
                           kind == Read ? GetManagementCallTimeouts(operation) : SManagementCallTimeouts{})
{
}

CManagementCallFrame::CManagementCallFrame(const SManagementCallTarget& target, EKind kind,
                                           std::string_view operation, const SManagementCallTimeouts& timeouts)
    : m_kind(kind),
      m_operation(operation),
      m_endpoint(MakeManagementEndpoint(target.host, target.port)),
      m_sessionId(target.sessionId),
      m_wrapper(target.userName.c_str(), target.password.c_str(), timeouts.connect, timeouts.receive,
                timeouts.send, timeouts.maxReplyBytes)
{
    // Skipped when no context was allocated; Call then reports kNoContext.
    if (kind == Write && Context()) {
        soap_clr_imode(Context(), SOAP_IO_KEEPALIVE);
        soap_clr_omode(Context(), SOAP_IO_KEEPALIVE);
    }
}

void CManagementCallFrame::PrintBegin(std::string_view note) const
{
    if (m_kind != Read)
        return;
    if (note.empty())
        xaagent::PrintProgressOf("soap_call_np__", m_operation, " begin");
    else
        xaagent::PrintProgressOf("soap_call_np__", m_operation, " (", note, ") begin");
}

int CManagementCallFrame::Finish(int stubResult) const
{
    soap* ctx = Context();
    // A missing context is printed too, even though the stub never ran.
    if (!ctx || stubResult != SOAP_OK)
        xaagent::PrintProgress(xaagent::FormatSoapCallResult(ctx, stubResult));
    return xaagent::GetSoapCallResultCode(ctx, stubResult);
}
