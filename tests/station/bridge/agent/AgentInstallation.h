#pragma once
// One installation the agent library logs in to, on loopback: a 2.x
// management server (the scripted SOAP fake, 127.0.0.2) whose lists name a
// recording server (fake_recording_server: recording SOAP service and XASP
// media on one port, 127.0.0.1) with one unit of two cameras, an input, an
// output and the PTZ head of the first camera; with metadata also a metadata
// server owning a point-of-sale source. The engine stand-in's event session
// logs in as its script says. The library is the real
// libXaAgent.so, opened by the station's binding.
#include <memory>
#include <string>

#include "tests/peers/recording/RecordingPeer.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/peers/xasp/XaspTestMedia.h"

class QCoreApplication;

namespace xatest {

// The process's application object (event loops of the agent's threads).
QCoreApplication& AgentTestApp();

class AgentInstallation {
public:
    static constexpr unsigned long long kRecordingId = 5;
    static constexpr unsigned long long kCameraA = 13;  // "door", with the PTZ head
    static constexpr unsigned long long kCameraB = 14;  // "hall"
    // With metadata: a metadata server (its own SOAP peer, 127.0.0.3) owning
    // a point-of-sale source unit ("register", plug-in "POS TCP Server")
    // with two nodes: "till", associated with the first camera, on which the
    // role grants right 900 of kind 19, and "drawer", associated with the
    // second camera, on which it does not.
    static constexpr unsigned long long kMetadataServerId = 6;
    static constexpr unsigned long long kMetadataUnit = 18;   // "register"
    static constexpr unsigned long long kMetadataNode = 19;   // "till"
    static constexpr unsigned long long kDeniedNode = 20;     // "drawer"
    // ... and the management server's time zone is UTC+1:30.
    static constexpr int kTimeZoneMinutes = 90;
    static constexpr unsigned long long kInput = 15;    // "contact"
    static constexpr unsigned long long kRelay = 16;    // "relay"

    // The shared 176 x 144 H.264 test media, held open after its last
    // picture. A recordingStart not negative serves it as a recording that
    // begins at that Unix time (for playback).
    explicit AgentInstallation(int64_t recordingStart = -1);
    // The recording server serves `media` (kept by the caller) with `options`.
    AgentInstallation(const XaspTestMedia& media, const XaspMediaOptions& options, bool withMetadata = false);
    ~AgentInstallation();

    bool IsListening() const;
    const std::string& ManagementHost() const { return m_managementHost; }
    int ManagementPort() const { return m_managementPort; }
    const XaspTestMedia& Media() const { return *m_media; }
    XaspFakeServer& Xasp() { return *m_xasp; }
    // Lets the engine stand-in's event session of the recording server log
    // in, so the agent library reports that server connected and passes its
    // requests (PTZ, relays) on. Call before the facade logs in.
    void ScriptRecordingSession();
    // Lets the engine stand-in's event sessions of the recording and the
    // metadata server log in (as ScriptRecordingSession), so the library
    // reports both connected. Call before the facade logs in.
    void ScriptMetadataSession();
    // The metadata server's address and port.
    const std::string& MetadataHost() const;
    int MetadataPort() const;
    // The role the management server gives the user, read at the login (call
    // before it): the access-right table names output right 300 (kind 15)
    // and right 700 (kind 14); the role holds both for the relay when
    // `granted`, neither otherwise. Without this call there is no role.
    void ScriptOutputRights(bool granted);
    // Where the recording server listens (for an engine script of another
    // process, as ScriptRecordingSession scripts this one's).
    const std::string& RecordingHost() const { return m_recording->Address(); }
    int RecordingPort() const { return m_recording->Port(); }
    // The recording server's SOAP fake: its Calls() are the requests served.
    FakeRecordingServer& Recording() { return m_recording->Recording(); }

private:
    struct Lists;
    struct MetadataLists;
    void ServeMetadataServer();
    struct Role;
    const XaspTestMedia* m_media;
    std::unique_ptr<XaspFakeServer> m_xasp;
    std::unique_ptr<XaspLoginService> m_logins;
    std::unique_ptr<RecordingPeer> m_recording;
    std::unique_ptr<ScriptedManagementServer> m_management;
    std::unique_ptr<Lists> m_lists;
    std::unique_ptr<RecordingPeer> m_metadataPeer;
    std::unique_ptr<MetadataLists> m_metadataLists;
    bool m_metadataScripted = false;
    std::unique_ptr<Role> m_outputRole;
    std::string m_managementHost = "127.0.0.2";
    int m_managementPort = 0;
    bool m_recordingScripted = false;
};

} // namespace xatest
