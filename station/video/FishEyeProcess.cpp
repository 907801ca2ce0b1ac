/*
 * Gives the dewarper's optional operations default bodies, most of which do nothing or report
 * failure, and keeps one process-wide dewarper factory behind a mutex.
 */
#include "station/video/FishEyeProcess.h"

#include <mutex>
#include <utility>

bool FishEyeProcess::ProcessFrame(uint8_t*, int, int, uint8_t*)
{
    return false;
}

void FishEyeProcess::GetSubViewPosition(float& pan, float& tilt, float& zoom, int view)
{
    if (view < 1 || view > 4)
        return;
    // Views are numbered 1 to 4 but the arrays start at 0, so view 3 reads element 2.
    pan = m_parameter.pan[view - 1];
    tilt = m_parameter.tilt[view - 1];
    zoom = m_parameter.zoom[view - 1];
}

void FishEyeProcess::SetLensCalibration(float, float, float, float, float, float) {}

void FishEyeProcess::SetDewarpOption(int) {}

bool FishEyeProcess::GetLensGeometry(float*)
{
    return false;
}

bool FishEyeProcess::GetOutlinePoints(FishEyeOutline&, int&, int&)
{
    return false;
}

namespace {

std::mutex g_factoryLock;
FishEyeProcessFactory g_factory;

} // namespace

FishEyeProcessFactory SetFishEyeProcessFactory(FishEyeProcessFactory factory)
{
    std::lock_guard lock(g_factoryLock);
    return std::exchange(g_factory, std::move(factory));
}

std::shared_ptr<FishEyeProcess> MakeFishEyeProcess(int lensType)
{
    FishEyeProcessFactory factory;
    {
        std::lock_guard lock(g_factoryLock);
        // The factory is copied under the lock and called after the lock is released, so a factory
        // that itself calls SetFishEyeProcessFactory cannot block on the mutex.
        factory = g_factory;
    }
    return factory ? factory(lensType) : nullptr;
}
