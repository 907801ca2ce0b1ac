#pragma once
// A render system for tests: devices draw like the library's software device
// (so readback shows real pictures) into a back buffer of a chosen size with
// no window, and every step that the renderer's set-up and fallback logic
// reacts to can be made to fail.
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "renderer/RenderDevice.h"

namespace xatest {

struct FakeRenderState {
    std::mutex mutex;
    // Set by the test.
    std::string adapterDescription = "Fake adapter";
    bool adapterFails = false;
    bool flipModelFails = false; // device creation with the flip swap effect
    bool creationFails = false;  // any device creation
    bool resetFails = false;
    std::atomic<bool> stretchFails{false};
    std::set<uint32_t> refusedFormats;
    uint32_t backBufferWidth = 400;
    uint32_t backBufferHeight = 300;
    // Seen by the test.
    std::vector<uint32_t> createdSwapEffects; // one per creation attempt
    int devicesCreated = 0;
    std::atomic<int> presents{0};
    std::atomic<int> presentsEx{0};
    std::atomic<int> stretches{0};
    std::vector<xarender::DeviceRect> sourceRects; // of successful stretches with a source rectangle
};

class FakeRenderSystem : public xarender::IRenderSystem {
public:
    explicit FakeRenderSystem(std::shared_ptr<FakeRenderState> state) : m_state(std::move(state)) {}

    xarender::DeviceResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                                xarender::AdapterIdentifier* identifier) override;
    xarender::DeviceResult CreateDeviceEx(uint32_t adapter, platform::NativeWindow window, uint32_t behaviourFlags,
                                          xarender::PresentParameters* parameters,
                                          std::unique_ptr<xarender::IRenderDevice>* device) override;

private:
    std::shared_ptr<FakeRenderState> m_state;
};

} // namespace xatest
