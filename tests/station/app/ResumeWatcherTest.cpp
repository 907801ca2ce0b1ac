// The resume watcher against a private message bus on which the test plays
// logind (tests/peers/logind).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <atomic>

#include "station/app/ResumeWatcher.h"
#include "tests/peers/logind/FakeLogind.h"
#include "tests/station/core/QtTestApp.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using xatest::FakeLogind;

bool WaitForCount(const std::atomic<int>& count, int expected)
{
    return xatest::WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return count.load() >= expected;
        },
        10000);
}

// Only logind's own end of a sleep counts: not the start of one, and not the
// same signal from another program on the bus.
TEST(ResumeWatcher, OnlyLogindsWakeUpCounts)
{
    xatest::QtApp();
    FakeLogind logind;
    ASSERT_TRUE(logind.Start());
    QDBusConnection stranger = logind.Connect("stranger");
    QDBusConnection station = logind.Connect("station");
    std::atomic<int> resumes{0};
    CResumeWatcher watcher([&] { ++resumes; });
    ASSERT_TRUE(watcher.Start(station));

    // The bus hands a sender's messages on in order, and the stranger's
    // round trip puts its signal before logind's.
    ASSERT_TRUE(FakeLogind::EmitPrepareForSleep(stranger, false));
    ASSERT_TRUE(stranger.interface()->isServiceRegistered(CResumeWatcher::kService));
    ASSERT_TRUE(logind.EmitPrepareForSleep(true));
    ASSERT_TRUE(logind.EmitPrepareForSleep(false));
    ASSERT_TRUE(WaitForCount(resumes, 1));
    ASSERT_TRUE(logind.EmitPrepareForSleep(false));
    ASSERT_TRUE(WaitForCount(resumes, 2));
    EXPECT_EQ(resumes.load(), 2);

    QDBusConnection::disconnectFromBus("stranger");
    QDBusConnection::disconnectFromBus("station");
}

TEST(ResumeWatcher, WithoutABusNothingIsWatched)
{
    xatest::QtApp();
    const xatest::TempDir dir;
    QDBusConnection none =
        QDBusConnection::connectToBus(QString::fromStdString("unix:path=" + dir.File("no-bus")), "none");
    CResumeWatcher watcher([] {});
    EXPECT_FALSE(watcher.Start(none));
    QDBusConnection::disconnectFromBus("none");
}

} // namespace
