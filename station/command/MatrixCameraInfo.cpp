/*
 * Resets a cell's camera record but keeps the memory already allocated for its view-key list.
 */
#include "station/command/MatrixCameraInfo.h"

#include <utility>

void MatrixCameraInfo::Reset()
{
    std::vector<int> keys = std::move(viewKeys);
    keys.clear();
    *this = MatrixCameraInfo();
    deviceId.Assign(DefaultDeviceUniqueId);
    viewKeys = std::move(keys);
}
