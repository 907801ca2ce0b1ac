// xaagentctl local: opens a folder of recorded files as the station does
// (the centre's local source over the streaming engine's local player) and
// prints the device tree it made as `tree` does (the management and
// recording server agents included), each line with the agent's display
// name, and for a camera whether a fisheye calibration reached it
// ("fisheye": the default text and the number of its entries).
//
// What the agent library writes to standard output while it works goes to
// standard error, so that standard output holds only the JSON lines.
#include "LocalCommand.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>
#include <map>

#include "agent/devices/CameraAgent.h"
#include "agent/servers/DeviceManager.h"
#include "agent/session/EventDispatcher.h"
#include "agent/session/EventDispatcherCentre.h"
#include "CommandOptions.h"
#include "ExitCodes.h"
#include "TreeCommand.h"

namespace {

const char* const kLocalUsage = "usage: xaagentctl local --folder DIR [--name N]\n";

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kLocalUsage;
    return kExitUsage;
}

} // namespace

int RunLocal(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--folder", "--name"}, options, problem))
        return Usage(problem);
    if (!options.count("--folder") || options["--folder"].empty())
        return Usage("local needs --folder");
    const std::string folder = options["--folder"];
    if (!QFileInfo(QString::fromStdString(folder)).isDir()) {
        std::cerr << "xaagentctl: " << folder << " is not a folder\n";
        return kExitFailed;
    }
    const std::string name = options.count("--name") ? options["--name"] : "Local";

    static int argc = 1;
    static char appName[] = "xaagentctl";
    static char* argv[] = {appName, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);

    std::streambuf* const standardOutput = std::cout.rdbuf();
    std::ostream out(standardOutput);
    std::cout.rdbuf(std::cerr.rdbuf());
    {
        CEventDispatcherCentre centre;
        centre.OpenLocalSource(folder, 0, 0, name);
        CEventDispatcher* master = centre.Master();
        CDeviceManager* deviceManager = master != nullptr ? master->GetCDeviceManager() : nullptr;
        if (deviceManager != nullptr) {
            PrintDeviceTree(*deviceManager, out, [](const IDeviceAgent* agent, QJsonObject& line) {
                line.insert("name", agent->GetDisplayName());
                if (const auto* camera = dynamic_cast<const CCameraAgent*>(agent)) {
                    const CalibrateParameterList calibration = camera->GetFisheyeCalibrationAll();
                    line.insert("fisheye", QJsonObject{{"default", QString::fromStdString(calibration.defaultCalibrate)},
                                                       {"entries", static_cast<int>(calibration.specificList.size())}});
                }
            });
        }
        out.flush();
    }
    std::cout.rdbuf(standardOutput);
    return kExitOk;
}
