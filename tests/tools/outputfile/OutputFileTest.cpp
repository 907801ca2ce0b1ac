// The output file of the tools (tools/support/OutputFile.h): written through
// a symbolic link as a plain write would be, the link kept; an existing file
// in a folder its user may not write is written in place, and keeps its
// bytes until the run writes its first one. Folder permissions bind no root
// process, so those runs happen in a child process that runs as "nobody"
// when the test runs as root; the tools (decodefile, dewarpfile,
// overlaydraw) run there too.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"
#include "tools/support/OutputFile.h"

namespace output_file_test {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Every entry below `folder`, as paths relative to it, sorted.
std::vector<std::string> Tree(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Written {
    bool ok = false;
    std::string reason;
};

// Drops the process to "nobody" when it runs as root; false when it cannot.
bool BecomeUser()
{
    return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
}

// Runs `run` in a child process that may not write a folder it does not
// own: it runs as "nobody" when the test runs as root. `run` answers
// whether it succeeded and says why not in its argument.
Written RunAsUser(const std::function<bool(std::string&)>& run)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {false, "no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (!BecomeUser())
            ::_exit(2);
        std::string reason;
        const bool ok = run(reason);
        const ssize_t sent = ::write(pipeFds[1], reason.data(), reason.size());
        ::_exit(sent == static_cast<ssize_t>(reason.size()) ? (ok ? 0 : 1) : 3);
    }
    ::close(pipeFds[1]);
    Written written;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        written.reason.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return {false, "the writing process failed, status " + std::to_string(status)};
    written.ok = WEXITSTATUS(status) == 0;
    return written;
}

// Writes `bytes` as the output `path` as RunAsUser() runs.
Written WriteAsUser(const std::string& path, const std::string& bytes)
{
    return RunAsUser([&](std::string& reason) { return xatools::WriteOutputFile(path, bytes, reason); });
}

// Makes the folder and everything in it the writing user's (for a root
// test, "nobody"'s), the folder itself too.
void GiveToUser(const fs::path& folder)
{
    if (::geteuid() != 0)
        return;
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path() << std::strerror(errno);
}

TEST(OutputFile, WritesTheFileALinkNamesAndKeepsTheLink)
{
    xatest::TempDir dir;
    const fs::path root = dir.Path();
    struct Link {
        std::string path;  // relative to the test's folder
        std::string text;  // what the link holds
    };
    struct Case {
        std::string name;
        std::vector<Link> links;  // the first is the output
        std::string named;        // the file they lead to, relative to the test's folder
        bool exists;
    };
    const std::vector<Case> cases{
        {"a link to a file", {{"out.bin", "real.bin"}}, "real.bin", true},
        {"a link to a file not yet there", {{"out.bin", "real.bin"}}, "real.bin", false},
        {"an absolute link to a file not yet there", {{"out.bin", (root / "real.bin").string()}}, "real.bin", false},
        {"a link to a link in another folder, to a file not yet there",
         {{"out.bin", "other/middle.bin"}, {"other/middle.bin", "real.bin"}}, "other/real.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(root))
            fs::remove_all(entry.path());
        fs::create_directories(root / "other");
        for (const Link& link : c.links)
            fs::create_symlink(link.text, root / link.path);
        if (c.exists)
            xatest::WriteFile((root / c.named).string(), "old");
        const std::vector<std::string> before = Tree(root);
        const std::string output = (root / c.links.front().path).string();

        // A run that fails: nothing changes.
        {
            xatools::OutputFile failing(output);
            std::string reason;
            std::FILE* stream = failing.OpenStream(reason);
            ASSERT_NE(stream, nullptr) << reason;
            std::fputs("half", stream);
            std::fclose(stream);
        }
        EXPECT_EQ(Tree(root), before);
        EXPECT_EQ(xatest::ReadFile((root / c.named).string()), c.exists ? "old" : "");

        // A run that succeeds: the file is there, the links are as they were.
        std::string reason;
        ASSERT_TRUE(xatools::WriteOutputFile(output, "new", reason)) << reason;
        for (const Link& link : c.links) {
            EXPECT_TRUE(fs::is_symlink(root / link.path)) << link.path;
            std::error_code error;
            EXPECT_EQ(fs::read_symlink(root / link.path, error).string(), link.text) << link.path;
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / c.named)));
        EXPECT_EQ(xatest::ReadFile((root / c.named).string()), "new");
        std::vector<std::string> after = before;
        if (!c.exists) {
            after.push_back(c.named);
            std::sort(after.begin(), after.end());
        }
        EXPECT_EQ(Tree(root), after);
    }

    // A loop of links is refused, and left as it was.
    fs::create_symlink("b.bin", root / "a.bin");
    fs::create_symlink("a.bin", root / "b.bin");
    const std::vector<std::string> before = Tree(root);
    std::string reason;
    EXPECT_FALSE(xatools::WriteOutputFile((root / "a.bin").string(), "new", reason));
    EXPECT_EQ(reason, std::strerror(ELOOP));
    EXPECT_EQ(Tree(root), before);
}

// A pipe named through a link of /proc, as /dev/stdout names standard output
// when it is a pipe, is written in place: the link holds no path ("pipe:[N]")
// and only the kernel can follow it.
TEST(OutputFile, WritesAPipeALinkOfProcNames)
{
    for (const std::string folder : {"/proc/self/fd/", "/dev/fd/"}) {
        SCOPED_TRACE(folder);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        std::string reason;
        EXPECT_TRUE(xatools::WriteOutputFile(folder + std::to_string(pipeFds[1]), "through the pipe", reason))
            << reason;
        ::close(pipeFds[1]);
        std::string received;
        char buffer[256];
        ssize_t got;
        while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<size_t>(got));
        ::close(pipeFds[0]);
        EXPECT_EQ(received, "through the pipe");
    }
}

TEST(OutputFile, WritesAFileInPlaceInAFolderItsUserMayNotWrite)
{
    xatest::TempDir dir;
    const fs::path root = dir.Path();
    const fs::path locked = root / "locked";
    const fs::path open = root / "open";
    struct Case {
        std::string name;
        std::string output;    // relative to the test's folder
        std::string written;   // relative to it: the file that gets the bytes, or empty when the run fails
        std::string reason;    // why it fails
    };
    const std::vector<Case> cases{
        {"a file it may write", "locked/file.bin", "locked/file.bin", ""},
        {"a link from a folder it may write to a file it may write", "open/link.bin", "locked/file.bin", ""},
        {"a file it may not write", "locked/readonly.bin", "", std::strerror(EACCES)},
        {"a file not yet there", "locked/new.bin", "", std::strerror(EACCES)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (fs::exists(locked))
            fs::permissions(locked, fs::perms::owner_all);
        for (const auto& entry : fs::directory_iterator(root))
            fs::remove_all(entry.path());
        fs::create_directories(locked);
        fs::create_directories(open);
        xatest::WriteFile((locked / "file.bin").string(), "what an earlier run wrote");
        xatest::WriteFile((locked / "readonly.bin").string(), "what an earlier run wrote");
        fs::permissions(locked / "readonly.bin", fs::perms::owner_read | fs::perms::group_read);
        fs::create_symlink("../locked/file.bin", open / "link.bin");
        GiveToUser(root);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        const std::vector<std::string> before = Tree(root);

        const Written written = WriteAsUser((root / c.output).string(), "new");
        EXPECT_EQ(written.ok, c.reason.empty()) << written.reason;
        EXPECT_EQ(written.reason, c.reason);
        EXPECT_EQ(Tree(root), before);
        EXPECT_TRUE(fs::is_symlink(open / "link.bin"));
        for (const std::string& name : std::vector<std::string>{"locked/file.bin", "locked/readonly.bin"}) {
            EXPECT_EQ(xatest::ReadFile((root / name).string()), name == c.written ? "new" : "what an earlier run wrote")
                << name;
        }
    }
    fs::permissions(locked, fs::perms::owner_all);
}

// The inode of `path`, or 0 when it cannot be read.
ino_t InodeOf(const fs::path& path)
{
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A fresh folder "locked" below `root` holding `file.bin` with `bytes`. All
// below `root` is the writing user's; "locked" is a folder it may read but
// not write.
void MakeLockedFile(const fs::path& root, const std::string& bytes)
{
    const fs::path locked = root / "locked";
    if (fs::exists(locked))
        fs::permissions(locked, fs::perms::owner_all);
    fs::remove_all(locked);
    fs::create_directories(locked);
    xatest::WriteFile((locked / "file.bin").string(), bytes);
    GiveToUser(root);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
}

// A file written in place holds every byte it held until the run writes
// its first one; from then on it holds what the run wrote, nothing of what
// it held before, and stays the same file.
TEST(OutputFile, AFileWrittenInPlaceKeepsItsBytesUntilTheFirstWrite)
{
    xatest::TempDir dir;
    const fs::path root = dir.Path();
    const std::string file = (root / "locked" / "file.bin").string();
    const std::string earlier = "what an earlier run wrote";
    const std::string longer = earlier + ", and then some more";
    struct Case {
        std::string name;
        std::string bytes;   // what the run writes
        bool succeeds;       // whether the run goes on to Commit()
        rlim_t limit;        // bytes a file the run writes may hold; 0: no limit
        std::string reason;  // why the run fails, or empty
        std::string left;    // what the file holds after the run
    };
    const std::vector<Case> cases{
        {"a run that fails before its output", "", false, 0, "the run failed", earlier},
        {"a run that succeeds with a shorter output", "new", true, 0, "", "new"},
        {"a run that succeeds with a longer output", longer, true, 0, "", longer},
        {"a run that succeeds with no bytes at all", "", true, 0, "", ""},
        {"a run that fails after its first bytes: the file is cut short", "half", false, 0, "the run failed", "half"},
        {"a write that fails part way: the stream says so", "twelve bytes", false, 5, std::strerror(EFBIG), "twelv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLockedFile(root, earlier);
        const std::vector<std::string> before = Tree(root);
        const ino_t inode = InodeOf(file);

        const Written written = RunAsUser([&](std::string& reason) {
            if (c.limit != 0) {
                // Ignored, the signal leaves the write to fail with EFBIG.
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.limit, c.limit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                    reason = "no file size limit";
                    return false;
                }
            }
            xatools::OutputFile output(file);
            std::FILE* stream = output.OpenStream(reason);
            if (stream == nullptr)
                return false;
            if (xatest::ReadFile(file) != earlier) {
                std::fclose(stream);
                reason = "the file was emptied before the first write";
                return false;
            }
            const bool wrote = std::fwrite(c.bytes.data(), 1, c.bytes.size(), stream) == c.bytes.size();
            const int writeError = errno;
            if (std::fclose(stream) != 0 || !wrote) {
                reason = std::strerror(wrote ? errno : writeError);
                return false;
            }
            if (!c.succeeds) {
                reason = "the run failed";
                return false;
            }
            return output.Commit(reason);
        });
        EXPECT_EQ(written.ok, c.reason.empty()) << written.reason;
        EXPECT_EQ(written.reason, c.reason);
        EXPECT_EQ(xatest::ReadFile(file), c.left);
        EXPECT_EQ(InodeOf(file), inode);
        EXPECT_EQ(Tree(root), before);
    }
    fs::permissions(root / "locked", fs::perms::owner_all);
}

struct ToolRun {
    int status = -1;  // exit status, or 128 + signal
    std::string err;  // standard output and error
};

// Runs the program with HOME at `home`, as RunAsUser() runs a function; its
// standard output and error go to `log`.
ToolRun RunToolAsUser(const std::vector<std::string>& argv, const std::string& home, const std::string& log)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
            ::_exit(126);
        if (!BecomeUser() || ::setenv("HOME", home.c_str(), 1) != 0)
            ::_exit(126);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ToolRun run;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = xatest::ReadFile(log);
    return run;
}

// A tool that fails before it has output leaves a file written in place
// byte for byte as it was, though it opened it; one that succeeds writes
// there what it writes into a folder of its own, into the same file.
TEST(OutputFile, ToolsLeaveAFileWrittenInPlaceAsItWasUntilTheyHaveOutput)
{
    xatest::TempDir dir;
    const fs::path root = dir.Path();
    const fs::path inputs = root / "inputs";
    const fs::path open = root / "open";
    const fs::path home = root / "home";
    fs::create_directories(inputs);
    fs::create_directories(open);
    fs::create_directories(home);
    const std::string log = (root / "run.log").string();

    // Raw I420 pictures of 64x64: two whole ones, and one byte short of one.
    constexpr size_t kPicture = 64 * 64 * 3 / 2;
    std::string pictures;
    for (size_t i = 0; i < 2 * kPicture; ++i)
        pictures.push_back(static_cast<char>((i * 7919 + 13) % 251));
    const std::string two = (inputs / "two.yuv").string();
    const std::string shortOfOne = (inputs / "short.yuv").string();
    xatest::WriteFile(two, pictures);
    xatest::WriteFile(shortOfOne, pictures.substr(0, kPicture - 1));
    // Ten pictures of H.264, and an MP4 file under the name of a raw MPEG-4
    // stream, in which the decoder finds no picture.
    const std::string h264 = (inputs / "ten.h264").string();
    ASSERT_EQ(xatest::MakeTestVideo("64x64", 10, "-c:v libx264 -pix_fmt yuv420p -f h264", h264), 0);
    const std::string mp4 = (inputs / "movie.m4v").string();
    ASSERT_EQ(xatest::MakeTestVideo("64x64", 2, "-c:v mpeg4 -f mp4", mp4), 0);
    const std::string shapeless = (inputs / "shapeless.json").string();
    xatest::WriteFile(shapeless, "{}");

    // Longer than some outputs, so that a tail of it left behind shows.
    std::string earlier;
    while (earlier.size() < 16384)
        earlier += "what an earlier run wrote\n";

    const std::string kOut = "<output>";
    const std::vector<std::string> dewarp{XA_TOOL_DEWARPFILE, "--lens", "generic", "--mount", "1", "--view-type",
                                          "1", "--size", "64x64"};
    auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        std::string name;
        std::vector<std::string> argv;  // kOut stands for the output
        std::string says;               // what a run that fails says; empty: the run succeeds
    };
    const std::vector<Case> cases{
        {"dewarpfile on an input without a whole picture", with(dewarp, {shortOfOne, kOut}),
         "holds no whole 64x64 picture"},
        {"decodefile on an input without a picture", {XA_TOOL_DECODEFILE, mp4, kOut}, "decodefile: 0 pictures"},
        {"dewarpfile on two pictures", with(dewarp, {two, kOut}), ""},
        {"decodefile on ten pictures", {XA_TOOL_DECODEFILE, h264, kOut}, ""},
        {"overlaydraw", {XA_TOOL_OVERLAYDRAW, "--size", "64x48", "--mdx", shapeless, "--out", kOut}, ""},
    };
    auto naming = [&](std::vector<std::string> argv, const std::string& output) {
        std::replace(argv.begin(), argv.end(), kOut, output);
        return argv;
    };
    const std::string file = (root / "locked" / "file.bin").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool succeeds = c.says.empty();
        MakeLockedFile(root, earlier);
        // What the run writes where it may make its file.
        std::string expected = earlier;
        if (succeeds) {
            const std::string elsewhere = (open / "file.bin").string();
            fs::remove(elsewhere);
            const ToolRun reference = RunToolAsUser(naming(c.argv, elsewhere), home.string(), log);
            ASSERT_EQ(reference.status, 0) << reference.err;
            expected = xatest::ReadFile(elsewhere);
            ASSERT_FALSE(expected.empty());
        }
        const std::vector<std::string> before = Tree(root / "locked");
        const ino_t inode = InodeOf(file);

        const ToolRun run = RunToolAsUser(naming(c.argv, file), home.string(), log);
        EXPECT_EQ(run.status, succeeds ? 0 : 1) << run.err;
        if (!succeeds) {
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
        EXPECT_TRUE(xatest::ReadFile(file) == expected)
            << "holds " << xatest::ReadFile(file).size() << " bytes, not the " << expected.size() << " expected";
        EXPECT_EQ(InodeOf(file), inode);
        EXPECT_EQ(Tree(root / "locked"), before);
    }
    fs::permissions(root / "locked", fs::perms::owner_all);
}

} // namespace output_file_test
