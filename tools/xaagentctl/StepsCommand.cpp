// Runs one login step list of a session against a 2.x management server:
// the post-login list, the background list, or the list of one event id
// (with the event's server, ids and texts from the options). Each step is
// printed as {"step":code,"result":N} once it ran; like the session's runner
// the list stops at the first step that does not return 1000.
#include "StepsCommand.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "agent/session/LoginStepRunner.h"
#include "CommandOptions.h"
#include "ConsoleManagementAgent.h"
#include "ExitCodes.h"
#include "ProblemMessage.h"

namespace {

// Printed after every problem by StepsUsage.
const char* const kStepsUsage =
    "usage: xaagentctl steps --list post-login|background|event:ID --address H --port P --user U [--password W]\n"
    "                        [--session N] [--server ID] [--ids a,b] [--texts t1,t2]\n"
    "       (password also from XAAGENTCTL_PASSWORD; --server: the management server's id, also the\n"
    "        event's server; --ids and --texts: the event's ids and texts)\n";

int StepsUsage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kStepsUsage;
    return kExitUsage;
}

// Splits at each comma with no trimming: "a,,b" gives {"a","","b"}. A trailing comma adds no empty
// item, since the last getline finds nothing and fails, so "a," gives {"a"}. An empty text gives
// no items.
std::vector<std::string> SplitTexts(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        out.push_back(item);
    return out;
}

} // namespace

int RunSteps(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args,
                     {"--list", "--address", "--port", "--user", "--password", "--session", "--server", "--ids",
                      "--texts"},
                     options, problem))
        return StepsUsage(problem);
    // Errors from ReadServerLogin go out through the same usage path as the option errors.
    SServerLoginOptions login;
    if (!ReadServerLogin(options, login, problem))
        return StepsUsage(problem);
    unsigned long long serverId = 0;
    if (options.count("--server") && !ReadUnsigned(options["--server"], ~0ull, serverId))
        return StepsUsage("--server needs a number 0 to 18446744073709551615");
    std::vector<unsigned long long> ids;
    // --ids and --server are checked for every list, but only an event list puts them into
    // SEventInfo.
    if (options.count("--ids") && !ReadNumberList(options["--ids"], ~0ull, ids))
        return StepsUsage("--ids needs numbers separated by commas");

    const std::string list = options["--list"];
    SEventInfo event;
    const std::string eventPrefix = "event:";
    // rfind at 0 tests the "event:" prefix. "event:12" gives event id 12, while "event:" alone or
    // an id above 2147483647 is refused.
    if (list.rfind(eventPrefix, 0) == 0) {
        int eventId = 0;
        if (!ReadNumber(list.substr(eventPrefix.size()), 0, 0x7FFFFFFF, eventId))
            return StepsUsage("--list event:ID needs an event id");
        event.eventId = eventId;
        event.serverId = serverId;
        event.ids = QList<qulonglong>(ids.begin(), ids.end());
        if (options.count("--texts"))
            event.texts = SplitTexts(options["--texts"]);
    } else if (list != "post-login" && list != "background") {
        return StepsUsage("--list needs post-login, background or event:ID");
    }

    // The manager and the agent outlive the runner, which gets the manager by pointer. The event
    // runner also takes the agent's client-defined keys.
    CConsoleDeviceManager manager;
    CConsoleTwoXAgent agent(manager, login, serverId);
    std::unique_ptr<CProtocolHandler> runner;
    if (list == "post-login")
        runner = std::make_unique<CPostLogInProtocolHandler>(&manager);
    else if (list == "background")
        runner = std::make_unique<CBgLogInProtocolHandler>(&manager);
    else
        runner = std::make_unique<CEventProtocolHandler>(&manager, event, agent.GetClientDefinedKeys());

    // Steps run in the order Steps() returns them. Each line is written and flushed before its
    // result is judged, so the failing step is the last line printed.
    for (const SProtocolStep& step : runner->Steps()) {
        const int result = runner->ExecuteStep(step);
        const QJsonObject line{{"step", step.code}, {"result", result}};
        std::cout << QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() << "\n";
        std::cout.flush();
        if (result == CProtocolHandler::kResultOk)
            continue;
        // A result other than OK that is not a no-answer result ends the run with kExitFailed and
        // no further message.
        if (!IsNoAnswerResult(result))
            return kExitFailed;
        PrintProblem("step " + std::to_string(step.code) + " got no answer from " + login.address + ":"
                     + std::to_string(login.port) + " (result " + std::to_string(result) + ")");
        return kExitNoAnswer;
    }
    // Reached only when every step returned kResultOk, including when the list has no steps.
    return kExitOk;
}
