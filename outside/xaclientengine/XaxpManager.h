#pragma once
// The Xaxp manager of the stand-in. A server object answers from the "xaxp"
// session of the canned-data file that matches its host and port (read when
// the server is made); without one every control operation answers false
// with a log line saying why. Every call is appended to the call journal:
// the server's making with its address and user name (never the password),
// each control operation with its channel and its arguments as 32-bit
// values (the preset name as a second record, the patrol record as passed).
#include <string>

#include "agent/api/ClientEngine.h"
#include "outside/xaclientengine/CannedScript.h"

namespace xaengine {

class XaxpPtzControl final : public IXaxpPtzControl {
public:
    XaxpPtzControl(CannedXaxp canned, bool found) : m_canned(std::move(canned)), m_found(found) {}

    bool Move(int channel, int home, int move, int pan, int tilt, int zoom, int focus) override;
    bool GetPresets(int channel, SXaxpPresetList& result) override;
    bool GotoPreset(int channel, int presetNo) override;
    bool SetPreset(int channel, int presetNo, const std::string& name) override;
    bool ClearPreset(int channel, int presetNo) override;
    bool Joystick(int channel, int x, int y, int z) override;
    bool AutoFocus(int channel) override;
    bool GetPatrolInfo(int channel, SXaxpPatrolInfo* record) override;
    bool StartPatrol(int channel, int patrolIndex) override;
    bool StopPatrol(int channel) override;

private:
    // Whether the named operation succeeds.
    bool Answer(const char* name) const;

    CannedXaxp m_canned;
    bool m_found = false;
};

// A server without canned answers fails its login (state 2).
class XaxpLoginQuery final : public IXaxpLoginQuery {
public:
    explicit XaxpLoginQuery(int state) : m_state(state) {}
    ~XaxpLoginQuery() override = default;
    int GetLoginState() override { return m_state; }

private:
    int m_state;
};

// The queries answer from the same session: server info, device groups,
// channel numbers, streams and PTZ capabilities; each call is journalled
// ("XaxpQuery::<operation>" with its 32-bit arguments).
class XaxpQuery final : public IXaxpQuery {
public:
    XaxpQuery(CannedXaxp canned, bool found) : m_canned(std::move(canned)), m_found(found) {}
    ~XaxpQuery() override = default;

    bool GetServerInfo(SXaxpServerInfo* info) override;
    void SetQueryParameter(int value) override;
    bool GetStreams(const SXaxpChannel& channel, std::vector<SXaxpStream>& streams) override;
    bool GetDeviceGroups(std::vector<SXaxpDeviceGroup>& groups) override;
    bool GetChannelNumberGroups(std::vector<SXaxpChannelNumberGroup>& groups) override;
    bool GetPtzCapability(uint32_t motorId, uint64_t* flags) override;

private:
    bool Answer(const char* name) const;

    CannedXaxp m_canned;
    bool m_found = false;
};

class XaxpServer final : public IXaxpServer {
public:
    XaxpServer(const CannedXaxp& canned, bool found)
        : m_login(found ? canned.loginState : 2), m_control(canned, found), m_query(canned, found)
    {
    }
    IXaxpPtzControl* GetPtzControl() override { return &m_control; }
    IXaxpLoginQuery* GetLoginQuery() override { return &m_login; }
    IXaxpQuery* GetQuery() override { return &m_query; }

private:
    XaxpLoginQuery m_login;
    XaxpPtzControl m_control;
    XaxpQuery m_query;
};

class XaxpManager final : public IXaxpManager {
public:
    IXaxpServer* CreateServer(const std::string& hostAddress, int port, const std::string& userName,
                              const std::string& password) override;
    ~XaxpManager() override = default;
};

} // namespace xaengine
