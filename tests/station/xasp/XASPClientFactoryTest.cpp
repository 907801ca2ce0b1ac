// Which client a new server slot gets: its own XASP client, or the facade
// cache's facade for a server reached through the agent library, which the
// slot never deletes.
#include <gtest/gtest.h>

#include "station/bridge/IXaAgentFacadeCache.h"
#include "station/command/MatrixServerSlot.h"
#include "station/xasp/XASPClientFactory.h"
#include "xasp/XASPClient.h"

namespace {

struct OneFacadeCache : IXaAgentFacadeCache {
    void LoginAll() override {}
    IXASPClient* GetFacade(const std::string& h, int p, const std::string& u, const std::string& w) override
    {
        host = h;
        port = p;
        user = u;
        password = w;
        return &facade;
    }
    bool Contains(const IXASPClient* client) const override { return client == &facade; }
    void CancelLogins() override {}
    void StopLogins() override {}

    CXASPClient facade;
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};

TEST(XASPClientFactory, DirectServersGetTheirOwnClientAgentServersTheCachedFacade)
{
    OneFacadeCache cache;
    SetFacadeCacheQuery(&cache);
    CXASPClientFactory factory(&cache);

    ServerClientSpec direct;
    direct.serverType = "NVR";
    SlotClient own;
    factory.CreateClient(direct, own);
    EXPECT_NE(dynamic_cast<CXASPClient*>(own.Get()), nullptr);
    EXPECT_NE(own.Get(), &cache.facade);

    ServerClientSpec agent;
    agent.serverType = kAgentServerType;
    agent.host = "10.0.0.7";
    agent.port = 5250;
    agent.userName = "admin";
    agent.password = "pw";
    {
        SlotClient borrowed;
        factory.CreateClient(agent, borrowed);
        EXPECT_EQ(borrowed.Get(), &cache.facade);
    }  // dropped, not deleted: the cache's facade is still a live object
    EXPECT_EQ(cache.host, "10.0.0.7");
    EXPECT_EQ(cache.port, 5250);
    EXPECT_EQ(cache.user, "admin");
    EXPECT_EQ(cache.password, "pw");

    CXASPClientFactory withoutCache;
    SlotClient none;
    withoutCache.CreateClient(agent, none);
    EXPECT_FALSE(static_cast<bool>(none));
    SetFacadeCacheQuery(nullptr);
}

} // namespace
