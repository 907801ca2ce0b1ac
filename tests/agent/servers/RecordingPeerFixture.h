#pragma once
// What the recording agents' tests share: a fake recording server whose
// request bodies land in a folder (read back with Python's ElementTree), and
// an agent connected to it with fixed ids.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/servers/RecordingServerAgentTwoX.h"
#include "agent/soap/SoapBindings.h"
#include "tests/agent/support/OracleScript.h"
#include "tests/peers/recording/RecordingPeer.h"
#include "tests/peers/soapmgmt/ScriptedServerGate.h"
#include "tests/support/TempDir.h"

namespace xatest::recording {

namespace rs = XavoVorunRecordingService;
using Lines = std::vector<std::string>;

constexpr quint64 kOriginal = 5;
constexpr quint64 kTarget = 6;
constexpr quint64 kOwnId = 77;
constexpr quint64 kDevice = 900;
constexpr unsigned kSession = 3;

// A recording server whose request bodies land in a folder of their own.
struct Server {
    TempDir logs;
    RecordingPeer peer{{"127.0.0.1", 0, logs.Path().string()}, nullptr};

    FakeRecordingServer& Fake() { return peer.Recording(); }
    void FailWith(const std::string& operation, int code, const std::string& info)
    {
        Fake().SetFault(operation, ScriptedServerGate::ErrorDataFault(code, info));
    }
    // The requests so far as ElementTree reads them, in order.
    Lines Requests() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(logs.Path()))
            files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files.empty() ? Lines{} : RunAgentOracle(XA_AGENT_ORACLES, "soap_request.py", files);
    }
};

inline void Connect(CRecordingServerAgentTwoX& agent, int port)
{
    agent.SetConnection("127.0.0.1", port, kOriginal, kTarget);
    agent.SetCredentials("admin", "pw");
    agent.SetSessionId(static_cast<int32_t>(kSession));
    agent.SetDeviceId(kOwnId);
    agent.SetDisplayName("recorder one");
    agent.SetTimeZone(480, 0);
}

// The request line of an operation with the common members.
inline std::string Head(const std::string& operation, quint64 serverId = kOriginal)
{
    return operation + " sessionId=" + std::to_string(kSession) + " serverId=" + std::to_string(serverId);
}

inline std::string Ids(quint64 server, quint64 device)
{
    return std::to_string(server) + "," + std::to_string(device);
}

} // namespace xatest::recording
