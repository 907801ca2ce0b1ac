#pragma once
// One video-wall matrix of the management server: its address, its monitors
// and where each monitor sits in the wall's grid.
#include <cstdint>
#include <string>

struct MatrixInfo {
    static constexpr int kMaxMonitors = 64;

    uint64_t id = 0;
    int32_t monitorNumbers = 0;
    int32_t port = 0;
    std::string ip;
    std::string name;
    std::string info;
    bool isShowInfo = false;
    int32_t infoMask = 0;
    // Grid row and column of monitor 0 to 63; -1 where no place is known.
    int32_t rows[kMaxMonitors] = {};
    int32_t cols[kMaxMonitors] = {};

    bool operator==(const MatrixInfo&) const = default;
};
