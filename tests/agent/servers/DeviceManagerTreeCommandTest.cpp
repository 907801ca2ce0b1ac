// xaagentctl tree run as a program: the lists of JSON files go into a device
// manager of the REST management kind, which prints its tree and, after a
// second pair of lists, what that retired.
#include <gtest/gtest.h>

#include <QJsonObject>

#include <string>
#include <vector>

#include "tests/agent/support/AgentCtl.h"
#include "tests/support/TempDir.h"

namespace {

using namespace xatest;

const char* const kServers = R"([
 {"kind": 4, "id": "1", "name": "management", "interfaces": [{"ipLan": "10.0.0.1", "portLan": 80}]},
 {"kind": 1, "id": "5", "name": "recorder",
  "interfaces": [{"ipLan": "", "portLan": 0}, {"ipLan": "10.0.0.5", "portLan": 85}]},
 {"kind": 1, "id": "9", "name": "spare", "serveMode": 2, "interfaces": [{"ipLan": "10.0.0.9", "portLan": 89}]},
 {"kind": 99, "id": "12", "name": "unknown kind"}
])";

// Only server 5 has a line in the expected output. Its unit 110 has an empty name and gets no
// line, and server 77's unit 700 gets none either, because no server 77 is in the list.
const char* const kDevices = R"([
 {"serverId": "5", "devices": [
  {"kind": 5, "id": "100", "name": "unit", "children": [
   {"kind": 7, "id": "101", "name": "camera", "channel": 1, "streamProfiles": [{"profileName": "main"}]},
   {"kind": 10, "id": "102", "name": "head", "cameraId": "101", "supports": {"pan": true}},
   {"kind": 8, "id": "105", "name": "input"}]},
  {"kind": 5, "id": "110", "name": ""}]},
 {"serverId": "77", "devices": [{"kind": 5, "id": "700", "name": "no server"}]}
])";

// The second lists: server 9 and the unit's input disabled.
const char* const kServersThen = R"([
 {"kind": 4, "id": "1", "name": "management", "interfaces": [{"ipLan": "10.0.0.1", "portLan": 80}]},
 {"kind": 1, "id": "5", "name": "recorder", "interfaces": [{"ipLan": "10.0.0.5", "portLan": 85}]},
 {"kind": 1, "id": "9", "name": "spare", "enable": false}
])";

// Input 105 is still listed but with "enable": false. This is why it is retired, not just dropped.
const char* const kDevicesThen = R"([
 {"serverId": "5", "devices": [
  {"kind": 5, "id": "100", "name": "unit", "children": [
   {"kind": 7, "id": "101", "name": "camera", "channel": 1},
   {"kind": 10, "id": "102", "name": "head", "cameraId": "101"},
   {"kind": 8, "id": "105", "name": "input", "enable": false}]}]}
])";

// Builds one comparable line from a printed JSON object. A field that is missing reads as an empty
// string, and a missing connectKind reads as 0. The word " retired" is added only when the
// object's "retired" flag is true. For example, the management object gives "management 1/1 parent
// 0 connect 1 host 0 :0", because its address is empty.
std::string Line(const QJsonObject& line)
{
    const auto text = [&](const char* name) { return line.value(name).toString().toStdString(); };
    std::string result = text("kind") + " " + text("server") + "/" + text("device") + " parent " + text("parent") +
                         " connect " + std::to_string(line.value("connectKind").toInt()) + " host " +
                         text("hostServer") + " " + text("address");
    if (line.value("retired").toBool())
        result += " retired";
    return result;
}

// Keeps the printed order, so the EXPECT_EQ below also checks the order of the lines.
std::vector<std::string> Lines(const CtlRun& run)
{
    std::vector<std::string> lines;
    for (const QJsonObject& line : run.lines)
        lines.push_back(Line(line));
    return lines;
}

TEST(DeviceManagerTreeCommand, PrintsTheTreeAndWhatASecondListRetires)
{
    TempDir folder;
    WriteFile(folder.File("s.json"), kServers);
    WriteFile(folder.File("d.json"), kDevices);
    WriteFile(folder.File("s2.json"), kServersThen);
    WriteFile(folder.File("d2.json"), kDevicesThen);

    // The first run without --then prints only the live tree. The unit's line has itself (100) as
    // parent, while its camera, PTZ head and input also name 100.
    const CtlRun first = RunAgentCtl(XA_AGENTCTL, {"tree", "--kind", "4", "--servers", folder.File("s.json"),
                                                   "--devices", folder.File("d.json")});
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(Lines(first), (std::vector<std::string>{
                                "management 1/1 parent 0 connect 1 host 0 :0",
                                "recording 5/5 parent 0 connect 4 host 0 10.0.0.5:85",
                                "unit 5/100 parent 100 connect 1 host 0 10.0.0.5:85",
                                "camera 5/101 parent 100 connect 4 host 0 10.0.0.5:85",
                                "ptz 5/102 parent 100 connect 4 host 0 10.0.0.5:85",
                                "io 5/105 parent 100 connect 4 host 0 10.0.0.5:85",
                                "recording 9/9 parent 0 connect 4 host 0 10.0.0.9:89",
                            }));

    // With --then the second pair of lists is applied after the first. The live lines come first,
    // then the retired agents: server 9 before input 105. Input 105 no longer has a live line.
    const CtlRun then = RunAgentCtl(XA_AGENTCTL, {"tree", "--kind", "4", "--servers", folder.File("s.json"),
                                                  "--devices", folder.File("d.json"), "--then",
                                                  folder.File("s2.json"), folder.File("d2.json")});
    ASSERT_EQ(then.status, 0);
    EXPECT_EQ(Lines(then), (std::vector<std::string>{
                               "management 1/1 parent 0 connect 1 host 0 :0",
                               "recording 5/5 parent 0 connect 4 host 0 10.0.0.5:85",
                               "unit 5/100 parent 100 connect 1 host 0 10.0.0.5:85",
                               "camera 5/101 parent 100 connect 4 host 0 10.0.0.5:85",
                               "ptz 5/102 parent 100 connect 4 host 0 10.0.0.5:85",
                               "recording 9/9 parent 0 connect 4 host 0 10.0.0.9:89 retired",
                               "io 5/105 parent 100 connect 4 host 0 10.0.0.5:85 retired",
                           }));
}

// Each case sends a bad command line or a bad file and expects a nonzero status with no printed
// lines.
TEST(DeviceManagerTreeCommand, BadInputIsRefusedWithAClearStatus)
{
    TempDir folder;
    WriteFile(folder.File("s.json"), kServers);
    WriteFile(folder.File("d.json"), kDevices);
    WriteFile(folder.File("broken.json"), "[{\"kind\": 1,");
    WriteFile(folder.File("badid.json"), R"([{"kind": 1, "id": "-5"}])");
    WriteFile(folder.File("object.json"), R"({"kind": 1})");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Command-line shape errors expect 64: an unhandled --kind, --devices missing, and --then with
    // one file. File errors expect 1: a missing file, truncated JSON, a negative id, and an object
    // where an array is expected.
    const Case cases[] = {
        {{"--kind", "7", "--servers", folder.File("s.json"), "--devices", folder.File("d.json")}, 64},
        {{"--kind", "4", "--servers", folder.File("s.json")}, 64},
        {{"--kind", "4", "--servers", folder.File("s.json"), "--devices", folder.File("d.json"), "--then",
          folder.File("s.json")},
         64},
        {{"--kind", "4", "--servers", folder.File("missing.json"), "--devices", folder.File("d.json")}, 1},
        {{"--kind", "4", "--servers", folder.File("broken.json"), "--devices", folder.File("d.json")}, 1},
        {{"--kind", "4", "--servers", folder.File("badid.json"), "--devices", folder.File("d.json")}, 1},
        {{"--kind", "4", "--servers", folder.File("object.json"), "--devices", folder.File("d.json")}, 1},
        {{"--kind", "4", "--servers", folder.File("s.json"), "--devices", folder.File("object.json")}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"tree"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CtlRun run = RunAgentCtl(XA_AGENTCTL, args);
        // Prints the first option value and the second option name, so a failing case can be told
        // apart.
        EXPECT_EQ(run.status, c.status) << c.args[1] << " " << c.args[3];
        EXPECT_TRUE(run.lines.empty());
    }
}

} // namespace
