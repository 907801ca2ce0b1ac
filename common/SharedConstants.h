#pragma once
// Byte-string constants several station units share. They are read-only after
// static initialisation, so any thread may read them without a lock.
#include <string>

// Category written into a point-of-sale source record when it is reset.
inline const std::string kPosSourceCategory = "POS";

// The empty text: DeviceUniqueId starts with it and is valid only when its
// text part differs from it.
inline const std::string kEmptyText;
