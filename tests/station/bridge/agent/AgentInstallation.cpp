/*
 * Builds a fake installation for the agent bridge tests: an XASP fake server with its login
 * service, a recording peer, a scripted management server answering SOAP operations with prepared
 * replies, and optionally a metadata server with its own role and device gate. The engine
 * library's script entry point is then told which sessions to expect at these addresses. The reply
 * objects in Lists, Role and MetadataLists point into one another, so they are heap-held and live
 * as long as the installation. The constructor starts the peers, stops early if any is not
 * listening, then fills and registers the lists and scripts the management login.
 * ScriptRecordingSession and ScriptMetadataSession script later sessions, and the destructor
 * unscripts each session whose flag or port shows it was scripted.
 */
#include "tests/station/bridge/agent/AgentInstallation.h"

#include <dlfcn.h>

#include <QCoreApplication>

#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "agent/soap/SoapBindings.h"
#include "tests/agent/support/EngineMedia.h"

namespace ms = XavoVorunManagementService;

namespace xatest {
namespace {

using ScriptFunction = void (*)(const char*, int, const char*);

// The library is opened once, on the first call. If it or the symbol cannot be found, every call
// returns null, IsListening reports false and no script call is made.
ScriptFunction EngineScript()
{
    // The same file the agent library loads from the program folder.
    static void* engine = dlopen(XA_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return engine != nullptr ? reinterpret_cast<ScriptFunction>(dlsym(engine, "xaengineScriptEventSession"))
                             : nullptr;
}

int PortOf(const std::string& endpoint)
{
    return std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
}

} // namespace

// One QCoreApplication for the whole process, made on the first call. argc and argv are static
// because Qt keeps references to them for the application's lifetime.
QCoreApplication& AgentTestApp()
{
    static int argc = 1;
    static char name[] = "station_agent_bridge_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The item lists hold pointers to the other members, so a Lists must not be copied or moved once
// built; it is kept behind a unique_ptr.
struct AgentInstallation::Lists {
    ms::ManageServer management;
    ms::RecordingServer recording;
    ms::np__getServerListResponse servers;
    ms::VideoDevice unit;
    ms::Camera cameraA;
    ms::Camera cameraB;
    ms::DigitalInput input;
    ms::OutputRelay output;
    ms::PTZMotor ptz;
    ms::OutputProfileList profiles;
    ms::OutputProfile stream1;
    ms::OutputProfile stream2;
    ms::OutputProfile stream3;
    ms::np__getDeviceListResponse devices;
    explicit Lists(int recordingPort)
    {
        auto head = [](ms::ServerEntity& server, quint64 id, const char* name) {
            server.id = id;
            server.name = name;
            server.enable = true;
            server.serverVersion = "3.2.0.2";
        };
        head(management, 1, "management");
        // The recording server's id is kRecordingId, and its single LAN address is the recording
        // peer's port on 127.0.0.1.
        head(recording, kRecordingId, "recording");
        // A recording server the station uses (the others stand by).
        recording.serveMode = 1;
        ms::InterfaceItem address;
        address.ip_LAN = "127.0.0.1";
        address.port_LAN = static_cast<unsigned>(recordingPort);
        recording.interfaceList.item = {address};
        servers.serverList.item = {&management, &recording};

        auto name = [](ms::Entity& device, quint64 id, const char* text) {
            device.id = id;
            device.name = text;
            device.enable = true;
        };
        name(unit, 12, "entrance");
        name(cameraA, kCameraA, "door");
        name(cameraB, kCameraB, "hall");
        name(input, kInput, "contact");
        name(output, kRelay, "relay");
        name(ptz, 17, "head");
        // The PTZ motor is tied to camera A.
        ptz.cameraId = kCameraA;
        auto profile = [](ms::OutputProfile& entry, int index, const char* text) {
            entry.streamIndex = index;
            entry.codec = "H264";
            entry.profileName = text;
        };
        profile(stream1, 0, "Stream 1");
        profile(stream2, 1, "Stream 2");
        profile(stream3, 2, "Stream 3");
        profiles.item = {stream1, stream2, stream3};
        // Both cameras point to the same three-stream profile list.
        cameraA.outputProfileList = &profiles;
        cameraB.outputProfileList = &profiles;
        // The unit holds all five devices, and it is the only entry in the device list reply.
        unit.childList.item = {&cameraA, &cameraB, &input, &output, &ptz};
        devices.deviceList.item = {&unit};
    }
};

// A role of the management server: the access-right table gives each kind
// one right (its first bit), and the role holds, under one server, a bit
// per device ("1" granted, "0" not).
struct AgentInstallation::Role {
    // Deques are used because emplace_back on a deque leaves earlier elements in place, so the
    // pointers pushed into table.table and devices.item stay valid as entries are added.
    std::deque<ms::Table> kinds;
    ms::np__getAccessRightBitStreamTableResponse table;
    std::deque<ms::ItemForBitStream> deviceBits;
    ms::DeviceListForBitStream devices;
    ms::ServerItemForBitStream serverBits;
    ms::ServerListForBitStream servers;
    ms::Role role;
    ms::np__getCurrentRoleResponse reply;

    Role(const std::vector<std::pair<unsigned short, unsigned>>& rights, unsigned short serverType,
         quint64 serverId, const std::vector<std::pair<quint64, bool>>& granted)
    {
        for (const auto& [kind, right] : rights) {
            ms::Table& entry = kinds.emplace_back();
            entry.type = kind;
            entry.bitCodes.bit = {right};
            entry.defaultBits = "0";
            table.table.push_back(&entry);
        }
        for (const auto& [device, on] : granted) {
            ms::ItemForBitStream& item = deviceBits.emplace_back();
            item.Id = device;
            item.bits = on ? "1" : "0";
            devices.item.push_back(&item);
        }
        serverBits.Type = serverType;
        serverBits.Id = serverId;
        // The server's own bits are "0"; only the per-device bits grant anything.
        serverBits.bits = "0";
        serverBits.deviceList = &devices;
        servers.item = {&serverBits};
        role.id = 3;
        role.name = "operators";
        role.serverList = &servers;
        reply.roleInfo = &role;
    }

    // Registers the right table and the role as the replies of their two operations on the given
    // fake.
    void Serve(FakeManagementServer& fake) const
    {
        fake.SetReply("getAccessRightBitStreamTable", table);
        fake.SetReply("getCurrentRole", reply);
    }
};

void AgentInstallation::ScriptOutputRights(bool granted)
{
    // Output right 300 of kind 15 and right 700 of kind 14, for the relay
    // through the recording server's device bits.
    m_outputRole = std::make_unique<Role>(std::vector<std::pair<unsigned short, unsigned>>{{15, 300}, {14, 700}}, 1,
                                          kRecordingId, std::vector<std::pair<quint64, bool>>{{kRelay, granted}});
    // Called with false, the relay's bit is "0".
    m_outputRole->Serve(m_management->Fake());
}

namespace {

// The shared h264 media's held options, with only the recording start changed.
XaspMediaOptions SharedMediaOptions(int64_t recordingStart)
{
    XaspMediaOptions media = HeldMediaOptions(SharedTestMedia("h264"), true);
    media.recordingStart = recordingStart;
    return media;
}

} // namespace

AgentInstallation::AgentInstallation(int64_t recordingStart)
    : AgentInstallation(SharedTestMedia("h264"), SharedMediaOptions(recordingStart))
{
}

AgentInstallation::AgentInstallation(const XaspTestMedia& media, const XaspMediaOptions& options, bool withMetadata)
{
    // Makes sure the Qt application exists before any of the servers are created.
    AgentTestApp();
    m_media = &media;
    m_xasp = std::make_unique<XaspFakeServer>(StreamOf(*m_media), options);
    m_logins = std::make_unique<XaspLoginService>(*m_xasp, XaspLoginOptions{});
    // Port 0 lets the system choose a port. The chosen port is read back through Port() for the
    // server list.
    m_recording = std::make_unique<RecordingPeer>(
        RecordingPeerOptions{.address = "127.0.0.1", .port = 0, .logDir = {}}, m_xasp.get());
    m_management = std::make_unique<ScriptedManagementServer>(
        ScriptedManagementOptions{.bindAddress = m_managementHost, .user = "admin", .password = "admin"});
    // When something is not listening, the lists, replies and management login are not set up, and
    // m_managementPort is never assigned here.
    if (!IsListening())
        return;
    m_management->AcceptSession(7);
    // The recording port is written into the recording server's interface address.
    m_lists = std::make_unique<Lists>(m_recording->Port());
    // ServeMetadataServer appends to m_lists, so it runs after Lists exists and before the server
    // and device lists are registered as replies.
    if (withMetadata)
        ServeMetadataServer();
    m_management->Fake().SetReply("getServerList", m_lists->servers);
    m_management->Fake().SetReply("getDeviceList", m_lists->devices);
    // The management port comes from the endpoint text and is reused for the scripts in both the
    // constructor and the destructor.
    m_managementPort = PortOf(m_management->Endpoint());
    if (ScriptFunction script = EngineScript())
        script(m_managementHost.c_str(), m_managementPort,
               "{\"login\": 268439552, \"properties\": {\"0x10001\": 7, \"0x10002\": \"3.2.0.2\"}}");
}

void AgentInstallation::ScriptRecordingSession()
{
    // Listed as still to be reached, so the library confirms its address
    // and opens its event session.
    ms::ServerConnectionStatusItem item;
    item.id = kRecordingId;
    item.serverType = 1;
    item.status = 1;
    ms::np__getServerConnectionStatusResponse status;
    status.statusList.item = {item};
    m_management->Fake().SetReply("getServerConnectionStatus", status);
    if (ScriptFunction script = EngineScript())
        script(m_recording->Address().c_str(), m_recording->Port(), "{\"login\": 268439552}");
    // Tells the destructor to unscript this session.
    m_recordingScripted = true;
}

AgentInstallation::~AgentInstallation()
{
    // The login service is stopped first, then each scripted session is unscripted by passing a
    // null third argument.
    if (m_logins)
        m_logins->Stop();
    if (ScriptFunction script = EngineScript(); script != nullptr && m_managementPort != 0)
        script(m_managementHost.c_str(), m_managementPort, nullptr);
    if (ScriptFunction script = EngineScript(); script != nullptr && m_recordingScripted)
        script(m_recording->Address().c_str(), m_recording->Port(), nullptr);
    if (ScriptFunction script = EngineScript(); script != nullptr && m_metadataScripted)
        script(MetadataHost().c_str(), MetadataPort(), nullptr);
}

bool AgentInstallation::IsListening() const
{
    // Without a metadata peer the last term is true, so only the recording peer, the management
    // server and the engine are required.
    return m_recording->IsListening() && m_management->IsListening() && EngineScript() != nullptr &&
           (m_metadataPeer == nullptr || m_metadataPeer->IsListening());
}

// ---- the metadata server ----

struct AgentInstallation::MetadataLists {
    ms::MetadataServer server;
    ms::MetadataSourceDevice source;
    ms::MetadataNode till;
    ms::MetadataNode drawer;
    ms::MetadataNodeList nodes;
    ms::AssociateList tillCamera;
    ms::AssociateList drawerCamera;
    ms::CameraAssociateServerItem associations;
    ms::np__getCameraAssociateListResponse associationReply;
    ms::np__getSupportMetadataPluginInfoV2Response plugins;
    // The role: right 900 of kind 19 on "till" only.
    Role role{{{19, 900}}, 19, kMetadataServerId, {{kMetadataNode, true}, {kDeniedNode, false}}};
    // Answers each server's device list with its own devices.
    ScriptedServerGate gate;

    MetadataLists(const std::string& host, int port, const ScriptedServerOptions& options) : gate(options)
    {
        server.id = kMetadataServerId;
        server.name = "metadata";
        server.enable = true;
        server.serverVersion = "3.2.0.2";
        ms::InterfaceItem address;
        address.ip_LAN = host;
        address.port_LAN = static_cast<unsigned>(port);
        server.interfaceList.item = {address};

        auto name = [](ms::Entity& device, quint64 id, const char* text) {
            device.id = id;
            device.name = text;
            device.enable = true;
        };
        name(source, kMetadataUnit, "register");
        source.pluginId = "POS TCP Server";
        name(till, kMetadataNode, "till");
        till.pluginNodeId = "pos-1";
        name(drawer, kDeniedNode, "drawer");
        drawer.pluginNodeId = "pos-2";
        nodes.item = {&till, &drawer};
        source.childList = &nodes;

        auto associate = [](ms::AssociateList& entry, quint64 camera, quint64 node) {
            entry.cameraId = camera;
            // Each association names exactly one metadata node, on the metadata server.
            entry.metadataNode.id = {ms::DeviceIDItem{}};
            entry.metadataNode.id[0].server = kMetadataServerId;
            entry.metadataNode.id[0].device = node;
        };
        associate(tillCamera, kCameraA, kMetadataNode);
        associate(drawerCamera, kCameraB, kDeniedNode);
        // Both associations are listed under the recording server, which owns the two cameras.
        associations.serverId = kRecordingId;
        associations.cameraList.item = {&tillCamera, &drawerCamera};
        associationReply.cameraAssociateList.item = {&associations};

        ms::SupportMetadataPluginItem_V2 plugin;
        // The plugin id must match the source's pluginId, so the source is found under the POS
        // plugin of the metadata server.
        plugin.pluginId = source.pluginId;
        plugin.pluginData.displayName = "POS";
        ms::SupportMetadataPluginManagerItem_V2 manager;
        manager.managerId = kMetadataServerId;
        manager.supportMetadataPluginList.item = {plugin};
        plugins.supportMetadataPluginManagerList.item = {manager};

    }
};

void AgentInstallation::ServeMetadataServer()
{
    m_metadataPeer = std::make_unique<RecordingPeer>(
        RecordingPeerOptions{.address = "127.0.0.3", .port = 0, .logDir = {}}, nullptr);
    const ScriptedServerOptions options{.bindAddress = m_managementHost, .user = "admin", .password = "admin"};
    // MetadataHost and MetadataPort read m_metadataPeer, so the peer must be created before this
    // line.
    m_metadataLists = std::make_unique<MetadataLists>(MetadataHost(), m_metadataPeer->Port(), options);
    MetadataLists& lists = *m_metadataLists;
    lists.gate.AcceptSession(7);
    // The metadata server and its source are appended to the lists the constructor registers
    // afterwards. The pointers stay valid because MetadataLists is heap-held.
    m_lists->servers.serverList.item.push_back(&lists.server);
    // The management server's time zone moves every query time.
    m_lists->management.timeZone.areaCode = kTimeZoneMinutes;
    m_lists->devices.deviceList.item.push_back(&lists.source);
    FakeManagementServer& fake = m_management->Fake();
    fake.SetReply("getCameraAssociateList", lists.associationReply);
    fake.SetReply("getSupportMetadataPluginInfoV2", lists.plugins);
    lists.role.Serve(fake);
    // One device-list reply serves every server: before it is written, the
    // devices of the server asked for are enabled and the others are not.
    fake.SetGate([this](const FakeRequestInfo& request) {
        MetadataLists& shared = *m_metadataLists;
        if (request.operation == "getDeviceList") {
            const std::string text = m_management->Fake().LastRequest("getDeviceList");
            const size_t at = text.find("<serverId>");
            const unsigned long long server =
                at == std::string::npos ? 0 : std::stoull(text.substr(at + std::strlen("<serverId>")));
            m_lists->unit.enable = server == kRecordingId;
            shared.source.enable = server == kMetadataServerId;
        }
        // After the enable flags are set, the scripted gate decides whether the request is
        // answered.
        return shared.gate.Check(request);
    });
}

void AgentInstallation::ScriptMetadataSession()
{
    // Both listed as still to be reached, so the library confirms their
    // addresses and opens their event sessions.
    ms::ServerConnectionStatusItem recording;
    recording.id = kRecordingId;
    recording.serverType = 1;
    recording.status = 1;
    // The metadata item copies the recording item's status and changes only its id and server
    // type.
    ms::ServerConnectionStatusItem metadata = recording;
    metadata.id = kMetadataServerId;
    metadata.serverType = 3;
    ms::np__getServerConnectionStatusResponse status;
    status.statusList.item = {recording, metadata};
    m_management->Fake().SetReply("getServerConnectionStatus", status);
    if (ScriptFunction script = EngineScript()) {
        script(m_recording->Address().c_str(), m_recording->Port(), "{\"login\": 268439552}");
        script(MetadataHost().c_str(), MetadataPort(), "{\"login\": 268439552}");
    }
    m_recordingScripted = true;
    // Both flags tell the destructor to unscript these two sessions.
    m_metadataScripted = true;
}

const std::string& AgentInstallation::MetadataHost() const
{
    // A static empty string, so the returned reference stays valid when there is no metadata peer.
    static const std::string none;
    return m_metadataPeer != nullptr ? m_metadataPeer->Address() : none;
}

int AgentInstallation::MetadataPort() const
{
    // Port 0 when no metadata server was set up.
    return m_metadataPeer != nullptr ? m_metadataPeer->Port() : 0;
}

} // namespace xatest
