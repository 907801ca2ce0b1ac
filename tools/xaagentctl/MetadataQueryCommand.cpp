// xaagentctl metadata-query: one metadata search (or, with --logs, one
// metadata log read) on a connected analytics or metadata server agent,
// answered by the streaming engine's metadata query object (the stand-in
// serves its canned-data file). Each call the agent makes to its listeners is
// printed as one JSON line as it comes. The run ends once the agent handled
// the query's end: status 0 when the listeners were told it finished, 1 when
// the engine ended it with a failure, 2 when it did not end in time.
#include "MetadataQueryCommand.h"

#include <QList>
#include <QPair>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "agent/servers/IVSServerAgent.h"
#include "agent/servers/MetadataServerAgent.h"
#include "CommandOptions.h"
#include "ExitCodes.h"
#include "PrintingLogListener.h"

using namespace xactl;

namespace {

const char* const kMetadataQueryUsage =
    "usage: xaagentctl metadata-query --server-kind analytics|metadata --server S --target T\n"
    "                                 --device S:D[,S:D...] --from ISO --to ISO [--logs]\n"
    "                                 [--host H --port P --user U --password W]\n";

// One minute for the agent to run both the query's start and its end.
constexpr int kWaitMs = 60000;

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kMetadataQueryUsage;
    return kExitUsage;
}

// Turns each listener call into one JSON line. Only OnQueryFinished marks the query finished, and
// the run checks that mark once the wait is over.
class PrintingMetadataListener : public IQueryMetadataListener, public JsonLinePrinter {
public:
    void OnMetadata(time64_t time, SysUtils::RefcntPointer frame, int value, IPBPlayer::frameInfo,
                    qulonglong serverId) override
    {
        // The frame's bytes are not printed, only whether a frame came; the time and the server id
        // go through Decimal.
        Print(QJsonObject{{"call", "OnMetadata"},
                          {"time", Decimal(static_cast<long long>(time))},
                          {"value", value},
                          {"frame", !frame.IsEmpty()},
                          {"server", Decimal(static_cast<unsigned long long>(serverId))}});
    }
    void OnNoMetadata(qulonglong serverId) override
    {
        Print(QJsonObject{{"call", "OnNoMetadata"}, {"server", Decimal(static_cast<unsigned long long>(serverId))}});
    }
    void OnQueryFinished(int code, qulonglong serverId) override
    {
        Print(QJsonObject{{"call", "OnQueryFinished"},
                          {"code", code},
                          {"server", Decimal(static_cast<unsigned long long>(serverId))}});
        MarkFinished();
    }
};

// "S:D,S:D" as pairs; false for anything else.
bool ReadDevices(const std::string& text, std::vector<QPair<qulonglong, qulonglong>>& devices)
{
    // Splits on commas, then each item on its first colon: "1:2,3:4" gives the pairs (1,2) and
    // (3,4). An item without a colon, as the empty first item of ",1:2", fails the whole list, and
    // empty text yields no pairs and so false.
    std::istringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        const size_t colon = item.find(':');
        unsigned long long server = 0;
        unsigned long long device = 0;
        // Each side may be any 64-bit unsigned value.
        if (colon == std::string::npos || !ReadUnsigned(item.substr(0, colon), ~0ULL, server) ||
            !ReadUnsigned(item.substr(colon + 1), ~0ULL, device))
            return false;
        devices.emplace_back(server, device);
    }
    return !devices.empty();
}

// An agent that tells when its request thread ran the record after the
// query's end: the deliveries pushed before it have run too.
template <class Base>
class WatchedAgent : public Base {
public:
    // Base::HandleRequest runs first, so the count only rises once the agent has handled the
    // request; other request types pass through uncounted.
    void HandleRequest(SServerAgentRequest request) override
    {
        const bool run = request.type == CMetadataQueryAgent::kRequestMetadataQuery;
        Base::HandleRequest(std::move(request));
        if (!run)
            return;
        {
            const std::lock_guard lock(m_lock);
            ++m_runs;
        }
        // Notified after the lock is released, so a woken waiter can take the lock at once.
        m_changed.notify_all();
    }
    // True when the query started and its end was handled within `ms`.
    bool WaitEnded(int ms)
    {
        std::unique_lock lock(m_lock);
        // The threshold is two counted runs, the request that started the query and the record
        // after its end; false means the time ran out first.
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_runs >= 2; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_runs = 0;
};

// Connection details and credentials go in before the agent is marked connected; the server id is
// also used as the agent's device id.
template <class Agent>
void SetUp(Agent& agent, unsigned long long server, unsigned long long target, const std::string& host, int port,
           const std::string& user, const std::string& password)
{
    agent.SetDeviceId(server);
    agent.SetConnection(host, port, server, target);
    agent.SetCredentials(user, password);
    agent.SetConnectStatus(IServerAgent::Connected);
}

} // namespace

int RunMetadataQuery(const std::vector<std::string>& given)
{
    std::vector<std::string> args = given;
    // --logs takes no value, so it is erased before the name-value parsing sees the rest.
    const auto logsFlag = std::find(args.begin(), args.end(), "--logs");
    const bool logs = logsFlag != args.end();
    if (logs)
        args.erase(logsFlag);
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--server-kind", "--server", "--target", "--device", "--from", "--to", "--host", "--port",
                            "--user", "--password"},
                     options, problem))
        return Usage(problem);
    for (const char* needed : {"--server-kind", "--server", "--target", "--device", "--from", "--to"})
        if (!options.count(needed))
            return Usage(std::string("metadata-query needs ") + needed);
    const std::string kind = options["--server-kind"];
    if (kind != "analytics" && kind != "metadata")
        return Usage("--server-kind is analytics or metadata");
    // Only the metadata branch below reads logs, so --logs with analytics is refused.
    if (logs && kind != "metadata")
        return Usage("--logs needs --server-kind metadata");
    unsigned long long server = 0;
    unsigned long long target = 0;
    if (!ReadUnsigned(options["--server"], ~0ULL, server) || !ReadUnsigned(options["--target"], ~0ULL, target))
        return Usage("--server and --target need whole numbers");
    std::vector<QPair<qulonglong, qulonglong>> devices;
    if (!ReadDevices(options["--device"], devices))
        return Usage("--device needs server:device pairs of whole numbers, separated by commas");
    time64_t from = 0;
    time64_t to = 0;
    if (!ReadIsoTime(options["--from"], from) || !ReadIsoTime(options["--to"], to))
        return Usage("--from and --to need ISO 8601 dates and times");
    int port = 80;
    if (options.count("--port") && !ReadNumber(options["--port"], 1, 65535, port))
        return Usage("--port needs a number from 1 to 65535");
    const std::string host = options.count("--host") ? options["--host"] : "127.0.0.1";
    const std::string user = options.count("--user") ? options["--user"] : "";
    const std::string password = PasswordOption(options);

    SMetadataQueryRequest request;
    request.startTime = from;
    request.endTime = to;
    // The request holds pointers into devices, so that vector must not grow or shrink after this
    // loop while the request is in use.
    for (QPair<qulonglong, qulonglong>& device : devices)
        request.devices.append(&device);

    PrintingMetadataListener listener;
    PrintingLogListener logListener;
    bool ended = false;
    if (kind == "analytics") {
        // Each agent lives only in its branch. The listeners are removed before it is destroyed,
        // and being declared outside, they outlive it.
        WatchedAgent<CIVSServerAgent> agent;
        SetUp(agent, server, target, host, port, user, password);
        agent.AddQueryListener(&listener);
        agent.StartMetadataQuery(&request);
        // The analytics agent gets no log listener, since this branch never reads logs.
        ended = agent.WaitEnded(kWaitMs);
        agent.RemoveQueryListener(&listener);
    } else {
        WatchedAgent<CMetadataServerAgent> agent;
        SetUp(agent, server, target, host, port, user, password);
        agent.AddQueryListener(&listener);
        agent.AddLogListener(&logListener);
        // With --logs the same devices and time range go to a metadata log read instead of a
        // search.
        if (logs)
            agent.QueryRecordingLogs(request.devices, from, to, CMetadataServerAgent::kKindMetadataLog);
        else
            agent.StartMetadataQuery(&request);
        ended = agent.WaitEnded(kWaitMs);
        agent.RemoveQueryListener(&listener);
        agent.RemoveLogListener(&logListener);
    }
    // A query that did not end within the minute exits with 2.
    if (!ended)
        return kExitNoAnswer;
    // Ended without the finished call: the engine reported a failure.
    const bool finished = logs ? logListener.WaitFinished(0) : listener.WaitFinished(0);
    return finished ? kExitOk : kExitFailed;
}
