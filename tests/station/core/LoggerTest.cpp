/*
 * Checks how named loggers and DebugTrace format what they send to the debug output, which
 * DebugCapture collects as lines. Loggers add a bracketed name and DebugTrace adds a
 * thread-and-line prefix. Control bytes are written as \xNN, and debug categories are switched on
 * by a switch file.
 */
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#include "common/Logger.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

TEST(LoggerMgr, SameNameSameLogger)
{
    // Loggers come from one process-wide manager keyed by name, so equal names must give the same
    // object.
    Logger* a = LoggerMgr::Instance().GetLogger("LIVEVIEWE_CONN_LOGGER");
    EXPECT_EQ(a, LoggerMgr::Instance().GetLogger("LIVEVIEWE_CONN_LOGGER"));
    EXPECT_NE(a, LoggerMgr::Instance().GetLogger("TEXTSESSION_CLIENT_LOGGER"));
}

TEST(LogStream, SendsNameAndTextWithoutLineEnd)
{
    xatest::DebugCapture capture;
    {
        LogStream s(LoggerMgr::Instance().GetLogger("LIVEVIEWE_CONN_LOGGER"));
        s << "abc";
        s.Flush();
        // The first Flush already sent "abc" and emptied the buffer.
        s.Flush();  // nothing more
    }
    {
        LogStream s(LoggerMgr::Instance().GetLogger("TEXTSESSION_CLIENT_LOGGER"));
        s << 42 << ' ' << "x";  // sent by the destructor
    }
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[LIVEVIEWE_CONN_LOGGER] abc");
    EXPECT_EQ(lines[1], "[TEXTSESSION_CLIENT_LOGGER] 42 x");
}

// Log lines carry what clients and servers sent (URLs, names, request
// lines): a terminal that shows the log must not act on their control bytes.
TEST(LogStream, AndDebugTraceEscapeControlBytesButTheirLineEnd)
{
    xatest::TempDir dir;
    // Points the switch file at an empty folder, which leaves category 0, the one used here, on.
    SetDebugSwitchFile(dir.File("blog.txt"));
    xatest::DebugCapture capture;
    LogStream(LoggerMgr::Instance().GetLogger("LIVEVIEWE_CONN_LOGGER"))
        << "CLiveView::Connect [0] xasp://h/live\x1b]0;x\x07\r\n[FAKE] line" << '\n';
    DebugTrace(1, 0, "Unknown codec: %s\n", "h\x1b[2J\x7f");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // ESC, BEL and the inner CR LF become \x1b, \x07, \x0d and \x0a, so "[FAKE] line" cannot pose
    // as a line of its own. Only the final '\n' stays raw.
    EXPECT_EQ(lines[0], "[LIVEVIEWE_CONN_LOGGER] CLiveView::Connect [0] xasp://h/live\\x1b]0;x\\x07\\x0d\\x0a[FAKE] line\n");
    EXPECT_NE(lines[1].find(" Unknown codec: h\\x1b[2J\\x7f\n"), std::string::npos) << lines[1];
}

TEST(DebugTrace, PrefixCarriesThreadAndLine)
{
    xatest::TempDir dir;
    SetDebugSwitchFile(dir.File("blog.txt"));
    xatest::DebugCapture capture;
    DebugTrace(336, 0, "hello %d", 5);
    char expected[64];
    // The prefix is 29 characters: "[KVS][MATRIX](" (14), an eight-digit thread id, "):", a
    // four-digit line and a blank. That puts the text at index 29.
    std::snprintf(expected, sizeof expected, "[KVS][MATRIX](%08u):0336 hello 5",
                  static_cast<unsigned>(::syscall(SYS_gettid)));
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], expected);
    EXPECT_EQ(std::string(expected).find("hello"), 29u);
}

TEST(DebugTrace, SwitchFileTurnsCategoriesOn)
{
    struct Case {
        const char* file;  // content of blog.txt; null: no file
        unsigned category;
        bool on;
    };
    // Category 0 is on without a file. Other categories need an exact upper-case BLOGn=1 token,
    // which may sit on any line, and BLOG10=1 does not turn on category 10.
    const Case cases[] = {
        {nullptr, 0, true},
        {nullptr, 4, false},
        {"BLOG4=1 BLOG5=0", 4, true},
        {"BLOG4=1 BLOG5=0", 5, false},
        {"blog4=1", 4, false},
        {"BLOG10=1", 10, false},
        {"BLOG9=1\nBLOG3=1", 3, true},
        {"XXBLOG4=1", 4, false},
    };
    for (const auto& c : cases) {
        xatest::TempDir dir;
        if (c.file != nullptr)
            xatest::WriteFile(dir.File("blog.txt"), c.file);
        SetDebugSwitchFile(dir.File("blog.txt"));
        xatest::DebugCapture capture;
        DebugTrace(1, c.category, "x");
        EXPECT_EQ(IsDebugCategoryEnabled(c.category), c.on) << (c.file ? c.file : "(none)") << " " << c.category;
        EXPECT_EQ(capture.Lines().size(), c.on ? 1u : 0u);
    }
}

TEST(DebugTrace, LongPrefixIsOverwrittenNotOverrun)
{
    xatest::DebugCapture capture;
    // A six-digit line number would make a 31-character prefix, yet the line comes out 30
    // characters long with 'm' last. The message therefore lands at index 29, over the prefix's
    // end.
    DebugTrace(123456, 0, "m");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].size(), 30u);
    EXPECT_EQ(capture.Lines()[0].back(), 'm');
}
