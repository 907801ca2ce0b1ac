/*
 * Checks platform::FileLock against another process and other threads. While held, the lock makes
 * flock -n fail at once, and its file has mode 0600. The holding thread can lock again and must
 * unlock as many times. Two FileLock objects on one path exclude each other across threads. A path
 * in a missing folder makes both Lock and FileLockGuard report failure.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "platform/FileLock.h"
#include "tests/support/TempDir.h"

namespace {

// util-linux flock(1) as the other process: exit status 1 when it cannot
// take the lock at once.
int OtherProcessTryLock(const std::string& path)
{
    return xatest::RunCommand("flock -n '" + path + "' true");
}

TEST(FileLock, ExcludesOtherProcessesAndIsReentrantForItsThread)
{
    xatest::TempDir dir;
    const std::string path = dir.File("XAVO.QVTMATRIXCFG.MUTEX.lock");
    platform::FileLock lock(path);
    ASSERT_TRUE(lock.Lock());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(OtherProcessTryLock(path), 0);

    // The lock is now taken twice by one thread, so the first Unlock below must still leave the
    // file locked for the other process.
    ASSERT_TRUE(lock.Lock()) << "the holding thread takes it again";
    lock.Unlock();
    EXPECT_NE(OtherProcessTryLock(path), 0) << "still held once";
    lock.Unlock();
    EXPECT_EQ(OtherProcessTryLock(path), 0);
}

TEST(FileLock, TwoObjectsOfOnePathExcludeOtherThreads)
{
    xatest::TempDir dir;
    const std::string path = dir.File("lock");
    platform::FileLock first(path);
    platform::FileLock second(path);
    ASSERT_TRUE(first.Lock());
    std::atomic<bool> released{false};
    std::atomic<bool> takenAfterRelease{false};
    std::thread other([&] {
        platform::FileLockGuard guard(second);
        // Held() together with released being true shows that the guard's constructor waited for
        // first.Unlock, neither failing nor getting the lock early.
        takenAfterRelease = guard.Held() && released.load();
    });
    // However the threads are scheduled, the other one can only get the lock
    // after this point.
    std::this_thread::yield();
    released = true;
    first.Unlock();
    other.join();
    EXPECT_TRUE(takenAfterRelease.load());
}

TEST(FileLock, AnUnopenableLockFileIsReported)
{
    platform::FileLock lock("/nonexistent-folder/lock");
    EXPECT_FALSE(lock.Lock());
    platform::FileLockGuard guard(lock);
    EXPECT_FALSE(guard.Held());
}

} // namespace
