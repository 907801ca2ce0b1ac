// xaagentctl tree: feeds a server list and the device lists of its servers,
// read from JSON files, into a device manager of one management kind, as a
// management agent would after reading them (vanished servers and units
// removed first), and prints the tree it built: one JSON line per agent in
// (server id, device id) order, then one per retired agent. `--then` feeds a
// second pair of lists into the same device manager before printing, so that
// a refresh and what it retires can be seen.
//
// What the device manager writes to standard output while it works goes to
// standard error, so that standard output holds only the JSON lines.
#include "TreeCommand.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <iostream>
#include <map>
#include <tuple>

#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/IMetadataServerAgent.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/DIOAgent.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/devices/PTZAgent.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementRecordConversions.h"
#include "agent/servers/RecordingServerAgent.h"
#include "CommandOptions.h"
#include "ExitCodes.h"

namespace {

// Printed by Usage after each argument problem. It is not printed for file errors, which end with
// kExitFailed instead.
const char* const kTreeUsage =
    "usage: xaagentctl tree --kind K --servers S.json --devices D.json [--then S2.json D2.json]\n";

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kTreeUsage;
    return kExitUsage;
}

// Ids go out as strings, since a JSON number read back as a double keeps only 53 bits of
// precision.
QString Decimal(unsigned long long value)
{
    return QString::number(value);
}

// A 64-bit id as a decimal string or a JSON number.
bool ReadId(const QJsonValue& value, uint64_t& id)
{
    // A missing or null id reads as 0 and counts as success, so entries without ids are not
    // refused.
    if (value.isUndefined() || value.isNull()) {
        id = 0;
        return true;
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // A number is accepted only if it is non-negative, at most 2^53 (9007199254740992) and
        // whole. For example, 12.5 fails the round trip through uint64_t and -1 fails the sign
        // test. Larger ids must be written as strings such as "18446744073709551615".
        if (number < 0 || number > 9007199254740992.0 || number != static_cast<double>(static_cast<uint64_t>(number)))
            return false;
        id = static_cast<uint64_t>(number);
        return true;
    }
    unsigned long long parsed = 0;
    // Any other JSON type, such as a bool, array or object, fails. So does a string that
    // ReadUnsigned refuses.
    if (!value.isString() || !ReadUnsigned(value.toString().toStdString(), ~0ull, parsed))
        return false;
    id = parsed;
    return true;
}

// Holds only the first failure text; later Fail calls leave it alone, so the message names the
// first bad id met. Text and Int return "" and 0 for absent or mistyped fields, so only ids can
// make a read fail.
struct SListReader {
    std::string problem;

    bool Fail(const std::string& what)
    {
        if (problem.empty())
            problem = what;
        return false;
    }
    bool Id(const QJsonObject& object, const char* name, uint64_t& id)
    {
        // Fail runs only when ReadId refused, and it returns false, so the result is always
        // ReadId's.
        return ReadId(object.value(name), id) || Fail(std::string(name) + " is not an id");
    }
    static std::string Text(const QJsonObject& object, const char* name)
    {
        return object.value(name).toString().toStdString();
    }
    static int32_t Int(const QJsonObject& object, const char* name)
    {
        return object.value(name).toInt();
    }

    bool Interfaces(const QJsonObject& object, std::vector<SServerAddressItem>& out)
    {
        // Absent "interfaces" gives an empty list. Absent fields in an entry give empty text and
        // port 0, and the function never fails.
        for (const QJsonValue& value : object.value("interfaces").toArray()) {
            const QJsonObject entry = value.toObject();
            SServerAddressItem item;
            item.ipLan = Text(entry, "ipLan");
            item.portLan = static_cast<uint32_t>(Int(entry, "portLan"));
            item.ipWan = Text(entry, "ipWan");
            item.portWan = static_cast<uint32_t>(Int(entry, "portWan"));
            item.ipTalk = Text(entry, "ipTalk");
            item.portTalk = static_cast<uint32_t>(Int(entry, "portTalk"));
            item.mac = Text(entry, "mac");
            out.push_back(std::move(item));
        }
        return true;
    }
    bool Head(const QJsonObject& object, SListItemHead& head)
    {
        head.kind = Int(object, "kind");
        head.name = Text(object, "name");
        // enable defaults to true when absent; the other flags read below default to false.
        head.enable = object.value("enable").toBool(true);
        head.info = Text(object, "info");
        head.uiOrder = Int(object, "uiOrder");
        // The other head fields are filled before the ids are read, so they are set even when id
        // or attachedServerId fails.
        return Id(object, "id", head.id) && Id(object, "attachedServerId", head.attachedServerId);
    }
    bool Server(const QJsonObject& object, SServerListItem& item)
    {
        item.serveMode = Int(object, "serveMode");
        item.timeZoneAreaCode = Int(object, "timeZoneAreaCode");
        item.timeZoneDst = Int(object, "timeZoneDst");
        item.serverVersion = Text(object, "serverVersion");
        // item is passed as its SListItemHead part, so server and device entries share how their
        // head fields are read.
        return Head(object, item) && Interfaces(object, item.interfaceList);
    }
    bool Device(const QJsonObject& object, SDeviceListItem& item)
    {
        // The head, the interfaces and cameraId come first. A bad id there returns before any of
        // the remaining fields are read.
        if (!Head(object, item) || !Interfaces(object, item.interfaceList) || !Id(object, "cameraId", item.cameraId))
            return false;
        item.brand = Text(object, "brand");
        item.model = Text(object, "model");
        item.loginName = Text(object, "loginName");
        item.password = Text(object, "password");
        item.selectProtocol = Int(object, "selectProtocol");
        item.ioType = Text(object, "ioType");
        item.ioAddress = Int(object, "ioAddress");
        item.ioMode = object.value("ioMode").toBool();
        item.pluginId = Text(object, "pluginId");
        item.hasChildList = object.value("hasChildList").toBool();
        item.pluginHasChildList = object.value("pluginHasChildList").toBool();
        item.extraText = Text(object, "extraText");
        item.channel = Int(object, "channel");
        const QJsonObject supports = object.value("supports").toObject();
        // Each name under "supports" sets one bool member through its member pointer; an absent
        // name gives false.
        const std::pair<const char*, bool SDeviceListItem::*> flags[] = {
            {"pan", &SDeviceListItem::supportPan},
            {"tilt", &SDeviceListItem::supportTilt},
            {"zoom", &SDeviceListItem::supportZoom},
            {"focus", &SDeviceListItem::supportFocus},
            {"preset", &SDeviceListItem::supportPreset},
            {"autoPan", &SDeviceListItem::supportAutoPan},
            {"areaZoom", &SDeviceListItem::supportAreaZoom},
            {"home", &SDeviceListItem::supportHome},
            {"move", &SDeviceListItem::supportMove},
            {"continuous", &SDeviceListItem::supportContinuous},
            {"dynamicSpeed", &SDeviceListItem::supportDynamicSpeed},
            {"autoFocus", &SDeviceListItem::supportAutoFocus},
        };
        for (const auto& [name, member] : flags)
            item.*member = supports.value(name).toBool();
        int number = 0;
        for (const QJsonValue& value : object.value("streamProfiles").toArray()) {
            const QJsonObject entry = value.toObject();
            SStreamProfile profile;
            profile.streamIndex = Int(entry, "streamIndex");
            // profileNumber defaults to the entry's position in streamProfiles, and the counter
            // moves on for every entry. Entries [none, {"profileNumber":5}, none] get 0, 5 and 2.
            profile.profileNumber = entry.contains("profileNumber") ? Int(entry, "profileNumber") : number;
            profile.bitrate = Text(entry, "bitrate");
            profile.frameRate = Text(entry, "frameRate");
            profile.resolution = Text(entry, "resolution");
            profile.codec = Text(entry, "codec");
            profile.quality = Text(entry, "quality");
            profile.profileName = Text(entry, "profileName");
            item.streamProfiles.push_back(std::move(profile));
            ++number;
        }
        // Children are read by this same function, so nested children at every depth are built
        // alike. The first child that fails fails its parent.
        for (const QJsonValue& value : object.value("children").toArray()) {
            SDeviceListItem child;
            if (!Device(value.toObject(), child))
                return false;
            item.childList.push_back(std::move(child));
        }
        return true;
    }
};

// An unopenable file and a parse error both give a problem that names the path. Checking that the
// document is an array is left to the callers.
bool ReadJsonFile(const std::string& path, QJsonDocument& document, std::string& problem)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        problem = "cannot read " + path;
        return false;
    }
    QJsonParseError error;
    document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        problem = path + ": " + error.errorString().toStdString();
        return false;
    }
    return true;
}

// Servers: an array of server entries.
bool ReadServers(const std::string& path, std::vector<SServerListItem>& servers, std::string& problem)
{
    QJsonDocument document;
    if (!ReadJsonFile(path, document, problem))
        return false;
    // Entries that are not objects become empty objects through toObject, so they read as a server
    // with every field at its default and id 0.
    if (!document.isArray()) {
        problem = path + ": the server list is not an array";
        return false;
    }
    SListReader reader;
    for (const QJsonValue& value : document.array()) {
        SServerListItem item;
        if (!reader.Server(value.toObject(), item)) {
            problem = path + ": " + reader.problem;
            return false;
        }
        servers.push_back(std::move(item));
    }
    return true;
}

// Devices: an array of {"serverId": id, "devices": [device entries]}.
using DeviceLists = std::vector<std::pair<uint64_t, std::vector<SDeviceListItem>>>;

bool ReadDevices(const std::string& path, DeviceLists& lists, std::string& problem)
{
    QJsonDocument document;
    if (!ReadJsonFile(path, document, problem))
        return false;
    if (!document.isArray()) {
        problem = path + ": the device lists are not an array";
        return false;
    }
    SListReader reader;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        uint64_t serverId = 0;
        std::vector<SDeviceListItem> devices;
        // good is carried through the loop. After a failure, && skips parsing the later devices,
        // but default items are still pushed; they are dropped because the whole read fails.
        bool good = reader.Id(object, "serverId", serverId);
        for (const QJsonValue& entry : object.value("devices").toArray()) {
            SDeviceListItem item;
            good = good && reader.Device(entry.toObject(), item);
            devices.push_back(std::move(item));
        }
        if (!good) {
            problem = path + ": " + reader.problem;
            return false;
        }
        // Lists keep their file order, which is the order Feed applies them in.
        lists.emplace_back(serverId, std::move(devices));
    }
    return true;
}

// What a management agent does with the lists it has read.
void Feed(CDeviceManager& deviceManager, const std::vector<SServerListItem>& servers, const DeviceLists& lists)
{
    // Vanished servers are dropped before UpdateServers. For each device list, removal runs before
    // UpdateDevices, so a refresh first retires what vanished and then adds or updates the rest.
    xaagent::DropVanishedServers(deviceManager, {}, servers);
    deviceManager.UpdateServers(servers);
    for (const auto& [serverId, devices] : lists) {
        std::vector<quint64> candidates;
        // The server's current unit agents, skipping null entries, are the candidates that
        // RemoveVanishedDevices checks against the new list.
        for (IDeviceUnitAgent* unit : deviceManager.GetDeviceUnitAgents(serverId)) {
            if (unit)
                candidates.push_back(unit->GetDeviceId());
        }
        deviceManager.RemoveVanishedDevices(serverId, candidates, devices);
        deviceManager.UpdateDevices(serverId, devices);
    }
}

// Each test runs only if the earlier ones failed, so an agent matching several casts gets the
// first name in this order. The management agent is matched by identity before any cast, and an
// agent matching none is "other".
QString KindOf(const IDeviceAgent* agent, const IServerAgent* management)
{
    if (agent == management)
        return "management";
    if (dynamic_cast<const CRecordingServerAgent*>(agent))
        return "recording";
    if (dynamic_cast<const IMetadataServerAgent*>(agent))
        return "metadata-server";
    if (dynamic_cast<const IServerAgent*>(agent))
        return "ivs-server";
    if (dynamic_cast<const CDeviceUnitAgent*>(agent))
        return "unit";
    if (dynamic_cast<const CCameraAgent*>(agent))
        return "camera";
    if (dynamic_cast<const CDIOAgent*>(agent))
        return "io";
    if (dynamic_cast<const CPTZAgent*>(agent))
        return "ptz";
    if (dynamic_cast<const CMetadataAgent*>(agent))
        return "metadata";
    if (dynamic_cast<const CIVSAgent*>(agent))
        return "ivs";
    return "other";
}

// connectKind and hostServer are added only for agents that are CDeviceAgent. Ids are decimal
// strings, and address joins the host and the port with a colon.
QJsonObject AgentLine(quint64 serverId, const IDeviceAgent* agent, const IServerAgent* management)
{
    const auto* device = dynamic_cast<const CDeviceAgent*>(agent);
    QJsonObject line{{"kind", KindOf(agent, management)},
                     {"server", Decimal(serverId)},
                     {"device", Decimal(agent->GetDeviceId())},
                     {"parent", Decimal(agent->GetParentId())},
                     {"address", QString::fromStdString(agent->GetHostAddress()) + ":"
                                     + QString::number(agent->GetPort())}};
    if (device) {
        line.insert("connectKind", device->GetConnectKind());
        line.insert("hostServer", Decimal(device->GetHostServerId()));
    }
    return line;
}

void PrintLine(const QJsonObject& object, std::ostream& out)
{
    out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

// Gathers (server id, device id, agent) from every non-null server agent's device agents and sorts
// them. Each is printed with the optional extend applied. The retired agents follow in the
// manager's order, without extend.
void PrintTree(CDeviceManager& deviceManager, std::ostream& out,
               const std::function<void(const IDeviceAgent*, QJsonObject&)>& extend = {})
{
    const IServerAgent* management = deviceManager.GetManagementServerAgent();
    std::vector<std::tuple<quint64, quint64, const IDeviceAgent*>> agents;
    for (IServerAgent* server : deviceManager.GetAllServerAgents()) {
        if (!server)
            continue;
        const quint64 serverId = server->GetDeviceId();
        for (IDeviceAgent* agent : deviceManager.GetDeviceAgentsOfServer(serverId)) {
            if (agent)
                agents.emplace_back(serverId, agent->GetDeviceId(), agent);
        }
    }
    // Only the id pair is compared, and std::sort is not stable, so agents sharing both ids have
    // no fixed order between them.
    std::sort(agents.begin(), agents.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    for (const auto& [serverId, deviceId, agent] : agents) {
        QJsonObject line = AgentLine(serverId, agent, management);
        if (extend)
            extend(agent, line);
        PrintLine(line, out);
    }
    for (const IDeviceAgent* agent : deviceManager.GetRetiredAgents()) {
        if (!agent)
            continue;
        // Retired agents are listed under the server they came from, taken from
        // GetOriginalServerId, with "retired": true added.
        QJsonObject line = AgentLine(agent->GetOriginalServerId(), agent, management);
        line.insert("retired", true);
        PrintLine(line, out);
    }
}

} // namespace

// Lets other commands print the same lines from a device manager they built themselves, adding
// their own fields through extend.
void PrintDeviceTree(CDeviceManager& deviceManager, std::ostream& out,
                     const std::function<void(const IDeviceAgent*, QJsonObject&)>& extend)
{
    PrintTree(deviceManager, out, extend);
}

int RunTree(const std::vector<std::string>& args)
{
    std::vector<std::string> rest;
    std::vector<std::string> then;
    // --then and its two paths are taken out before ReadOptions sees the rest, so the paths are
    // never read as options. Both following arguments must exist: with --then first in three
    // arguments, i + 2 is 2, which is less than 3. A second --then is refused.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--then") {
            rest.push_back(args[i]);
            continue;
        }
        if (!then.empty() || i + 2 >= args.size())
            return Usage("--then needs a server list and a device list, once");
        then = {args[i + 1], args[i + 2]};
        i += 2;
    }
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(rest, {"--kind", "--servers", "--devices"}, options, problem))
        return Usage(problem);
    int kind = 0;
    // Both an absent and an out-of-range --kind end here, since the option is required.
    if (!options.count("--kind") || !ReadNumber(options["--kind"], 0, 5, kind))
        return Usage("tree needs --kind with a management kind 0 to 5");
    if (!options.count("--servers") || !options.count("--devices"))
        return Usage("tree needs --servers and --devices");

    std::vector<SServerListItem> servers;
    DeviceLists devices;
    std::vector<SServerListItem> thenServers;
    DeviceLists thenDevices;
    // All files are read before any device manager exists, so a bad second pair fails without
    // feeding the first one.
    if (!ReadServers(options["--servers"], servers, problem) || !ReadDevices(options["--devices"], devices, problem)
        || (!then.empty()
            && (!ReadServers(then[0], thenServers, problem) || !ReadDevices(then[1], thenDevices, problem)))) {
        std::cerr << "xaagentctl: " << problem << "\n";
        return kExitFailed;
    }

    // While the manager lives, std::cout writes into standard error's buffer and out writes into
    // the saved real buffer, so only the JSON lines reach standard output. Every return after this
    // point must restore cout, as the kind check does.
    std::streambuf* const standardOutput = std::cout.rdbuf();
    std::ostream out(standardOutput);
    std::cout.rdbuf(std::cerr.rdbuf());
    {
        CDeviceManager deviceManager;
        deviceManager.selectManagementAgent(kind);
        // selectManagementAgent may leave no management agent for a valid kind; that ends the run
        // with kExitFailed.
        if (!deviceManager.GetManagementServerAgent()) {
            std::cout.rdbuf(standardOutput);
            std::cerr << "xaagentctl: this build has no management agent of kind " << kind << "\n";
            return kExitFailed;
        }
        // The second pair is fed into the same manager, so the tree printed afterwards shows the
        // refresh and the agents it retired.
        Feed(deviceManager, servers, devices);
        if (!then.empty())
            Feed(deviceManager, thenServers, thenDevices);
        PrintTree(deviceManager, out);
        out.flush();
    }
    // The block closes first, so anything the manager writes while being destroyed also goes to
    // standard error.
    std::cout.rdbuf(standardOutput);
    return kExitOk;
}
