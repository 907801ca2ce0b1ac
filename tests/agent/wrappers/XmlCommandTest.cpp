// xaagentctl xml as a person runs it, and the readers' limits: texts too
// large or too deeply nested are refused before anything is read.
#include <gtest/gtest.h>

#include <QList>

#include <sys/wait.h>

#include "XmlOracle.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/ViewCarouselInfo.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/XmlForm.h"
#include "tests/support/TempDir.h"

namespace {

struct CtlRun {
    // Stays -1 only if the run never completes.
    int status = -1;
    std::string output;
};

// Writes the input to a temporary file and feeds it as standard input to "xml <kind>", discarding
// standard error. The status is the exit code after a normal exit, otherwise the raw wait status.
// The file is removed when `dir` goes out of scope.
CtlRun CtlXml(const std::string& kind, const std::string& input)
{
    xatest::TempDir dir;
    const std::string path = dir.File("in.xml");
    xatest::WriteFile(path, input);
    CtlRun run;
    const int raw = xatest::RunCommand(std::string(XA_AGENTCTL) + " xml " + kind + " < " + path + " 2>/dev/null",
                                       &run.output);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : raw;
    return run;
}

TEST(XaAgentCtlXml, EveryKindRewritesItsText)
{
    struct Case {
        const char* kind;
        std::string input;
        std::string root;
        std::string probe; // a leaf that must survive
        std::string value;
    };
    const std::vector<Case> cases{
        {"launchers", "<APPDataList><APPDataSize>1</APPDataSize><data><ID>3</ID><Path>a&amp;b</Path></data></APPDataList>",
         "APPDataList", "Path", "a&b"},
        {"bookmarks", "<WebDataList><WebDataSize>1</WebDataSize><data><URL>http://x/</URL></data></WebDataList>",
         "WebDataList", "URL", "http://x/"},
        {"groups", "<data><item><groupId>5</groupId><name>Süd</name></item></data>", "data", "name", "Süd"},
        {"layout", "<data><id>77</id><name>L</name></data>", "data", "id", "77"},
        {"folder", "<data><name>F</name><views><item><data><name>V</name></data></item></views></data>", "data",
         "name", "F"},
        {"carousel", "<data><id>9</id><viewIds><id>1</id></viewIds></data>", "data", "id", "9"},
        {"panoramas", "<PanoList><PanoListSize>1</PanoListSize><data><Name>P</Name></data></PanoList>", "PanoList",
         "Name", "P"},
    };
    for (const Case& c : cases) {
        const CtlRun run = CtlXml(c.kind, c.input);
        ASSERT_EQ(run.status, 0) << c.kind;
        const std::vector<std::string> elements = xatest::PythonDump(run.output);
        ASSERT_FALSE(elements.empty()) << c.kind;
        EXPECT_EQ(elements.front(), "0\t" + c.root + "\t") << c.kind;
        EXPECT_EQ(xatest::LeafText(elements, c.probe), c.value) << c.kind;
    }
}

TEST(XaAgentCtlXml, BadTextsAndUsage)
{
    // Unreadable or unparsable text exits with 1; an unknown or empty kind exits with 64.
    EXPECT_EQ(CtlXml("layout", "<data><index>").status, 1);
    EXPECT_EQ(CtlXml("groups", "not xml").status, 1);
    EXPECT_EQ(CtlXml("schedule", "<data/>").status, 64);
    EXPECT_EQ(CtlXml("", "<data/>").status, 64);

    // A folder as standard input fails the read: no empty list passes for it.
    xatest::TempDir dir;
    std::string output;
    // Here standard error is merged into the output, so the message itself can be checked.
    EXPECT_EQ(xatest::RunCommand(std::string(XA_AGENTCTL) + " xml launchers < " + dir.Path().string() + " 2>&1",
                                 &output),
              1);
    EXPECT_EQ(output, "xaagentctl: cannot read the launchers text from standard input\n");
}

// Builds `depth` nested data elements, for example Nested(2) gives "<data><data></data></data>".
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<data>";
    for (int i = 0; i < depth; ++i)
        text += "</data>";
    return text;
}

TEST(XmlLimits, DeepAndLargeTextsAreRefusedByEveryReader)
{
    std::string large = "<data><name>";
    // kMaxXmlText characters of content plus the surrounding markup put the text over the limit.
    large.append(xawrappers::kMaxXmlText, 'x');
    large += "</name></data>";
    const std::vector<std::pair<const char*, std::string>> refused{
        {"65 levels", Nested(xawrappers::kMaxXmlDepth + 1)},
        {"over 16 MiB", large},
    };
    for (const auto& [name, text] : refused) {
        CLayoutWrapper layout;
        CDeviceGroupsWrapper groups;
        CViewFolderWrapper folder;
        CViewCarouselInfo carousel;
        QList<CAPPDataWrapper*> launchers;
        QList<CWebDataWrapper*> bookmarks;
        QList<CPanoramaWrapper*> panoramas;
        EXPECT_FALSE(layout.ReadXml(text)) << name;
        EXPECT_FALSE(groups.ReadXml(text)) << name;
        EXPECT_FALSE(folder.ReadXml(text)) << name;
        EXPECT_FALSE(carousel.ReadXml(text)) << name;
        EXPECT_FALSE(ReadAPPLaunchersXml(text, launchers)) << name;
        EXPECT_FALSE(ReadWebBookmarksXml(text, bookmarks)) << name;
        EXPECT_FALSE(ReadPanoramasXml(text, panoramas)) << name;
        // A refused read adds nothing to the lists.
        EXPECT_TRUE(launchers.isEmpty() && bookmarks.isEmpty() && panoramas.isEmpty()) << name;
    }
    CLayoutWrapper layout;
    // Exactly kMaxXmlDepth levels is still accepted; one more is refused above.
    EXPECT_TRUE(layout.ReadXml(Nested(xawrappers::kMaxXmlDepth)));

    // A folder nested as deep as the limit allows still reads.
    std::string deep = "<data><name>leaf</name></data>";
    int levels = 1;
    // Each wrap adds three levels (data, viewFolders, item) around a start two deep. With the
    // limit of 64 implied by the "65 levels" label, the loop stops at 21 levels, a text 62
    // elements deep.
    while (levels * 3 + 3 <= xawrappers::kMaxXmlDepth) {
        deep = "<data><viewFolders><item>" + deep + "</item></viewFolders></data>";
        ++levels;
    }
    CViewFolderWrapper folder;
    ASSERT_TRUE(folder.ReadXml(deep));
    const IViewFolderWrapper* node = &folder;
    // Twenty descents of one sub-folder each must reach the innermost folder.
    for (int i = 1; i < levels; ++i) {
        ASSERT_EQ(node->GetSubFolderCount(), 1);
        node = node->GetSubFolder(0);
    }
    EXPECT_EQ(node->GetName(), QStringLiteral("leaf"));
}

} // namespace
