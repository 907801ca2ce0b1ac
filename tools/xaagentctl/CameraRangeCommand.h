#pragma once
// What the commands that fetch a recorded range of one camera share (export,
// backup): their options (--host, --port, --user, the password, --server,
// --device, --from, --to) and a device manager that knows only that server
// and camera.
#include <map>
#include <string>

#include "agent/servers/DeviceManager.h"
#include "CommandOptions.h"
#include "PrintingLogListener.h"

struct SCameraRangeOptions {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    unsigned long long server = 0;
    unsigned long long device = 0;
    time64_t from = 0;
    time64_t to = 0;
};

// False with the problem for a missing or bad option.
inline bool ReadCameraRange(std::map<std::string, std::string>& options, SCameraRangeOptions& range,
                            std::string& problem)
{
    for (const char* required : {"--host", "--port", "--user", "--server", "--device", "--from", "--to"}) {
        if (options.count(required) == 0) {
            problem = std::string("missing ") + required;
            return false;
        }
    }
    if (!ReadNumber(options["--port"], 1, 65535, range.port)) {
        problem = "bad --port";
        return false;
    }
    if (!ReadUnsigned(options["--server"], ~0ull, range.server) ||
        !ReadUnsigned(options["--device"], ~0ull, range.device)) {
        problem = "bad --server or --device";
        return false;
    }
    if (!xactl::ReadIsoTime(options["--from"], range.from) || !xactl::ReadIsoTime(options["--to"], range.to) ||
        range.to <= range.from) {
        problem = "bad --from or --to";
        return false;
    }
    range.host = options["--host"];
    range.user = options["--user"];
    range.password = PasswordOption(options);
    return true;
}

// The one server and camera of the command (and the management agent owning
// the server, where one is set).
class CCameraRangeDevices : public CDeviceManager {
public:
    quint64 serverId = 0;
    quint64 deviceId = 0;
    IRecordingServerAgent* recording = nullptr;
    IDeviceAgent* camera = nullptr;
    IManagementServerAgent* management = nullptr;

    IRecordingServerAgent* GetRecordingServerAgent(quint64 id) override { return id == serverId ? recording : nullptr; }
    IDeviceAgent* GetDeviceAgent(quint64 server, quint64 device) override
    {
        return server == serverId && device == deviceId ? camera : nullptr;
    }
    IManagementServerAgent* GetOwningManagementServerAgent(quint64 id) override
    {
        return id == serverId ? management : nullptr;
    }
    // The server checks the login; the console asks for no other right.
    bool HasAccessRight(int, int, quint64, quint64) override { return true; }
};
