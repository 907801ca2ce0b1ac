#pragma once
// Records the agent facade fills for the station: an agent event as the
// client event sink receives it, and the two answer records of a
// client-communication metadata query's login. Fields the facade does not
// fill keep these defaults.
#include <array>
#include <cstdint>
#include <string>

#include "common/FileDateTime.h"
#include "xasp/DeviceUniqueId.h"

struct FacadeEventRecord {
    int eventCode = -1;
    std::string description;
    int secondCode = -1;
    std::string secondText;
    CFileDateTime eventTime{0};
    CFileDateTime receptionTime{0};
    std::string thirdText;
    DeviceUniqueId source;
    std::array<int, 3> values = {-1, -1, -1};
    int fourthValue = 0;
    std::array<std::string, 2> extraTexts;
    int fifthValue = 0;
    CFileDateTime extraTime{0};
    std::array<std::string, 2> moreTexts;
    std::array<int, 2> lastValues = {1, 0};
    std::array<uint8_t, 16> reserved = {};
};

struct XAPPLoginRecord {
    std::array<std::string, 11> texts;
    std::array<int, 3> values = {-1, 0, 0};
    std::array<uint8_t, 3> flags = {};

    // Every text emptied; the ints -1, 0, 0; the flags 0.
    void Reset();
};

struct XAPPServerRecord {
    static constexpr const char* kUnknownText = "N/A";

    std::array<int, 2> values = {};
    std::array<std::string, 12> texts;

    // Both ints 0; the first text "N/A", the others empty.
    void Reset();
};
