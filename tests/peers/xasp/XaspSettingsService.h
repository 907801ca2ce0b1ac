#pragma once
// File and settings methods of the fake XASP server, kept as server state:
// EMAPGETVERSION, EMAPGETFILE, EMAPSETFILE (upload and delete),
// LANGPACKGETVERSION, LANGPACKGETFILE, GETPROFILES, GETCAMERAPROFILES,
// GETPRIVACYMASKINFO, SETPRIVACYMASKINFO, GETSNAPSHOT, QUERYIVSSETTING,
// QUERYIVSSETTINGTEXTSESSION, QUERYPOSSETTING and SETPOSSETTING.
//
// Uploads and sets change what later requests get: an uploaded e-map can be
// fetched again, a set mask text or POS list is what the next query returns.
// The POS methods speak the multi-part form (every part ends with the
// "Content-Length:" of the next one); the service follows the chain itself
// and records the parts it read and the acknowledgement of each query.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/peers/xasp/XaspFakeServer.h"

namespace xatest {

// One POS source as the wire carries it: its part and its association parts,
// each without the trailing "Content-Length:" line (the service adds those).
struct XaspFakePosSource {
    std::string part;
    std::vector<std::string> associations;
};

struct XaspSettingsOptions {
    int emapVersion = 3;
    std::string langPackVersion = "5.2.1";
    // Server files by name.
    std::map<std::string, std::string> emapFiles;
    std::map<std::string, std::string> langPackFiles;
    std::string profiles = "Profile-Count: 2\r\nProfile_0: High\r\nProfile_1: Low\r\n";
    // GETCAMERAPROFILES by "DeviceID:" value; other ids get an empty body.
    std::map<std::string, std::string> cameraProfiles;
    std::string privacyMasks;
    std::string snapshot;
    std::string ivsSettings;
    uint32_t nextPosId = 1;
    std::vector<XaspFakePosSource> posSources;
};

// What the service read of one SETPOSSETTING.
struct XaspSeenPosSet {
    int posCount = 0;
    // Every part as received, its "Content-Length:" line included.
    std::vector<std::string> parts;
};

class XaspSettingsService {
public:
    XaspSettingsService(XaspFakeServer& server, XaspSettingsOptions options);
    // Its handlers run on the server's threads and use this object: the
    // server stops before the object goes.
    ~XaspSettingsService();
    XaspSettingsService(const XaspSettingsService&) = delete;
    XaspSettingsService& operator=(const XaspSettingsService&) = delete;

    // What GETSNAPSHOT answers from now on.
    void SetSnapshot(std::string jpeg);
    std::map<std::string, std::string> EMapFiles() const;
    std::string PrivacyMasks() const;
    std::vector<XaspSeenPosSet> PosSets() const;
    // The acknowledgements the client sent after each QUERYPOSSETTING
    // ("" when none came).
    std::vector<std::string> PosAcknowledgements() const;

    // The chained parts of a POS transfer: each part with its
    // "Content-Length:" line of the next part's length.
    static std::vector<std::string> ChainParts(const std::vector<XaspFakePosSource>& sources);

private:
    void Install(XaspFakeServer& server);
    void OnGetFile(const XaspRecordedRequest& request, LoopbackConnection& connection, bool emap);
    void OnSetEMapFile(const XaspRecordedRequest& request, LoopbackConnection& connection);
    void OnQueryPos(const XaspRecordedRequest& request, LoopbackConnection& connection);
    void OnSetPos(const XaspRecordedRequest& request, LoopbackConnection& connection);

    mutable std::mutex m_lock;
    XaspFakeServer& m_server;
    XaspSettingsOptions m_options;
    std::vector<XaspSeenPosSet> m_posSets;
    std::vector<std::string> m_posAcknowledgements;
};

} // namespace xatest
