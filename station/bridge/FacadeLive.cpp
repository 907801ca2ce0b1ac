// The facade's live streams and camera profiles: a camera agent's stream
// client of the profile that the stream URI names, wrapped in a live stream
// adapter; the camera's profiles as the header-style text of the direct
// client.
#include <cinttypes>
#include <cstdio>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDeviceManager.h"
#include "agent/api/IEventDispatcher.h"
#include "agent/api/ILiveVideoStreamClient.h"
#include "platform/DebugOutput.h"
#include "platform/LogText.h"
#include "station/bridge/AgentLiveStreamAdapter.h"
#include "station/bridge/FacadeLive.h"
#include "station/bridge/XaAgentFacade.h"

namespace {

// Formats in two passes: a first snprintf with a null buffer measures the text, and a second
// writes it onto the end of the string. A format error or empty output (length <= 0) leaves the
// text unchanged.
template <typename... Args>
void AppendF(std::string& text, const char* format, Args... args)
{
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0)
        return;
    const size_t start = text.size();
    // The extra byte takes snprintf's terminating NUL, and the next resize cuts it off again. For
    // example, appending "ab" to a 3-byte text grows it to 6, writes 3 bytes at offset 3, then
    // shrinks it to 5.
    text.resize(start + static_cast<size_t>(length) + 1);
    std::snprintf(text.data() + start, static_cast<size_t>(length) + 1, format, args...);
    text.resize(start + static_cast<size_t>(length));
}

// Null when there is no manager, no agent has these ids, or the agent is not a camera.
ICameraAgent* FindCamera(IDeviceManager* manager, uint64_t serverId, uint64_t deviceId)
{
    if (manager == nullptr)
        return nullptr;
    return dynamic_cast<ICameraAgent*>(manager->GetDeviceAgent(serverId, deviceId));
}

} // namespace

std::string StreamNameForProfile(const std::string& name)
{
    if (name == "Original" || name == "High")
        return "Stream 1";
    if (name == "Normal" || name == "Low")
        return "Stream 2";
    if (name == "Minimum")
        return "Stream 3";
    return name;
}

std::string ProfileNameFromUri(const std::string& uri)
{
    // Only the first underscore splits the URI. "cam_Low" gives "Low", which maps to "Stream 2".
    // "a_b_High" gives "b_High", which no mapping matches, so it stays as it is.
    const size_t underscore = uri.find('_');
    return StreamNameForProfile(underscore == std::string::npos ? uri : uri.substr(underscore + 1));
}

int ProfileNumberForUri(const std::vector<SStreamProfile>& profiles, const std::string& uri)
{
    const std::string name = ProfileNameFromUri(uri);
    // An unknown name and an empty list both end at 0, the same answer as a match on the first
    // profile.
    for (size_t i = 0; i < profiles.size(); ++i)
        if (profiles[i].profileName == name)
            return static_cast<int>(i);
    return 0;
}

// Returns null without a device manager or a matching camera; otherwise a newly allocated live
// stream adapter.
ILiveClient* CXaAgentFacde::OpenLiveStream(std::string uri, uint64_t serverId, uint64_t deviceId)
{
    IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return nullptr;
    ICameraAgent* camera = FindCamera(manager, serverId, deviceId);
    // The URI is the one a management client's SHOW named.
    const std::string shownUri = platform::EscapeControlBytes(uri);
    // Written before the camera check, so a failed lookup still leaves this line.
    platform::DebugOutputF("pcURI: %s, serverID: %" PRIu64 ", deviceID: %" PRIu64 "\n", shownUri.c_str(), serverId,
                           deviceId);
    if (camera == nullptr)
        return nullptr;
    const std::vector<SStreamProfile> profiles = camera->GetStreamProfiles();
    const int number = ProfileNumberForUri(profiles, uri);
    platform::DebugOutputF("pcURI: %s, serverID: %" PRIu64 ", deviceID: %" PRIu64 ", profileName: %s, profileID: %d\n",
                           shownUri.c_str(), serverId, deviceId,
                           platform::EscapeControlBytes(ProfileNameFromUri(uri)).c_str(), number);
    ILiveVideoStreamClient* stream = camera->GetLiveVideoStreamClient(number);
    // The adapter gets the point-of-sale callback and context as loaded at this moment.
    return new CLiveStreamClientAdapter(stream, camera, manager, m_posCallback.load(), m_posContext.load());
}

// The first two parameters are ignored. Returns false only when the camera is not found, and then
// `body` is left untouched.
bool CXaAgentFacde::GetCameraProfiles(std::string, uint32_t, uint64_t serverId, uint64_t deviceId, std::string& body)
{
    ICameraAgent* camera = FindCamera(DeviceManager(), serverId, deviceId);
    if (camera == nullptr)
        return false;
    body = FormatProfileList(*camera);
    return true;
}

std::string CXaAgentFacde::FormatProfileList(ICameraAgent& camera)
{
    const std::vector<SStreamProfile> profiles = camera.GetStreamProfiles();
    std::string text;
    // One camera is listed, so the device count is 1 and every key uses device index 0. The ids
    // are cast to unsigned long long to match %llu.
    AppendF(text, "Device-Count: %d\r\nProfile-Count_%d: %d\r\nServer-ID_%d: %llu\r\nDevice-ID_%d: %llu\r\n", 1, 0,
            static_cast<int>(profiles.size()), 0, static_cast<unsigned long long>(camera.GetOriginalServerId()), 0,
            static_cast<unsigned long long>(camera.GetDeviceId()));
    for (size_t index = 0; index < profiles.size(); ++index) {
        const SStreamProfile& profile = profiles[index];
        const int i = static_cast<int>(index);
        // Five lines per profile, keyed by device 0 and the profile's position, so the second
        // profile's name line is "Profile-Name_0_1: ...".
        AppendF(text,
                "Profile-Name_%d_%d: %s\r\nQuality_%d_%d: %s\r\nResolution_%d_%d: %s\r\nFrame-Rate_%d_%d: %s\r\n"
                "Bit-Rate_%d_%d: %s\r\n",
                0, i, profile.profileName.c_str(), 0, i, profile.quality.c_str(), 0, i, profile.resolution.c_str(), 0,
                i, profile.frameRate.c_str(), 0, i, profile.bitrate.c_str());
    }
    return text;
}
