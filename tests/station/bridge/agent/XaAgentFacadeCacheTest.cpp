// The facade cache over the scripted agent library: entries merged from the
// configuration, facades handed out and recognised, background logins that
// drop the servers they could not reach, and the store round trip.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "station/bridge/XaAgentFacade.h"
#include "station/bridge/XaAgentFacadeCache.h"
#include "station/core/MatrixConfig.h"
#include "tests/station/bridge/agent/FacadeTestSupport.h"
#include "tests/station/bridge/agent/FakeAgentSupport.h"
#include "tests/station/core/ConfigTestFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "xasp/XASPClient.h"

using namespace xatest;

namespace {

struct Listed {
    std::string address;
    int port;
    std::string user;
    std::string password;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> Entries(CXaAgentFacadeCache& cache)
{
    std::vector<FacadeCacheEntry> entries;
    cache.TakeEntries(entries);
    std::vector<Listed> listed;
    for (const FacadeCacheEntry& entry : entries) {
        EXPECT_EQ(entry.facade, nullptr);
        listed.push_back({entry.address, entry.port, entry.userName, entry.password});
    }
    return listed;
}

} // namespace

TEST(FacadeCache, EntriesAreTheServersByAddressAndPort)
{
    ASSERT_NE(BindFakeAgent(), nullptr);
    CXaAgentFacadeCache cache;
    cache.SetEntries({{nullptr, "10.0.0.1", 5250, "a", "pa"}, {nullptr, "10.0.0.1", 5251, "b", "pb"}});
    EXPECT_EQ(Entries(cache), (std::vector<Listed>{{"10.0.0.1", 5250, "a", "pa"}, {"10.0.0.1", 5251, "b", "pb"}}));
    IXASPClient* first = cache.GetFacade("10.0.0.1", 5250, "a", "pa");
    IXASPClient* second = cache.GetFacade("10.0.0.1", 5251, "b", "pb");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);

    // A new password: the same facade, the entry keeps the new password.
    EXPECT_EQ(cache.GetFacade("10.0.0.1", 5250, "a", "new"), first);
    // The configuration again: existing entries take its user and password,
    // entries it no longer lists stay, new ones are appended.
    cache.SetEntries({{nullptr, "10.0.0.2", 5250, "c", "pc"}});
    EXPECT_EQ(cache.GetFacade("host.example", 5250, "d", "pd"), cache.GetFacade("host.example", 5250, "d", "pd"));
    EXPECT_EQ(cache.GetFacade("HOST.example", 5250, "d", "pd") == cache.GetFacade("host.example", 5250, "d", "pd"),
              false)
        << "addresses compare as exact texts";
    EXPECT_EQ(Entries(cache), (std::vector<Listed>{{"10.0.0.1", 5250, "a", "new"},
                                                   {"10.0.0.1", 5251, "b", "pb"},
                                                   {"10.0.0.2", 5250, "c", "pc"},
                                                   {"host.example", 5250, "d", "pd"},
                                                   {"HOST.example", 5250, "d", "pd"}}));
    cache.ReleaseAll();
}

TEST(FacadeCache, ContainsOnlyItsOwnFacadesUntilReleased)
{
    ASSERT_NE(BindFakeAgent(), nullptr);
    CXaAgentFacadeCache cache;
    CXASPClient direct;
    CXaAgentFacde stranger;
    IXASPClient* facade = cache.GetFacade("10.0.0.1", 5250, "a", "p");
    EXPECT_FALSE(cache.Contains(&direct));
    EXPECT_FALSE(cache.Contains(&stranger));
    EXPECT_FALSE(cache.Contains(nullptr));
    EXPECT_TRUE(cache.Contains(facade));
    cache.ReleaseAll();
    EXPECT_FALSE(cache.Contains(facade));
    EXPECT_EQ(cache.Size(), 1u) << "the entries stay";
}

TEST(FacadeCache, LoginAllDropsTheServersItCouldNotLogIn)
{
    IFakeXaAgentControl* control = BindFakeAgent();
    ASSERT_NE(control, nullptr);
    ProbePorts ports;
    CXaAgentFacadeCache cache;
    cache.SetEntries({{nullptr, "127.0.0.1", ports.refused, "a", "pa"},
                      {nullptr, "127.0.0.1", ports.open, "b", "pb"}});
    cache.LoginAll();
    EXPECT_EQ(Entries(cache), (std::vector<Listed>{{"127.0.0.1", ports.open, "b", "pb"}}));
    EXPECT_EQ(control->LoginCount(), 1);
    EXPECT_EQ(control->LastLoginPort(), ports.open);
    auto* facade = dynamic_cast<CXaAgentFacde*>(cache.GetFacade("127.0.0.1", ports.open, "b", "pb"));
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(facade->GetConnectionStatus(), 3);

    // A login the agent never answers ends with the bounded wait, and its
    // server is dropped too.
    control->SetLoginMode(IFakeXaAgentControl::kLoginNeverAnswered, 0);
    cache.SetLoginWaitMs(200);
    CSocketHelper silent;
    ASSERT_TRUE(silent.Listen(0));
    cache.SetEntries({{nullptr, "127.0.0.1", silent.LocalPort(), "c", "pc"}});
    cache.LoginAll();
    EXPECT_EQ(Entries(cache), (std::vector<Listed>{{"127.0.0.1", ports.open, "b", "pb"}}));
    cache.ReleaseAll();
    EXPECT_EQ(control->LiveDispatcherCount(), 0);
}

// The station's stop while the background logins wait for a server that
// never answers (the start's LoginAll holds the cache's lock meanwhile): they
// end at once, the server stays configured, and no later login starts.
TEST(FacadeCache, StopLoginsEndsLoginAllAtOnceAndKeepsItsServers)
{
    IFakeXaAgentControl* control = BindFakeAgent();
    ASSERT_NE(control, nullptr);
    control->SetLoginMode(IFakeXaAgentControl::kLoginNeverAnswered, 0);
    ProbePorts ports;
    CXaAgentFacadeCache cache;  // the facades' default 30 s wait
    cache.SetEntries({{nullptr, "127.0.0.1", ports.open, "a", "pa"}});
    auto loginAll = std::async(std::launch::async, [&cache] { cache.LoginAll(); });
    ASSERT_TRUE(WaitUntil([&] { return control->LoginCount() == 1; }, 10000));
    cache.StopLogins();
    ASSERT_EQ(loginAll.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(Entries(cache), (std::vector<Listed>{{"127.0.0.1", ports.open, "a", "pa"}}));

    // A facade made after the stop fails its login before it starts.
    control->SetLoginMode(IFakeXaAgentControl::kLoginAnswered, 0);
    auto* later = dynamic_cast<CXaAgentFacde*>(cache.GetFacade("127.0.0.2", ports.open, "b", "pb"));
    ASSERT_NE(later, nullptr);
    later->SetCommandPort(ports.open);
    FacadeLogin login;
    EXPECT_EQ(login.Run(*later, "xasp://127.0.0.1", "b", "pb"), kXaspNoConnection);
    EXPECT_EQ(control->LoginCount(), 1);
    cache.ReleaseAll();
    EXPECT_EQ(control->LiveDispatcherCount(), 0);
}

TEST(FacadeCache, AnEmptyConfigurationLeavesTheCacheEmpty)
{
    IFakeXaAgentControl* control = BindFakeAgent();
    ASSERT_NE(control, nullptr);
    CXaAgentFacadeCache cache;
    cache.SetEntries({});
    cache.LoginAll();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(control->LoginCount(), 0);
}

TEST(FacadeCache, EntriesTravelThroughTheConfigurationStore)
{
    ASSERT_NE(BindFakeAgent(), nullptr);
    TempDir dir;
    {
        CXaAgentFacadeCache cache;
        CMatrixConfig::Options options = TestConfigOptions(dir);
        options.facadeCache = &cache;
        CMatrixConfig config(options);
        cache.GetFacade("10.0.0.7", 5300, "admin", "s3cret");
        cache.GetFacade("10.0.0.8", 5250, "", "");
        std::string ini;
        ASSERT_TRUE(config.Save(ini));
        cache.ReleaseAll();
    }
    CXaAgentFacadeCache loaded;
    CMatrixConfig::Options options = TestConfigOptions(dir);
    options.facadeCache = &loaded;
    CMatrixConfig config(options);
    EXPECT_EQ(Entries(loaded),
              (std::vector<Listed>{{"10.0.0.7", 5300, "admin", "s3cret"}, {"10.0.0.8", 5250, "", ""}}));
    loaded.ReleaseAll();
}
