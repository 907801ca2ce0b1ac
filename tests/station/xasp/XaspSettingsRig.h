#pragma once
// A client and the fake server with its settings service, for the tests of
// the file, profile, snapshot, IVS and POS requests; and the check that each
// such request leaves the client exactly as its golden text says.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspSettingsService.h"
#include "tests/station/xasp/XaspTestClient.h"
#include "tests/support/TempDir.h"
#include "xasp/XASPClient.h"

struct XaspSettingsRig {
    explicit XaspSettingsRig(xatest::XaspSettingsOptions options = {}) : service(server, std::move(options))
    {
        AimXaspClient(client, server.Port());
        // The pauses between POS parts are recorded, not waited.
        client.SetPartPause([this](int ms) { pauses.push_back(ms); });
    }
    xatest::TempDir dir;
    xatest::XaspFakeServer server;
    xatest::XaspSettingsService service;
    CXASPClient client;
    std::vector<int> pauses;
};

struct XaspGoldenRequest {
    const char* what;
    std::function<bool(CXASPClient&, const std::string& url, const xatest::TempDir&)> call;
    std::string head;
    std::string body;
};

// Each call runs on a new client (its CSeq is 0) and sends one request, equal
// to the golden head and body.
inline void ExpectGoldenRequests(const std::vector<XaspGoldenRequest>& cases,
                                 const xatest::XaspSettingsOptions& options = {})
{
    for (const XaspGoldenRequest& c : cases) {
        XaspSettingsRig rig(options);
        EXPECT_TRUE(c.call(rig.client, rig.server.Url(), rig.dir)) << c.what;
        const auto requests = rig.server.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.what;
        EXPECT_EQ(requests[0].head, c.head) << c.what;
        EXPECT_EQ(requests[0].body, c.body) << c.what;
    }
}
