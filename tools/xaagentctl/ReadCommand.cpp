// Makes a management agent of one kind, logged in with the given values, runs
// its remote-info reads one after another and prints, one JSON object a
// line, every call the agent makes on its device manager and every signal it
// emits, then {"result":N} for each read.
#include "ReadCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "agent/rpc/SoapResultCodes.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/ManagementServerAgentOneX.h"
#include "agent/servers/ManagementServerAgentJQD.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/ManagementServerAgentXaxp.h"
#include "agent/servers/ManagementServerAgentXaProtocol.h"
#include "CommandOptions.h"
#include "ExitCodes.h"
#include "ProblemMessage.h"

namespace {

// Printed after the problem line by ReadUsage, so every option error ends with this text on
// standard error.
const char* const kReadUsage =
    "usage: xaagentctl read --kind 0|1|3|4|5 --address H --port P --user U [--password W] [--session N]\n"
    "                       --step C[,C...] [--id X] [--ids a,b] [--text-a A --text-b B --session-key K]\n"
    "       (password also from XAAGENTCTL_PASSWORD; kind 4: text B defaults to the user, text A to the\n"
    "        password, and without --id each step reads for the recording server id the agent knows then;\n"
    "        kind 1: steps 1, 2, 3 and 6, and 19 with --id, read with --id and --ids, every other step\n"
    "        reads without them; kind 0 likewise with steps 1 and 2, and 19 with --id; kind 3 as kind 1\n"
    "        for the JQD edition; kind 5 (through the streaming engine): step 1 the server list, step 2\n"
    "        the device tree of --id or of the recording entry)\n";

// The 1.x agent's result for a server it could not reach: the protocol
// library's 10003, mapped.
const int kOneXUnreachable = xaagent::MapOneXRpcResultCode(10003);

// Returns kExitUsage so that each check in RunRead can simply return this call.
int ReadUsage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kReadUsage;
    return kExitUsage;
}

// Flushes after each line so that a reader on a pipe sees every call and signal as it happens, not
// when the buffer fills.
void PrintLine(const QJsonObject& object)
{
    std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
    std::cout.flush();
}

// Ids go out as decimal text, so a value above 2^53 keeps every digit in JSON readers that hold
// numbers as doubles.
QString Id(quint64 id)
{
    return QString::number(id);
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Keeps the input order; an empty vector gives an empty array, not a missing field.
QJsonArray Ids(const std::vector<quint64>& ids)
{
    QJsonArray out;
    for (quint64 id : ids)
        out.append(Id(id));
    return out;
}

// Each interface becomes one object; ports are widened to qint64 before they go into JSON.
QJsonArray Interfaces(const std::vector<SServerAddressItem>& interfaces)
{
    QJsonArray out;
    for (const SServerAddressItem& address : interfaces)
        out.append(QJsonObject{{"ipLan", Text(address.ipLan)},
                               {"portLan", qint64(address.portLan)},
                               {"ipWan", Text(address.ipWan)},
                               {"portWan", qint64(address.portWan)},
                               {"ipTalk", Text(address.ipTalk)},
                               {"portTalk", qint64(address.portTalk)},
                               {"mac", Text(address.mac)}});
    return out;
}

// The fields common to server and device records; Server and Device start from this object and add
// their own fields to it.
QJsonObject Head(const SListItemHead& item)
{
    return {{"kind", item.kind},
            {"id", Id(item.id)},
            {"name", Text(item.name)},
            {"enable", item.enable},
            {"info", Text(item.info)},
            {"uiOrder", item.uiOrder},
            {"attachedServerId", Id(item.attachedServerId)}};
}

// Only the server's own fields and interfaces are printed; nothing here reaches the devices under
// the server.
QJsonObject Server(const SServerListItem& item)
{
    QJsonObject out = Head(item);
    out["interfaceList"] = Interfaces(item.interfaceList);
    out["timeZoneAreaCode"] = item.timeZoneAreaCode;
    out["timeZoneDst"] = item.timeZoneDst;
    out["totalVolumeSize"] = Id(item.totalVolumeSize);
    out["serveMode"] = item.serveMode;
    out["serverVersion"] = Text(item.serverVersion);
    out["hasRedundantPower"] = item.hasRedundantPower;
    out["configCompatibility"] = item.configCompatibility;
    out["osPlatform"] = item.osPlatform;
    out["hwPlatform"] = item.hwPlatform;
    out["hwPlatformAdditionInfo"] = item.hwPlatformAdditionInfo;
    return out;
}

// Every field of the record; the password only as "********" when there is
// one (it is never shown).
QJsonObject Device(const SDeviceListItem& item)
{
    QJsonObject out = Head(item);
    out["channel"] = item.channel;
    out["selectProtocol"] = item.selectProtocol;
    out["brand"] = Text(item.brand);
    out["model"] = Text(item.model);
    out["loginName"] = Text(item.loginName);
    out["password"] = item.password.empty() ? QString() : QString("********");
    out["interfaceList"] = Interfaces(item.interfaceList);
    out["ioType"] = Text(item.ioType);
    out["ioAddress"] = item.ioAddress;
    out["ioMode"] = item.ioMode;
    out["cameraId"] = Id(item.cameraId);
    // Keeping the JSON name beside each flag lets the loop below write all fourteen capability
    // booleans in one place.
    const std::pair<const char*, bool> capabilities[] = {
        {"supportPan", item.supportPan},
        {"supportTilt", item.supportTilt},
        {"supportZoom", item.supportZoom},
        {"supportFocus", item.supportFocus},
        {"supportPreset", item.supportPreset},
        {"supportAutoPan", item.supportAutoPan},
        {"supportAreaZoom", item.supportAreaZoom},
        {"supportHome", item.supportHome},
        {"supportMove", item.supportMove},
        {"supportContinuous", item.supportContinuous},
        {"supportDynamicSpeed", item.supportDynamicSpeed},
        {"supportAutoFocus", item.supportAutoFocus},
        {"extraCapabilityA", item.extraCapabilityA},
        {"extraCapabilityB", item.extraCapabilityB},
    };
    for (const auto& [name, value] : capabilities)
        out[name] = value;
    out["pluginId"] = Text(item.pluginId);
    out["hasChildList"] = item.hasChildList;
    out["extraText"] = Text(item.extraText);
    out["pluginHasChildList"] = item.pluginHasChildList;
    QJsonArray profiles;
    for (const SStreamProfile& profile : item.streamProfiles)
        profiles.append(QJsonObject{{"streamIndex", profile.streamIndex},
                                    {"profileNumber", profile.profileNumber},
                                    {"profileName", Text(profile.profileName)},
                                    {"bitrate", Text(profile.bitrate)},
                                    {"frameRate", Text(profile.frameRate)},
                                    {"resolution", Text(profile.resolution)},
                                    {"codec", Text(profile.codec)},
                                    {"quality", Text(profile.quality)}});
    out["streamProfiles"] = profiles;
    QJsonArray children;
    // Device calls itself for each child, so nested children are printed with every field, the
    // masked password included, down to whatever depth the record has.
    for (const SDeviceListItem& child : item.childList)
        children.append(Device(child));
    out["childList"] = children;
    return out;
}

// A device manager with no agents of its own: every call is printed.
class CPrintingDeviceManager : public IDeviceManagerOperations {
public:
    // The whole server list is printed as one line, each entry through Server.
    void UpdateServers(const std::vector<SServerListItem>& servers) override
    {
        QJsonArray list;
        for (const SServerListItem& server : servers)
            list.append(Server(server));
        PrintLine({{"call", "UpdateServers"}, {"servers", list}});
    }
    void UpdateDevices(quint64 serverId, const std::vector<SDeviceListItem>& devices) override
    {
        QJsonArray list;
        for (const SDeviceListItem& device : devices)
            list.append(Device(device));
        PrintLine({{"call", "UpdateDevices"}, {"serverId", Id(serverId)}, {"devices", list}});
    }
    // Only the candidate ids are printed; the server list in the second parameter is ignored.
    void RemoveVanishedServers(const std::vector<quint64>& candidateIds, const std::vector<SServerListItem>&) override
    {
        PrintLine({{"call", "RemoveVanishedServers"}, {"candidateIds", Ids(candidateIds)}});
    }
    void RemoveVanishedDevices(quint64 serverId, const std::vector<quint64>& candidateUnitIds,
                               const std::vector<SDeviceListItem>&) override
    {
        PrintLine({{"call", "RemoveVanishedDevices"}, {"serverId", Id(serverId)}, {"candidateIds", Ids(candidateUnitIds)}});
    }
    void RemoveDevice(quint64 serverId, quint64 unitId) override
    {
        PrintLine({{"call", "RemoveDevice"}, {"serverId", Id(serverId)}, {"unitId", Id(unitId)}});
    }
    // For these bulk updates only the number of entries is printed, through Count, not their
    // contents.
    void UpdateCameraAssociations(const std::vector<SCameraAssociationGroup>& groups) override
    {
        Count("UpdateCameraAssociations", groups.size());
    }
    void UpdateCustomEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events) override
    {
        Count("UpdateCustomEvents", events.size(), serverId);
    }
    void UpdateEdgeEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events) override
    {
        Count("UpdateEdgeEvents", events.size(), serverId);
    }
    void UpdateEventActionItems(quint64 serverId, const std::vector<CEventActionPairItem>& items) override
    {
        Count("UpdateEventActionItems", items.size(), serverId);
    }
    void UpdateMetadataNodeParameters(const std::map<DeviceKey, SMetadataNodeOsdInfo>& parameters) override
    {
        Count("UpdateMetadataNodeParameters", parameters.size());
    }
    // The bool and int parameters are ignored; only the ids and the number of schedules are
    // printed.
    void UpdateRecordingSchedules(quint64 serverId, quint64 cameraId, bool, int,
                                  const std::vector<CRecordingSchedule*>& schedules) override
    {
        PrintLine({{"call", "UpdateRecordingSchedules"}, {"serverId", Id(serverId)}, {"cameraId", Id(cameraId)},
                   {"count", qint64(schedules.size())}});
    }
    void UpdateEMaps(const QList<SEMapIndicatorItem>& eMaps) override { Count("UpdateEMaps", eMaps.size()); }
    void UpdatePanoramas(const QList<CPanoramaWrapper*>& panoramas) override
    {
        Count("UpdatePanoramas", panoramas.size());
    }
    void UpdateWebBookmarks(const QList<CWebDataWrapper*>& bookmarks) override
    {
        Count("UpdateWebBookmarks", bookmarks.size());
    }
    void UpdateAPPLaunchers(const QList<CAPPDataWrapper*>& launchers) override
    {
        Count("UpdateAPPLaunchers", launchers.size());
    }
    void ApplyFailoverStatus(quint64 serverId) override
    {
        PrintLine({{"call", "ApplyFailoverStatus"}, {"serverId", Id(serverId)}});
    }
    void EmitDeviceUpdated(quint64 id) override { PrintLine({{"call", "EmitDeviceUpdated"}, {"id", Id(id)}}); }
    void SetAgentsSessionId(qint32 sessionId) override
    {
        PrintLine({{"call", "SetAgentsSessionId"}, {"sessionId", sessionId}});
    }
    // The session texts may be credentials: only the call is shown.
    void SetAgentsSessionTextA(const std::string&) override { PrintLine({{"call", "SetAgentsSessionTextA"}}); }
    void SetAgentsSessionTextB(const std::string&) override { PrintLine({{"call", "SetAgentsSessionTextB"}}); }

    // This manager holds no agents, so agent code that looks one up here gets an empty list or
    // nullptr, never an agent.
    QList<IServerAgent*> GetAllServerAgents() override { return {}; }
    QList<IRecordingServerAgent*> GetRecordingServerAgents() override { return {}; }
    QList<IMetadataServerAgent*> GetMetadataServerAgents() override { return {}; }
    QList<IIVSServerAgent*> GetIVSServerAgents() override { return {}; }
    IServerAgent* GetServerAgent(quint64) override { return nullptr; }
    IRecordingServerAgent* GetRecordingServerAgent(quint64) override { return nullptr; }
    IMetadataServerAgent* GetMetadataServerAgent(quint64) override { return nullptr; }
    IManagementServerAgent* GetManagementServerAgent() override { return nullptr; }
    IManagementServerAgent* GetManagementServerAgentById(quint64) override { return nullptr; }
    IManagementServerAgent* GetOwningManagementServerAgent(quint64) override { return nullptr; }
    QList<IDeviceUnitAgent*> GetDeviceUnitAgents(quint64) override { return {}; }
    IDeviceUnitAgent* GetDeviceUnitAgent(quint64, quint64) override { return nullptr; }
    QList<IDeviceAgent*> GetDeviceAgentsOfServer(quint64) override { return {}; }
    IDeviceAgent* GetDeviceAgent(quint64, quint64) override { return nullptr; }
    const std::vector<CEventActionPairItem>* GetEventActionItems(quint64, quint64) override { return nullptr; }

private:
    // A serverId of 0 means none: the line then has no serverId field, so a real server id of 0 is
    // printed the same way.
    static void Count(const char* call, size_t count, quint64 serverId = 0)
    {
        QJsonObject line{{"call", call}, {"count", qint64(count)}};
        if (serverId != 0)
            line["serverId"] = Id(serverId);
        PrintLine(line);
    }
};


// The type is printed as its int value; both signals go through the same line format, told apart
// only by the signal name.
void PrintSignals(IServerAgent& agent)
{
    // A direct connection runs the lambda in the emitting thread at the moment of emission, so no
    // event loop is needed; RunRead runs none, and each line lands in order among the
    // device-manager calls.
    QObject::connect(&agent, &IServerAgent::RemotelyGotData, &agent,
                     [](IServerAgent::ERemotelyGotDataType type) {
                         PrintLine({{"signal", "RemotelyGotData"}, {"type", int(type)}});
                     },
                     Qt::DirectConnection);
    QObject::connect(&agent, &IServerAgent::LocallyGotData, &agent,
                     [](IServerAgent::ERemotelyGotDataType type) {
                         PrintLine({{"signal", "LocallyGotData"}, {"type", int(type)}});
                     },
                     Qt::DirectConnection);
}

} // namespace

// Checks the options in order and returns the usage exit at the first problem, then takes exactly
// one branch for the kind; each branch prints every step's result and returns the combined status.
int RunRead(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    // Only the listed names are accepted; ReadOptions fills problem with the reason when it
    // rejects the arguments.
    if (!ReadOptions(args,
                     {"--kind", "--address", "--port", "--user", "--password", "--session", "--step", "--id", "--ids",
                      "--text-a", "--text-b", "--session-key"},
                     options, problem))
        return ReadUsage(problem);
    // Once --kind is known to be present, operator[] on the map inserts an empty string for any
    // absent option, so the empty() checks below also catch missing --address and --user.
    if (!options.count("--kind"))
        return ReadUsage("read needs --kind");
    // Kind 3 sets both jqd and twoX, so it takes the 2.x branch with the JQD agent; kind 4 sets
    // none of the flags and falls through to the XaProtocol agent at the end; any other value, 2
    // for example, is rejected.
    const bool jqd = options["--kind"] == "3";
    const bool twoX = options["--kind"] == "1" || jqd;
    const bool oneX = options["--kind"] == "0";
    const bool xaxp = options["--kind"] == "5";
    if (options["--kind"] != "4" && !twoX && !oneX && !xaxp)
        return ReadUsage("kind " + options["--kind"] + " is not built yet");
    if (options["--address"].empty())
        return ReadUsage("read needs --address");
    unsigned long long port = 0, session = 0, id = 0;
    // ReadUnsigned is given 65535 as the upper bound, and zero is rejected here, so the accepted
    // ports are 1 to 65535.
    if (!options.count("--port") || !ReadUnsigned(options["--port"], 65535, port) || port == 0)
        return ReadUsage("--port needs a number 1 to 65535");
    if (options["--user"].empty())
        return ReadUsage("read needs --user");
    // --session is optional and stays 0 when it is absent.
    if (options.count("--session") && !ReadUnsigned(options["--session"], 0xFFFFFFFFull, session))
        return ReadUsage("--session needs a number 0 to 4294967295");
    std::vector<quint64> steps;
    // Step codes are capped at 0x7FFFFFFF so that the int(step) conversions in the loops below
    // cannot overflow.
    if (!options.count("--step") || !ReadNumberList(options["--step"], 0x7FFFFFFFull, steps))
        return ReadUsage("--step needs codes, e.g. 1 or 1,2");
    const bool hasId = options.count("--id") != 0;
    // ~0ull allows the full unsigned 64-bit range; without --id, id stays 0.
    if (hasId && !ReadUnsigned(options["--id"], ~0ull, id))
        return ReadUsage("--id needs a number 0 to 18446744073709551615");
    std::vector<quint64> ids;
    if (options.count("--ids") && !ReadNumberList(options["--ids"], ~0ull, ids))
        return ReadUsage("--ids needs numbers separated by commas");
    // textA falls back to the password and textB to the user, as the usage text says for kind 4;
    // only the final kind-4 branch passes them to an agent.
    std::string password = PasswordOption(options);
    const std::string textA = options.count("--text-a") ? options["--text-a"] : password;
    const std::string textB = options.count("--text-b") ? options["--text-b"] : options["--user"];

    // Declared before every agent in this function, so it outlives them: the agents are destroyed
    // first, at the end of their scopes, in reverse order of declaration.
    CPrintingDeviceManager manager;
    // The 1.x protocol library has a code of its own for a server it could
    // not reach; the 2.x kinds get gSOAP's.
    const std::string where = options["--address"] + ":" + std::to_string(port);
    // Starts at kExitOk and only gets worse; note is the only code that changes it.
    int status = kExitOk;
    // Prints {"result":N} for each step before deciding anything, so stdout has one result line
    // per step, whatever the outcome.
    auto note = [&](int step, int result) {
        PrintLine({{"result", result}});
        // A result of 1000 counts as success: it is printed and leaves the status as it is.
        if (result == 1000)
            return;
        // A no-answer result always sets kExitNoAnswer, while any other failure sets kExitFailed
        // only if the status is still kExitOk. With steps 1,2 where step 1 fails and step 2 gets
        // no answer, the end status is kExitNoAnswer; in the reverse order it stays kExitNoAnswer.
        const bool noAnswer = oneX ? result == kOneXUnreachable : IsNoAnswerResult(result);
        if (noAnswer) {
            PrintProblem("step " + std::to_string(step) + " got no answer from " + where + " (result "
                         + std::to_string(result) + ")");
            status = kExitNoAnswer;
        } else if (status == kExitOk) {
            status = kExitFailed;
        }
    };
    if (twoX) {
        // The JQD agent is handled through its TwoX type here, so kind 1 and kind 3 share the
        // set-up and the step loop below.
        std::unique_ptr<CManagementServerAgentTwoX> made(jqd ? new CManagementServerAgentJQD(&manager)
                                                             : new CManagementServerAgentTwoX(&manager));
        CManagementServerAgentTwoX& agent = *made;
        PrintSignals(agent);
        agent.SetConnection(options["--address"], int(port), 0, 0);
        agent.SetAccount(options["--user"], password);
        // The 32-bit session number is reinterpreted as signed: --session 4294967295 reaches the
        // agent as -1.
        agent.SetSessionId(int32_t(quint32(session)));
        // Overwrites the local password string with zero bytes once SetAccount has had it, keeping
        // its length. Every branch does this before its first step.
        password.assign(password.size(), '\0');
        for (quint64 step : steps) {
            const int code = int(step);
            // For this agent, codes 1, 2, 3 and 6 always go through RequestRemoteInfo with --ids
            // and --id, and code 19 only when --id was given. For example, --step 19 without --id
            // calls GetRemoteInfo(19), and --step 4 always does.
            const bool withIds = code == 1 || code == 2 || code == 3 || code == 6 || (code == 19 && hasId);
            // The braces fill the request's code, ids and id in that order, the same fields the
            // kind-4 loop sets by name.
            note(code, withIds ? agent.RequestRemoteInfo({code, ids, id}) : agent.GetRemoteInfo(code));
        }
        return status;
    }
    if (oneX) {
        // Unlike the 2.x branch, this agent is given no session id.
        CManagementServerAgentOneX agent(&manager);
        PrintSignals(agent);
        agent.SetConnection(options["--address"], int(port), 0, 0);
        agent.SetAccount(options["--user"], password);
        password.assign(password.size(), '\0');
        for (quint64 step : steps) {
            const int code = int(step);
            // The 1.x agent uses the ids only for codes 1 and 2, and for 19 when --id is given;
            // any other code goes through GetRemoteInfo.
            const bool withIds = code == 1 || code == 2 || (code == 19 && hasId);
            note(code, withIds ? agent.RequestRemoteInfo({code, ids, id}) : agent.GetRemoteInfo(code));
        }
        return status;
    }

    if (xaxp) {
        CManagementServerAgentXaxp agent(&manager);
        PrintSignals(agent);
        agent.SetConnection(options["--address"], int(port), 0, 0);
        agent.SetAccount(options["--user"], password);
        agent.SetSessionKey(options["--session-key"]);
        password.assign(password.size(), '\0');
        for (quint64 step : steps) {
            // Every step goes through RequestRemoteInfo. Without --id, the id is asked of the
            // agent as each request is built, so a later step can use a recording server id
            // learned by an earlier one.
            note(int(step), agent.RequestRemoteInfo({int(step), ids, hasId ? id : agent.GetRecordingServiceId()}));
        }
        return status;
    }

    // Kind 4 is the only kind whose agent gets the session texts A and B as well as the session id
    // and key.
    CManagementServerAgentXaProtocol agent(&manager);
    PrintSignals(agent);
    agent.SetConnection(options["--address"], int(port), 0, 0);
    agent.SetAccount(options["--user"], password);
    agent.SetSessionId(int32_t(quint32(session)));
    agent.SetSessionTextA(textA);
    agent.SetSessionTextB(textB);
    agent.SetSessionKey(options["--session-key"]);
    password.assign(password.size(), '\0');

    for (quint64 step : steps) {
        SRemoteInfoRequest request;
        request.code = int(step);
        request.ids = ids;
        // Read anew for each step, so --step 1,2 without --id lets step 2 use the recording server
        // id the agent learned during step 1.
        request.id = hasId ? id : agent.GetRecordingServiceId();
        note(request.code, agent.RequestRemoteInfo(request));
    }
    // kExitOk only when every step returned 1000.
    return status;
}
