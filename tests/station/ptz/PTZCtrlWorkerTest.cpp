// The PTZ login worker against the fake XASP server's login service: one
// camera at a time, the old one logged out before the next logs in, and a
// report only for a login that succeeded.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "station/bridge/ptz/PTZCtrlWorker.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/support/WaitUntil.h"

using namespace xatest;

namespace {

// One call to PostPTZSessionStarted, kept whole so a test can check both the session number and
// which record object was reported.
struct Report {
    uint32_t sessionNo;
    std::shared_ptr<const PTZCameraRecord> record;
};

class RecordingOwner : public IPTZCtrlOwner {
public:
    // The lock pairs with Reports(), so the test thread can poll while reports are being added.
    void PostPTZSessionStarted(uint32_t sessionNo, std::shared_ptr<const PTZCameraRecord> record) override
    {
        std::lock_guard lock(m_lock);
        m_reports.push_back({sessionNo, std::move(record)});
    }
    std::vector<Report> Reports() const
    {
        std::lock_guard lock(m_lock);
        // Returns a copy taken under the lock, so callers can read it without holding the lock.
        return m_reports;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Report> m_reports;
};

struct WorkerRig {
    // The login service runs on the fake server and hands out session number 5151, which the tests
    // later expect in the reports and in the logout header.
    WorkerRig() : login(server, Options())
    {
        // The owner is attached before Start, so every report the worker makes is recorded.
        worker->SetOwner(&owner);
        EXPECT_TRUE(worker->Start());
    }
    ~WorkerRig()
    {
        // The worker goes first because destroying it logs out the last camera (see the third
        // test), which needs the login service still running.
        worker.reset();
        login.Stop();
    }
    static XaspLoginOptions Options()
    {
        XaspLoginOptions options;
        options.sessionNo = 5151;
        return options;
    }
    std::shared_ptr<const PTZCameraRecord> Record(const std::string& host, const std::string& password = "admin")
    {
        auto record = std::make_shared<PTZCameraRecord>();
        record->commandPort = server.Port();
        record->userName = "admin";
        record->password = password;
        record->serverUrl = "xasp://" + host;
        record->cameraName = "Camera at " + host;
        return record;
    }
    // The login and logout requests, as "METHOD url".
    std::vector<std::string> Sessions() const
    {
        // Keeps only login and logout requests, in the order the server received them, and drops
        // anything else the worker sent.
        std::vector<std::string> seen;
        for (const XaspRecordedRequest& request : server.Requests())
            if (request.method == "USERLOGIN" || request.method == "USERLOGOUT")
                seen.push_back(request.method + " " + request.url);
        return seen;
    }

    XaspFakeServer server;
    XaspLoginService login;
    RecordingOwner owner;
    // Held by unique_ptr so a test can destroy the worker at a chosen moment and check what it
    // sent on the way out.
    std::unique_ptr<CPTZCtrlWorker> worker = std::make_unique<CPTZCtrlWorker>();
};

} // namespace

TEST(PTZCtrlWorker, TheFirstCameraIsLoggedOutBeforeTheSecondLogsIn)
{
    WorkerRig rig;
    const auto first = rig.Record("127.0.0.1");
    const auto second = rig.Record("localhost");
    rig.worker->QueueRequest(CPTZCtrlWorker::kConnect, first);
    rig.worker->QueueRequest(CPTZCtrlWorker::kConnect, second);
    // Two reports means both logins finished. Sessions() then shows whether the first camera was
    // logged out in between.
    ASSERT_TRUE(WaitUntil([&] { return rig.owner.Reports().size() == 2; }));
    EXPECT_EQ(rig.Sessions(), (std::vector<std::string>{"USERLOGIN xasp://127.0.0.1", "USERLOGOUT xasp://127.0.0.1",
                                                        "USERLOGIN xasp://localhost"}));
    const auto logouts = rig.server.Requests("USERLOGOUT");
    ASSERT_EQ(logouts.size(), 1u);
    // The logout names the session that login opened.
    EXPECT_EQ(logouts[0].Header("User-Session-No"), "5151");
    const auto reports = rig.owner.Reports();
    EXPECT_EQ(reports[0].sessionNo, 5151u);
    // Comparing shared_ptrs compares pointers, so this checks that the report carries the very
    // record that was queued.
    EXPECT_EQ(reports[0].record, first);
    EXPECT_EQ(reports[1].record, second);
    // The report's record stays readable after the worker dropped it.
    EXPECT_EQ(reports[0].record->cameraName, "Camera at 127.0.0.1");

    // None: only the current camera is logged out.
    rig.worker->QueueRequest(CPTZCtrlWorker::kConnect, nullptr);
    // A connect with a null record only logs out the current camera. Waiting for the second logout
    // shows it was localhost's.
    ASSERT_TRUE(WaitUntil([&] { return rig.server.Requests("USERLOGOUT").size() == 2; }));
    EXPECT_EQ(rig.Sessions().back(), "USERLOGOUT xasp://localhost");
}

TEST(PTZCtrlWorker, AFailedLoginPostsNothingAndLeavesNoSessionToEnd)
{
    WorkerRig rig;
    // This login is refused, so no session exists. The next login follows with no logout in
    // between, and only the good camera is reported.
    rig.worker->QueueRequest(CPTZCtrlWorker::kConnect, rig.Record("127.0.0.1", "wrong"));
    const auto good = rig.Record("localhost");
    rig.worker->QueueRequest(CPTZCtrlWorker::kConnect, good);
    ASSERT_TRUE(WaitUntil([&] { return rig.owner.Reports().size() == 1; }));
    EXPECT_EQ(rig.owner.Reports()[0].record, good);
    EXPECT_EQ(rig.Sessions(), (std::vector<std::string>{"USERLOGIN xasp://127.0.0.1", "USERLOGIN xasp://localhost"}));
}

TEST(PTZCtrlWorker, DisconnectEndsTheCurrentCameraAndTheDestructorTheLastOne)
{
    WorkerRig rig;
    const auto first = rig.Record("127.0.0.1");
    rig.worker->QueueRequest(CPTZCtrlWorker::kConnect, first);
    // A disconnect of the connected record logs it out. Waiting for that logout orders it before
    // the next connect.
    rig.worker->QueueRequest(CPTZCtrlWorker::kDisconnect, first);
    ASSERT_TRUE(WaitUntil([&] { return rig.server.Requests("USERLOGOUT").size() == 1; }));

    rig.worker->QueueRequest(CPTZCtrlWorker::kConnect, rig.Record("localhost"));
    ASSERT_TRUE(WaitUntil([&] { return rig.owner.Reports().size() == 2; }));
    // The list is checked right after reset with no wait, so the final logout is sent before the
    // worker's destructor returns.
    rig.worker.reset();
    EXPECT_EQ(rig.Sessions(), (std::vector<std::string>{"USERLOGIN xasp://127.0.0.1", "USERLOGOUT xasp://127.0.0.1",
                                                        "USERLOGIN xasp://localhost", "USERLOGOUT xasp://localhost"}));
}
