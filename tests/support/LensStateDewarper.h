#pragma once
// Base of the tests' dewarpers: keeps the view state (view type, mount,
// the four sub-views' pan, tilt and zoom, the current sub-view) the way a
// lens library does, so a test reads back what the station asked for.
// Sub-views are 1..4; anything else is refused.
#include "station/video/FishEyeProcess.h"

namespace xatest {

class LensStateDewarper : public FishEyeProcess {
public:
    bool SetViewType(int viewType) override { return m_parameter.viewType = viewType, true; }
    bool SetMountPosition(int position) override { return m_parameter.cameraPosition = position, true; }
    bool SetSubViewPosition(float pan, float tilt, float zoom, int view) override
    {
        if (view < 1 || view > 4)
            return false;
        m_parameter.pan[view - 1] = pan;
        m_parameter.tilt[view - 1] = tilt;
        m_parameter.zoom[view - 1] = zoom;
        return true;
    }
    bool ShiftSubView(float pan, float tilt, float zoom, int view) override
    {
        if (view < 1 || view > 4)
            return false;
        return SetSubViewPosition(m_parameter.pan[view - 1] + pan, m_parameter.tilt[view - 1] + tilt,
                                  m_parameter.zoom[view - 1] + zoom, view);
    }
    bool SetCurrentSubView(int view) override { return m_parameter.view = view, true; }
    bool IsViewTypeSupported(int, int) override { return true; }
    bool IsReady() override { return true; }
    bool ReservedQuery6(int, int) override { return true; }
};

} // namespace xatest
