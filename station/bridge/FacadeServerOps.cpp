// The facade's answers to the server-client operations that the agent
// library does not serve: fixed values, out-arguments left as passed.
#include "station/bridge/XaAgentFacade.h"
#include "xasp/ILiveClient.h"

// Deletes the client and sets the caller's pointer to null, so a second call on the same pointer
// does nothing. A null pointer-to-pointer or a null client returns at once.
void CXaAgentFacde::CloseLiveStream(ILiveClient** client)
{
    if (client == nullptr || *client == nullptr)
        return;
    delete *client;
    *client = nullptr;
}

// Returns false without touching the port or the two strings. Callers see the server as not
// answering and keep whatever they passed in.
bool CXaAgentFacde::QueryServer(std::string, int&, std::string&, std::string&) { return false; }

// Returns 0 and leaves the key out-argument as passed. It does not build a key from the four
// strings.
int CXaAgentFacde::GetLoginHandshakingKey(std::string, std::string, std::string, std::string, uint32_t&)
{
    return 0;
}

// Ignores the URL, the session number and the text session. It forwards to the facade's
// parameterless Logout, so its result is that overload's result.
bool CXaAgentFacde::Logout(std::string, uint32_t, IXaspTextSession*) { return Logout(); }

bool CXaAgentFacde::SendPTZCommandV1(std::string, std::string, uint32_t) { return false; }

bool CXaAgentFacde::SendJoystickPTZV1(std::string, uint32_t, int, int, int) { return false; }

bool CXaAgentFacde::GetPatrolStatusV1(std::string, std::string, uint32_t, CPTZSettings&, CPTZSettingsExt&)
{
    return false;
}

bool CXaAgentFacde::GetEMapVersion(std::string, uint32_t, int&) { return false; }

bool CXaAgentFacde::GetEMapFile(std::string, uint32_t, std::string, std::string) { return false; }

bool CXaAgentFacde::SetEMapFile(std::string, uint32_t, std::string, int) { return false; }

bool CXaAgentFacde::QueryIODevicesV1(std::string, uint32_t, int&, std::string&, std::string&, std::string&,
                                     std::string&, std::string&, std::string&)
{
    return false;
}

bool CXaAgentFacde::QueryInputStatus(std::string, uint32_t, std::string, uint32_t&, uint32_t) { return false; }

bool CXaAgentFacde::QueryPinState(std::string, uint32_t, std::string, uint32_t&, uint32_t&, uint32_t&, uint32_t&,
                                  uint32_t)
{
    return false;
}

bool CXaAgentFacde::SetManualRecord(std::string, uint32_t, int, int) { return false; }

// Forwards to GetCameraProfiles with two extra zero arguments. The body is filled only by that
// call, and the result is that call's result.
bool CXaAgentFacde::GetProfiles(std::string url, uint32_t sessionNo, std::string& body)
{
    return GetCameraProfiles(std::move(url), sessionNo, 0, 0, body);
}

bool CXaAgentFacde::GetPrivacyMaskInfo(std::string, uint32_t, std::string&) { return false; }

bool CXaAgentFacde::SetPrivacyMaskInfo(std::string, uint32_t, const std::string&) { return false; }

bool CXaAgentFacde::GetUserDefinePresets(std::string, uint32_t, CPTZSettings&) { return false; }

bool CXaAgentFacde::QueryIODevices(std::string, uint32_t, std::string&, int&) { return false; }

bool CXaAgentFacde::QueryPOSSettings(std::string, uint32_t, std::vector<CPOSSourceSetting>&, bool, uint32_t&)
{
    return false;
}

bool CXaAgentFacde::SetPOSSettings(std::string, uint32_t, const std::vector<CPOSSourceSetting>&) { return false; }

bool CXaAgentFacde::QueryMetadataState(std::string, uint32_t, std::map<uint32_t, uint32_t>&) { return false; }

bool CXaAgentFacde::QueryIVSSettings(std::string, uint32_t, std::vector<XaspIVSServer>&) { return false; }

bool CXaAgentFacde::QueryIVSSettingTextSession(std::string, uint32_t) { return false; }

// Fails without writing the buffer or the length, so a caller must not read them after a false
// result.
bool CXaAgentFacde::GetSnapshot(uint32_t, int, uint32_t, std::vector<uint8_t>&, uint32_t&) { return false; }

bool CXaAgentFacde::SetPatrolSettings(std::string, uint32_t, uint32_t, const XaspPatrolSetting&) { return false; }

bool CXaAgentFacde::QueryPlaybackServerPort(std::string, uint32_t, int&) { return false; }

bool CXaAgentFacde::QueryServerTime(std::string, uint32_t, CFileDateTime&) { return false; }

bool CXaAgentFacde::QuerySupportAudio(std::string, int, uint32_t, int&) { return false; }

// Reports kXaspTalkUnknownCodec and leaves the socket helper and all five int out-arguments
// untouched. No talk session is opened.
int CXaAgentFacde::Talk(std::string, uint32_t, uint32_t, bool, CSocketHelper&, int&, int&, int&, int&, int&)
{
    return kXaspTalkUnknownCodec;
}

// Forwards to GetPatrolStatus with the same URL, preset command and session. That call fills the
// settings and capabilities and supplies the result.
bool CXaAgentFacde::GetPTZInfo(std::string url, std::string presetCommand, const XaspSessionRecord& session,
                               CPTZSettings& settings, CPTZSettingsExt& capabilities)
{
    return GetPatrolStatus(std::move(url), std::move(presetCommand), session, settings, capabilities);
}

bool CXaAgentFacde::ConvertServerText(int, std::string&) { return false; }

// This operation reports an int code rather than a bool. It returns kXaspQuerySocketError, so
// callers treat it as a connection failure, and the text out-argument stays as passed.
int CXaAgentFacde::QuerySupportFunctions(std::string, uint32_t, std::string&) { return kXaspQuerySocketError; }

bool CXaAgentFacde::ParseTalkCameraList(const std::string&, std::vector<uint32_t>&) { return false; }

bool CXaAgentFacde::ParseFunctionFlag(const std::string&, std::string, bool&) { return false; }

// Returns the same socket-error code as QuerySupportFunctions. All four strings stay as passed.
int CXaAgentFacde::QueryUpgradeInfo(std::string, uint32_t, std::string&, std::string&, std::string&, std::string&)
{
    return kXaspQuerySocketError;
}

// Returns the socket-error code and leaves the port as passed.
int CXaAgentFacde::QueryWebPort(std::string, uint32_t, int&) { return kXaspQuerySocketError; }

bool CXaAgentFacde::ReservedQuery50(uint32_t, uint32_t, uint32_t, uint32_t) { return false; }

bool CXaAgentFacde::GetFisheyeParam(std::string, uint32_t, int, std::string&, std::string&, std::string&,
                                    std::string&)
{
    return false;
}

bool CXaAgentFacde::SetFisheyeParam(std::string, uint32_t, int, std::string, std::string, std::string, int, int, int,
                                    int)
{
    return false;
}

bool CXaAgentFacde::IsFisheyeCamera(std::string, uint32_t, int, int&) { return false; }

bool CXaAgentFacde::GetLangPackVersion(std::string, uint32_t, std::string&) { return false; }

bool CXaAgentFacde::GetLangPackFile(std::string, uint32_t, std::string, std::string) { return false; }

bool CXaAgentFacde::CancelEvent(std::string, uint32_t, uint32_t) { return false; }

bool CXaAgentFacde::CancelAllEvents(std::string, uint32_t) { return false; }
