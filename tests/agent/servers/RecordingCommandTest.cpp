// xaagentctl recording against the fake_recording_server program: one
// address is one recording server (the recording service and the XASP media
// server on one port), the canned replies answer, the logged request bodies
// show what was sent, and every signal comes out as a line of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/agent/support/OracleScript.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

struct Peer {
    Peer()
    {
        xatest::WriteFile(folder.File("replies.json"),
                          R"({"replies": {"getRecordingDates": "<np:getRecordingDatesResponse><recordingDates>)"
                          R"(1,5,31</recordingDates></np:getRecordingDatesResponse>"},)"
                          R"( "faults": {"startRecording": {"errorCode": 1036, "errorInfo": "busy"}}})");
        std::filesystem::create_directory(folder.File("log"));
        std::string line;
        if (program.Start({XA_FAKE_RECORDING_SERVER, "--replies", folder.File("replies.json"), "--log-dir",
                           folder.File("log"), "--frames", "5"})
            && program.ReadLine(line, 60000) && line.rfind("port ", 0) == 0)
            port = line.substr(5);
    }

    // The lines xaagentctl printed on both outputs; the exit status last.
    Lines Run(const Lines& args)
    {
        Lines argv{XA_AGENTCTL, "recording", "--host", "127.0.0.1", "--port", port, "--session", "3",
                   "--server", "5"};
        argv.insert(argv.end(), args.begin(), args.end());
        xatest::ChildProcess ctl;
        Lines lines;
        if (!ctl.Start(argv, true))
            return lines;
        std::string line;
        while (ctl.ReadLine(line, 60000))
            lines.push_back(line);
        lines.push_back("exit " + std::to_string(ctl.Finish(5000)));
        return lines;
    }

    Lines Requests()
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.File("log")))
            files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return xatest::RunAgentOracle(XA_AGENT_ORACLES, "soap_request.py", files);
    }

    xatest::TempDir folder;
    xatest::ChildProcess program;
    std::string port;
};

// The lines that are signals or results (progress texts dropped).
Lines Outcomes(const Lines& lines)
{
    Lines outcomes;
    for (const std::string& line : lines) {
        for (const char* start : {"RecordingDatesArrival", "GetPatrolConstraintsFinished", "result", "exit",
                                  "ControlDigitalOutputFinished"})
            if (line.rfind(start, 0) == 0)
                outcomes.push_back(line.substr(0, line.find(" {")));
    }
    return outcomes;
}

TEST(RecordingCommand, OperationsByNameAgainstTheFakeServer)
{
    Peer peer;
    ASSERT_FALSE(peer.port.empty());
    EXPECT_EQ(Outcomes(peer.Run({"--variant", "twox", "--target", "6", "GetRecordingDates", "5", "900", "2021-03",
                                 "480"})),
              (Lines{"RecordingDatesArrival 6 900 2021-03-01 \"1,5,31\"", "exit 0"}));
    EXPECT_EQ(Outcomes(peer.Run({"--variant", "jqd", "--host-server", "7", "GetPatrolConstraints", "900"})),
              (Lines{"GetPatrolConstraintsFinished 1000 5 900", "exit 0"}));
    EXPECT_EQ(Outcomes(peer.Run({"--variant", "twox", "ControlDigitalOutput", "900", "true"})), (Lines{"ControlDigitalOutputFinished 5 900 true true 1000", "exit 0"}));
    EXPECT_EQ(Outcomes(peer.Run({"--variant", "twox", "QueryBackupDataSize", "5", "900", "1", "2"})),
              (Lines{"result 1000 0", "exit 0"}));
    // Bad input: nothing is sent.
    EXPECT_EQ(Outcomes(peer.Run({"--variant", "twox", "GetRecordingDates", "5", "900", "2021-13", "480"})),
              (Lines{"exit 64"}));
    EXPECT_EQ(Outcomes(peer.Run({"--variant", "nosuch", "GetPatrolConstraints", "900"})), (Lines{"exit 64"}));

    const Lines requests = peer.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find(" startDate")),
              "getRecordingDates sessionId=3 serverId=5 cameraIdList@server=5 cameraIdList@device=900");
    EXPECT_EQ(requests[1], "getPtzPatrolParameterLimit sessionId=3 serverId=7 ptzMotorId@server=7 "
                           "ptzMotorId@device=900");

    // The same port serves the XASP media server. It answers DESCRIBE once
    // ffmpeg has made its stream (waiting up to 60 s for it), and says so on
    // its serving line.
    std::string serving;
    ASSERT_TRUE(peer.program.ReadLine(serving, 60000));
    EXPECT_EQ(serving.rfind("serving ", 0), 0u) << serving;
    xatest::LoopbackConnection xasp;
    ASSERT_TRUE(xasp.Connect(std::stoi(peer.port)));
    ASSERT_TRUE(xasp.Send("DESCRIBE xasp://127.0.0.1/live/1 XASP/1.0\r\nCSeq: 1\r\n\r\n"));
    EXPECT_EQ(xasp.ReadUntil("\r\n", 10000).bytes, "XASP/1.0 200 OK\r\n");
}

} // namespace
