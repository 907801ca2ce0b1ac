#pragma once
// PTZ methods of the fake XASP server, answered from canned replies:
// PTZCONTROL and JOYSTICKPTZCONTROL (acknowledged), PTZGETPRESET (the preset
// body behind the capability lines), PTZGETPTZINFO and GETUSERDEFINEPRESET
// (their key lines in the reply head) and SETPATROLSETTING (acknowledged; the
// body is recorded with the request). Every request stays in the server's
// record, so tests compare what the client sent.
#include <string>
#include <vector>

#include "tests/peers/xasp/XaspFakeServer.h"

namespace xatest {

struct XaspPtzOptions {
    // The binary PTZGETPRESET body; empty: a reply without a body.
    std::string presetBody;
    // "Key: value\r\n" lines of the PTZGETPRESET head (capability keys).
    std::string presetLines = "Camera-ContinusPatrol: disable\r\nPreset-ClearAllSuooprt: enable\r\n"
                              "PTZCapability: 256\r\n";
    // The head lines of PTZGETPTZINFO and of GETUSERDEFINEPRESET.
    std::string ptzInfoLines;
    std::string userPresetLines;
};

// What a PTZGETPRESET body tells: the named presets (all set, in index
// order) and one patrol group visiting preset indexes.
struct XaspPresetTable {
    std::vector<std::string> presets;
    std::string patrolName;
    std::vector<int> patrolPoints;
    int ptzEnable = 1;
};

// The binary PTZGETPRESET body of a table, little-endian, field by field as
// the servers write it: the preset count; 32 preset entries (set flag, name
// with its 32-bit length, dwell and speed bytes); the set-by-index flag; the
// 1232-byte patrol block (enable, a reserved word, active and event-trigger
// group, then 4 groups of 64 points, count, period, pre-time, next point and
// a 32-byte name); camera type, LiLin flag and group byte; home, mouse-move
// and PTZ-enable flags; 10 user presets of a 32-byte name and a number.
std::string MakePtzPresetBody(const XaspPresetTable& table);

class XaspPtzService {
public:
    // The replies are set on the server as canned replies; the object holds
    // nothing after construction.
    XaspPtzService(XaspFakeServer& server, XaspPtzOptions options);
};

} // namespace xatest
