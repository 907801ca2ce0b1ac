/*
 * Checks the rpc options and builds one call context from the user, the password and the
 * fifteen-second limit. It then makes the chosen call in strict mode and prints one compact JSON
 * line. That line holds the op, the agent result code and its text, plus commitId on a successful
 * beginCommit or a note of what was read when the reply lacked it. The exit status follows the
 * code: kExitOk for the success code, kExitNoAnswer with a problem line when IsNoAnswerResult
 * accepts it, and kExitFailed otherwise. The fignore hook and DescribeMissingMember share the
 * readPast vector through the context's user pointer.
 */
#include "RpcCommand.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/soap/SoapBindings.h"
#include "CommandOptions.h"
#include "ExitCodes.h"
#include "ProblemMessage.h"
#include "tools/support/EndpointPort.h"

namespace {

namespace ms = XavoVorunManagementService;
namespace rs = XavoVorunRecordingService;

// Passed three times to the context wrapper, so every limit it takes is the same fifteen seconds.
constexpr int kTimeoutSeconds = 15;

// The elements of the reply's body that the call read past, as written.
int NoteElementReadPast(struct soap* context, const char* tag)
{
    // context->user must point at a std::vector<std::string>, as RunRpc sets it before the call.
    // Tags met outside the body are not noted. Returning SOAP_OK has gSOAP skip the element
    // instead of failing on it.
    if (context->part == SOAP_IN_BODY)
        static_cast<std::vector<std::string>*>(context->user)->push_back(tag);
    return SOAP_OK;
}

// What a response that lacks its member held: "np:beginCommitResponse
// without commitId; read past: a, b" (or "; nothing else in it").
std::string DescribeMissingMember(const char* response, const char* member, const std::vector<std::string>& readPast)
{
    std::string text = std::string(response) + " without " + member;
    if (readPast.empty())
        return text + "; nothing else in it";
    text += "; read past:";
    // The first tag follows a space and every later one a comma and a space, so a single tag gives
    // "...; read past: a".
    for (size_t i = 0; i < readPast.size(); ++i)
        text += (i == 0 ? " " : ", ") + readPast[i];
    return text;
}

// Writes the problem and the usage line to standard error and returns kExitUsage, so every option
// check can end with return RpcUsage(...).
int RpcUsage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n"
              << "usage: xaagentctl rpc --endpoint http://H:P --user U [--password W] "
                 "--op beginCommit|serviceConfirm|addressConfirm [--session N --server ID]\n";
    return kExitUsage;
}

} // namespace

int RunRpc(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--endpoint", "--user", "--password", "--op", "--session", "--server"}, options, problem))
        return RpcUsage(problem);
    const std::string endpoint = options["--endpoint"];
    if (endpoint.rfind("http://", 0) != 0 || endpoint.size() <= 7)
        return RpcUsage("--endpoint needs an http:// address");
    if (std::string portProblem; !xatools::EndpointPortInRange(endpoint, portProblem))
        return RpcUsage(portProblem);
    const std::string op = options["--op"];
    if (op != "beginCommit" && op != "serviceConfirm" && op != "addressConfirm")
        return RpcUsage("--op needs beginCommit, serviceConfirm or addressConfirm");
    // Both stay 0 when the option is absent. --session is capped at 32 bits because both calls
    // that take it cast it to unsigned, while --server keeps all 64 bits.
    unsigned long long session = 0, server = 0;
    if (options.count("--session") && !ReadUnsigned(options["--session"], 0xFFFFFFFFull, session))
        return RpcUsage("--session needs a number 0 to 4294967295");
    if (options.count("--server") && !ReadUnsigned(options["--server"], ~0ull, server))
        return RpcUsage("--server needs a number 0 to 18446744073709551615");
    std::string password = PasswordOption(options);
    // The agents' endpoints end in the service path.
    const std::string url = endpoint.find("/api/RPC") == std::string::npos ? endpoint + "/api/RPC" : endpoint;

    xaagent::SoapContextWrapper wrapper(options["--user"].c_str(), password.c_str(), kTimeoutSeconds,
                                        kTimeoutSeconds, kTimeoutSeconds);
    // The wrapper is built before this line, so the local copy is overwritten with NULs only after
    // construction. Moving this line up would hand the wrapper an empty password.
    password.assign(password.size(), '\0');
    // A null soapCtx means no context could be allocated, and no call is attempted.
    if (!wrapper.soapCtx) {
        std::cerr << "xaagentctl: no memory for a SOAP context\n";
        return kExitFailed;
    }
    // gSOAP reads past elements it does not know, and a lax call then
    // passes a response without its members as a success, the members at
    // their defaults. The call runs strict, so such a response fails with
    // SOAP_OCCURS; the hook keeps unknown elements read past as before and
    // notes them, to tell what the reply held.
    std::vector<std::string> readPast;
    soap_set_imode(wrapper.soapCtx, SOAP_XML_STRICT);
    // readPast lives in this frame and so outlives every call made through the context below.
    wrapper.soapCtx->user = &readPast;
    wrapper.soapCtx->fignore = NoteElementReadPast;
    QJsonObject result;
    result["op"] = QString::fromStdString(op);
    int rc = SOAP_OK;
    if (op == "beginCommit") {
        ms::np__beginCommitResponse response;
        rc = ms::soap_call_np__beginCommit(wrapper.soapCtx, url.c_str(), nullptr, static_cast<unsigned>(session),
                                           &response);
        // commitId goes into the result only on SOAP_OK. On SOAP_OCCURS the "read" field says
        // which elements came instead of it.
        if (rc == SOAP_OK)
            result["commitId"] = static_cast<qint64>(response.commitId);
        else if (rc == SOAP_OCCURS)
            result["read"] = QString::fromStdString(DescribeMissingMember("np:beginCommitResponse", "commitId",
                                                                          readPast));
    } else if (op == "serviceConfirm") {
        // Neither this response nor the addressConfirm one is read; only rc and the context feed
        // the result.
        ms::np__managementServiceAddressConfirmResponse response;
        rc = ms::soap_call_np__managementServiceAddressConfirm(wrapper.soapCtx, url.c_str(), nullptr, &response);
    } else {
        rs::np__AddressConfirmResponse response;
        rc = rs::soap_call_np__AddressConfirm(wrapper.soapCtx, url.c_str(), nullptr, static_cast<unsigned>(session),
                                              server, &response);
    }
    // code, not rc, decides the exit status below.
    const int code = xaagent::GetSoapCallResultCode(wrapper.soapCtx, rc);
    result["code"] = code;
    result["text"] = QString::fromStdString(xaagent::FormatSoapCallResult(wrapper.soapCtx, rc));
    // QJsonObject keeps its keys sorted, so the line reads code, commitId, op, text. It is flushed
    // before any problem line is written to standard error.
    std::cout << QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString() << "\n";
    std::cout.flush();
    if (code == xaagent::kAgentResultOk)
        return kExitOk;
    if (!IsNoAnswerResult(code))
        return kExitFailed;
    // The fault string is looked up only when the context holds a fault. It is appended only when
    // the pointer, the string and its first character are all non-null, so an empty fault string
    // adds nothing.
    const char* const* reason = wrapper.soapCtx->fault ? soap_faultstring(wrapper.soapCtx) : nullptr;
    const bool hasReason = reason != nullptr && *reason != nullptr && **reason != '\0';
    PrintProblem("no answer from " + url + (hasReason ? std::string(": ") + *reason : std::string()));
    return kExitNoAnswer;
}
