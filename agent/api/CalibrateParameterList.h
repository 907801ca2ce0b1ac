#pragma once
// The fisheye calibration of one camera, copied whole. It travels in the
// server agents' calibration signal, so it is a Qt meta type under the name
// "CalibrateParameterList" (RegisterAgentMetaTypes).
#include <QMetaType>

#include <string>
#include <vector>

struct SCalibrateParameter {
    int width = 0;
    int height = 0;
    std::string calibrate;

    bool operator==(const SCalibrateParameter&) const = default;
};

struct CalibrateParameterList {
    // Used for every resolution without an entry of its own.
    std::string defaultCalibrate;
    // Per picture size, in the order the server sent them.
    std::vector<SCalibrateParameter> specificList;

    bool operator==(const CalibrateParameterList&) const = default;
};

Q_DECLARE_METATYPE(CalibrateParameterList)
