// The 2.x recording agent's bookmarks against fake_recording_server's
// library: the reload replaces the cache per camera, adds append only to a
// camera the cache knows (the caller gets the id's low 32 bits), modifies and
// removes touch the first entry of equal identity, failures change nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tests/agent/servers/RecordingPeerFixture.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace xatest::recording;

std::string Text(const std::vector<SBookmarkItem>& bookmarks)
{
    std::string text;
    for (const SBookmarkItem& b : bookmarks)
        text += std::to_string(b.bookmarkId) + "/" + Ids(b.serverId, b.deviceId) + "/" +
                std::to_string(b.profileIndex) + "/" + std::to_string(b.startTime) + "-" +
                std::to_string(b.endTime) + "/" + (b.isProtected ? "P" : "-") + "/" + b.description + ";";
    return text;
}

// The server's list, kept alive for the fake's replies.
struct BookmarkList {
    std::vector<std::unique_ptr<rs::bookmarkTagItem>> tags;
    rs::bookmarkTagItemList list;

    void Add(quint64 id, quint64 device, time64_t start, bool protect, const std::string& info)
    {
        auto tag = std::make_unique<rs::bookmarkTagItem>();
        tag->uniqueId.Id = id;
        tag->uniqueId.deviceId.server = kTarget;
        tag->uniqueId.deviceId.device = device;
        tag->uniqueId.profileIndex = 1;
        tag->uniqueId.startTime = start;
        tag->uniqueId.endTime = start + 10;
        tag->protect = protect;
        tag->info = info;
        list.item.push_back(tag.get());
        tags.push_back(std::move(tag));
    }
};

SBookmarkItem Bookmark(quint64 id, quint64 device, time64_t start, bool protect, const std::string& info)
{
    return {id, kTarget, device, 1, start, start + 10, protect, info};
}

TEST(RecordingServerAgentTwoXBookmarks, ReloadAddModifyRemove)
{
    Server server;
    CRecordingServerAgentTwoX agent;
    Connect(agent, server.peer.Port());
    Lines finished;
    QObject::connect(&agent, &IServerAgent::GetBookmarkFinished, [&](int code, qulonglong serverId) {
        finished.push_back(std::to_string(code) + "," + std::to_string(serverId));
    });

    // No reload yet: the add succeeds and the cache stays without the camera.
    xatest::FakeRecordingReplies replies;
    replies.addBookmark.assignedTagId = 17;
    server.Fake().SetReplies(replies);
    quint32 assigned = 0;
    EXPECT_EQ(agent.AddBookmark(Bookmark(0, kDevice, 100, false, "gate"), assigned), 1000);
    EXPECT_EQ(assigned, 17u);
    EXPECT_EQ(Text(agent.GetCachedBookmarks(kDevice)), "");

    // The reload: per camera in server order; two equal entries on 900.
    BookmarkList list;
    list.Add(1, kDevice, 100, false, "first");
    list.Add(2, 901, 300, true, "other camera");
    list.Add(1, kDevice, 100, false, "twin");
    replies.getBookmark.bookmarkList = &list.list;
    replies.addBookmark.assignedTagId = 0x100000005ull;
    server.Fake().SetReplies(replies);
    agent.FetchBookmarks();
    EXPECT_EQ(finished, (Lines{"1000,5"}));
    EXPECT_EQ(Text(agent.GetCachedBookmarks(kDevice)), "1/6,900/1/100-110/-/first;1/6,900/1/100-110/-/twin;");
    EXPECT_EQ(Text(agent.GetCachedBookmarks(901)), "2/6,901/1/300-310/P/other camera;");

    // A 64-bit id: the caller gets the low half, the cache the whole.
    EXPECT_EQ(agent.AddBookmark(Bookmark(0, kDevice, 500, true, "door \xC3\xA9"), assigned), 1000);
    EXPECT_EQ(assigned, 5u);
    // A start time no entry has: the server is asked, nothing changes here.
    EXPECT_EQ(agent.ModifyBookmark(Bookmark(1, kDevice, 101, true, "changed")), 1000);
    // The first of the two equal entries takes the flag and the text.
    EXPECT_EQ(agent.ModifyBookmark(Bookmark(1, kDevice, 100, true, "changed")), 1000);
    EXPECT_EQ(Text(agent.GetCachedBookmarks(kDevice)), "1/6,900/1/100-110/P/changed;1/6,900/1/100-110/-/twin;"
                                                       "4294967301/6,900/1/500-510/P/door \xC3\xA9;");
    // Only the first of the two equal entries goes.
    EXPECT_EQ(agent.RemoveBookmark(Bookmark(1, kDevice, 100, false, "")), 1000);
    EXPECT_EQ(Text(agent.GetCachedBookmarks(kDevice)), "1/6,900/1/100-110/-/twin;4294967301/6,900/1/500-510/P/door \xC3\xA9;");

    // Failures return the server's code and change nothing.
    for (const char* operation : {"addBookmark", "modifyBookmark", "removeBookmark"})
        server.FailWith(operation, 1036, "busy");
    {
        const xatest::ProgressCapture progress;
        EXPECT_EQ(agent.AddBookmark(Bookmark(0, kDevice, 700, false, "x"), assigned), 1036);
        EXPECT_EQ(agent.ModifyBookmark(Bookmark(1, kDevice, 100, true, "y")), 1036);
        EXPECT_EQ(agent.RemoveBookmark(Bookmark(1, kDevice, 100, false, "")), 1036);
        EXPECT_EQ(progress.Text(), "RPC Failed, error code:1036, error info:busyRPC Failed, error code:1036, error "
                                   "info:busyRPC Failed, error code:1036, error info:busy");
    }
    EXPECT_EQ(assigned, 5u);
    EXPECT_EQ(Text(agent.GetCachedBookmarks(kDevice)), "1/6,900/1/100-110/-/twin;4294967301/6,900/1/500-510/P/door \xC3\xA9;");

    // A failed reload is silent and keeps the cache; an empty list empties it.
    server.FailWith("getBookmark", 1036, "busy");
    {
        const xatest::ProgressCapture progress;
        agent.FetchBookmarks();
        EXPECT_EQ(progress.Text(), "");
    }
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_NE(Text(agent.GetCachedBookmarks(kDevice)), "");
    server.Fake().ClearFault("getBookmark");
    replies.getBookmark.bookmarkList = nullptr;
    server.Fake().SetReplies(replies);
    agent.FetchBookmarks();
    EXPECT_EQ(finished, (Lines{"1000,5", "1000,5"}));
    EXPECT_EQ(Text(agent.GetCachedBookmarks(kDevice)), "");

    const Lines requests = server.Requests();
    ASSERT_GE(requests.size(), 6u);
    EXPECT_EQ(requests[0], Head("addBookmark") + " bookmark.uniqueId.Id=0 bookmark.uniqueId.deviceId@server=6 "
                                                 "bookmark.uniqueId.deviceId@device=900 bookmark.uniqueId.profileIndex=1 "
                                                 "bookmark.uniqueId.startTime=100 bookmark.uniqueId.endTime=110 "
                                                 "bookmark.protect=false bookmark.info=gate");
    // The reload names the target server.
    EXPECT_EQ(requests[1], Head("getBookmark", kTarget));
    EXPECT_EQ(requests[5], Head("removeBookmark") + " bookmarkId.Id=1 bookmarkId.deviceId@server=6 "
                                                    "bookmarkId.deviceId@device=900 bookmarkId.profileIndex=1 "
                                                    "bookmarkId.startTime=100 bookmarkId.endTime=110");
}

// The request is queued and answered at once, whatever the server does.
TEST(RecordingServerAgentTwoXBookmarks, RequestBookmarksAnswersAtOnce)
{
    xatest::ClosedPort closed;
    CRecordingServerAgentTwoX agent;
    Connect(agent, closed.Port());
    agent.SetConnectStatus(IServerAgent::Connected);
    std::atomic<int> finished{0};
    QObject::connect(&agent, &IServerAgent::GetBookmarkFinished, [&](int, qulonglong) { ++finished; });
    EXPECT_EQ(agent.RequestBookmarks(), 1000);

    Server server;
    Connect(agent, server.peer.Port());
    EXPECT_EQ(agent.RequestBookmarks(), 1000);
    EXPECT_TRUE(xatest::WaitUntil([&] { return finished >= 1; }));
}

} // namespace
