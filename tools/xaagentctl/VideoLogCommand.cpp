// xaagentctl video-logs: one video-log query of device D of server S over
// [from, to] on a connected REST recording-server agent, answered by the
// streaming engine's video-log getter (the stand-in serves its canned-data
// file). Each call the agent makes to its log listener is printed as one
// JSON line as it comes; the run ends with the query's finished call.
#include "VideoLogCommand.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>

#include "agent/api/EventQueryListeners.h"
#include "agent/core/Time64.h"
#include "agent/servers/RecordingServerAgentXaProtocol.h"
#include "CommandOptions.h"
#include "PrintingLogListener.h"
#include "ExitCodes.h"

using namespace xactl;

namespace {

const char* const kVideoLogUsage =
    "usage: xaagentctl video-logs --server S --device D --from ISO --to ISO [--host H --port P]\n";

// How long the run waits for the query to finish.
constexpr int kWaitMs = 60000;

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kVideoLogUsage;
    return kExitUsage;
}

} // namespace

int RunVideoLogs(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--server", "--device", "--from", "--to", "--host", "--port"}, options, problem))
        return Usage(problem);
    for (const char* needed : {"--server", "--device", "--from", "--to"})
        if (!options.count(needed))
            return Usage(std::string("video-logs needs ") + needed);
    unsigned long long server = 0;
    unsigned long long device = 0;
    if (!ReadUnsigned(options["--server"], ~0ULL, server) || !ReadUnsigned(options["--device"], ~0ULL, device))
        return Usage("--server and --device need whole numbers");
    time64_t from = 0;
    time64_t to = 0;
    if (!ReadIsoTime(options["--from"], from) || !ReadIsoTime(options["--to"], to))
        return Usage("--from and --to need ISO 8601 dates and times");
    int port = 80;
    if (options.count("--port") && !ReadNumber(options["--port"], 1, 65535, port))
        return Usage("--port needs a number from 1 to 65535");
    const std::string host = options.count("--host") ? options["--host"] : "127.0.0.1";

    PrintingLogListener listener;
    CRecordingServerAgentXaProtocol agent;
    agent.SetDeviceId(server);
    agent.SetConnection(host, port, server, server);
    agent.SetConnectStatus(IServerAgent::Connected);
    agent.AddLogListener(&listener);
    agent.QueryRecordingLogs({SDeviceIDItem{server, device}}, from, to, 3);
    const bool finished = listener.WaitFinished(kWaitMs);
    agent.RemoveLogListener(&listener);
    return finished ? kExitOk : kExitNoAnswer;
}
