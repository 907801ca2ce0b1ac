#pragma once
#include <QJsonObject>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

class CDeviceManager;
class IDeviceAgent;

// xaagentctl tree --kind K --servers S.json --devices D.json
// [--then S2.json D2.json]; the exit status.
int RunTree(const std::vector<std::string>& args);

// The tree's JSON lines as `tree` prints them; `extend` may add fields to
// each agent's line.
void PrintDeviceTree(CDeviceManager& deviceManager, std::ostream& out,
                     const std::function<void(const IDeviceAgent*, QJsonObject&)>& extend = {});
