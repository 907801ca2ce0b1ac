#pragma once
// A device unit for the management agents' tests: an id and a kind text, no
// attached agents.
#include <string>
#include <utility>
#include <vector>

#include "agent/api/IDeviceUnitAgent.h"
#include "agent/devices/DeviceAgent.h"

namespace xatest {

class FakeDeviceUnit : public CDeviceAgent, public IDeviceUnitAgent {
public:
    explicit FakeDeviceUnit(quint64 id, std::string kind = {}) : m_kind(std::move(kind)) { SetDeviceId(id); }
    std::string GetUnitTextA() const override { return m_kind; }
    std::vector<ICameraAgent*> GetCameraAgents() const override { return {}; }
    std::vector<IDIOAgent*> GetDigitalIOAgents() const override { return {}; }
    std::vector<IPTZAgent*> GetPTZAgents() const override { return {}; }
    std::vector<IMetadataAgent*> GetMetadataAgents() const override { return {}; }
    std::vector<IIVSAgent*> GetIVSAgents() const override { return {}; }
    int GetUnitKind() const override { return 1; }
    std::string GetUnitTextB() const override { return {}; }

private:
    std::string m_kind;
};

} // namespace xatest
