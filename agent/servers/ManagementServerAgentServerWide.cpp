// The two server-wide operations every management agent carries out over the
// management service ("/api/RPC"), on the request thread: comparing the
// matrix priority of the login with another session's, and migrating servers.
#include <memory>
#include <vector>

#include <stdsoap2.h>

#include "agent/rpc/SoapResultCodes.h"
#include "agent/servers/ManagementCallFrame.h"
#include "agent/servers/ManagementServerAgent.h"
#include "agent/soap/SoapBindings.h"

namespace ms = XavoVorunManagementService;

SManagementCallTarget CManagementServerAgent::CallTarget()
{
    return {GetHostAddress(), GetPort(), GetUserName(), GetPassword(), GetSessionId()};
}

void CManagementServerAgent::DoCompareUserMatrixPriority(quint32 otherSessionId)
{
    const SManagementCallTarget target = CallTarget();
    if (target.sessionId == 0) {
        // No login: nothing to compare, the other session keeps its claim.
        emit CompareUserMatrixPriorityFinished(true, 0);
        return;
    }
    // 15 / 15 / 15; nothing printed.
    CManagementCallFrame frame(target, CManagementCallFrame::Read, "compareUserMatrixPriority");
    ms::np__compareUserMatrixPriorityResponse reply{};
    reply.result = 0;
    const int stubResult = frame.CallQuietly([&](soap* ctx, const char* endpoint) {
        return soap_call_np__compareUserMatrixPriority(ctx, endpoint, nullptr, frame.SessionId(), otherSessionId,
                                                        &reply);
    });
    const int code = xaagent::GetSoapCallResultCode(frame.Context(), stubResult);
    const bool success = stubResult == SOAP_OK && reply.result != -1;
    emit CompareUserMatrixPriorityFinished(success, code);
}

void CManagementServerAgent::DoMigrateServer(const std::vector<SServerPair>& pairs)
{
    // A write frame: 15 / 15 / 15, keep-alive off both ways, the failure text
    // printed without a line end.
    CManagementCallFrame frame(CallTarget(), CManagementCallFrame::Write, "migrateServer");
    ms::MigrateItemList items;
    items.item.reserve(pairs.size());
    for (const SServerPair& pair : pairs) {
        ms::MigrateItem item{};
        item.source.type = pair.source.type;
        item.source.id = pair.source.id;
        item.target.type = pair.target.type;
        item.target.id = pair.target.id;
        items.item.push_back(item);
    }
    ms::np__migrateServerResponse reply;
    const int stubResult = frame.CallQuietly([&](soap* ctx, const char* endpoint) {
        return soap_call_np__migrateServer(ctx, endpoint, nullptr, frame.SessionId(), items, &reply);
    });
    const int code = frame.Finish(stubResult);
    const bool called = stubResult == SOAP_OK;
    QList<FailServer> failed;
    if (called) {
        for (const auto* list : {&reply.failSourceList, &reply.failTargetList}) {
            for (const ms::FailConfigItem6& item : list->item)
                failed.append(FailServer{item.serverId.type, item.serverId.id, item.errorCode});
        }
    }
    emit MigrateServerFinished(called, code, failed);
}
