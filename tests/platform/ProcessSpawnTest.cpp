/*
 * Checks platform::SpawnDetached with a Python probe that writes out what it inherited. First the
 * test opens descriptor 200, blocks SIGUSR1 and ignores SIGUSR2, then undoes all three right after
 * the spawn. The child must see its arguments unchanged, including one with a space and an empty
 * one. It must also see descriptor 200 closed, no blocked signals, default SIGUSR2 handling and a
 * parent other than the test. A second test checks that start failures come back as ENOENT or
 * EACCES, and success as 0.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/ProcessSpawn.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

// Builds a null-terminated argv whose pointers refer into args, which outlives the call; argv[0]
// serves both as the program path and as the first argument.
int Spawn(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return platform::SpawnDetached(argv[0], argv.data());
}

// Python reports what the started program inherited: its arguments, whether
// descriptor 200 is open, its blocked signals, SIGUSR2's handling and its
// parent.
constexpr const char* kProbe = R"(
import os, signal, sys
out = sys.argv[1]
lines = [repr(sys.argv[2:]),
         'fd200 open' if os.path.exists('/proc/self/fd/200') else 'fd200 closed',
         'blocked ' + repr(sorted(int(s) for s in signal.pthread_sigmask(signal.SIG_BLOCK, []))),
         'usr2 default' if signal.getsignal(signal.SIGUSR2) == signal.SIG_DFL else 'usr2 changed',
         'ppid ' + str(os.getppid())]
with open(out + '.tmp', 'w') as f:
    f.write('\n'.join(lines) + '\n')
os.rename(out + '.tmp', out)
)";

TEST(ProcessSpawn, StartsAProgramThatInheritsNoDescriptorsSignalStateOrParent)
{
    xatest::TempDir dir;
    const std::string out = dir.File("probe.txt");
    const int nullFd = ::open("/dev/null", O_RDONLY);
    ASSERT_EQ(::dup2(nullFd, 200), 200);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous{};
    ::sigaction(SIGUSR2, &ignore, &previous);

    // The probe receives the output path first, then the arguments under test, among them "Lobby
    // Hall" with a space and an empty string that must not be dropped.
    const int error = Spawn({"/usr/bin/python3", "-c", kProbe, out, "-instance", "Lobby Hall", ""});

    ::sigaction(SIGUSR2, &previous, nullptr);
    pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
    ::close(200);
    ::close(nullFd);
    ASSERT_EQ(error, 0);
    // The probe writes a temporary file and renames it, so the report appears only once complete;
    // WaitUntil polls for it up to the given limit.
    ASSERT_TRUE(xatest::WaitUntil([&] { return ::access(out.c_str(), F_OK) == 0; }, 30000));
    const std::string report = xatest::ReadFile(out);
    EXPECT_NE(report.find("['-instance', 'Lobby Hall', '']\n"), std::string::npos) << report;
    EXPECT_NE(report.find("fd200 closed\n"), std::string::npos) << report;
    EXPECT_NE(report.find("blocked []\n"), std::string::npos) << report;
    EXPECT_NE(report.find("usr2 default\n"), std::string::npos) << report;
    // Expecting npos means the child's reported parent must not be this test process.
    EXPECT_EQ(report.find("ppid " + std::to_string(::getpid()) + "\n"), std::string::npos) << report;
}

TEST(ProcessSpawn, ReportsWhyAProgramCouldNotStart)
{
    xatest::TempDir dir;
    const std::string plain = dir.File("not-a-program");
    xatest::WriteFile(plain, "data");
    ::chmod(plain.c_str(), 0644);
    EXPECT_EQ(Spawn({dir.File("missing")}), ENOENT);
    // The plain file has mode 0644 and no execute bit, so starting it must fail with EACCES rather
    // than ENOENT.
    EXPECT_EQ(Spawn({plain}), EACCES);
    EXPECT_EQ(Spawn({"/bin/true"}), 0);
}

} // namespace
