/*
 * Puts a pane's dewarp state back to its defaults and drops this record's dewarper share.
 */
#include "station/command/ViewChannelInfo.h"

void PaneDewarpState::Reset()
{
    dewarpEnabled = 0;
    viewManagerFlag = 1;
    viewManagerCount = 0;
    viewManagerText.clear();
    lensTypeInUse = 0;
    parameter.Reset();
    dewarper.reset();
}
