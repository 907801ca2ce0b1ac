#include "tests/station/bridge/agent/AgentInstallation.h"

#include <dlfcn.h>

#include <QCoreApplication>

#include "agent/soap/SoapBindings.h"
#include "tests/agent/support/EngineMedia.h"

namespace ms = XavoVorunManagementService;

namespace xatest {
namespace {

using ScriptFunction = void (*)(const char*, int, const char*);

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

QCoreApplication& AgentTestApp()
{
    static int argc = 1;
    static char name[] = "station_agent_bridge_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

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
    ms::MetadataSourceDevice source;
    ms::MetadataNode node;
    ms::MetadataNodeList nodes;
    ms::AssociateList association;
    ms::CameraAssociateServerItem associations;
    ms::np__getCameraAssociateListResponse associationReply;

    Lists(int recordingPort, bool withMetadata)
    {
        auto head = [](ms::ServerEntity& server, quint64 id, const char* name) {
            server.id = id;
            server.name = name;
            server.enable = true;
            server.serverVersion = "3.2.0.2";
        };
        head(management, 1, "management");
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
        cameraA.outputProfileList = &profiles;
        cameraB.outputProfileList = &profiles;
        unit.childList.item = {&cameraA, &cameraB, &input, &output, &ptz};
        devices.deviceList.item = {&unit};
        if (!withMetadata)
            return;
        name(source, 18, "register");
        source.pluginId = "pos";
        name(node, kMetadataNode, "till");
        node.pluginNodeId = "pos-1";
        nodes.item = {&node};
        source.childList = &nodes;
        devices.deviceList.item.push_back(&source);
        association.cameraId = kCameraA;
        association.metadataNode.id = {ms::DeviceIDItem{}};
        association.metadataNode.id[0].server = kRecordingId;
        association.metadataNode.id[0].device = kMetadataNode;
        associations.serverId = kRecordingId;
        associations.cameraList.item = {&association};
        associationReply.cameraAssociateList.item = {&associations};
    }
};

// Output right 300 of kind 15 and right 700 of kind 14 (each the first bit
// of its kind's table), held for the relay through the recording server's
// device bits.
struct AgentInstallation::OutputRights {
    ms::Table outputKind;
    ms::Table inputKind;
    ms::np__getAccessRightBitStreamTableResponse table;
    ms::Role role;
    ms::ItemForBitStream relayBits;
    ms::DeviceListForBitStream devices;
    ms::ServerItemForBitStream serverBits;
    ms::ServerListForBitStream servers;
    ms::np__getCurrentRoleResponse reply;

    explicit OutputRights(bool granted)
    {
        outputKind.type = 15;
        outputKind.bitCodes.bit = {300};
        inputKind.type = 14;
        inputKind.bitCodes.bit = {700};
        table.table = {&outputKind, &inputKind};
        role.id = 3;
        role.name = "operators";
        relayBits.Id = kRelay;
        relayBits.bits.assign(1, granted ? '1' : '0');
        devices.item = {&relayBits};
        serverBits.Type = 1;
        serverBits.Id = kRecordingId;
        serverBits.deviceList = &devices;
        servers.item = {&serverBits};
        role.serverList = &servers;
        reply.roleInfo = &role;
    }
};

void AgentInstallation::ScriptOutputRights(bool granted)
{
    m_outputRights = std::make_unique<OutputRights>(granted);
    m_management->Fake().SetReply("getAccessRightBitStreamTable", m_outputRights->table);
    m_management->Fake().SetReply("getCurrentRole", m_outputRights->reply);
}

namespace {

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
    AgentTestApp();
    m_media = &media;
    m_xasp = std::make_unique<XaspFakeServer>(StreamOf(*m_media), options);
    m_logins = std::make_unique<XaspLoginService>(*m_xasp, XaspLoginOptions{});
    m_recording = std::make_unique<RecordingPeer>(
        RecordingPeerOptions{.address = "127.0.0.1", .port = 0, .logDir = {}}, m_xasp.get());
    m_management = std::make_unique<ScriptedManagementServer>(
        ScriptedManagementOptions{.bindAddress = m_managementHost, .user = "admin", .password = "admin"});
    if (!IsListening())
        return;
    m_management->AcceptSession(7);
    m_lists = std::make_unique<Lists>(m_recording->Port(), withMetadata);
    m_management->Fake().SetReply("getServerList", m_lists->servers);
    m_management->Fake().SetReply("getDeviceList", m_lists->devices);
    if (withMetadata)
        m_management->Fake().SetReply("getCameraAssociateList", m_lists->associationReply);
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
    m_recordingScripted = true;
}

AgentInstallation::~AgentInstallation()
{
    if (m_logins)
        m_logins->Stop();
    if (ScriptFunction script = EngineScript(); script != nullptr && m_managementPort != 0)
        script(m_managementHost.c_str(), m_managementPort, nullptr);
    if (ScriptFunction script = EngineScript(); script != nullptr && m_recordingScripted)
        script(m_recording->Address().c_str(), m_recording->Port(), nullptr);
}

bool AgentInstallation::IsListening() const
{
    return m_recording->IsListening() && m_management->IsListening() && EngineScript() != nullptr;
}

} // namespace xatest
