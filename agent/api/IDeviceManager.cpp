/*
 * Defines the device manager interface's defaulted destructor out of line.
 */
#include "agent/api/IDeviceManager.h"

IDeviceManager::~IDeviceManager() = default;
