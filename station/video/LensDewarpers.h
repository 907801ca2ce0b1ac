#pragma once
// Registers the dewarpers of the three lens libraries as the program's
// dewarper factory: lens type 0 ImmerVision, 1 Korvel, 2 generic. The
// station does it once at start-up; until then no pane can be dewarped.
#include "station/video/FishEyeProcess.h"

void RegisterLensDewarpers();
// The dewarper of a lens type without registering anything; null for a lens
// type nobody makes.
std::shared_ptr<FishEyeProcess> MakeLensDewarper(int lensType);
