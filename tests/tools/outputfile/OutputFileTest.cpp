// The output file of the tools (tools/support/OutputFile.h): written through
// a symbolic link as a plain write would be, the link kept; an existing file
// in a folder its user may not write is written in place. Folder
// permissions bind no root process, so those runs happen in a child process
// that runs as "nobody" when the test runs as root.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// Writes `bytes` as the output `path` in a child process that may not write
// a folder it does not own: it runs as "nobody" when the test runs as root.
Written WriteAsUser(const std::string& path, const std::string& bytes)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {false, "no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        std::string reason;
        const bool ok = xatools::WriteOutputFile(path, bytes, reason);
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

} // namespace output_file_test
