/*
 * Maps a lens type to a newly made dewarper for that lens library, and installs that mapping as
 * the program's fish-eye dewarper factory.
 */
#include "station/video/LensDewarpers.h"

#include "station/video/IMVPostProcess.h"
#include "station/video/KorvelProcess.h"
#include "station/video/XavoPostProcess.h"

std::shared_ptr<FishEyeProcess> MakeLensDewarper(int lensType)
{
    switch (lensType) {
    case kLensImmerVision:
        return std::make_shared<CIMVPostProcess>();
    case kLensKorvel:
        return std::make_shared<CKorvelProcess>();
    case kLensGeneric:
        return std::make_shared<CXavoPostProcess>();
    // Any other lens type gets no dewarper.
    default:
        return nullptr;
    }
}

void RegisterLensDewarpers()
{
    SetFishEyeProcessFactory(&MakeLensDewarper);
}
