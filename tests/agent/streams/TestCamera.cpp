/*
 * Serves as a device agent that hands out one live video client per stream profile, made lazily
 * under a lock and owned by the camera. GetLiveVideoStreamClient and Client share the same map, so
 * repeated requests for a profile return the same client.
 */
#include "tests/agent/streams/TestCamera.h"

namespace xatest {

TestCamera::TestCamera(int port, int connectKind, std::vector<int> profiles) : m_profiles(std::move(profiles))
{
    SetConnection("127.0.0.1", port, 77, 77);
    SetCredentials("admin", "admin");
    SetDeviceId(1);
    SetParentId(77);
    SetConnectKind(connectKind);
}

TestCamera::~TestCamera()
{
    // The clients close their sessions while the camera is still whole.
    std::lock_guard lock(m_lock);
    // Destroying the clients here, before the member and base destructors run, lets them close
    // sessions while the agent is still intact.
    m_clients.clear();
}

std::vector<SStreamProfile> TestCamera::GetStreamProfiles() const
{
    std::vector<SStreamProfile> profiles;
    for (int number : m_profiles) {
        SStreamProfile profile;
        // Only the profile number is set; every other profile field keeps its default.
        profile.profileNumber = number;
        profiles.push_back(profile);
    }
    return profiles;
}

ILiveVideoStreamClient* TestCamera::GetLiveVideoStreamClient(int profileNumber)
{
    return Client(profileNumber);
}

CLiveVideoStreamClient* TestCamera::Client(int profileNumber)
{
    std::lock_guard lock(m_lock);
    // operator[] inserts a null entry on the first request, which the check below fills, so an
    // unknown profile number still gets a client.
    auto& client = m_clients[profileNumber];
    if (client == nullptr) {
        SConnectSessionInfo record;
        FillConnectSession(record, 0);
        record.sessionType = kEngineSessionVideo;
        record.streamProfile = profileNumber;
        client = std::make_unique<CLiveVideoStreamClient>(this, record, GetConnectKind());
    }
    return client.get();
}

} // namespace xatest
