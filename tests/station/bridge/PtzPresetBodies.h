#pragma once
// PTZGETPRESET preset bodies written by Python's struct
// (tests/station/bridge/ptz_preset_body.py): full, four, cut_in_user,
// name_past_end, bad_utf8.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"

inline std::string PythonPresetBody(const std::string& name)
{
    xatest::ChildProcess python;
    EXPECT_TRUE(python.Start({"/usr/bin/python3", XA_PTZ_PRESET_BODY, name}));
    std::string hex;
    EXPECT_TRUE(python.ReadLine(hex, 10000)) << name;
    EXPECT_EQ(python.Finish(5000), 0) << name;
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}
