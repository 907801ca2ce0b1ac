#pragma once
// Reads a recording server's fisheye calibration reply:
//   <any>...<fisheyeCalibrateParameterDeviceList>
//     <defaultCalibrate>text</defaultCalibrate>
//     <specificList><width>W</width><height>H</height><calibrate>text</calibrate>...</specificList>
// Once "specificList" has begun, every later width, height and calibrate of
// the document belongs to it and a later defaultCalibrate is ignored; a
// "calibrate" closes an entry, so a width after the last one is not stored.
#include <string>

#include "agent/api/CalibrateParameterList.h"

// Limits on a reply, past which it is refused as a whole.
constexpr size_t kMaxCalibrateXmlBytes = 1024 * 1024;
constexpr size_t kMaxCalibrateEntries = 4096;

// Fills `out` in place (values overwritten, entries appended, nothing cleared
// first) and returns true; false with the reader's error text, or the limit
// that was passed, and `out` unchanged, when the text is not well-formed XML
// or too large.
bool ParseFisheyeCalibrateParameterXml(const char* xmlText, CalibrateParameterList* out, std::string* errorText);
